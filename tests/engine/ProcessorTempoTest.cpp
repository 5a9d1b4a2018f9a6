#include "ProcessorFixture.h"
#include "engine/LoopPlayerProcessor.h"
#include "model/AllocationCounter.h"
#include "samples/SampleLoader.h"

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

// A plug-in instance with two loop boxes of one bar at 120 BPM (real files), a loop box without a
// file and a sample box, behind a fake host; the preview voice (which no load prunes) sounds on
// pair 0 in every block that is not silenced.
struct TempoFixture
{
    TempoFixture()
    {
        for (const auto& name : { "a.wav", "b.wav" })
            EXPECT_TRUE (vbtest::writeAudioFile (files / name, 44100.0, 1, 88200, vbtest::sine (220.0, 44100.0)));
        p.context().appSettings.autoConvertDelay = 5;
        p.context().appSettings.autoConvertTempo = true;
        setBox (3, R"({"type": 6, "bpm": 120, "obpm": 120, "id": 3, "length": 1, "group": 1})", "a.wav");
        setBox (70, R"({"type": 6, "bpm": 120, "obpm": 120, "id": 70, "length": 1, "group": 2})", "b.wav");
        p.context().getBoxVar (71) = vbtest::box (R"({"type": 6, "filePath": "", "bpm": 120})");
        setBox (72, R"({"type": 5, "bpm": 120, "id": 72})", "a.wav");
        p->setPlayHead (&head);
        p->prepareToPlay (44100.0, 256);
        vbtest::startConstantVoice (*p, LaunchpadData::previewBoxNo, 0);
    }

    void setBox (int boxNo, const char* json, const juce::String& file)
    {
        p.context().getBoxVar (boxNo) = vbtest::box (json);
        p.context().getBoxVar (boxNo).getDynamicObject()->setProperty (IDs::filePath, (files / file).getFullPathName());
    }

    int boxBpm (int boxNo) { return (int) p.context().getBoxVar (boxNo)[IDs::bpm]; }

    bool waitForConversion() { return vbtest::runMessageLoopUntil ([this] { return ! p->isConversionRunning(); }, 30000); }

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

    vbtest::TempFolder files;
    ProcessorUnderTest p;
    FakePlayHead head;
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
    EXPECT_FALSE (f.p->isConversionRunning());
    f.step (90.0, false, 6000.0);
    EXPECT_TRUE (f.p->isConversionRunning());
    EXPECT_EQ (stops, 1);
    EXPECT_FALSE (f.p->isAutoConvertPending());
    EXPECT_TRUE (f.silent());

    ASSERT_TRUE (f.waitForConversion());
    EXPECT_FALSE (f.silent());
    EXPECT_EQ (recorder.types().back(), ModalTypes::refreshViews);
    // The loop boxes with a file were converted; the others were not listed.
    EXPECT_EQ (f.boxBpm (3), 90);
    EXPECT_EQ (f.boxBpm (70), 90);
    EXPECT_EQ (f.boxBpm (71), 120);
    EXPECT_EQ (f.boxBpm (72), 120);
    {
        const juce::ScopedLock sl (f.p.context().sampleLock);
        const auto& voice = f.p.context().getSampleVoice (3);
        ASSERT_EQ (voice.boxNo, 3);
        EXPECT_NEAR ((double) f.p.context().sampleStore[(size_t) voice.bufferIndex].length, 88200.0 * 120.0 / 90.0, 2000.0);
    }
    playerBus().unsubscribe (stopSub);
}

// The plug-in's timer rests while nothing waits: the audio thread wakes the message thread when the
// host's tempo, time signature or playing state changes, which is then followed at once; a
// conversion that becomes due runs the timer until it has ended.
TEST (ProcessorTempo, TheTimerRestsUntilTheHostChangesSomething)
{
    TempoFixture f;
    f.p.context().appSettings.autoConvertTempo = false;
    f.p.context().appSettings.autoConvertDelay = 1;
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    const auto block = [&] { f.p->processBlock (buffer, midi); };
    const auto settle = [] { vbtest::runMessageLoopUntil ([] { return false; }, 150); };
    const auto bpm = [&] { return (double) f.p.settings()[IDs::bpm]; };

    settle();
    EXPECT_FALSE (f.p->isFollowingHostOnTimer());

    f.head.set (132.0, false);
    block();
    EXPECT_EQ (bpm(), 100.0); // not followed on the audio thread
    settle();
    EXPECT_EQ (bpm(), 132.0);
    EXPECT_FALSE (f.p->isFollowingHostOnTimer());

    f.head.info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 3, 8 });
    block();
    settle();
    EXPECT_EQ ((int) f.p.settings()[IDs::timeSigNumerator], 3);
    EXPECT_EQ ((int) f.p.settings()[IDs::timeSigDenominator], 8);
    EXPECT_FALSE (f.p->isFollowingHostOnTimer());

    // Following the tempo: the change makes a conversion due after the delay; the timer runs for it
    // and rests again once the loops are converted.
    f.p.context().appSettings.autoConvertTempo = true;
    f.head.set (90.0, false);
    block();
    settle();
    EXPECT_TRUE (f.p->isAutoConvertPending());
    EXPECT_TRUE (f.p->isFollowingHostOnTimer());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] {
        return ! f.p->isAutoConvertPending() && ! f.p->isConversionRunning() && f.boxBpm (3) == 90;
    }, 30000));
    settle();
    EXPECT_EQ (f.boxBpm (70), 90);
    EXPECT_FALSE (f.p->isFollowingHostOnTimer());
}

// A host at 120.6 bpm and a one-bar loop made at 100: the project tempo, the tempo the loop is
// converted to and the tempo the loop clock runs at are one value, 121, and the converted bar is
// as long as the clock's bar. (The clock used to round to 121 while the conversion cut to 120,
// so the converted loop drifted a bar against the clock every 120 bars.)
TEST (ProcessorTempo, FractionalHostTempoIsOneTempoForClockAndConversion)
{
    TempoFixture f;
    ASSERT_TRUE (vbtest::writeAudioFile (f.files / "at100.wav", 44100.0, 1, 105840, vbtest::sine (220.0, 44100.0)));
    f.setBox (3, R"({"type": 6, "bpm": 100, "obpm": 100, "id": 3, "length": 1, "group": 1})", "at100.wav");
    f.p.settings().setProperty (IDs::panelType, 1, nullptr);

    f.step (120.6, false, 1000.0);
    EXPECT_EQ ((int) f.p.settings()[IDs::bpm], 121);
    f.step (120.6, false, 6000.0);
    ASSERT_TRUE (f.waitForConversion());
    EXPECT_EQ (f.boxBpm (3), 121);

    f.step (120.6, true, 7000.0);
    f.step (120.6, true, 7010.0);
    auto& loops = f.p->getLoopPlayer();
    EXPECT_TRUE (loops.hostPlaying);
    EXPECT_EQ (loops.bpm, 121);
    const juce::ScopedLock sl (f.p.context().sampleLock);
    const auto& voice = f.p.context().getSampleVoice (3);
    ASSERT_EQ (voice.boxNo, 3);
    EXPECT_NEAR ((double) f.p.context().sampleStore[(size_t) voice.bufferIndex].length, loops.samplesPerBar, 300.0);
}

TEST (ProcessorTempo, PlayingHostStaysSilentUntilItStopsOrRestarts)
{
    TempoFixture f;
    f.step (120.0, true, 0.0); // the host plays at the boxes' tempo: nothing to do
    EXPECT_FALSE (f.p->isAutoConvertPending());

    f.step (100.0, true, 100.0);
    EXPECT_TRUE (f.silent());
    f.step (100.0, true, 20000.0);
    EXPECT_FALSE (f.p->isConversionRunning());
    EXPECT_TRUE (f.silent());

    // Stopping brings the sound back and restarts the delay from the stop.
    f.step (100.0, false, 30000.0);
    EXPECT_FALSE (f.silent());
    f.step (100.0, false, 34999.0);
    EXPECT_FALSE (f.p->isConversionRunning());

    // Playing again before the delay ran out converts at once.
    f.step (100.0, true, 35000.0);
    EXPECT_TRUE (f.p->isConversionRunning());
    EXPECT_TRUE (f.silent());
    ASSERT_TRUE (f.waitForConversion());
    EXPECT_EQ (f.boxBpm (3), 100);
}

TEST (ProcessorTempo, TempoChangeDuringAConversionConvertsAgain)
{
    TempoFixture f;
    f.step (90.0, true, 0.0);
    f.step (90.0, false, 10.0);
    f.step (90.0, false, 6000.0);
    ASSERT_TRUE (f.p->isConversionRunning());

    f.step (110.0, false, 7000.0); // arrives while the loader converts to 90
    EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 110.0);
    ASSERT_TRUE (f.waitForConversion());
    EXPECT_EQ (f.boxBpm (3), 90);
    EXPECT_TRUE (f.p->isAutoConvertPending()); // the boxes are not at the host's tempo yet

    const double later = juce::Time::getMillisecondCounterHiRes() + 6000.0;
    f.step (110.0, false, later);
    EXPECT_TRUE (f.p->isConversionRunning());
    ASSERT_TRUE (f.waitForConversion());
    EXPECT_EQ (f.boxBpm (3), 110);
    EXPECT_EQ (f.boxBpm (70), 110);
    EXPECT_FALSE (f.p->isAutoConvertPending());
}

TEST (ProcessorTempo, NothingToConvertOutOfRangeBusyOrStoppedLoader)
{
    {
        // A tempo the loader cannot convert to ends the request instead of silencing the host forever.
        TempoFixture f;
        f.step (250.0, true, 0.0);
        EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 250.0);
        f.step (250.0, false, 10.0);
        f.step (250.0, true, 20.0);
        EXPECT_FALSE (f.p->isConversionRunning());
        EXPECT_FALSE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.silent());
    }
    {
        // Every loop box already at the host tempo: the players are not stopped, the silence ends.
        TempoFixture f;
        f.step (120.0, true, 0.0); // converts at once: nothing to do
        EXPECT_FALSE (f.silent());
        f.step (120.4, true, 10.0); // due while the host plays
        EXPECT_TRUE (f.silent());
        f.step (120.4, false, 20.0);
        EXPECT_FALSE (f.silent());
        // The transport follows the host's stop by itself; the conversion must stop nothing more.
        int stops = 0;
        const int stopSub = playerBus().subscribe ([&] (PlayerEvent& e) { stops += e.kind == PlayerEvent::stop; });
        f.step (120.4, false, 5020.0); // 120.4 rounds to the boxes' tempo
        EXPECT_FALSE (f.p->isConversionRunning());
        EXPECT_EQ (stops, 0);
        EXPECT_FALSE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.silent());
        playerBus().unsubscribe (stopSub);
    }
    {
        // A busy loader leaves the request pending; a later tick on which the rules hold retries.
        TempoFixture f;
        auto& loader = f.p->getSampleLoader();
        loader.prepared = false; // the load of all boxes now waits for the device
        loader.startJob (SampleLoader::jobAllBoxes);
        f.step (90.0, false, 0.0);
        f.step (90.0, false, 5000.0);
        EXPECT_TRUE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.p->isConversionRunning());
        EXPECT_FALSE (f.p.context().audioSuspended);
        loader.stopLoading();
        loader.prepared = true;
        f.step (90.0, false, 5030.0);
        EXPECT_TRUE (f.p->isConversionRunning());

        // A job stopped early never reports back: the next tick ends the silence all the same.
        loader.stopLoading();
        f.step (90.0, false, 5060.0);
        EXPECT_FALSE (f.p->isConversionRunning());
        EXPECT_FALSE (f.silent());
        vbtest::runMessageLoopUntil ([] { return false; }, 100); // a completion already posted is harmless
        EXPECT_FALSE (f.silent());
    }
}

TEST (ProcessorTempo, StandaloneAndSwitchedOffConversionOnlyFollowOrIgnore)
{
    {
        TempoFixture f;
        f.p.context().appSettings.autoConvertTempo = false;
        f.step (90.0, true, 0.0);
        EXPECT_FALSE (f.silent());
        f.step (90.0, false, 10000.0);
        EXPECT_EQ ((double) f.p.settings()[IDs::bpm], 90.0); // the project follows the host
        EXPECT_FALSE (f.p->isAutoConvertPending());
        EXPECT_FALSE (f.p->isConversionRunning());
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

TEST (ProcessorTempo, HostBlocksAllocateNothing)
{
    // A playing host moving its position and tempo, voices sounding, the transport following the
    // host: the processor's own block work allocates nothing.
    TempoFixture f;
    f.p.context().appSettings.autoConvertTempo = false;
    int positions = 0;
    const int sub = hostPositionBus().subscribe ([&] (juce::AudioPlayHead::CurrentPositionInfo&) { ++positions; });
    juce::AudioBuffer<float> buffer (32, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (8192);
    long allocations = 0;
    double ppq = 0.0;
    for (int b = 0; b < 400; ++b)
    {
        f.head.set (b < 200 ? 120.0 : 96.0, true);
        f.head.info.setPpqPosition (ppq);
        ppq += 256.0 * 2.0 / 44100.0;
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 81, (juce::uint8) 100), 5);
        const vbtest::ScopedAllocationCount count;
        f.p->processBlock (buffer, midi);
        allocations += count.count();
    }
    EXPECT_EQ (allocations, 0);
    EXPECT_GE (positions, 399);
    EXPECT_GT (buffer.getMagnitude (0, 0, 256), 0.0f);
    hostPositionBus().unsubscribe (sub);
}
