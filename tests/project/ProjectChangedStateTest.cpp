#include "ProjectFileRig.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/LaunchpadData.h"

// The project's changed state in the real editor: every kind of edit leaves the project changed, a
// save leaves it unchanged, and a project handed over by another launch asks first exactly while the
// project is changed.
using namespace vbtest;

namespace
{
struct ChangedRig
{
    ChangedRig()
    {
        editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
        wav = files / "kick.wav";
        EXPECT_TRUE (writeAudioFile (wav, 44100.0, 1, 4410, sine (110.0, 44100.0)));
        auto& page = *h.context().project[IDs::pages][0].getArray();
        page.set (0, box (R"({"type": 3, "group": 2, "color": 9})"));
        page.set (1, sampleBox (2, wav.getFullPathName()));
        h.context().boxStateTable.updatePage (h.context().project[IDs::pages][0]);
        EXPECT_TRUE (h.waitForStartupLoad());
        // The project as it was saved: here, the one the test set up.
        h.context().markProjectSaved();
        // The editor's questions, answered by the test.
        h.processor().confirm = [this] (juce::String, juce::String message, juce::String, std::function<void (bool)> reply)
        {
            questions.add (message);
            reply (false);
        };

        handedOver = files / "Other.vbk";
        juce::String text;
        h.processor().serializeState (text, true);
        EXPECT_TRUE (h.processor().getContext().projectFilePath.isEmpty());
        EXPECT_TRUE (ProjectArchive::writeProjectFile (handedOver, ProjectArchive::makeEntryText (text, h.context().signingKey)).wasOk());
    }

    // A second launch hands a project over: true when the user was asked first (and declined).
    bool handOverAsks()
    {
        const int before = questions.size();
        h.context().pendingProjectPath = handedOver.getFullPathName();
        h.context().modalBus.emit (ModalTypes::openPendingProject, {});
        pumpMessages (20);
        const bool asked = questions.size() > before;
        if (! asked) // it opened: wait for its load to end
            pumpUntil ([this] { return ! editor->getProjectFileHandler().isTimerRunning(); }, 10000);
        return asked;
    }

    void cellClick (int cell)
    {
        auto& grid = editor->controllerPanel.launchpadEditor;
        h.mouse().click (grid.getPosition().toFloat()
                         + juce::Point<float> (8.0f + 63.0f * (float) (cell % 8) + 30.0f, 74.0f + 63.0f * (float) (cell / 8) + 30.0f));
    }

    TempFolder files;
    EditorHarness h { juce::AudioProcessor::wrapperType_Standalone };
    KrAudioProcessorEditor* editor = nullptr;
    juce::File wav, handedOver;
    juce::StringArray questions;
};
} // namespace

TEST (ProjectChangedState, EveryKindOfEditChangesTheProjectUntilItIsSaved)
{
    const struct
    {
        const char* kind;
        std::function<void (ChangedRig&)> edit;
    } cases[] = {
        { "box editor", [] (ChangedRig& r)
          {
              r.h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
              auto& boxes = r.editor->controllerPanel.boxEditor;
              ASSERT_TRUE (pumpUntil ([&] { return boxes.isVisible(); }, 2000));
              r.cellClick (0); // the stop box
              ASSERT_TRUE (pumpUntil ([&] { return boxes.getVisibleEditor() == &boxes.stopEditor; }, 2000));
              boxes.stopEditor.groupCombo.setSelectedId (5, true); // a choice in its pop-up
          } },
        { "drop", [] (ChangedRig& r)
          {
              auto& grid = r.editor->controllerPanel.launchpadEditor;
              grid.filesDropped ({ r.wav.getFullPathName() }, 8 + 63 * 5 + 30, 74 + 30); // onto the empty box 6
              ASSERT_TRUE (pumpUntil ([&] { return (int) r.h.context().getBoxVar (6)[IDs::type] == 5; }, 10000));
              pumpUntil ([&] { return ! r.h.processor().getSampleLoader().busy.load(); }, 10000);
          } },
        { "tempo bar", [] (ChangedRig& r) { r.editor->controllerPanel.tempoEditor.incBtn.onClick(); } },
        { "settings", [] (ChangedRig& r) { r.h.settings().setProperty (IDs::timelineLoop, true, nullptr); } },
        { "grid", [] (ChangedRig& r)
          {
              auto& c = r.h.context();
              c.selectionActive = true;
              c.selectionLeft = c.selectionRight = 1; // box 2
              c.selectionTop = c.selectionBottom = 0;
              r.h.processor().postMessageCode ((int) LaunchpadCommand::deleteBoxes);
              ASSERT_TRUE (pumpUntil ([&] { return (int) c.getBoxVar (2)[IDs::type] == 0; }, 2000));
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        ChangedRig rig;
        EXPECT_FALSE (rig.h.context().isProjectChanged());
        EXPECT_FALSE (rig.handOverAsks()) << "nothing changed: the handed-over project opens at once";
        EXPECT_FALSE (rig.h.context().isProjectChanged()) << "as opened";

        c.edit (rig);
        pumpMessages (50);
        EXPECT_TRUE (rig.h.context().isProjectChanged());
        EXPECT_TRUE (rig.handOverAsks());
        EXPECT_EQ (rig.questions.joinIntoString ("\n"), "Are you sure you want to discard your changes?");
        EXPECT_TRUE (rig.h.context().isProjectChanged()) << "declined: the changes stay";

        // Saved, under a name of its own: unchanged, and the next hand-over opens without asking.
        ChooserScript choosers;
        choosers.answer (rig.files / "Saved.vbk");
        rig.h.context().modalBus.emit (ModalTypes::saveProjectAs, {});
        ASSERT_TRUE (pumpUntil ([&] { return (rig.files / "Saved.vbk").existsAsFile(); }, 2000));
        EXPECT_FALSE (rig.h.context().isProjectChanged());
        EXPECT_FALSE (rig.handOverAsks());
        EXPECT_EQ (rig.questions.size(), 1);
    }
}

// A box whose file fails to load is marked so by the loader: that is no change of the musician's.
// Nor are the order of a box's properties or the type a number is stored as.
TEST (ProjectChangedState, WhatTheLoaderRecordsAndHowValuesAreStoredChangeNothing)
{
    ProjectFileRig rig;
    auto& c = rig.context();
    c.getBoxVar (1) = sampleBox (1, "/nowhere/kick.wav");
    c.markProjectSaved();

    auto* box = c.getBoxVar (1).getDynamicObject();
    box->setProperty (IDs::error, true);
    EXPECT_FALSE (c.isProjectChanged());
    box->removeProperty (IDs::name);
    box->setProperty (IDs::vol, 100.0);
    box->setProperty (IDs::name, "Kick");
    EXPECT_FALSE (c.isProjectChanged());
    box->setProperty (IDs::vol, 99);
    EXPECT_TRUE (c.isProjectChanged());
    box->setProperty (IDs::vol, 100);
    EXPECT_FALSE (c.isProjectChanged()) << "changed back";
    c.markProjectChanged();
    EXPECT_TRUE (c.isProjectChanged()) << "marked changed whatever it holds";
    c.markProjectSaved();
    EXPECT_FALSE (c.isProjectChanged());

    rig.settings().setProperty (IDs::bpm, rig.settings()[IDs::bpm].toString(), nullptr); // as a restored state holds it
    EXPECT_FALSE (c.isProjectChanged());
    rig.settings().setProperty (IDs::muteGroup3, true, nullptr); // a saved setting
    EXPECT_TRUE (c.isProjectChanged());
    c.markProjectSaved();
    rig.settings().setProperty (IDs::theme, "Dark", nullptr); // a user setting, not the project's
    rig.settings().setProperty (IDs::boxEdited, true, nullptr);
    EXPECT_FALSE (c.isProjectChanged());
}
