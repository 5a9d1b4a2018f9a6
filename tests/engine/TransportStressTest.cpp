#include "LoadedBox.h"
#include "ProcessorFixture.h"
#include "engine/LoopPlayerProcessor.h"
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

using vbtest::ProcessorUnderTest;

namespace
{
constexpr double rate = 44100.0;
constexpr int barFrames = 88200; // 4/4 at 120 bpm

// A one-bar loop at 120 bpm whose first frame is a spike of 1.0 over a low body: where a pass
// starts can be read back from the mix.
void makeLoopBox (ProcessorUnderTest& p, const vbtest::TempFolder& folder, int boxNo, int group, int outPair)
{
    const auto file = folder / ("loop" + juce::String (boxNo) + ".wav");
    ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, barFrames, [] (int, int f) { return f == 0 ? 1.0f : 0.05f; }, 32));
    auto& box = p.context().getBoxVar (boxNo);
    box = vbtest::box (R"({"type": 6, "length": 1, "bpm": 120, "loop": true})");
    auto* object = box.getDynamicObject();
    object->setProperty (IDs::id, boxNo);
    object->setProperty (IDs::group, group);
    object->setProperty (IDs::out, outPair);
    object->setProperty (IDs::filePath, file.getFullPathName());
    vbtest::loadFileIntoBox (p.context(), boxNo, file, outPair);
}

// 999 bars, each starting a new clip of box 1 in group 1: a clip start on every bar line.
void setArrangement (Context& context)
{
    juce::Array<juce::var> bars;
    for (int b = 0; b < LaunchpadData::maxBars; ++b)
    {
        auto* bar = new juce::DynamicObject();
        bar->setProperty (IDs::l, juce::Array<juce::var> { 1, 0, 0, 0, 0, 0, 0, 0 });
        bars.add (bar);
    }
    context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
}

// Where passes start in one channel of a block, as frames of the whole run.
void findPasses (const juce::AudioBuffer<float>& block, int channel, long long firstFrame, std::vector<long long>& found)
{
    const float* data = block.getReadPointer (channel);
    for (int f = 0; f < block.getNumSamples(); ++f)
        if (data[f] > 0.6f && found.size() < found.capacity()) // reserved: the audio thread never grows it
            found.push_back (firstFrame + f);
}
} // namespace

// An audio thread calls processBlock at a steady rate (faster than real time) while the message
// thread keeps queueing and stopping loops in groups 2-8, changing the tempo and rebuilding the
// 999-bar arrangement. The transport must lose no block: the clock counts every one of them, the
// arrangement's clip starts on every bar line computed from the elapsed frames alone, and every
// loop the message thread launched enters on one of those bar lines, to the frame, after 10,000
// blocks. (The arrangement's clips run at 120 bpm: the tempo changes to 90 are taken back by the
// clip at the next bar line, so the bar grid stays the one the frames give.)
TEST (TransportStress, NoBlockIsLostWhileTheMessageThreadWorksTheTransport)
{
    for (const int blockSize : { 128, 512 })
    {
        SCOPED_TRACE (::testing::Message() << "block " << blockSize);
        vbtest::TempFolder folder;
        ProcessorUnderTest p (juce::AudioProcessor::wrapperType_Standalone);
        auto& context = p.context();
        auto& loops = p->getLoopPlayer();
        context.settings.setProperty (IDs::panelType, 1, nullptr);
        context.settings.setProperty (IDs::bpm, 120, nullptr);
        context.settings.setProperty (IDs::timeSigNumerator, 4, nullptr);
        context.masterLevel = 100.0f;
        p->prepareToPlay (rate, blockSize);
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! context.isLoadingSamples(); }, 10000));

        makeLoopBox (p, folder, 1, 1, 0);
        for (int g = 2; g <= 8; ++g)
            makeLoopBox (p, folder, g, g, 1);
        setArrangement (context);
        loops.rebuildTimeline();
        context.settings.setProperty (IDs::timelineActive, true, nullptr);
        loops.play();
        ASSERT_TRUE (loops.running);

        constexpr int numBlocks = 10000;
        std::vector<long long> clipStarts, launches;
        clipStarts.reserve (4096);
        launches.reserve (16384);
        std::atomic<bool> done { false };
        std::atomic<int> blocksDone { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (32, blockSize);
            juce::MidiBuffer midi;
            auto deadline = std::chrono::steady_clock::now();
            for (int b = 0; b < numBlocks; ++b)
            {
                deadline += std::chrono::microseconds (150);
                std::this_thread::sleep_until (deadline);
                buffer.clear();
                midi.clear();
                p->processBlock (buffer, midi);
                findPasses (buffer, 0, (long long) b * blockSize, clipStarts);
                findPasses (buffer, 2, (long long) b * blockSize, launches);
                ++blocksDone;
            }
            done = true;
        });

        // From the first bar line on (a tempo pending at the start would be taken before it).
        while (blocksDone < 4096 / blockSize)
            std::this_thread::yield();
        std::mt19937 random (7);
        int rebuilds = 0;
        while (! done)
        {
            const int group = 2 + (int) (random() % 7);
            switch (random() % 5)
            {
                case 0: loops.queueLoop (context.getBoxVar (group), 0.0, -1, -1); break;
                case 1: loops.stopGroupLoop (group); break;
                case 2: loops.setTempo (90); break;
                case 3: loops.setTempo (120); break;
                default: loops.rebuildTimeline(); ++rebuilds; break;
            }
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
        audio.join();

        EXPECT_GT (rebuilds, 10);
        EXPECT_EQ (loops.clockFrames, (double) numBlocks * blockSize) << "the clock advanced in every block";

        // The first bar line lies the lead-in after the start; every later one a whole number of
        // bars after it.
        const long long first = std::lround (0.01 * rate / 2.0);
        std::vector<long long> expected;
        for (long long frame = first; frame < (long long) numBlocks * blockSize; frame += barFrames)
            expected.push_back (frame);
        EXPECT_EQ (clipStarts, expected) << "a clip start on every bar line, to the frame";

        ASSERT_FALSE (launches.empty());
        for (const auto frame : launches)
            ASSERT_EQ ((frame - first) % barFrames, 0) << "a launched loop entered off the bar grid at frame " << frame;
    }
}
