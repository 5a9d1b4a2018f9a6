/*
 * Runs the whole path of dropped files: sounds are generated on disk, the loader places them in
 * boxes as samples, and autoConvertToLoopsAsync then decides which boxes become loops and reports
 * through a callback. The tests pump the message loop until that callback arrives, then compare
 * box properties, buffers and voices. They also cover overlapping requests, a project without
 * tempo following, and destroying the tools during a run.
 */
#include "SampleToolsFixture.h"
#include "samples/SampleMetadata.h"

using namespace vbtest;

namespace
{
// A new generator is seeded from the frame number for each call, so a value depends on its frame
// alone and not on the order of calls.
double noiseAt (int frame) // white noise, the same for every run
{
    return juce::Random ((juce::int64) frame * 7919 + 13).nextDouble() * 2.0 - 1.0;
}

// Three sines at 0.2 each keep the sum within 0.6, so the chord cannot clip.
float pad (double t) // a steady chord: no onsets, no decay
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    return (float) (0.2 * (std::sin (twoPi * 220.0 * t) + std::sin (twoPi * 277.0 * t) + std::sin (twoPi * 330.0 * t)));
}
} // namespace

struct DroppedFiles : SampleToolsFixture
{
    // The project runs at 100 bpm while most named files say 120, so following the project tempo
    // has to stretch them.
    DroppedFiles()
    {
        context.settings.setProperty (IDs::bpm, 100, nullptr);
        context.settings.setProperty (IDs::autoConvertTempo, true, nullptr);
    }

    // The grid's drop: the loader places the files as samples from box `first` on.
    juce::Array<int> drop (const juce::Array<juce::File>& files, int first)
    {
        juce::Array<int> filled;
        bool done = false;
        // The callback captures locals by reference and runs from the message loop, which is why
        // this function waits for it before returning the boxes.
        loader.openSampleFilesAsync (first, files, [&] (SampleFile, juce::Array<int> boxes)
                                     {
                                         filled = boxes;
                                         done = true;
                                     });
        EXPECT_TRUE (runMessageLoopUntil ([&] { return done; }, 30000));
        waitUntilIdle();
        return filled;
    }

    // Compares full paths, so it needs the boxes to store absolute ones. Returns the first match,
    // or 0, which is no valid box number.
    int boxOf (const juce::File& file)
    {
        for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
            if (box (n)[IDs::filePath].toString() == file.getFullPathName())
                return n;
        return 0;
    }

    // Counts the frames of the buffer loaded for the box, after any stretching; 0 means there is
    // no buffer.
    int frames (int boxNo)
    {
        const auto* buffer = bufferOf (boxNo);
        return buffer == nullptr ? 0 : buffer->audio.getNumSamples();
    }

    // A file whose box description says what it is, as an earlier save wrote it.
    juce::File describedFile (const juce::String& name, double seconds, bool isLoop)
    {
        // The description claims one bar at 120 bpm, which would last 2 s whatever the real length
        // of the file. What tells loop from sample is the flag passed to writeSampleMetadata,
        // which returns an empty string on success.
        auto file = soundFile (name, seconds, hit);
        auto* described = new juce::DynamicObject();
        described->setProperty ("name", "Described");
        described->setProperty ("obpm", 120);
        described->setProperty ("length", 1);
        described->setProperty ("group", 2);
        EXPECT_EQ (writeSampleMetadata (file, juce::var (described), isLoop), "");
        return file;
    }
};

TEST_F (DroppedFiles, AMixedDropEndsAsTheRightSampleAndLoopBoxesAtTheProjectTempo)
{
    // What each file is, and what says so.
    struct Expect
    {
        juce::File file;
        bool loop;
        bool byEnvelope = false; // decided from the audio
    };
    // Several files carry clues that disagree, to fix which one wins. "Groove 120bpm" and "Break
    // 120bpm" last exactly 2 bars, 2 * 4 * 0.5 = 4 s, yet stay samples because the description or
    // the database says so. The 4.001 s bass is 0.025 % off, more than checkLoopLength accepts,
    // yet must still become a loop.
    std::vector<Expect> expected;
    auto add = [&] (juce::File f, bool loop, bool byEnvelope = false) { expected.push_back ({ f, loop, byEnvelope }); };

    add (soundFile ("Drop/Kick.wav", 0.4, hit), false);                                   // short hit
    add (soundFile ("Drop/Drum Loop 120bpm.wav", 4.0, hitsEvery (0.5)), true);             // name: exactly 2 bars
    add (soundFile ("Drop/Bass 120bpm.wav", 4.001, pad), true);                            // name: 2 bars within 0.03 %
    add (soundFile ("Drop/Chords 100bpm.wav", 4.8, pad), true);                            // name: 2 bars at the project tempo
    add (soundFile ("Drop/Perc loop.wav", 2.5, [] (double t) { return (float) (0.3 * noiseAt ((int) (t * rate))); }), true); // loop word, long enough
    add (soundFile ("Drop/Vox loop.wav", 1.0, pad), false, true);                          // loop word, too short: the audio decides
    add (soundFile ("Drop/Rhythm.wav", 4.0, hitsEvery (0.5)), true, true);                 // beats: whole bars
    add (soundFile ("Drop/Boom.wav", 3.0, hit), false, true);                              // one decaying hit
    add (describedFile ("Drop/Hit.wav", 0.5, true), true);                                 // its description says loop
    add (describedFile ("Drop/Groove 120bpm.wav", 4.0, false), false);                     // its description says sample
    add (soundFile ("Drop/Break 120bpm.wav", 4.0, hitsEvery (0.5)), false);                // the media database says sample
    add (soundFile ("Drop/Texture.wav", 3.0, pad), true);                                  // the media database says loop

    for (const auto& [name, loop] : { std::pair { "Break 120bpm.wav", false }, std::pair { "Texture.wav", true } })
    {
        MediaExplorerFileData data;
        data.analysed = true;
        data.loop = loop;
        const auto file = temp / (juce::String ("Drop/") + name);
        // The entry is stored with the file's own modification time, so it can be made just after
        // the file has been written.
        context.mediaDatabase.put (file.getFullPathName(), data, file.getLastModificationTime().toMilliseconds());
    }

    juce::Array<juce::File> files;
    for (const auto& e : expected)
        files.add (e.file);
    const auto filled = drop (files, 1);
    // A file without a box would make the later checks meaningless, so the test stops here if the
    // counts differ.
    ASSERT_EQ (filled.size(), (int) expected.size());

    int completions = 0;
    tools->autoConvertToLoopsAsync (filled, [&] { ++completions; });
    // Checked before the message loop runs again: the busy state and the loading count must be set
    // by the call itself. The count rises by one for the whole run, not by one for each file.
    EXPECT_TRUE (tools->isWorkerBusy());
    EXPECT_EQ (context.loadingSamples.load(), 1);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return completions > 0; }, 60000));
    // Handles what is still queued, so that a second completion would show up in the count below.
    drainMessages();

    EXPECT_EQ (completions, 1);
    EXPECT_FALSE (tools->isWorkerBusy());
    EXPECT_EQ (context.loadingSamples.load(), 0);

    juce::Array<int> byEnvelope;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.file.getFileName());
        const int n = boxOf (e.file);
        ASSERT_GT (n, 0);
        const auto& b = box (n);
        EXPECT_EQ ((int) b[IDs::type], e.loop ? 6 : 5);
        EXPECT_FALSE ((bool) b[IDs::error]);
        ASSERT_NE (voiceOf (n), nullptr);
        // Collects the loops that were recognised from their audio, in drop order. Of the three
        // files decided that way just "Rhythm.wav" ends as a loop, so the list compared with
        // loopBoxes has one entry.
        if (e.loop && e.byEnvelope)
            byEnvelope.add (n);
        if (! e.loop)
            continue;

        // Every loop follows the project tempo; its audio was stretched to match.
        EXPECT_EQ ((int) b[IDs::bpm], 100);
        const int obpm = b[IDs::obpm];
        if (obpm == 100)
        {
            EXPECT_FALSE (b.hasProperty (IDs::tempoRatio));
        }
        else
        {
            // The ratio is source tempo over project tempo, 120 / 100 = 1.2, so a 4 s loop grows
            // to 4.8 s.
            EXPECT_DOUBLE_EQ ((double) b[IDs::tempoRatio], obpm / 100.0);
            // The length is read from the file, since the box's buffer is already stretched. A
            // double keeps the division below from being cut to a whole number.
            const double sourceFrames = loader.readSampleInfo (e.file.getFullPathName()).length;
            EXPECT_NEAR (frames (n) / sourceFrames, obpm / 100.0, 0.02);
        }
    }
    // The description's own values came along with the loop it names.
    EXPECT_EQ ((int) box (boxOf (expected[8].file))[IDs::obpm], 120);
    EXPECT_EQ (tools->loopBoxes, byEnvelope);
}

TEST_F (DroppedFiles, OneRunAtATimeAndEveryRequestIsAnsweredOnce)
{
    // Six files give the first run work to do while the second request comes in.
    juce::Array<juce::File> files;
    for (int i = 0; i < 6; ++i)
        files.add (soundFile ("First/Take " + juce::String (i) + ".wav", 3.0, hitsEvery (0.5)));
    const auto first = drop (files, 1);
    // Box 40 lies clear of the first run's boxes, so a change there could come from the second
    // request alone.
    const auto second = drop ({ soundFile ("Second/Drum loop 120bpm.wav", 4.0, hitsEvery (0.5)) }, 40);
    ASSERT_EQ (second, juce::Array<int> ({ 40 }));

    int firstDone = 0, secondDone = 0, emptyDone = 0;
    bool firstWasRunning = false;
    tools->autoConvertToLoopsAsync (first, [&] { ++firstDone; });
    tools->autoConvertToLoopsAsync (second, [&]
                                    {
                                        ++secondDone;
                                        // True just when the refusal is reported while the first
                                        // run is still working, which shows that the second
                                        // request was not queued behind it.
                                        firstWasRunning = tools->isWorkerBusy() && firstDone == 0;
                                    });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return firstDone > 0; }, 60000));
    drainMessages();

    EXPECT_EQ (firstDone, 1);
    EXPECT_EQ (secondDone, 1);
    EXPECT_TRUE (firstWasRunning);
    EXPECT_EQ ((int) box (40)[IDs::type], 5); // the refused request's box was left alone
    EXPECT_EQ (context.loadingSamples.load(), 0);

    // An empty request runs and ends at once.
    tools->autoConvertToLoopsAsync ({}, [&] { ++emptyDone; });
    // An empty list takes the same route as a full one: the callback is awaited through the
    // message loop, and the worker must be free afterwards.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return emptyDone > 0; }, 5000));
    drainMessages();
    EXPECT_EQ (emptyDone, 1);
    EXPECT_FALSE (tools->isWorkerBusy());

    // A request after a finished run is taken again.
    int againDone = 0;
    tools->autoConvertToLoopsAsync (second, [&] { ++againDone; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return againDone > 0; }, 30000));
    // The same box that was left at type 5 now becomes a loop, so the refusal left no lasting mark
    // on it.
    EXPECT_EQ ((int) box (40)[IDs::type], 6);
}

TEST_F (DroppedFiles, WithoutTempoFollowingLoopsKeepTheirOwnTempo)
{
    // Overrides the fixture's setting; the project tempo stays at 100, so a bpm of 120 below shows
    // that the loop kept its own.
    context.settings.setProperty (IDs::autoConvertTempo, false, nullptr);
    const auto filled = drop ({ soundFile ("Drop/Drum Loop 120bpm.wav", 4.0, hitsEvery (0.5)) }, 1);

    bool done = false;
    tools->autoConvertToLoopsAsync (filled, [&] { done = true; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return done; }, 30000));

    EXPECT_EQ ((int) box (1)[IDs::type], 6);
    EXPECT_EQ ((int) box (1)[IDs::bpm], 120);
    EXPECT_FALSE (box (1).hasProperty (IDs::tempoRatio));
    // 4 s at the source rate, exactly: without a tempo ratio the audio must not be stretched by
    // even one frame.
    EXPECT_EQ (frames (1), (int) std::lround (4.0 * rate));
}

TEST_F (DroppedFiles, AnOwnerThatGoesDuringARunIsNeverCalledBack)
{
    juce::Array<juce::File> files;
    for (int i = 0; i < 4; ++i)
        files.add (soundFile ("Drop/Take " + juce::String (i) + ".wav", 3.0, hitsEvery (0.5)));
    const auto filled = drop (files, 1);

    int calls = 0;
    tools->autoConvertToLoopsAsync (filled, [&] { ++calls; });
    // Destroys the tools right after the run was started and before any message is handled, so the
    // completion cannot have been delivered yet.
    tools.reset();
    drainMessages();
    // The second pass handles messages that were queued during the first, so a late callback would
    // still be counted.
    drainMessages();

    EXPECT_EQ (calls, 0);
    // The loading count must return to 0 although the completion is not called, or the context
    // would go on reporting a load in progress.
    EXPECT_EQ (context.loadingSamples.load(), 0);

    // The boxes the interrupted run reached still play once pruning runs again.
    context.pruneSampleVoices();
    // Holds for each box, whether the run had already converted it or not.
    for (int n : filled)
        EXPECT_NE (voiceOf (n), nullptr);
}
