/*
 * Exercises the sample tools on a real loader and player in two areas: the four open commands, and
 * the conversion of a box between sample (type 5) and loop (type 6). An open command asks through
 * a chooser, fills boxes in a loader job and then calls its completion; the answer arrives as a
 * message, so the tests run the message loop before they check anything. A conversion answers at
 * once with 1 for done, 2 for done with an adjusted tempo ratio, 3 for left alone, or fileToRead
 * when the audio must first be probed in a loader job. Both areas share the boxes, the settings
 * and the loader's busy flag, and a busy loader accepts no second job.
 */
#include "SampleToolsFixture.h"
#include "common/GuiHarness.h"
#include "engine/KrAudioProcessor.h"
#include "samples/SampleMetadata.h"

using namespace vbtest;

namespace
{
using Command = SampleTools::Command;

// The strings and flags are what the chooser must be asked for, compared literally. The flags are
// juce::FileBrowserComponent bits; chooseFolder repeats one of them so that a mistyped number
// shows up.
struct CommandCase
{
    Command command;
    const char* spinnerTitle;
    const char* chooserTitle;
    const char* filter;
    int flags;
    bool chooseFolder;
    int boxType; // of the boxes the job fills
};

// The file commands share one filter and one set of flags, as do the folder commands. Sample and
// loop variants differ in the spinner title and in the type their boxes get.
const CommandCase commandCases[] = {
    { Command::sampleFiles, "Opening samples", "Select sample audio file ...", "*.wav;*.aif;*.aiff;*.mp3;*.ogg;*.oga;*.caf", 21, false, 5 },
    { Command::sampleFolder, "Opening sample folder", "Please select the folder you want to load...", "", 9, true, 5 },
    { Command::loopFiles, "Opening loops", "Select loop audio file ...", "*.wav;*.aif;*.aiff;*.mp3;*.ogg;*.oga;*.caf", 21, false, 6 },
    { Command::loopFolder, "Opening loop folder", "Please select the folder you want to load...", "", 9, true, 6 },
};

// What an open command hands its caller.
struct Outcome
{
    // A counter instead of a flag, so that a completion called twice is noticed.
    int calls = 0;
    SampleFile file;
    juce::Array<int> boxes;
};

// The completions keep a reference to out, so it must stay alive until they have run or can no
// longer run. Callers therefore pump messages before their Outcome leaves scope.
void run (SampleTools& tools, Command command, int boxNo, Outcome& out)
{
    auto one = [&out] (SampleFile sf) { ++out.calls; out.file = sf; };
    switch (command)
    {
        case Command::sampleFiles: tools.openSampleFile (boxNo, one); break;
        case Command::loopFiles: tools.openLoopFile (boxNo, one); break;
        case Command::loopFolder: tools.openLoopDirectory (boxNo, one); break;
        case Command::sampleFolder:
            // Only this command also reports which boxes it filled, so it cannot share the lambda
            // of the other three.
            tools.openSampleDirectory (boxNo, [&out] (SampleFile sf, juce::Array<int> boxes)
                                       {
                                           ++out.calls;
                                           out.file = sf;
                                           out.boxes = boxes;
                                       });
            break;
    }
}
} // namespace

struct SampleToolsCommands : SampleToolsFixture
{
    juce::File kit;
    juce::File first, second;

    // Both files lie in one folder, so choosing the folder or choosing the two files should fill
    // the same two boxes.
    SampleToolsCommands()
    {
        first = audioFile ("Library/Kit/a kick.wav", 0.5);
        second = audioFile ("Library/Kit/b snare.wav", 0.5);
        kit = first.getParentDirectory();
        // The chooser opens in the stored folder.
        context.settings.setProperty (IDs::lastLoopFolder, temp.get().getFullPathName(), nullptr);
    }
};

TEST_F (SampleToolsCommands, EachCommandAsksWithItsOwnChooserAndFillsBoxesThroughItsJob)
{
    for (const auto& c : commandCases)
    {
        SCOPED_TRACE (c.spinnerTitle);
        // The previous command left both boxes filled. Without this reset the type checks could
        // pass on its results.
        for (int n : { 10, 11 })
            setBox (n, { { "type", 0 } });
        requests.clear();
        spinnerTitles.clear();
        // The previous command has stored another folder, while the check on initialLocation
        // expects the chooser to open in temp each time.
        context.settings.setProperty (IDs::lastLoopFolder, temp.get().getFullPathName(), nullptr);

        answer.clearQuick();
        if (c.chooseFolder)
            answer.add (kit);
        else
            answer.addArray ({ first, second });

        Outcome out;
        run (*tools, c.command, 10, out);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return out.calls > 0; }, 20000));
        // Delivers whatever is still queued, so that a second completion would be counted before
        // the checks below.
        drainMessages();

        EXPECT_EQ (spinnerTitles, juce::StringArray (c.spinnerTitle));
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].title, c.chooserTitle);
        EXPECT_EQ (requests[0].filePatterns, c.filter);
        EXPECT_EQ (requests[0].flags, c.flags);
        EXPECT_EQ ((requests[0].flags & juce::FileBrowserComponent::canSelectDirectories) != 0, c.chooseFolder);
        EXPECT_EQ (requests[0].initialLocation, temp.get());

        EXPECT_EQ (out.calls, 1);
        EXPECT_FALSE (out.file.failed);
        EXPECT_EQ (out.file.boxNo, 10);
        EXPECT_EQ ((int) box (10)[IDs::type], c.boxType);
        // Only box 10 was named in the call; the second file goes on to the next box.
        EXPECT_EQ ((int) box (11)[IDs::type], c.boxType);
        if (c.command == Command::sampleFolder)
        {
            // Sorted first because the order in which the boxes are reported does not matter here.
            out.boxes.sort();
            EXPECT_EQ (out.boxes, juce::Array<int> ({ 10, 11 }));
        }

        // The folder that holds what was chosen is remembered for the next chooser.
        EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(),
                   (c.chooseFolder ? kit.getParentDirectory() : kit).getFullPathName());
        // The list is not cleared between commands, so this covers every command run so far.
        EXPECT_EQ (alerts.size(), 0);
    }
}

TEST_F (SampleToolsCommands, CancellingAChooserAnswersWithADefaultRecordAndStartsNothing)
{
    for (const auto& c : commandCases)
    {
        SCOPED_TRACE (c.spinnerTitle);
        answer.clearQuick();
        const auto before = context.settings[IDs::lastLoopFolder].toString();

        Outcome out;
        // A marker entry, so that an empty list afterwards can only have come from the completion
        // and not from the initial state.
        out.boxes.add (-1);
        run (*tools, c.command, 10, out);
        ASSERT_TRUE (runMessageLoopUntil ([&] { return out.calls > 0; }, 5000));
        drainMessages();

        EXPECT_EQ (out.calls, 1);
        // Cancelling is neither a success nor a failure: ok and failed are both false, and a
        // caller that tests only failed would take it for a result.
        EXPECT_FALSE (out.file.ok);
        EXPECT_FALSE (out.file.failed);
        EXPECT_TRUE (out.file.path.isEmpty());
        if (c.command == Command::sampleFolder)
        {
            EXPECT_TRUE (out.boxes.isEmpty());
        }
        EXPECT_FALSE (loader.busy);
        EXPECT_TRUE (box (10).isVoid() || (int) box (10)[IDs::type] == 0);
        // A cancelled chooser must not move the folder in which the next one opens.
        EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(), before);
    }
}

TEST_F (SampleToolsCommands, ABusyLoaderHidesTheSpinnerAndSaysSoInsteadOfDroppingTheRequest)
{
    // Another job holds the loader (a start-up load, say) and shows its own progress.
    loader.busy = true;
    // These texts stand for the other job's progress. They are checked again after each command,
    // because a refused request must not overwrite them.
    loader.setStatusText ("Loading samples");
    loader.setCurrentFileName ("somewhere.wav");

    for (const auto& c : commandCases)
    {
        SCOPED_TRACE (c.spinnerTitle);
        answer.clearQuick();
        if (c.chooseFolder)
            answer.add (kit);
        else
            answer.add (first);
        spinnerHides = 0;
        alerts.clear();

        Outcome out;
        run (*tools, c.command, 10, out);
        // The completion is never called in this case, so waiting for calls would only time out;
        // the hidden spinner is the sign that the request was refused.
        ASSERT_TRUE (runMessageLoopUntil ([&] { return spinnerHides > 0; }, 5000));
        drainMessages();

        EXPECT_EQ (spinnerHides, 1);
        // The alert goes through the same callback that the fixture records as "title: message",
        // so one entry also proves that it was shown just once.
        EXPECT_EQ (alerts, juce::StringArray (juce::String (SampleTools::busyTitle) + ": " + SampleTools::busyMessage));
        EXPECT_EQ (out.calls, 0);
        EXPECT_TRUE (box (10).isVoid() || (int) box (10)[IDs::type] == 0);
        EXPECT_EQ (loader.getStatusText(), "Loading samples");
        EXPECT_EQ (loader.getCurrentFileName(), "somewhere.wav");
    }
    // No real job is running that would clear the flag, so the test does it itself.
    loader.busy = false;
}

TEST_F (SampleToolsCommands, AnAnswerArrivingAfterTheOwnerWentIsDropped)
{
    answer.add (first);
    int calls = 0;
    tools->openSampleFile (10, [&calls] (SampleFile) { ++calls; });
    // The chooser's answer is posted and not yet delivered, so the tools are gone before it
    // arrives. Pumping messages before this line would test something else.
    tools.reset();
    drainMessages();
    // The drain before this delivers the chooser's answer, the wait gives a wrongly started job
    // time to finish, and the drain after it would deliver that job's completion.
    waitUntilIdle();
    drainMessages();

    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (loader.busy);
    EXPECT_TRUE (box (10).isVoid() || (int) box (10)[IDs::type] == 0);
}

//==============================================================================
TEST_F (SampleToolsFixture, TheLastFolderIsAnExistingAbsoluteFolderInEitherSeparatorElseDocuments)
{
    // Must come before the first lookup, so that the fallback finds the Documents folder inside
    // temp and not the real user's.
    const ScopedHome home (temp.get());
    const auto documents = temp / "Documents";
    ASSERT_TRUE (documents.createDirectory());
    const auto kicks = temp / "Samples/Kicks";
    ASSERT_TRUE (kicks.createDirectory());

    struct Case
    {
        // The lookup can write as well as read, so each row names both the folder returned and the
        // setting left behind.
        juce::String stored;
        juce::File expected;
        juce::String storedAfter;
    };
    const auto kicksPath = kicks.getFullPathName();
    const auto missing = (temp / "Samples/Gone").getFullPathName();
    // Three outcomes: an existing folder is returned and its stored spelling kept, even with
    // backslashes; an absolute path that has gone gives an empty File but stays stored; an
    // unusable value gives Documents, which is then stored in its place.
    const Case cases[] = {
        { kicksPath, kicks, kicksPath },
        { kicksPath.replaceCharacter ('/', '\\'), kicks, kicksPath.replaceCharacter ('/', '\\') },
        { missing, {}, missing },                                       // gone: the platform's default place
        { "", documents, documents.getFullPathName() },                 // nothing stored yet
        { "C:\\Samples\\Kicks", documents, documents.getFullPathName() }, // no path of this system
        { "Samples/Kicks", documents, documents.getFullPathName() },    // relative
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        context.settings.setProperty (IDs::lastLoopFolder, c.stored, nullptr);
        EXPECT_EQ (tools->getLastFolder(), c.expected);
        EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(), c.storedAfter);
    }

    // Choosing the folder 808 inside Kicks stores Kicks; choosing two files inside 808 stores 808.
    const auto folder808 = kicks.getChildFile ("808");
    tools->rememberLastFolder (folder808);
    EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(), kicksPath);
    tools->rememberLastFolderOf ({ folder808.getChildFile ("a.wav"), folder808.getChildFile ("b.wav") });
    EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(), folder808.getFullPathName());
    // An empty list, as after a cancelled chooser, leaves the stored folder alone.
    tools->rememberLastFolderOf ({});
    EXPECT_EQ (context.settings[IDs::lastLoopFolder].toString(), folder808.getFullPathName());
}

//==============================================================================
// Box type conversion.

struct SampleToolsConversion : SampleToolsFixture
{
    // Each lasts four beats at the tempo in its name: 240 / 128 is 1.875 s, and four hits 0.5 s
    // apart make 2 s at 120. Name and length agree, so the tempo is unambiguous and the loop
    // length comes out as 1.
    juce::File groove128, beat120;

    SampleToolsConversion()
    {
        // One bar at the tempo in the name.
        groove128 = soundFile ("Loops/Groove 128bpm.wav", 240.0 / 128.0, hitsEvery (60.0 / 128.0));
        beat120 = soundFile ("Loops/Beat 120bpm.wav", 2.0, hitsEvery (0.5));
    }

    // A sample box of the file, loaded and sounding.
    void sampleBox (int boxNo, const juce::File& file, std::initializer_list<std::pair<const char*, juce::var>> extra = {})
    {
        setFileBox (boxNo, file, 5);
        // The extra properties go in before the load, so that the loader and the player see the
        // box as it will be converted.
        for (auto& [name, value] : extra)
            box (boxNo).getDynamicObject()->setProperty (name, value);
        loader.loadBox (box (boxNo));
        // A failed ASSERT in a helper ends only the helper; the calling test carries on and may
        // fail again further down.
        ASSERT_TRUE (player.playSample (boxNo, 127, 0, 0, 0, false));
    }

    bool isPlaying (int boxNo)
    {
        const juce::ScopedLock sl (context.sampleLock);
        return context.getSampleVoice (boxNo).playing;
    }
};

TEST_F (SampleToolsConversion, SampleToLoopTakesTheFilesTempoAndKeepsTheBoxTempoInRange)
{
    struct Case
    {
        const char* name;
        bool file128;
        // Void is kept apart from a number because a box without the property takes a different
        // path: its tempo becomes the file's own and the ratio 1.
        juce::var storedRatio; // void: none stored
        int result;
        int obpm, bpm;
        double ratio;
    };
    // The box tempo is the file's tempo divided by the ratio, rounded and kept within 40 to 200,
    // and the ratio is then recalculated. 128 / 1.3 is 98.46, so 98 and a ratio of 128 / 98. 120 /
    // 0.5 is 240, held at 200 with a ratio of 0.6; 120 / 4 is 30, raised to 40 with 3.0. The
    // result is 2 whenever the ratio had to change.
    const Case cases[] = {
        { "no ratio", true, {}, 1, 128, 128, 1.0 },
        { "ratio that names a whole tempo", true, 1.28, 1, 128, 100, 1.28 },
        { "ratio between tempos is re-rounded", true, 1.3, 2, 128, 98, 128.0 / 98.0 },
        { "too fast is clamped", false, 0.5, 2, 120, 200, 0.6 },
        { "too slow is clamped", false, 4.0, 2, 120, 40, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        stoppedBoxes.clearQuick();
        if (c.storedRatio.isVoid())
            sampleBox (20, c.file128 ? groove128 : beat120);
        else
            sampleBox (20, c.file128 ? groove128 : beat120, { { "tempoRatio", c.storedRatio } });

        EXPECT_EQ (tools->convertBoxType (20, 6), c.result);
        const auto& b = box (20);
        EXPECT_EQ ((int) b[IDs::type], 6);
        EXPECT_EQ ((int) b[IDs::obpm], c.obpm);
        EXPECT_EQ ((int) b[IDs::bpm], c.bpm);
        EXPECT_DOUBLE_EQ ((double) b[IDs::tempoRatio], c.ratio);
        EXPECT_EQ ((int) b[IDs::length], 1);
        EXPECT_TRUE (b.hasProperty (IDs::group));
        EXPECT_TRUE (b.hasProperty (IDs::loop));
        // Exactly one stop, for this box alone. The sample was sounding when the conversion began,
        // so the voice has to be silenced as part of it.
        EXPECT_EQ (stoppedBoxes, juce::Array<int> ({ 20 }));
        EXPECT_FALSE (isPlaying (20));
    }
}

TEST_F (SampleToolsConversion, LoopToSampleDropsTheLoopKeysAndSameTypeChangesNothing)
{
    // 120 / 1.2 is exactly 100, so the ratio needs no correction and the conversion below gives 1
    // rather than 2.
    sampleBox (30, beat120, { { "tempoRatio", 1.2 } });
    ASSERT_EQ (tools->convertBoxType (30, 6), 1);
    box (30).getDynamicObject()->setProperty ("vol", 80);
    // Converting to a loop stopped the voice, so it is started again to show that a conversion to
    // the same type does not interrupt it.
    ASSERT_TRUE (player.playSample (30, 127, 0, 0, 0, false));
    stoppedBoxes.clearQuick();

    // Already a loop: nothing changes and it keeps playing.
    const auto before = juce::JSON::toString (box (30), true);
    // The same type also gives 1, so that result does not mean that something was changed.
    EXPECT_EQ (tools->convertBoxType (30, 6), 1);
    EXPECT_EQ (juce::JSON::toString (box (30), true), before);
    EXPECT_TRUE (isPlaying (30));
    EXPECT_TRUE (stoppedBoxes.isEmpty());

    EXPECT_EQ (tools->convertBoxType (30, 5), 1);
    const auto& b = box (30);
    EXPECT_EQ ((int) b[IDs::type], 5);
    // The keys that only a loop needs are removed. The ratio, the path and the volume stay, so the
    // way back to a sample keeps the user's settings.
    for (auto key : { IDs::length, IDs::loop, IDs::group, IDs::obpm, IDs::bpm })
        EXPECT_FALSE (b.hasProperty (key)) << key.toString();
    EXPECT_DOUBLE_EQ ((double) b[IDs::tempoRatio], 1.2);
    EXPECT_EQ (b[IDs::filePath].toString(), beat120.getFullPathName());
    EXPECT_EQ ((int) b[IDs::vol], 80);
    EXPECT_FALSE (isPlaying (30));
}

TEST_F (SampleToolsConversion, WhatCannotBeConvertedIsLeftAsItWas)
{
    auto broken = brokenFile ("Loops/broken.wav");
    setFileBox (40, broken, 5);
    setFileBox (41, beat120, 5);
    // Everything else about box 41 is valid; it lacks only the path, so nothing can be read for
    // it.
    box (41).getDynamicObject()->removeProperty (IDs::filePath);
    setBox (42, { { "type", 1 }, { "note", 60 } }); // a note box
    setBox (43, { { "id", 43 } });                  // no type at all
    sampleBox (44, beat120);
    setFileBox (45, juce::File (beat120.getFullPathName() + ".gone"), 5);

    struct Case
    {
        int boxNo, newType;
    };
    // Covers a missing path, a box of another type, no type at all, target types that are neither
    // 5 nor 6, a file that no longer exists, and box 0. Box 44 is fully convertible, so there only
    // the target type is to blame.
    for (const auto& c : { Case { 41, 6 }, Case { 42, 6 }, Case { 42, 5 }, Case { 43, 6 }, Case { 44, 7 },
                           Case { 44, 0 }, Case { 45, 6 }, Case { 0, 6 } })
    {
        SCOPED_TRACE (juce::String (c.boxNo) + " to " + juce::String (c.newType));
        const auto before = juce::JSON::toString (box (c.boxNo), true);
        EXPECT_EQ (tools->convertBoxType (c.boxNo, c.newType), 3);
        // The whole box is compared as text, so a property added or changed on the way to a
        // refusal would show.
        EXPECT_EQ (juce::JSON::toString (box (c.boxNo), true), before);
    }

    // A box whose audio is not loaded waits for its file to be read on the loader's thread (never
    // here); a damaged file then leaves it as it was, like a probe of another file than it now has.
    const auto before = juce::JSON::toString (box (40), true);
    EXPECT_EQ (tools->convertBoxType (40, 6), (int) SampleTools::fileToRead);
    // Shared ownership lets the job on the loader's thread and the test hold the same map,
    // whichever lets go first. It is read only after busy has cleared.
    auto probes = std::make_shared<SampleTools::Probes>();
    ASSERT_TRUE (tools->probeFilesAsync ({ 40 }, probes));
    ASSERT_TRUE (pumpUntil ([&] { return ! loader.busy.load(); }, 10000));
    ASSERT_EQ (probes->count (40), 1u);
    EXPECT_TRUE ((*probes)[40].failed);
    EXPECT_EQ (tools->convertBoxType (40, 6, (*probes)[40]), 3);
    EXPECT_EQ (juce::JSON::toString (box (40), true), before);
    // This probe succeeds, which leaves the path as the only reason for refusal: a result must
    // belong to the file that the box names at the moment of conversion.
    auto otherFile = loader.probeSampleFile (beat120.getFullPathName());
    ASSERT_FALSE (otherFile.failed);
    EXPECT_EQ (tools->convertBoxType (40, 6, otherFile), 3);
    EXPECT_EQ (juce::JSON::toString (box (40), true), before);

    EXPECT_TRUE (stoppedBoxes.isEmpty());
    EXPECT_TRUE (isPlaying (44));
}

// The file of a box whose audio is not loaded (it came back after the project loaded) is read in a
// job of the loader; the box becomes the loop that file makes.
TEST_F (SampleToolsConversion, AFileReadOnTheLoaderMakesTheLoop)
{
    // The box gets its path but is never loaded, unlike one made by sampleBox(), and so the first
    // conversion can only ask for the file.
    setFileBox (20, groove128, 5);
    ASSERT_EQ (tools->convertBoxType (20, 6), (int) SampleTools::fileToRead);
    // Asking for the file must not alter the box yet, because the probe may still fail.
    EXPECT_EQ ((int) box (20)[IDs::type], 5);

    auto probes = std::make_shared<SampleTools::Probes>();
    ASSERT_TRUE (tools->probeFilesAsync ({ 20 }, probes));
    // For this to be refused, the first call must have marked the loader busy before it returned.
    EXPECT_FALSE (tools->probeFilesAsync ({ 20 }, probes)) << "a second job while the loader is busy";
    ASSERT_TRUE (pumpUntil ([&] { return ! loader.busy.load(); }, 10000));
    ASSERT_EQ (probes->count (20), 1u);
    // The second call gets the probe and completes the conversion without reading the file again
    // on this thread.
    EXPECT_EQ (tools->convertBoxType (20, 6, (*probes)[20]), 1);
    EXPECT_EQ ((int) box (20)[IDs::type], 6);
    EXPECT_EQ ((int) box (20)[IDs::obpm], 128);
    EXPECT_EQ ((int) box (20)[IDs::length], 1);
    EXPECT_EQ (stoppedBoxes, juce::Array<int> ({ 20 }));
}

TEST_F (SampleToolsConversion, TheProbeLeavesThePreviewVoiceAndTheSampleStoreAlone)
{
    // The media explorer previews a file while a box is converted.
    ASSERT_TRUE (loader.loadFileIntoBox (groove128.getFullPathName(), LaunchpadData::previewBoxNo, {}, false));
    ASSERT_TRUE (player.playSample (LaunchpadData::previewBoxNo, 127, 0, 0, 0, false));
    sampleBox (50, beat120);
    // Both values are taken after the preview and box 50 are loaded, so any later difference comes
    // from the conversion.
    const auto storeSize = context.sampleStore.size();
    const auto previewBuffer = voiceOf (LaunchpadData::previewBoxNo)->bufferIndex;

    // Relative paths resolve against the project's folder.
    context.settings.setProperty (IDs::relativePaths, true, nullptr);
    // Two levels up from the file is the folder that contains Loops, which makes the relative path
    // set below resolve to the same file.
    context.settings.setProperty (IDs::docFolder, beat120.getParentDirectory().getParentDirectory().getFullPathName(), nullptr);
    box (50).getDynamicObject()->setProperty (IDs::filePath, "Loops/Beat 120bpm.wav");

    // The answer is 1 at once and not fileToRead, although the box now spells its path differently
    // than when its audio was loaded.
    EXPECT_EQ (tools->convertBoxType (50, 6), 1);
    EXPECT_EQ ((int) box (50)[IDs::obpm], 120);

    // Asserted because the next line dereferences the voice.
    ASSERT_NE (voiceOf (LaunchpadData::previewBoxNo), nullptr);
    EXPECT_EQ (voiceOf (LaunchpadData::previewBoxNo)->bufferIndex, previewBuffer);
    EXPECT_TRUE (isPlaying (LaunchpadData::previewBoxNo));
    EXPECT_EQ (context.sampleStore.size(), storeSize);
}

TEST (SampleToolsProcessor, BoundToAProcessorItReportsThroughTheProcessorsSpinnerAndAlert)
{
    TempFolder folder;
    KrAudioProcessor processor (folder.get());
    // Declared after the processor and therefore destroyed before it, so the tools never outlive
    // what they are bound to.
    SampleTools tools (processor);
    const auto file = folder / "kick.wav";
    ASSERT_TRUE (writeAudioFile (file, 44100.0, 1, 4410, sine (110.0, 44100.0)));
    vbtest::ChooserScript choosers;
    choosers.answer (file);

    juce::StringArray modal;
    // The handler writes to the local list by reference, so the subscription is cancelled at the
    // end of the test. Other modal types are ignored, so that the count below concerns only the
    // spinner.
    const int subscription = processor.getContext().modalBus.subscribe ([&] (ModalTypes type, const juce::var& payload)
    {
        if (type == ModalTypes::showSpinner || type == ModalTypes::hideSpinner)
            modal.add (juce::String ((int) type) + " " + payload.getProperty ("title", {}).toString());
    });
    juce::StringArray alerts;
    processor.alert = [&] (juce::String title, juce::String) { alerts.add (title); };

    auto& loader = processor.getSamplePlayer().loader;
    loader.busy = true; // the start-up load holds the loader
    // The request has to end in the alert. A completion would mean that it got past the busy
    // loader.
    tools.openSampleFile (3, [] (SampleFile) { ADD_FAILURE() << "no completion while the loader is busy"; });
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! alerts.isEmpty(); }, 5000));
    loader.busy = false;

    EXPECT_EQ (alerts, juce::StringArray (SampleTools::busyTitle));
    // Asserted before the two entries are read: one to show the spinner and one to hide it, in
    // that order.
    ASSERT_EQ (modal.size(), 2);
    EXPECT_EQ (modal[0], juce::String ((int) ModalTypes::showSpinner) + " Opening samples");
    // The message that hides the spinner carries no title, so only the separating space follows
    // its number.
    EXPECT_EQ (modal[1], juce::String ((int) ModalTypes::hideSpinner) + " ");
    processor.getContext().modalBus.unsubscribe (subscription);
}
