#include "SidePanelRig.h"
#include "common/SlowAudioFormat.h"
#include "launchpad/PageEditor.h"
#include "samples/SampleMetadata.h"

#include <gtest/gtest.h>

// The page editor on a real processor: which buttons the selection enables, its keys, the grid
// commands it sends, the conversions between samples and loops through the real loader, and the
// metadata save into real audio files.
namespace
{
struct PageEditorTest : ::testing::Test, vbtest::SidePanelRig
{
    PageEditorTest()
    {
        editor.setBounds (0, 0, 464, 584);
        editor.setVisible (true);
    }

    // The buttons by name, for tables and failure messages.
    std::vector<std::pair<const char*, tq::Button*>> buttons()
    {
        return { { "edit", &editor.editBtn },         { "copy", &editor.copyBtn },     { "paste", &editor.pasteBtn },
                 { "cut", &editor.cutBtn },           { "delete", &editor.delBtn },    { "toSample", &editor.toSampleBtn },
                 { "toLoop", &editor.toLoopBtn },     { "tempo", &editor.tempoBtn },   { "deselect", &editor.deselectBtn },
                 { "undo", &editor.undoBtn },         { "redo", &editor.redoBtn },     { "saveMeta", &editor.saveMetaBtn } };
    }

    // The names of the enabled buttons, in the order above.
    juce::String enabledButtons()
    {
        juce::StringArray names;
        for (const auto& [name, button] : buttons())
            if (! button->disabled)
                names.add (name);
        return names.joinIntoString (" ");
    }

    juce::String sampleJson (const juce::File& file, int id, bool error = false)
    {
        return R"({"type": 5, "name": "S", "id": )" + juce::String (id) + R"(, "filePath": )"
               + juce::JSON::toString (file.getFullPathName()) + (error ? R"(, "error": true})" : "}");
    }

    vbtest::ThemeScope keepTheme;
    PageEditor editor { *processor };
};

juce::KeyPress ctrl (int key, bool shift = false)
{
    return juce::KeyPress (key, juce::ModifierKeys::ctrlModifier | (shift ? juce::ModifierKeys::shiftModifier : 0), 0);
}
} // namespace

TEST_F (PageEditorTest, TheSelectionDecidesWhichButtonsAreEnabled)
{
    const auto wav = files / "hit.wav";
    ASSERT_TRUE (vbtest::writeAudioFile (wav, 44100.0, 1, 4410, vbtest::sine (440.0, 44100.0)));
    const auto mp3 = files / "song.mp3";
    ASSERT_TRUE (mp3.replaceWithText ("not really audio"));

    // Column 0: empty boxes; column 1: a box with an error; 2: a loop; 3: a WAV sample; 4: an MP3 sample.
    setBox (0, 1, R"({"type": 5, "id": 2, "error": true, "filePath": "/nowhere.wav"})");
    setBox (0, 2, R"({"type": 6, "id": 3, "name": "L"})");
    setBox (0, 3, sampleJson (wav, 4));
    setBox (0, 4, sampleJson (mp3, 5));

    struct Case
    {
        const char* what;
        int left, right;
        bool clipboard;
        const char* enabled;
    };
    const Case cases[] = {
        { "only empty boxes", 0, 0, false, "deselect" },
        { "only empty boxes, clipboard filled", 0, 0, true, "paste deselect" },
        { "a sample box with an error opens the Edit Box", 1, 1, false, "edit delete deselect" },
        { "a loop", 2, 2, false, "edit copy cut delete toSample tempo deselect" },
        { "a WAV sample", 3, 3, false, "edit copy cut delete toLoop deselect saveMeta" },
        { "an MP3 sample takes no metadata", 4, 4, false, "edit copy cut delete toLoop deselect" },
        { "everything", 0, 4, true, "edit copy paste cut delete toSample toLoop tempo deselect saveMeta" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        context().clipboardBoxes.clear();
        if (c.clipboard)
            context().clipboardBoxes.push_back (juce::JSON::parse (R"({"type": 0})"));
        select (c.left, 0, c.right, 0);
        editor.updateButtons();
        EXPECT_EQ (enabledButtons(), c.enabled);
    }

    // No selection: nothing but the history buttons, and those only with a history.
    context().selectionActive = false;
    context().clipboardBoxes.clear();
    context().pushUndoSnapshot();
    editor.updateButtons();
    EXPECT_EQ (enabledButtons(), "undo");

    // The buttons follow every projectEdited on their own, a moment later.
    select (2, 0, 2, 0);
    context().modalBus.emit (ModalTypes::projectEdited, {});
    EXPECT_TRUE (editor.toSampleBtn.disabled);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.toSampleBtn.disabled; }, 1000));
    EXPECT_EQ (enabledButtons(), "edit copy cut delete toSample tempo deselect undo");
}

TEST_F (PageEditorTest, KeysRunTheEnabledButtonsAndSwallowTheDisabledOnes)
{
    setBox (0, 0, R"({"type": 6, "id": 1, "name": "L"})");

    // Without a selection every shortcut is swallowed and does nothing.
    editor.updateButtons();
    for (const auto& key : { juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress (juce::KeyPress::backspaceKey),
                             ctrl ('C'), ctrl ('V'), ctrl ('X'), ctrl ('Z'), ctrl ('Z', true), ctrl ('Y') })
        EXPECT_TRUE (editor.keyPressed (key)) << key.getTextDescription();
    EXPECT_TRUE (commands().empty());
    EXPECT_FALSE (editor.keyPressed (juce::KeyPress ('c'))) << "a letter without Ctrl is not a shortcut";
    EXPECT_FALSE (editor.keyPressed (ctrl ('Q')));
    EXPECT_FALSE (editor.keyPressed (ctrl (juce::KeyPress::deleteKey)));

    // With a loop selected and the clipboard filled, the grid gets its commands (the keyboard paste
    // without a preview).
    select (0, 0, 0, 0);
    context().clipboardBoxes.push_back (juce::JSON::parse (R"({"type": 0})"));
    editor.updateButtons();
    for (const auto& key : { juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress (juce::KeyPress::backspaceKey),
                             ctrl ('C'), ctrl ('c'), ctrl ('V'), ctrl ('X') })
        EXPECT_TRUE (editor.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (commands(), (std::vector<int> { 5, 5, 2, 2, 4, 3 }));

    // Undo and redo step through the history; Ctrl+Shift+Z and Ctrl+Y both redo.
    context().pushUndoSnapshot();
    box (0, 0).getDynamicObject()->setProperty (IDs::name, "Changed");
    editor.updateButtons();
    modal.clear();
    EXPECT_TRUE (editor.keyPressed (ctrl ('Z')));
    EXPECT_EQ (box (0, 0)[IDs::name].toString(), "L");
    EXPECT_EQ (commands(), (std::vector<int> { 1 })) << "the grid drops its selection after an undo";
    // The buttons follow the history through a posted update: wait for it rather than for a fixed
    // time, which a loaded machine overruns.
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return editor.undoBtn.disabled; }));
    EXPECT_TRUE (editor.keyPressed (ctrl ('Z'))) << "swallowed";
    EXPECT_EQ (box (0, 0)[IDs::name].toString(), "L");

    const struct
    {
        juce::KeyPress key;
        const char* name;
    } steps[] = { { ctrl ('Z', true), "Changed" }, { ctrl ('Z'), "L" }, { ctrl ('Y'), "Changed" } };
    for (const auto& step : steps)
    {
        EXPECT_TRUE (editor.keyPressed (step.key));
        EXPECT_EQ (box (0, 0)[IDs::name].toString(), step.name) << step.key.getTextDescription();
        const bool redone = juce::String (step.name) == "Changed";
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return editor.undoBtn.disabled == ! redone; }));
    }
}

TEST_F (PageEditorTest, ButtonsSendGridCommandsAndPastePreviewsFollowThePointer)
{
    setBox (0, 0, R"({"type": 6, "id": 1, "name": "L"})");
    select (0, 0, 0, 0);
    context().clipboardBoxes.push_back (juce::JSON::parse (R"({"type": 0})"));
    editor.updateButtons();

    vbtest::Mouse mouse (editor);
    for (auto* button : { &editor.copyBtn, &editor.cutBtn, &editor.delBtn, &editor.deselectBtn })
        mouse.clickOn (*button);
    mouse.moveTo (mouse.centreOf (editor.pasteBtn));
    mouse.click (mouse.centreOf (editor.pasteBtn));
    mouse.moveTo ({ 2.0f, 2.0f });
    EXPECT_EQ (commands(), (std::vector<int> { 2, 3, 5, 1, 6, 4, 7 }));

    // A disabled Paste shows no preview.
    modal.clear();
    context().clipboardBoxes.clear();
    editor.updateButtons();
    mouse.moveTo (mouse.centreOf (editor.pasteBtn));
    mouse.moveTo ({ 2.0f, 2.0f });
    EXPECT_TRUE (commands().empty());

    // Edit stops a running loop player before it opens the edit-box dialog.
    int dialogs = 0;
    processor->openEditBoxDialog = [&] { ++dialogs; };
    editor.initArrangeBoxes();
    mouse.clickOn (editor.editBtn);
    EXPECT_EQ (dialogs, 1);
}

// The boxes' audio is not loaded: their files are read on the loader's thread, under the spinner,
// and never on the message thread (a header read of a slow file held the window for seconds).
TEST_F (PageEditorTest, LoopsBecomeSamplesAndSamplesBecomeLoopsAtTheProjectTempo)
{
    const auto beat90 = loopFile ("Beat 90bpm.wav", 90.0);
    const auto beat120 = loopFile ("Beat 120bpm.wav", 120.0);
    settings().setProperty (IDs::bpm, 120, nullptr);
    vbtest::SlowReads reads;
    reads.released.signal(); // counted, never held
    vbtest::readSlowly (loader().formatManager, reads, ".wav");

    // Without automatic tempo conversion nothing is reloaded.
    settings().setProperty (IDs::autoConvertTempo, false, nullptr);
    setBox (0, 0, sampleJson (beat90, 1));
    setBox (0, 8, sampleJson (beat120, 9));
    setBox (0, 1, sampleJson (beat120, 2, true)); // an error: skipped
    select (0, 0, 1, 1);
    editor.convertToLoops();
    EXPECT_TRUE (editor.isConverting());
    EXPECT_EQ ((int) box (0, 0)[IDs::type], 5) << "converted before its file was read";
    EXPECT_EQ (spinnerTitles(), juce::StringArray ("Converting..."));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isConverting(); }, 10000));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "a file was opened on the message thread";
    EXPECT_EQ ((int) box (0, 0)[IDs::type], 6);
    EXPECT_EQ ((int) box (0, 8)[IDs::type], 6);
    EXPECT_EQ ((int) box (0, 1)[IDs::type], 5);
    EXPECT_EQ ((int) box (0, 0)[IDs::obpm], 90);
    EXPECT_DOUBLE_EQ ((double) box (0, 0)[IDs::tempoRatio], 1.0);
    EXPECT_EQ (count (ModalTypes::hideSpinner), 1);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    EXPECT_EQ (count (LaunchpadEvent::boxesChanged), 1);
    EXPECT_EQ (context().undoStack.size(), 1u);

    // Back to samples: the loop keys go.
    editor.convertToSamples();
    EXPECT_EQ ((int) box (0, 0)[IDs::type], 5);
    EXPECT_FALSE (box (0, 0).hasProperty (IDs::obpm));
    EXPECT_EQ (context().undoStack.size(), 2u);

    // With automatic conversion the 90 BPM loop is stretched to the project's 120 and reloaded
    // under the same spinner; the 120 BPM one needs nothing.
    settings().setProperty (IDs::autoConvertTempo, true, nullptr);
    modal.clear();
    editor.convertToLoops();
    EXPECT_TRUE (editor.isConverting());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isConverting(); }, 10000));
    EXPECT_EQ (spinnerTitles(), juce::StringArray ("Converting..."));
    EXPECT_DOUBLE_EQ ((double) box (0, 0)[IDs::tempoRatio], 0.75);
    EXPECT_EQ ((int) box (0, 0)[IDs::bpm], 120);
    EXPECT_EQ ((int) box (0, 0)[IDs::obpm], 90);
    EXPECT_DOUBLE_EQ ((double) box (0, 8)[IDs::tempoRatio], 1.0);
    EXPECT_EQ (count (ModalTypes::hideSpinner), 1);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    // The reload stretched the loop: 4 beats of 90 BPM now last 4 beats of 120.
    EXPECT_NEAR (processor->getSamplePlayer().getSampleDuration (1), 2.0, 0.01);

    // The stretched loop is loaded now: it is converted at once, from what its load read.
    editor.convertToSamples();
    editor.convertToLoops();
    EXPECT_EQ ((int) box (0, 0)[IDs::type], 6);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isConverting(); }, 10000));
    EXPECT_EQ ((int) box (0, 8)[IDs::type], 6);
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "a file was opened on the message thread";
}

TEST_F (PageEditorTest, ABusyLoaderDelaysTheReloadInsteadOfDroppingIt)
{
    const auto beat90 = loopFile ("Beat 90bpm.wav", 90.0);
    settings().setProperty (IDs::bpm, 120, nullptr);
    setBox (0, 0, sampleJson (beat90, 1));
    select (0, 0, 0, 0);

    holdLoaderBusy();
    editor.convertToLoops();
    vbtest::pumpMessages (500);
    EXPECT_TRUE (editor.isConverting()) << "still waiting for the loader";
    EXPECT_EQ (count (ModalTypes::conversionDone), 0);

    releaseLoader();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isConverting(); }, 10000));
    EXPECT_EQ (count (ModalTypes::hideSpinner), 1);
    EXPECT_EQ (count (ModalTypes::conversionDone), 1);
    EXPECT_NEAR (processor->getSamplePlayer().getSampleDuration (1), 2.0, 0.01) << "the box was reloaded after all";
}

TEST_F (PageEditorTest, SaveMetaNamesItsTargetsWritesThemAndReportsFailures)
{
    const auto kick = files / "kick.wav";
    const auto snare = files / "snare.wav";
    for (const auto& f : { kick, snare })
        ASSERT_TRUE (vbtest::writeAudioFile (f, 44100.0, 1, 4410, vbtest::sine (440.0, 44100.0)));
    const auto broken = files / "hat.wav"; // damaged: no audio behind its name
    ASSERT_TRUE (broken.replaceWithText ("RIFF and nothing else"));
    const auto mp3 = files / "song.mp3";
    ASSERT_TRUE (mp3.replaceWithText ("not really audio"));

    setBox (0, 0, sampleJson (kick, 1).replace (R"("name": "S")", R"("name": "Kick")"));
    setBox (0, 8, sampleJson (mp3, 9));
    setBox (0, 1, sampleJson (snare, 2));
    setBox (0, 9, sampleJson (broken, 10));

    juce::MemoryBlock kickBefore;
    ASSERT_TRUE (kick.loadFileAsData (kickBefore));

    // One file: no plural.
    select (0, 0, 0, 0);
    confirmAnswer = false;
    editor.saveMetadata();
    ASSERT_EQ (confirmations.size(), 1);
    EXPECT_EQ (confirmations[0], "Save Metadata|Save metadata to 1 selected file?\n\nkick.wav|Save");

    // Three files (the MP3 is no target): listed in selection order, column by column. Cancelled:
    // nothing is written.
    select (0, 0, 1, 1);
    editor.saveMetadata();
    ASSERT_EQ (confirmations.size(), 2);
    EXPECT_EQ (confirmations[1], "Save Metadata|Save metadata to 3 selected files?\n\nkick.wav\nsnare.wav\nhat.wav|Save");
    juce::MemoryBlock kickAfter;
    ASSERT_TRUE (kick.loadFileAsData (kickAfter));
    EXPECT_EQ (kickAfter, kickBefore);

    // Confirmed: the files are written on the loader's thread, where the first read is held (as a
    // large file holds it) while the window goes on: the wheel turns over Save Meta, which takes no
    // second write, and no load of the files runs meanwhile.
    vbtest::SlowReads reads;
    vbtest::readSlowly (loader().formatManager, reads, ".wav");
    confirmAnswer = true;
    editor.saveMetadata();
    EXPECT_TRUE (editor.isSavingMetadata());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return reads.held.load(); }, 10000)) << "no file was read on a worker";
    EXPECT_TRUE (editor.savingWheel.isVisible());
    EXPECT_TRUE (editor.savingWheel.getBounds().intersects (editor.saveMetaBtn.getBounds()));
    EXPECT_TRUE (editor.saveMetaBtn.disabled);
    editor.updateButtons();
    EXPECT_TRUE (editor.saveMetaBtn.disabled);
    EXPECT_FALSE (loader().loadBoxAsync (box (0, 0), false)) << "a load started while the file was written";
    vbtest::saveSnapshot (editor, "launchpad", "page-editor-saving-metadata");
    juce::MemoryBlock kickMeanwhile;
    ASSERT_TRUE (kick.loadFileAsData (kickMeanwhile));
    EXPECT_EQ (kickMeanwhile, kickBefore);
    EXPECT_TRUE (alerts.isEmpty());

    // The writes end: the damaged file fails, the others are written, the failure is shown.
    reads.released.signal();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isSavingMetadata(); }, 10000));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "a file was opened on the message thread";
    EXPECT_FALSE (editor.savingWheel.isVisible());
    EXPECT_FALSE (editor.saveMetaBtn.disabled);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (kick));
    ASSERT_NE (reader, nullptr);
    const auto description = parseMetadataJson (readFileMetadata (reader->metadataValues).description);
    EXPECT_EQ (description[IDs::name].toString(), "Kick");
    juce::MemoryBlock kickWritten; // loadFileAsData appends
    ASSERT_TRUE (kick.loadFileAsData (kickWritten));
    EXPECT_NE (kickWritten, kickBefore);

    ASSERT_EQ (alerts.size(), 1);
    EXPECT_TRUE (alerts[0].startsWith ("Metadata Error|1 file failed to save metadata.\n\nhat.wav: ")) << alerts[0];
}

TEST_F (PageEditorTest, GroupsAndButtonsFitThePanelInBothThemes)
{
    setBox (0, 0, R"({"type": 6, "id": 1, "name": "L"})");
    select (0, 0, 0, 0);
    editor.updateButtons();
    for (const auto& theme : vbtest::themeNames())
    {
        SCOPED_TRACE (theme);
        keepTheme.select (theme);
        editor.resized();
        for (auto* panel : { &editor.editPanel, &editor.convertPanel, &editor.actionsPanel, &editor.filePanel })
            EXPECT_TRUE (editor.getLocalBounds().contains (panel->getBounds()));
        for (const auto& [name, button] : buttons())
        {
            SCOPED_TRACE (name);
            EXPECT_EQ (button->getWidth(), PageEditor::buttonSide());
            EXPECT_TRUE (button->getParentComponent() == &editor);
            bool inItsGroup = false;
            for (auto* panel : { &editor.editPanel, &editor.convertPanel, &editor.actionsPanel, &editor.filePanel })
                inItsGroup = inItsGroup || panel->getBounds().contains (button->getBounds());
            EXPECT_TRUE (inItsGroup);
        }
        const auto image = vbtest::saveSnapshot (editor, "launchpad", "page-editor-" + theme.toLowerCase());
        // The tip sits below the last group.
        EXPECT_LT (editor.filePanel.getBottom(), editor.getHeight() - 45);
        EXPECT_TRUE (image.isValid());
    }
}

// Undo takes back a conversion that stretched a loop: the box gets its unstretched audio again,
// and redo the stretched one (the voice follows the box's conversion, not only its presence).
TEST_F (PageEditorTest, UndoAndRedoReloadBoxesWhoseConversionChanged)
{
    const auto beat90 = loopFile ("Beat 90bpm.wav", 90.0);
    settings().setProperty (IDs::bpm, 120, nullptr);
    settings().setProperty (IDs::autoConvertTempo, true, nullptr);
    setBox (0, 0, sampleJson (beat90, 1));
    loader().loadBox (box (0, 0));
    auto& player = processor->getSamplePlayer();
    ASSERT_NEAR (player.getSampleDuration (1), 4 * 60.0 / 90.0, 0.01);

    select (0, 0, 0, 0);
    editor.convertToLoops();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isConverting(); }, 10000));
    ASSERT_NEAR (player.getSampleDuration (1), 2.0, 0.01);

    // Each step's load runs on the loader's worker.
    const auto loaded = [&] { return vbtest::pumpUntil ([&] { return ! player.isAwaitingAudio (1); }, 10000); };
    editor.undoBtn.onClick();
    EXPECT_EQ ((int) box (0, 0)[IDs::type], 5);
    EXPECT_FALSE (box (0, 0).hasProperty (IDs::tempoRatio));
    ASSERT_TRUE (loaded());
    EXPECT_NEAR (player.getSampleDuration (1), 4 * 60.0 / 90.0, 0.01);

    editor.redoBtn.onClick();
    EXPECT_DOUBLE_EQ ((double) box (0, 0)[IDs::tempoRatio], 0.75);
    ASSERT_TRUE (loaded());
    EXPECT_NEAR (player.getSampleDuration (1), 2.0, 0.01);
    const juce::ScopedLock sl (context().sampleLock);
    EXPECT_EQ (std::count_if (context().voices.begin(), context().voices.end(), [] (const SampleVoice& v) { return v.boxNo == 1; }), 1);
}
