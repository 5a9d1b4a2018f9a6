#include "LoaderFixture.h"
#include "samples/BoxDescriptions.h"
#include "samples/SampleCache.h"
#include "samples/SampleCodes.h"
#include "samples/SampleMetadata.h"

using vbtest::LoaderFixture;

namespace
{
// What one file of a drop is: a sine of some seconds, or a file no reader accepts.
struct DropFile
{
    const char* name;
    double seconds; // 0 for a broken file
};

// Completions of one job, as the message thread sees them.
struct SampleDone
{
    int calls = 0;
    SampleFile file;
    juce::Array<int> boxes;

    std::function<void (SampleFile, juce::Array<int>)> callback()
    {
        return [this] (SampleFile f, juce::Array<int> b)
        {
            ++calls;
            file = f;
            boxes = b;
        };
    }
};
} // namespace

struct LoaderJobs : LoaderFixture
{
    juce::Array<juce::File> makeFiles (std::initializer_list<DropFile> files)
    {
        juce::Array<juce::File> result;
        for (const auto& f : files)
            result.add (f.seconds > 0 ? audioFile (f.name, f.seconds) : brokenFile (f.name));
        return result;
    }

    void occupy (const std::vector<int>& boxes)
    {
        for (int n : boxes)
            setBox (n, { { "type", 1 }, { "id", n } }); // note boxes: occupied, no audio
    }

    juce::String fileOf (int boxNo) { return juce::File (box (boxNo)[IDs::filePath].toString()).getFileName(); }

    // Loops: a loader with the fields of a loop-file job, as the open commands start it.
    void startLoopJob (int boxNo, juce::Array<juce::File> files, std::function<void (SampleFile)> done)
    {
        loader.fileList = std::move (files);
        loader.targetBox = boxNo;
        loader.onLoopDone = std::move (done);
        loader.startJob (SampleLoader::jobLoopFiles);
    }
};

TEST_F (LoaderJobs, SampleFilesGoIntoConsecutiveEmptyBoxes)
{
    struct Case
    {
        const char* what;
        std::vector<DropFile> files;
        int start;
        std::vector<int> occupied;
        std::vector<int> expectedBoxes;
        std::vector<const char*> expectedFiles; // per expected box
        const char* resultFile;                 // of the callback's record; "" for a default record
        std::vector<const char*> skipped;
    };
    const Case cases[] = {
        { "the end of the grid drops the rest", { { "a.wav", 0.2 }, { "b.wav", 0.2 }, { "c.wav", 0.2 } }, 511, { 511, 512 },
          { 511 }, { "a.wav" }, "a.wav", {} },
        { "occupied boxes are passed over", { { "a.wav", 0.2 }, { "b.wav", 0.2 } }, 10, { 11 }, { 10, 12 }, { "a.wav", "b.wav" }, "a.wav", {} },
        { "too long files are skipped", { { "long.wav", 40.0 }, { "b.wav", 0.2 } }, 20, {}, { 20 }, { "b.wav" }, "b.wav", { "long" } },
        { "exactly 32 seconds is placed", { { "full.wav", 32.0 } }, 30, {}, { 30 }, { "full.wav" }, "full.wav", {} },
        { "a failed file leaves its box to the next file", { { "bad.wav", 0 }, { "b.wav", 0.2 } }, 40, { 41 }, { 40 }, { "b.wav" }, "b.wav", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        context.project = LaunchpadData::createDefault();
        occupy (c.occupied);
        juce::Array<juce::File> files;
        for (const auto& f : c.files)
            files.add (f.seconds > 0 ? audioFile (f.name, f.seconds) : brokenFile (f.name));

        SampleDone done;
        loader.openSampleFilesAsync (c.start, files, done.callback());
        ASSERT_TRUE (waitUntilIdle());
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return done.calls > 0; }, 2000));
        drainMessages();

        EXPECT_EQ (done.calls, 1);
        EXPECT_EQ (std::vector<int> (done.boxes.begin(), done.boxes.end()), c.expectedBoxes);
        for (size_t i = 0; i < c.expectedBoxes.size(); ++i)
        {
            const int n = c.expectedBoxes[i];
            EXPECT_EQ (fileOf (n), c.expectedFiles[i]) << n;
            EXPECT_EQ ((int) box (n)[IDs::type], 5) << n;
            EXPECT_EQ ((int) box (n)[IDs::id], n) << n;
            EXPECT_NE (voiceOf (n), nullptr) << n;
        }
        EXPECT_EQ (juce::File (done.file.path).getFileName(), c.resultFile);
        juce::StringArray skipped;
        for (auto* s : c.skipped)
            skipped.add (s);
        EXPECT_EQ (loader.getSkippedFiles(), skipped);
        for (int n : c.occupied)
        {
            if (std::find (c.expectedBoxes.begin(), c.expectedBoxes.end(), n) == c.expectedBoxes.end())
            {
                EXPECT_EQ ((int) box (n)[IDs::type], 1) << "untouched " << n;
            }
        }
    }
}

TEST_F (LoaderJobs, LoopFilesStayOnTheirBoxWhenAFileFails)
{
    const auto files = makeFiles ({ { "bad.wav", 0 }, { "Drum 120bpm.wav", 2.0 } });
    int calls = 0;
    SampleFile result;
    startLoopJob (5, files, [&] (SampleFile f) { ++calls, result = f; });
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));
    drainMessages();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (fileOf (5), "Drum 120bpm.wav");
    EXPECT_EQ ((int) box (5)[IDs::type], 6);
    EXPECT_EQ ((int) box (5)[IDs::obpm], 120);
    EXPECT_EQ ((int) box (5)[IDs::length], 1);
    EXPECT_EQ (juce::File (result.path).getFileName(), "Drum 120bpm.wav");
}

TEST_F (LoaderJobs, ABoxSavedIntoItsFileComesBackTheSame)
{
    const auto file = audioFile ("Take 7.wav", 4.0);
    const int instrument = instrumentTypes[5].code;
    const auto saved = vbtest::box ({ { "type", 6 }, { "name", "Groove" }, { "color", 12 }, { "icon", 40 },
                                      { "group", 3 }, { "length", 2 }, { "obpm", 96 }, { "loop", true },
                                      { "instrument", instrument }, { "key", 23 } });
    ASSERT_EQ (writeSampleMetadata (file, saved, true), "");

    int calls = 0;
    startLoopJob (9, { file }, [&] (SampleFile) { ++calls; });
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));

    const auto& b = box (9);
    EXPECT_EQ ((int) b[IDs::type], 6);
    EXPECT_EQ (b[IDs::name].toString(), "Groove");
    EXPECT_EQ ((int) b[IDs::color], 12);
    EXPECT_EQ ((int) b[IDs::icon], 40);
    EXPECT_EQ ((int) b[IDs::group], 3);
    EXPECT_EQ ((int) b[IDs::length], 2);
    EXPECT_EQ ((int) b[IDs::obpm], 96);
    EXPECT_EQ ((int) b[IDs::bpm], 96);
    EXPECT_EQ ((int) b[IDs::instrument], instrument);
    EXPECT_EQ ((int) b[IDs::key], 23);
    EXPECT_EQ (b[IDs::filePath].toString(), file.getFullPathName());
    EXPECT_NE (bufferOf (9), nullptr);
}

TEST_F (LoaderJobs, AnyUnicodeNameSavedIntoAFileComesBackTheSame)
{
    // Emoji, combining marks, CJK (in and beyond the Basic Multilingual Plane), in the name and in
    // the folder the file lives in.
    const juce::String names[] = {
        juce::String::fromUTF8 ("Drums \xf0\x9f\xa5\x81"),
        juce::String::fromUTF8 ("Cafe\xcc\x81 \xc3\xa9"),
        juce::String::fromUTF8 ("\xe9\xbc\x93 \xf0\xa0\x80\x8b"),
    };
    int boxNo = 20;
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto file = audioFile (name + "/take.wav", 1.0);
        ASSERT_EQ (writeSampleMetadata (file, vbtest::box ({ { "name", name }, { "color", 7 } }), false), "");

        int calls = 0;
        startLoopJob (boxNo, { file }, [&] (SampleFile) { ++calls; });
        ASSERT_TRUE (waitUntilIdle());
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));
        EXPECT_EQ (box (boxNo)[IDs::name].toString(), name);
        EXPECT_EQ (box (boxNo)[IDs::filePath].toString(), file.getFullPathName());
        EXPECT_NE (bufferOf (boxNo), nullptr);
        ++boxNo;
    }
}

TEST_F (LoaderJobs, ABoxWhoseFileWasNotPlacedKeepsItsOwnSound)
{
    // The starting box holds a sample; the dropped file is too long and is not placed.
    const auto own = audioFile ("own.wav", 0.5);
    setFileBox (7, own);
    ASSERT_TRUE (loader.loadFileIntoBox (own.getFullPathName(), 7, {}, false));
    const auto ownPath = bufferOf (7)->filePath;

    SampleDone done;
    loader.openSampleFilesAsync (7, makeFiles ({ { "long.wav", 33.0 } }), done.callback());
    ASSERT_TRUE (waitUntilIdle());
    drainMessages();

    EXPECT_EQ (loader.getSkippedFiles(), juce::StringArray ("long"));
    EXPECT_EQ (fileOf (7), "own.wav");
    ASSERT_NE (bufferOf (7), nullptr);
    EXPECT_EQ (bufferOf (7)->filePath, ownPath);
}

TEST_F (LoaderJobs, FolderJobsPickUpAudioFilesInAnyLetterCase)
{
    for (auto* name : { "A.WAV", "b.Aif", "c.aiff", "sub/d.wav", ".hidden.wav", "e.Ogg" })
        audioFile (juce::String ("drop/") + name, 0.2);
    brokenFile ("drop/notes.txt");
    brokenFile ("drop/f.flac"); // not one of the loader's extensions

    for (auto* name : { "x.WAV", "y.mp3", "z.CAF", "w.txt", "v" })
        EXPECT_EQ (SampleLoader::isLoadableAudioFile (juce::File ("/a/" + juce::String (name))),
                   juce::String (name).containsChar ('.') && ! juce::String (name).endsWith ("txt"))
            << name;

    SampleDone done;
    loader.folderPath = (temp / "drop").getFullPathName();
    loader.targetBox = 1;
    loader.onSampleDone = done.callback();
    loader.startJob (SampleLoader::jobSampleFolder);
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return done.calls > 0; }, 2000));

    juce::StringArray placed;
    for (int n : done.boxes)
        placed.add (fileOf (n));
    placed.sort (true);
    EXPECT_EQ (placed.joinIntoString (","), ".hidden.wav,A.WAV,b.Aif,c.aiff,d.wav,e.Ogg");

    // A folder that does not exist loads nothing and reports nothing.
    SampleDone none;
    loader.folderPath = (temp / "nowhere").getFullPathName();
    loader.onSampleDone = none.callback();
    loader.startJob (SampleLoader::jobSampleFolder);
    ASSERT_TRUE (waitUntilIdle());
    drainMessages();
    EXPECT_EQ (none.calls, 0);
}

TEST_F (LoaderJobs, AStartWhileBusyIsRefusedAndEachJobReportsOnce)
{
    // Job 2 waits for the device: the loader stays busy until it is prepared.
    loader.startJob (SampleLoader::jobAllBoxes);
    ASSERT_TRUE (loader.busy);

    SampleDone refused;
    loader.openSampleFilesAsync (1, makeFiles ({ { "a.wav", 0.2 } }), refused.callback());
    bool bpmCalled = false;
    EXPECT_FALSE (loader.updateBpmAsync ({ 1 }, 120, [&] { bpmCalled = true; }));
    EXPECT_FALSE (loader.loadBoxAsync (box (1), false));

    loader.prepared = true;
    ASSERT_TRUE (waitUntilIdle());
    drainMessages();
    EXPECT_EQ (refused.calls, 0);
    EXPECT_FALSE (bpmCalled);
    EXPECT_EQ (voiceOf (1), nullptr);
    EXPECT_NE (context.timelineBuilder.tempo, -1.0) << "the timeline is rebuilt after a complete job 2";

    // An empty drop starts nothing.
    SampleDone empty;
    loader.openSampleFilesAsync (1, {}, empty.callback());
    EXPECT_FALSE (loader.busy);

    // Jobs started back to back, each as soon as the previous one reports idle, all run and each
    // posts exactly one completion.
    const auto file = audioFile ("Loop 100bpm.wav", 0.6);
    setFileBox (1, file, 6);
    int completions = 0;
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! loader.busy; }, 20000));
        ASSERT_TRUE (loader.updateBpmAsync ({ 1 }, 100 + i, [&] { ++completions; })) << i;
    }
    ASSERT_TRUE (waitUntilIdle());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return completions == 8; }, 5000));
    drainMessages();
    EXPECT_EQ (completions, 8);
    EXPECT_EQ ((int) box (1)[IDs::bpm], 107);
}

TEST_F (LoaderJobs, TempoUpdateSetsRatiosAndReloads)
{
    const auto file = audioFile ("Loop 90bpm.wav", 0.5);
    struct Case
    {
        int boxNo, type;
        juce::var obpm, bpm;
        juce::var expectedRatio; // void: no tempoRatio afterwards
        int expectedBpm;
    };
    const Case cases[] = {
        { 1, 6, 90, 90, 0.75, 120 },
        { 2, 6, 120, 90, {}, 120 },
        { 3, 6, {}, 100, 100.0 / 120.0, 120 },
        { 4, 5, {}, 120, {}, 120 }, // the original tempo is the box's tempo when missing
        { 5, 1, 90, 90, {}, 90 },   // a note box is skipped
    };
    for (const auto& c : cases)
    {
        setFileBox (c.boxNo, file, c.type);
        auto* object = box (c.boxNo).getDynamicObject();
        if (! c.obpm.isVoid())
            object->setProperty (IDs::obpm, c.obpm);
        if (! c.bpm.isVoid())
            object->setProperty (IDs::bpm, c.bpm);
        object->setProperty (IDs::tempoRatio, 2.0); // a stale ratio
    }

    int calls = 0;
    ASSERT_TRUE (loader.updateBpmAsync ({ 1, 2, 3, 4, 5, 4608 }, 120, [&] { ++calls; }));
    ASSERT_TRUE (waitUntilIdle (60000));
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));

    for (const auto& c : cases)
    {
        const auto& b = box (c.boxNo);
        if (c.type == 1)
        {
            EXPECT_DOUBLE_EQ ((double) b[IDs::tempoRatio], 2.0);
            EXPECT_EQ ((int) b[IDs::bpm], 90);
            continue;
        }
        if (c.expectedRatio.isVoid())
            EXPECT_FALSE (b.hasProperty (IDs::tempoRatio)) << c.boxNo;
        else
            EXPECT_DOUBLE_EQ ((double) b[IDs::tempoRatio], (double) c.expectedRatio) << c.boxNo;
        EXPECT_EQ ((int) b[IDs::bpm], c.expectedBpm) << c.boxNo;
        ASSERT_NE (bufferOf (c.boxNo), nullptr) << c.boxNo;
    }
    // The stretched loop is a quarter shorter than the original's 4000 frames.
    EXPECT_EQ (bufferOf (1)->length, 3000u);
    EXPECT_EQ (bufferOf (2)->length, 4000u);
    EXPECT_FALSE (loader.updateBpmAsync ({ 1 }, 0, [] {})) << "a tempo of 0 would give an infinite ratio";
}

// The grid's conversion asks for boxes whose file can be read; the job reads the files itself. A
// box whose file is missing or no audio keeps its tempo then; the host's conversion, which asks
// for every loop, sets it on them all.
TEST_F (LoaderJobs, TempoUpdateOfLoadableBoxesLeavesUnreadableFilesAlone)
{
    const auto good = audioFile ("Loop 90bpm.wav", 0.5);
    const auto notAudio = temp / "notes.wav";
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));
    const std::pair<int, juce::File> boxes[] = { { 1, good }, { 2, temp / "missing.wav" }, { 3, notAudio } };
    for (const auto& [n, file] : boxes)
    {
        setFileBox (n, file, 6);
        box (n).getDynamicObject()->setProperty (IDs::obpm, 90);
        box (n).getDynamicObject()->setProperty (IDs::bpm, 90);
    }

    for (const bool loadableOnly : { true, false })
    {
        SCOPED_TRACE (loadableOnly);
        int calls = 0;
        ASSERT_TRUE (loader.updateBpmAsync ({ 1, 2, 3 }, loadableOnly ? 120 : 100, [&] { ++calls; }, loadableOnly));
        ASSERT_TRUE (waitUntilIdle (60000));
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return calls > 0; }, 2000));
        EXPECT_EQ ((int) box (1)[IDs::bpm], loadableOnly ? 120 : 100);
        for (int n : { 2, 3 })
            EXPECT_EQ ((int) box (n)[IDs::bpm], loadableOnly ? 90 : 100) << n;
    }
}

TEST_F (LoaderJobs, FailedBoxesAreMarkedAndLogged)
{
    const auto good = audioFile ("good.wav", 0.2);
    const auto missing = temp / "missing.wav";
    struct Case
    {
        int slot;          // where the box lies
        int id;            // what it calls itself
        juce::String path; // its filePath
        bool error;
        const char* logLine; // "" for none
    };
    const Case cases[] = {
        { 70, 70, missing.getFullPathName(), true, "Page: 2, box: 6, file: " },
        { 88, 600, missing.getFullPathName(), true, "Page: 2, box: 24, file: " },
        { 512, 1024, missing.getFullPathName(), true, "Page: 8, box: 64, file: " },
        { 3, 3, "", false, "" },
        { 4, 4, good.getFullPathName(), false, "" },
    };
    for (const auto& c : cases)
    {
        setFileBox (c.slot, juce::File(), 5);
        box (c.slot).getDynamicObject()->setProperty (IDs::id, c.id);
        box (c.slot).getDynamicObject()->setProperty (IDs::filePath, c.path);
        box (c.slot).getDynamicObject()->setProperty (IDs::error, false);
        loader.loadBox (box (c.slot));
        EXPECT_EQ ((bool) box (c.slot)[IDs::error], c.error) << c.slot;
        EXPECT_EQ (box (c.slot).hasProperty (IDs::error), c.error || c.path.isEmpty()) << c.slot;
    }
    EXPECT_EQ (loader.takeLoadLog(), "Page: 2, box: 6, file: " + missing.getFullPathName() + "\n"
                                         + "Page: 2, box: 24, file: " + missing.getFullPathName() + "\n"
                                         + "Page: 8, box: 64, file: " + missing.getFullPathName() + "\n");
    EXPECT_EQ (loader.getLoadLog(), "");

    // Relative paths resolve against the project's folder; a later good load clears the mark.
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    context.settings.setProperty (IDs::docFolder, temp.get().getFullPathName(), nullptr);
    box (70).getDynamicObject()->setProperty (IDs::filePath, "good.wav");
    box (70).getDynamicObject()->setProperty (IDs::vol, 50);
    loader.loadBox (box (70));
    EXPECT_FALSE (box (70).hasProperty (IDs::error));
    ASSERT_NE (voiceOf (70), nullptr);
    EXPECT_FLOAT_EQ (voiceOf (70)->leftGain, 0.5f);
}

// A box the device rate alone refuses (its audio within a load's bounds at its own rate, beyond them
// resampled to the device's) is told apart from a file that is missing: its line names the rate and
// the bound, and the device-rate job loads it again once the rate allows it, however the refusal
// came (the load of every box at start-up, or the job that brings a new rate's boxes to it). A
// rate that still refuses it leaves it alone; the missing file keeps its line and its mark.
TEST_F (LoaderJobs, ABoxRefusedOnlyByTheRateLoadsAgainWhenTheRateAllowsIt)
{
    // 93.3 minutes of mono at 1 kHz: 5.6 million samples, more than 2^30 resampled to 192 kHz.
    const double fileRate = 1000.0;
    const auto longFile = temp / "long.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (longFile, fileRate, 1, 5600000, vbtest::sine (110.0, fileRate)));
    const auto missing = temp / "gone.wav";
    setFileBox (1, longFile);
    setFileBox (2, missing);
    const juce::String refusedLine = "Page: 1, box: 1, file: " + longFile.getFullPathName()
                                     + " (at 192000 Hz it would hold more audio than a box can load (93.3 minutes of 1 channel;"
                                       " at most 93.2 minutes at 192000 Hz); it loads once the device runs at a lower rate)\n";
    const juce::String missingLine = "Page: 1, box: 2, file: " + missing.getFullPathName() + "\n";

    int rateJobs = 0;
    auto atRate = [&] (double deviceRate)
    {
        loader.sampleRate = deviceRate;
        loader.takeVoicesOffRate (deviceRate); // what the sample player's prepareToPlay does
        ASSERT_TRUE (loader.loadAtDeviceRateAsync ([&] { ++rateJobs; }));
        ASSERT_TRUE (waitUntilIdle());
        drainMessages();
    };

    loader.sampleRate = 192000.0;
    loader.prepared = true;
    loader.startJob (SampleLoader::jobAllBoxes);
    ASSERT_TRUE (waitUntilIdle());
    EXPECT_EQ (voiceOf (1), nullptr);
    EXPECT_TRUE ((bool) box (1)[IDs::error]);
    auto errors = loader.takeLoadErrors();
    EXPECT_EQ (errors.lines, refusedLine + missingLine);
    EXPECT_TRUE (errors.filesToCheck);
    // A drop of the file says the same.
    EXPECT_TRUE (refusedLine.contains ("(" + loader.whyUnreadable (longFile) + ")")) << loader.whyUnreadable (longFile);

    atRate (384000.0);
    EXPECT_EQ (voiceOf (1), nullptr);
    EXPECT_EQ (rateJobs, 0) << "nothing was loaded again";
    EXPECT_EQ (loader.getLoadLog(), "");

    // Back at a rate that allows it (the file's own, nothing to resample): it plays, unmarked.
    atRate (fileRate);
    ASSERT_NE (bufferOf (1), nullptr);
    EXPECT_EQ (bufferOf (1)->audio.getNumSamples(), 5600000);
    EXPECT_FALSE (box (1).hasProperty (IDs::error));
    EXPECT_EQ (rateJobs, 1);
    EXPECT_EQ (voiceOf (2), nullptr);
    EXPECT_TRUE ((bool) box (2)[IDs::error]) << "a missing file is not a rate's refusal";
    EXPECT_EQ (loader.getLoadLog(), "");

    // Refused again by the job that brings its voice to a new rate, and back once more.
    atRate (192000.0);
    EXPECT_EQ (voiceOf (1), nullptr);
    EXPECT_TRUE ((bool) box (1)[IDs::error]);
    errors = loader.takeLoadErrors();
    EXPECT_EQ (errors.lines, refusedLine);
    EXPECT_FALSE (errors.filesToCheck) << "only a rate refused";
    atRate (fileRate);
    EXPECT_NE (bufferOf (1), nullptr);
    EXPECT_FALSE (box (1).hasProperty (IDs::error));
}

TEST_F (LoaderJobs, AllBoxesLoadAfterTheDeviceIsPrepared)
{
    const auto a = audioFile ("set/a.wav", 0.2);
    const auto b = audioFile ("set/b.wav", 0.2);
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    context.settings.setProperty (IDs::docFolder, (temp / "set").getFullPathName(), nullptr);
    setFileBox (1, a);
    setFileBox (64, b, 6);
    setFileBox (65, a);
    setFileBox (300, temp / "set/gone.wav");
    box (1).getDynamicObject()->setProperty (IDs::filePath, "a.wav");

    loader.prepared = true;
    loader.startJob (SampleLoader::jobAllBoxes);
    ASSERT_TRUE (waitUntilIdle());

    for (int n : { 1, 64, 65 })
        EXPECT_NE (bufferOf (n), nullptr) << n;
    EXPECT_EQ (voiceOf (1)->bufferIndex, voiceOf (65)->bufferIndex);
    EXPECT_EQ (voiceOf (300), nullptr);
    EXPECT_TRUE ((bool) box (300)[IDs::error]);
    EXPECT_TRUE (loader.getLoadLog().startsWith ("Page: 5, box: 44, file: "));
    EXPECT_FALSE (context.loaderRunning);
    EXPECT_EQ (loader.getStatusText(), "");
}

TEST_F (LoaderJobs, AStopEndsEachLongJobAtItsNextTest)
{
    // The job is held inside its first reload of a sounding box until the test stops the loader,
    // so the stop always lands in the middle of the job.
    std::atomic<bool> reached { false };
    loader.onStopSample = [&] (int)
    {
        reached = true;
        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (1);
    };

    struct Case
    {
        const char* what;
        int job;
        bool posts;
    };
    const Case cases[] = {
        { "all boxes", SampleLoader::jobAllBoxes, false },  { "box list", SampleLoader::jobBoxList, false },
        { "sample files", SampleLoader::jobSampleFiles, false }, { "sample folder", SampleLoader::jobSampleFolder, false },
        { "loop files", SampleLoader::jobLoopFiles, true },   { "tempo update", SampleLoader::jobUpdateBpm, false },
    };
    const auto files = makeFiles ({ { "drop/a.wav", 0.2 }, { "drop/b.wav", 0.2 } });
    const auto own = audioFile ("own.wav", 0.2);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        context.project = LaunchpadData::createDefault();
        context.timelineBuilder.tempo = -1.0;
        reached = false;
        setFileBox (1, own, 6);
        setFileBox (2, own, 6);
        context.voices.clear();
        ASSERT_TRUE (loader.loadFileIntoBox (own.getFullPathName(), 1, {}, false));

        int posted = 0;
        loader.prepared = true;
        loader.boxList = { 1, 2 };
        loader.fileList = files;
        loader.folderPath = (temp / "drop").getFullPathName();
        loader.targetBox = 1;
        loader.bpmBoxList = { 1, 2 };
        loader.newBpm = 140;
        loader.onSampleDone = [&] (SampleFile, juce::Array<int>) { ++posted; };
        loader.onLoopDone = [&] (SampleFile) { ++posted; };
        loader.onBpmDone = [&] { ++posted; };
        loader.startJob (c.job);

        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return reached.load(); }, 10000));
        loader.stopLoading();
        EXPECT_FALSE (loader.busy);
        drainMessages();

        EXPECT_EQ (posted, c.posts ? 1 : 0);
        EXPECT_EQ (context.timelineBuilder.tempo, -1.0) << "no timeline rebuild after a stop";
        EXPECT_EQ (fileOf (1), "own.wav") << "the stopped file was not written into the box";
        EXPECT_EQ (voiceOf (2), nullptr) << "nothing was loaded after the stop";
        EXPECT_FALSE (context.loaderRunning);
    }

    loader.onStopSample = nullptr;
    loader.stopLoading(); // while idle: nothing
    EXPECT_FALSE (loader.busy);
}

TEST_F (LoaderJobs, ClearingTheCacheDeletesOnlyItsOwnCopies)
{
    const auto cache = context.appSettings.cacheFolder;
    const juce::String copyName = juce::String::repeatedString ("0123456789abcdef", 4) + ".wav";
    const juce::StringArray kept { "mediadb.bin", "notes.txt", juce::String::repeatedString ("0123456789ABCDEF", 4) + ".wav" };
    ASSERT_TRUE (cache.getChildFile (copyName).replaceWithText ("x"));
    ASSERT_TRUE (cache.getChildFile ("ffff" + copyName.substring (4)).replaceWithText ("x"));
    for (auto& name : kept)
        ASSERT_TRUE (cache.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (cache.getChildFile ("sub").getChildFile (copyName).create());

    loader.startJob (SampleLoader::jobClearCache);
    ASSERT_TRUE (waitUntilIdle());

    juce::StringArray left;
    for (auto& f : cache.findChildFiles (juce::File::findFiles, false))
        left.add (f.getFileName());
    left.sort (false);
    auto expected = kept;
    expected.sort (false);
    EXPECT_EQ (left, expected);
    EXPECT_TRUE (cache.getChildFile ("sub").getChildFile (copyName).existsAsFile());

    // A cache folder set to the home folder, or to no folder, is left alone.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto bait = home.getChildFile (copyName);
    ASSERT_TRUE (bait.replaceWithText ("x"));
    for (const auto& folder : { home, juce::File() })
    {
        context.appSettings.cacheFolder = folder;
        loader.startJob (SampleLoader::jobClearCache);
        ASSERT_TRUE (waitUntilIdle());
    }
    EXPECT_TRUE (bait.existsAsFile());
    bait.deleteFile();
}
