/*
 * Checks what the processor sends outwards: modal events, which a ModalRecorder keeps in order as
 * pairs of type and payload, and calls through the hooks an editor installs. Each test builds its
 * own processor and drives it directly, then compares the recorded events or the hook calls with
 * the expected ones. Where one test runs several steps, it clears the record or resets its counter
 * in between, so that a check sees only the step before it.
 */
#include "ProcessorFixture.h"
#include "editor/KrAudioProcessorEditor.h"
#include "samples/SampleLoader.h"

using vbtest::ModalRecorder;
using vbtest::ProcessorUnderTest;

TEST (ProcessorMessages, SpinnerPayloadKeepsQuotesAndBackslashes)
{
    ProcessorUnderTest p;
    ModalRecorder recorder (p.context());

    // The third message is itself JSON text and must come back as a plain string, not as a nested
    // object. Its title is empty, which must not suppress the event.
    const std::pair<juce::String, juce::String> cases[] = {
        { "Loading samples", "Please wait..." },
        { "Loading \"Drums\"", "C:\\Samples\\kick \"hard\".wav" },
        { "", "{\"title\": \"x\"}" },
    };
    for (const auto& [title, message] : cases)
    {
        recorder.events.clear();
        p->showSpinner (title, message);
        // ASSERT rather than EXPECT, because events[0] is read next and a missing event would make
        // that access invalid.
        ASSERT_EQ (recorder.events.size(), 1u);
        EXPECT_EQ (recorder.events[0].first, ModalTypes::showSpinner);
        const auto& payload = recorder.events[0].second;
        ASSERT_TRUE (payload.isObject()) << title;
        EXPECT_EQ (payload[IDs::title].toString(), title);
        EXPECT_EQ (payload[IDs::message].toString(), message);
    }

    recorder.events.clear();
    p->hideSpinner();
    ASSERT_EQ (recorder.types(), std::vector<ModalTypes> { ModalTypes::hideSpinner });
    EXPECT_TRUE (recorder.events[0].second.isVoid());
}

TEST (ProcessorMessages, LoaderSpinnerShortensLongFileNames)
{
    ProcessorUnderTest p;
    ModalRecorder recorder (p.context());
    // 56 + 4 characters make 60, which is cut to the first 50 plus "...". The other name has 49 +
    // 4 = 53, exactly the length of a shortened one, and must be shown whole.
    const auto name60 = juce::String::repeatedString ("a", 56) + ".wav";
    const auto name53 = juce::String::repeatedString ("b", 49) + ".wav";

    for (const auto& [name, shown] : { std::pair { name60, juce::String::repeatedString ("a", 50) + "..." },
                                       std::pair { name53, name53 } })
    {
        recorder.events.clear();
        p->getSampleLoader().setStatusText ("Loading file");
        p->getSampleLoader().setCurrentFileName (name);
        p->showLoaderSpinner();
        ASSERT_EQ (recorder.events.size(), 1u);
        EXPECT_EQ (recorder.events[0].second[IDs::title].toString(), "Loading file");
        EXPECT_EQ (recorder.events[0].second[IDs::message].toString(), shown);
    }
}

TEST (ProcessorMessages, CancelHidesTheSpinnerAndStopsTheRunningJob)
{
    ProcessorUnderTest p;
    ModalRecorder recorder (p.context());
    auto& loader = p->getSampleLoader();
    loader.stopLoading();
    loader.prepared = false; // the start-up load waits for the device until it is stopped
    loader.startJob (SampleLoader::jobAllBoxes);
    // The job must really be running here, or the check after cancelLoading would pass without
    // anything having been stopped.
    ASSERT_TRUE (loader.busy);

    recorder.events.clear();
    p->cancelLoading();
    EXPECT_FALSE (loader.busy);
    EXPECT_EQ (recorder.types(), std::vector<ModalTypes> { ModalTypes::hideSpinner });
}

TEST (ProcessorMessages, CommandCodesAndEditedEvents)
{
    ProcessorUnderTest p;
    ModalRecorder recorder (p.context());

    p->postMessageCode (11);
    ASSERT_EQ (recorder.types(), std::vector<ModalTypes> { ModalTypes::launchpadCommand });
    EXPECT_EQ (getLaunchpadCommandCode (recorder.events[0].second), 11);
    // Pins the whole payload: one key, with the code as a number and not as a string.
    EXPECT_EQ (juce::JSON::toString (recorder.events[0].second, true), "{\"msg\": 11}");

    struct Case
    {
        juce::var pageEdited, boxEdited;
        std::vector<ModalTypes> expected;
    };
    // The lists are compared in order, so with both flags set the page editor's event must come
    // before the box editor's.
    const Case cases[] = {
        { true, true, { ModalTypes::hidePageEditor, ModalTypes::hideBoxEditor } },
        { false, true, { ModalTypes::hideBoxEditor } },
        { true, false, { ModalTypes::hidePageEditor } },
        { false, false, {} },
        { juce::var(), juce::var(), {} }, // missing keys read as false
    };
    for (const auto& c : cases)
    {
        recorder.events.clear();
        p.settings().setProperty (IDs::pageEdited, c.pageEdited, nullptr);
        p.settings().setProperty (IDs::boxEdited, c.boxEdited, nullptr);
        // Setting a void value still leaves the key in the tree, so it is removed here. The last
        // case thus covers an absent key for the page and a void value for the box.
        if (c.pageEdited.isVoid())
            p.settings().removeProperty (IDs::pageEdited, nullptr);
        p->postEditedEvents();
        EXPECT_EQ (recorder.types(), c.expected);
    }
}

TEST (ProcessorMessages, LoadErrorsAreShownOnceAndEmptied)
{
    ProcessorUnderTest p;
    auto& loader = p->getSampleLoader();
    int boxStateUpdates = 0;
    // The callback refers to a local that is destroyed before the processor, so the id is kept to
    // unsubscribe at the end of the test.
    const int listener = p.context().boxStateTable.listeners.subscribe ([&] { ++boxStateUpdates; });
    std::vector<std::tuple<juce::String, juce::String, int, int>> dialogs;
    p->openGenericTextDialog = [&] (juce::String title, juce::String text, int w, int h) { dialogs.emplace_back (title, text, w, h); };

    // Nothing to report: no refresh, no dialog.
    p->reportLoadErrors();
    EXPECT_TRUE (dialogs.empty());
    EXPECT_EQ (boxStateUpdates, 0);

    // A project whose sample file is gone, loaded for real.
    p.context().getBoxVar (2) = vbtest::box (R"({"type": 5, "name": "Gone", "filePath": "/nowhere/gone \"1\".wav", "id": 2})");
    p->prepareToPlay (44100.0, 256);
    p->initModules();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! loader.busy; }, 10000));
    ASSERT_TRUE (loader.getLoadLog().contains ("gone")) << loader.getLoadLog();
    // A copy taken now, since reportLoadErrors empties the loader's log and the dialog text is
    // compared afterwards.
    const auto log = loader.getLoadLog();

    boxStateUpdates = 0; // the controller refreshes the box states too when the load starts
    p->reportLoadErrors();
    ASSERT_EQ (dialogs.size(), 1u);
    EXPECT_EQ (std::get<0> (dialogs[0]), "Error loading files");
    EXPECT_EQ (std::get<1> (dialogs[0]), "Warning! Some files were not loaded properly. Please check if files exist.\n\n" + log);
    EXPECT_EQ (std::get<2> (dialogs[0]), 500);
    EXPECT_EQ (std::get<3> (dialogs[0]), 400);
    EXPECT_EQ (boxStateUpdates, 1);
    EXPECT_TRUE (loader.getLoadLog().isEmpty());

    // Shown once; without a dialog host the list is emptied all the same.
    p->reportLoadErrors();
    EXPECT_EQ (dialogs.size(), 1u);
    p->openGenericTextDialog = nullptr;
    // Box 2 still names the missing file, so loading again refills the log that the first report
    // emptied.
    p->initModules();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! loader.busy; }, 10000));
    EXPECT_FALSE (loader.getLoadLog().isEmpty());
    p->reportLoadErrors();
    EXPECT_TRUE (loader.getLoadLog().isEmpty());
    p.context().boxStateTable.listeners.unsubscribe (listener);
}

TEST (ProcessorMessages, CallbacksNeverReachAnEditorThatIsGone)
{
    ProcessorUnderTest p;
    int reached = 0;
    {
        // The caller owns the editor, so it is destroyed at the end of this block and the calls
        // after it run without one.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // What an editor and its dialog host install.
        p->alert = [&] (juce::String, juce::String) { ++reached; };
        // Answers at once with true, so a hook that outlived the editor would also set the flag
        // checked below.
        p->confirm = [&] (juce::String, juce::String, juce::String, std::function<void (bool)> r) { ++reached; r (true); };
        p->onThemeChanged = [&] { ++reached; };
        p->openSettingsDialog = [&] { ++reached; };
        p->openGenericTextDialog = [&] (juce::String, juce::String, int, int) { ++reached; };
        p->alert ("x", "y");
        // Proves the hooks work while the editor lives; otherwise the unchanged count later would
        // mean nothing.
        EXPECT_EQ (reached, 1);
    }

    bool answered = false;
    p->alert ("x", "y");
    p->confirm ("x", "y", "OK", [&] (bool) { answered = true; });
    p->setTheme ("Dark");
    EXPECT_EQ (reached, 1);
    EXPECT_FALSE (answered); // the default confirmation drops the question
    // These two end up empty, unlike alert and confirm, which stay callable. Calling an empty
    // std::function throws, so code using them has to test them first.
    EXPECT_FALSE (p->openSettingsDialog);
    EXPECT_FALSE (p->openGenericTextDialog);
}
