#include "ProcessorFixture.h"
#include <thread>

using vbtest::ModalRecorder;
using vbtest::ProcessorUnderTest;

namespace
{
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! reporting)
            return {};
        return info;
    }

    void set (double bpm, bool playing)
    {
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
    }

    bool reporting = true;
    PositionInfo info;
};

// The loader's tempo job as the processor sees it: records each start and finishes when told to,
// on a thread of its own, as the loader does.
struct TempoJobs
{
    explicit TempoJobs (PendingSampleLoader& l) : loader (l)
    {
        loader.tempoJob = [this] (juce::Array<int> boxes, int bpm, std::function<void()> onDone)
        {
            if (refuse)
                return false;
            started.push_back ({ boxes, bpm });
            pending = std::move (onDone);
            loader.busy = true;
            return true;
        };
    }

    void finish()
    {
        auto done = std::move (pending);
        loader.busy = false;
        std::thread ([done] { done(); }).join();
    }

    PendingSampleLoader& loader;
    bool refuse = false;
    std::vector<std::pair<juce::Array<int>, int>> started;
    std::function<void()> pending;
};

// A plug-in instance with two loop boxes at 120 BPM and one without a file, a fake host and a
// fake tempo job.
struct TempoFixture
{
    TempoFixture()
    {
        p.context().appSettings.autoConvertDelay = 5;
        p.context().appSettings.autoConvertTempo = true;
        p.context().getBoxVar (3) = vbtest::box (R"({"type": 6, "filePath": "/l/a.wav", "bpm": 120, "id": 3})");
        p.context().getBoxVar (70) = vbtest::box (R"({"type": 6, "filePath": "/l/b.wav", "bpm": 120, "id": 70})");
        p.context().getBoxVar (71) = vbtest::box (R"({"type": 6, "filePath": "", "bpm": 120})");
        p.context().getBoxVar (72) = vbtest::box (R"({"type": 5, "filePath": "/s/c.wav", "bpm": 120})");
        p->setPlayHead (&head);
        p->prepareToPlay (44100.0, 256);
        vbtest::startConstantVoice (*p, 3, 0);
    }

    ~TempoFixture() { p->setPlayHead (nullptr); }

    // One host block, then one timer tick at the given time.
    void step (double bpm, bool playing, double nowMs)
    {
        head.set (bpm, playing);
        juce::AudioBuffer<float> buffer (32, 256);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        p->syncWithHost (nowMs);
    }

    // Whether the next block is silent although box 3's voice plays.
    bool silent()
    {
        juce::MidiBuffer midi;
        return vbtest::renderPairs (*p, midi)[0] == 0.0f;
    }

    ProcessorUnderTest p;
    FakePlayHead head;
    TempoJobs jobs { p->getSampleLoader() };
};
} // namespace

TEST (ProcessorTempo, StoppedHostConvertsAfterTheDelay)
{
    TempoFixture f;
    ModalRecorder recorder (f.p.context());
    int stops = 0;
    const int stopSub = playerBus().subscribe ([&] (PlayerEvent& e) { stops += e.kind == PlayerEvent::stop; });

    f.step (90.0, false, 1000.0);
    EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 90.0);
    EXPECT_EQ (f.p.context().bpm.load(), 90.0);
    EXPECT_TRUE (f.p->isAutoConvertPending());
    EXPECT_FALSE (f.silent()); // the host is stopped: sound goes on while the conversion is due

    f.step (90.0, false, 5999.0);
    EXPECT_TRUE (f.jobs.started.empty());
    f.step (90.0, false, 6000.0);
    ASSERT_EQ (f.jobs.started.size(), 1u);
    EXPECT_EQ (f.jobs.started[0].first, (juce::Array<int> { 3, 70 }));
    EXPECT_EQ (f.jobs.started[0].second, 90);
    EXPECT_EQ (stops, 1);
    EXPECT_TRUE (f.p->isConversionRunning());
    EXPECT_FALSE (f.p->isAutoConvertPending());
    EXPECT_TRUE (f.silent());

    f.jobs.finish();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! f.p->isConversionRunning(); }, 2000));
    EXPECT_FALSE (f.silent());
    EXPECT_EQ (recorder.types().back(), ModalTypes::refreshViews);
    playerBus().unsubscribe (stopSub);
}

TEST (ProcessorTempo, PlayingHostStaysSilentUntilItStopsOrRestarts)
{
    TempoFixture f;
    f.step (120.0, true, 0.0); // the host plays at the boxes' tempo: nothing to do
    EXPECT_FALSE (f.p->isAutoConvertPending());

    f.step (100.0, true, 100.0);
    EXPECT_TRUE (f.silent());
    f.step (100.0, true, 20000.0);
    EXPECT_TRUE (f.jobs.started.empty());
    EXPECT_TRUE (f.silent());

    // Stopping brings the sound back and restarts the delay from the stop.
    f.step (100.0, false, 30000.0);
    EXPECT_FALSE (f.silent());
    f.step (100.0, false, 34999.0);
    EXPECT_TRUE (f.jobs.started.empty());

    // Playing again before the delay ran out converts at once.
    f.step (100.0, true, 35000.0);
    ASSERT_EQ (f.jobs.started.size(), 1u);
    EXPECT_EQ (f.jobs.started[0].second, 100);
}

TEST (ProcessorTempo, TempoChangeDuringAConversionConvertsAgain)
{
    TempoFixture f;
    f.step (90.0, true, 0.0);
    f.step (90.0, false, 10.0);
    f.step (90.0, false, 6000.0);
    ASSERT_EQ (f.jobs.started.size(), 1u);

    f.step (110.0, false, 7000.0); // arrives while the loader converts to 90
    EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 110.0);
    EXPECT_FALSE (f.p->isAutoConvertPending());

    // The boxes are at 90 now, as the loader would leave them.
    for (int boxNo : { 3, 70 })
        f.p.context().getBoxVar (boxNo).getDynamicObject()->setProperty (IDs::bpm, 90);
    f.jobs.finish();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! f.p->isConversionRunning(); }, 2000));
    EXPECT_TRUE (f.p->isAutoConvertPending());

    const double later = juce::Time::getMillisecondCounterHiRes() + 6000.0;
    f.step (110.0, false, later);
    ASSERT_EQ (f.jobs.started.size(), 2u);
    EXPECT_EQ (f.jobs.started[1].second, 110);
    EXPECT_EQ (f.jobs.started[1].first, (juce::Array<int> { 3, 70 }));
}

TEST (ProcessorTempo, NothingToConvertOutOfRangeOrBusyLoader)
{
    {
        // A tempo the loader cannot convert to ends the request instead of silencing the host forever.
        TempoFixture f;
        f.step (250.0, true, 0.0);
        EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 250.0);
        f.step (250.0, false, 10.0);
        f.step (250.0, true, 20.0);
        EXPECT_TRUE (f.jobs.started.empty());
        EXPECT_FALSE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.silent());
    }
    {
        // Every loop box already at the host tempo: the players are not stopped, the silence ends.
        TempoFixture f;
        int stops = 0;
        const int stopSub = playerBus().subscribe ([&] (PlayerEvent& e) { stops += e.kind == PlayerEvent::stop; });
        f.step (120.5, true, 0.0);
        f.step (120.5, false, 10.0);
        for (int boxNo : { 3, 70 })
            f.p.context().getBoxVar (boxNo).getDynamicObject()->setProperty (IDs::bpm, 120);
        f.step (120.0, true, 20.0); // 120.0 truncates to the boxes' tempo
        EXPECT_TRUE (f.jobs.started.empty());
        EXPECT_EQ (stops, 0);
        EXPECT_FALSE (f.p->isAutoConvertPending());
        playerBus().unsubscribe (stopSub);
    }
    {
        // A busy loader leaves the request pending; a later tick on which the rules hold retries.
        TempoFixture f;
        f.jobs.refuse = true;
        f.step (90.0, false, 0.0);
        f.step (90.0, false, 5000.0);
        EXPECT_TRUE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.p->isConversionRunning());
        EXPECT_FALSE (f.p.context().audioSuspended);
        f.jobs.refuse = false;
        f.step (90.0, false, 5030.0);
        EXPECT_EQ (f.jobs.started.size(), 1u);
    }
}

TEST (ProcessorTempo, StandaloneAndSwitchedOffConversionOnlyFollowOrIgnore)
{
    {
        TempoFixture f;
        f.p.context().appSettings.autoConvertTempo = false;
        f.step (90.0, true, 0.0);
        f.step (90.0, false, 10000.0);
        EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 90.0); // the project follows the host
        EXPECT_FALSE (f.p->isAutoConvertPending());
        EXPECT_TRUE (f.jobs.started.empty());
    }
    {
        ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
        FakePlayHead head;
        head.set (90.0, true);
        p->setPlayHead (&head);
        juce::AudioBuffer<float> buffer (32, 64);
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        p->syncWithHost (10000.0);
        EXPECT_EQ (p->hostBpm.load(), 0.0);
        EXPECT_FALSE (p->hostChanged.load());
        EXPECT_EQ ((double) p.settings()[IDs::bpm], 100.0);
        p->setPlayHead (nullptr);
    }
}

TEST (ProcessorTempo, HostPositionIsPassedOnOnlyWhenItMoves)
{
    TempoFixture f;
    int emitted = 0;
    const int sub = hostPositionBus().subscribe ([&] (juce::AudioPlayHead::CurrentPositionInfo&) { ++emitted; });
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    const auto block = [&] { f.p->processBlock (buffer, midi); };

    f.head.info = {};
    f.head.info.setBpm (128.0);
    f.head.info.setPpqPosition (4.0);
    f.head.info.setTimeInSamples (1000);
    block();
    EXPECT_EQ (emitted, 1);
    EXPECT_EQ (f.p->hostBpm.load(), 128.0);
    EXPECT_TRUE (f.p->hostChanged.load()); // a tempo alone is news for the timer
    EXPECT_EQ (f.p->hostTimeSigNumerator.load(), 0);
    EXPECT_EQ (f.p->getLastPosition().timeSigNumerator, 4); // the previous signature is kept

    f.head.info.setTimeInSamples (2000); // the time alone moves nothing
    f.head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 4 });
    block();
    EXPECT_EQ (emitted, 1);
    EXPECT_EQ (f.p->getLastPosition().timeInSamples, 2000);
    EXPECT_EQ (f.p->hostTimeSigNumerator.load(), 3);

    f.head.info.setPpqPosition (5.0);
    block();
    EXPECT_EQ (emitted, 2);
    f.head.info.setIsPlaying (true);
    block();
    EXPECT_EQ (emitted, 3);

    // No position: the default position, nothing emitted.
    f.head.reporting = false;
    block();
    EXPECT_EQ (emitted, 3);
    EXPECT_EQ (f.p->getLastPosition(), juce::AudioPlayHead::CurrentPositionInfo {});
    hostPositionBus().unsubscribe (sub);
}
