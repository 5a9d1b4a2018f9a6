#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "engine/AudioActivity.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/ProcessorFixture.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>
#include <thread>

// The editor shell: its panels, sizes and scale, overlay order, the side-panel requests, the
// processor's callbacks and the start-up polling, all on a real processor and its real editor.
namespace
{
KrAudioProcessorEditor& shell (vbtest::EditorHarness& h)
{
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    EXPECT_NE (editor, nullptr);
    return *editor;
}

// Lets posted calls (panel requests, relayouts) run.
void settle()
{
    vbtest::pumpMessages (20);
}

// Box 1 becomes a one-second sample box on the first output pair, its file written into `files`;
// the start-up load reads it. False when the file could not be written.
bool makeHitBox (vbtest::EditorHarness& h, const vbtest::TempFolder& files)
{
    const auto wav = files / "hit.wav";
    if (! vbtest::writeAudioFile (wav, 44100.0, 1, 44100, vbtest::sine (220.0, 44100.0)))
        return false;
    h.context().getBoxVar (1) = juce::JSON::parse (R"({"type": 5, "name": "Hit", "id": 1, "out": 0, "vol": 100, "filePath": )"
                                                   + juce::JSON::toString (wav.getFullPathName()) + "}");
    return true;
}

// Box 1 becomes a one-bar loop of group 1 recorded at 100 bpm, its file written into `files`; the
// start-up load reads it. False when the file could not be written.
bool makeLoopBox100 (vbtest::EditorHarness& h, const vbtest::TempFolder& files)
{
    const auto wav = files / "loop100.wav";
    if (! vbtest::writeAudioFile (wav, 44100.0, 1, 105840, vbtest::sine (220.0, 44100.0))) // one bar at 100 bpm
        return false;
    h.context().getBoxVar (1) = juce::JSON::parse (
        R"({"type": 6, "name": "Loop", "id": 1, "out": 0, "vol": 100, "length": 1, "bpm": 100, "obpm": 100, "loop": true, "group": 1, "filePath": )"
        + juce::JSON::toString (wav.getFullPathName()) + "}");
    return true;
}

// Renders blocks as the device would until the pad just pressed has started box 1's loop (false when
// it never does), then lets it play for a while.
bool playUntilTheLoopRuns (vbtest::EditorHarness& h)
{
    auto& loops = h.processor().getLoopPlayer();
    const bool running = vbtest::pumpUntil ([&]
    {
        h.renderBlock();
        return loops.running.load() && h.processor().getSamplePlayer().isSamplePlaying (1);
    }, 3000);
    for (int i = 0; i < 30; ++i)
    {
        h.renderBlock();
        vbtest::pumpMessages (10);
    }
    return running;
}

// Renders blocks past a stop, then gives the tempo bar's timer its ticks.
void letTheStopSettle (vbtest::EditorHarness& h)
{
    for (int i = 0; i < 10; ++i)
    {
        h.renderBlock();
        vbtest::pumpMessages (20);
    }
    vbtest::pumpMessages (450);
}

// Every value panelType takes, in order.
struct PanelTypeRecorder : juce::ValueTree::Listener
{
    explicit PanelTypeRecorder (juce::ValueTree& s) : settings (s) { settings.addListener (this); }
    ~PanelTypeRecorder() override { settings.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& key) override
    {
        if (key == IDs::panelType)
            values.add ((int) t[key]);
    }
    juce::ValueTree& settings;
    juce::Array<int> values;
};

juce::Array<juce::Component*> childrenOf (juce::Component& c)
{
    juce::Array<juce::Component*> list;
    for (auto* child : c.getChildren())
        list.add (child);
    return list;
}

// A project whose box 2 names a file that does not exist: every load of all boxes leaves an error.
void addMissingFileBox (vbtest::EditorHarness& h)
{
    auto box = juce::JSON::parse (R"({"type": 5, "name": "Gone", "filePath": "/nowhere/gone.wav", "id": 2})");
    h.context().getBoxVar (2) = box;
}

void loadAllBoxes (vbtest::EditorHarness& h)
{
    auto& loader = h.processor().getSampleLoader();
    h.processor().initModules();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! loader.busy.load() && h.processor().haveModulesStarted(); }, 10000));
}
} // namespace

TEST (EditorShell, SizeFollowsThePanelTypeAndTheSidePanels)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), juce::Rectangle<int> (603, 687));
    EXPECT_EQ (editor.controllerPanel.fullHeight, 687);
    EXPECT_EQ (editor.controllerPanel.getBounds(), editor.getLocalBounds());

    struct Case { const char* step; std::function<void()> act; int width, height; };
    auto& bus = h.context().modalBus;
    auto& settings = h.settings();
    const Case cases[] = {
        { "box editor opens", [&] { bus.emit (ModalTypes::showBoxEditor, {}); }, 1077, 687 },
        { "box editor closes", [&] { bus.emit (ModalTypes::hideBoxEditor, {}); }, 603, 687 },
        { "instrument panel", [&] { settings.setProperty (IDs::panelType, 2, nullptr); }, 700, 400 },
        { "developer value keeps the panel", [&] { settings.setProperty (IDs::panelType, 4, nullptr); }, 700, 400 },
        { "a panel request brings the controller panel back",
          [&] { bus.emit (ModalTypes::showMediaExplorer, {}); }, 1077, 687 },
        { "explorer toggles off", [&] { bus.emit (ModalTypes::showMediaExplorer, {}); }, 603, 687 },
    };
    for (const auto& c : cases)
    {
        c.act();
        settle();
        EXPECT_EQ (editor.getWidth(), c.width) << c.step;
        EXPECT_EQ (editor.getHeight(), c.height) << c.step;
    }

    // With the instrument panel the controller panel is not a child, the grid's loader job stops and
    // the left tool bar's timer with it. The selectors show the stored choices, groupNo 0 as "All".
    settings.setProperty (IDs::channelNo, 5, nullptr);
    settings.setProperty (IDs::groupNo, 0, nullptr);
    settings.setProperty (IDs::panelType, 2, nullptr);
    settle();
    EXPECT_EQ (editor.instrumentPanel.panelSelector.getSelectedId(), 2);
    EXPECT_EQ (editor.instrumentPanel.channelSelector.getSelectedId(), 5);
    EXPECT_EQ (editor.instrumentPanel.groupSelector.getSelectedId(), InstrumentPanelEditor::allGroupsId);
    EXPECT_EQ ((int) settings[IDs::groupNo], 0) << "showing the choice wrote nothing back";
    EXPECT_FALSE (editor.controllerPanel.leftToolbar.isTimerRunning());
    EXPECT_EQ (editor.instrumentPanel.getParentComponent(), &editor);
    EXPECT_EQ (editor.controllerPanel.getParentComponent(), nullptr);
    EXPECT_EQ (editor.instrumentPanel.getBounds(), juce::Rectangle<int> (700, 400));
    EXPECT_FALSE (editor.controllerPanel.launchpadEditor.isActive()) << "the grid sleeps";
    settings.setProperty (IDs::panelType, 1, nullptr);
    settle();
    EXPECT_EQ (editor.instrumentPanel.getParentComponent(), nullptr);
    EXPECT_TRUE (editor.controllerPanel.launchpadEditor.isActive());
    EXPECT_TRUE (editor.controllerPanel.leftToolbar.isTimerRunning());
}

TEST (EditorShell, ScaleIsTheEditorsOwnNeverTheDesktops)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    auto& desktop = juce::Desktop::getInstance();
    EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 1.0f);

    h.settings().setProperty (IDs::windowScale, 15000, nullptr);
    settle();
    EXPECT_FLOAT_EQ (editor.getUiScale(), 1.5f);
    EXPECT_TRUE (editor.getTransform() == juce::AffineTransform::scale (1.5f));
    EXPECT_EQ (editor.getWidth(), 603) << "sizes stay logical";
    EXPECT_NEAR (editor.localAreaToGlobal (editor.getLocalBounds()).getWidth(), 603 * 1.5, 1.0) << "on screen";
    EXPECT_FLOAT_EQ (desktop.getGlobalScaleFactor(), 1.0f) << "another instance's zoom is untouched";

    // A host's content scale multiplies the user's zoom and holds through relayouts and zoom changes.
    editor.setScaleFactor (2.0f);
    h.context().modalBus.emit (ModalTypes::showBoxEditor, {});
    settle();
    EXPECT_TRUE (editor.getTransform() == juce::AffineTransform::scale (3.0f));
    EXPECT_EQ (editor.getWidth(), 1077);
    h.settings().setProperty (IDs::windowScale, 10000, nullptr);
    settle();
    EXPECT_TRUE (editor.getTransform() == juce::AffineTransform::scale (2.0f));
    editor.setScaleFactor (1.0f);
    EXPECT_TRUE (editor.getTransform().isIdentity());

    // An editor opened on a stored zoom starts at it, and a broken value reads as 100 %.
    h.settings().setProperty (IDs::windowScale, 15000, nullptr);
    h.reopenEditor();
    EXPECT_TRUE (h.editor().getTransform() == juce::AffineTransform::scale (1.5f));
    h.settings().setProperty (IDs::windowScale, 0, nullptr);
    settle();
    EXPECT_TRUE (h.editor().getTransform().isIdentity());

    // A second editor on another processor keeps its own zoom.
    vbtest::EditorHarness other;
    other.settings().setProperty (IDs::windowScale, 12500, nullptr);
    settle();
    EXPECT_TRUE (other.editor().getTransform() == juce::AffineTransform::scale (1.25f));
    EXPECT_TRUE (h.editor().getTransform().isIdentity());
}

TEST (EditorShell, OverlaysStayAboveTheShownPanelInTheirOrder)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    auto& settings = h.settings();
    h.processor().alert ("Title", "Shown through a relayout");
    ASSERT_TRUE (editor.alertOverlay.isVisible());

    juce::Component* shown = &editor.controllerPanel;
    for (const int panelType : { 1, 2, 3, 1 })
    {
        settings.setProperty (IDs::panelType, panelType, nullptr);
        settle();
        if (panelType == 1 || panelType == 2) // any other value keeps the panel shown before
            shown = panelType == 2 ? (juce::Component*) &editor.instrumentPanel : &editor.controllerPanel;
        const juce::Array<juce::Component*> expected { shown, &editor.deviceNotice, &editor.modalsOld, &editor.dialogOverlay,
                                                       &editor.widgetOverlay, &editor.spinner, &editor.alertOverlay };
        EXPECT_EQ (childrenOf (editor), expected) << "panelType " << panelType;
        EXPECT_TRUE (editor.alertOverlay.isVisible());
        EXPECT_EQ (editor.alertOverlay.getBounds(), editor.getLocalBounds());
    }
    EXPECT_TRUE (editor.spinner.isAlwaysOnTop());
    // An alert is never drawn over by the spinner, however late the spinner shows (the wait for an
    // audio device once hid a start-up error under its band).
    h.processor().showSpinner ("Waiting for audio device to initialize...", "Please select audio device from options menu");
    settle();
    ASSERT_TRUE (editor.isSpinnerShown());
    EXPECT_GT (editor.getIndexOfChildComponent (&editor.alertOverlay), editor.getIndexOfChildComponent (&editor.spinner));
    h.processor().hideSpinner();
    settle();
    EXPECT_EQ (editor.getComponentID(), "PluginEditor");
    EXPECT_EQ (tq::findAlertOverlay (editor.controllerPanel.boxEditor), &editor.alertOverlay);
    EXPECT_EQ (tq::findWidgetOverlay (editor.controllerPanel.boxEditor), &editor.widgetOverlay);
    EXPECT_EQ (tq::findDialogOverlay (editor.controllerPanel.boxEditor), &editor.dialogOverlay);

    // Layout of the top-level panel.
    auto& panel = editor.controllerPanel;
    EXPECT_EQ (panel.launchpadEditor.getBounds(), juce::Rectangle<int> (10, 60, 583, 583));
    EXPECT_EQ (panel.boxEditor.getBounds(), juce::Rectangle<int> (604, 20, 464, 677));
    EXPECT_EQ (panel.pageEditor.getBounds(), juce::Rectangle<int> (604, 60, 464, 584));
    EXPECT_EQ (panel.timelineEditor.getBounds(), juce::Rectangle<int> (602, 20, 466, 662));
    EXPECT_EQ (panel.mediaExplorer.getBounds(), juce::Rectangle<int> (604, 20, 464, 677));
    EXPECT_EQ (panel.playerEditor.getBounds(), juce::Rectangle<int> (220, 25, 125, 29));
    EXPECT_EQ (panel.tempoEditor.getBounds(), juce::Rectangle<int> (352, 25, 140, 29));
    EXPECT_EQ (panel.masterVolEditor.getBounds(), juce::Rectangle<int> (499, 25, 94, 29));
    EXPECT_EQ (panel.leftToolbar.getBounds(), juce::Rectangle<int> (10, 28, 200, 24));
    EXPECT_EQ (panel.menu.getBounds(), juce::Rectangle<int> (5, 5, panel.getWidth(), 17));
}

TEST (EditorShell, SidePanelRequestsRunInEmissionOrderWithTheLayoutPulse)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    auto& panel = editor.controllerPanel;
    auto& settings = h.settings();
    auto& bus = h.context().modalBus;
    auto flag = [&] (const juce::Identifier& key) { return (bool) settings[key]; };
    int deselects = 0;
    const int deselectId = h.context().launchpadBus.subscribe ([&] (LaunchpadEvent& e) { deselects += e.type == LaunchpadEvent::deselectBox; });

    {
        PanelTypeRecorder pulse (settings);
        bus.emit (ModalTypes::showBoxEditor, {});
        EXPECT_FALSE (panel.boxEditor.isVisible()) << "the request runs later, on the message thread";
        settle();
        EXPECT_EQ (pulse.values, juce::Array<int> ({ 3, 1 }));
    }
    EXPECT_TRUE (flag (IDs::boxEdited));
    EXPECT_TRUE (panel.boxEditor.isVisible());
    EXPECT_TRUE (flag (IDs::blockControllerInput));
    EXPECT_EQ (deselects, 1);

    // Page editor too; closing the box editor keeps the controller blocked for the page editor. The
    // page editor starts with an empty clipboard and undo history.
    h.context().clipboardBoxes.push_back (juce::var (1));
    h.context().pushUndoSnapshot();
    bus.emit (ModalTypes::showPageEditor, {});
    bus.emit (ModalTypes::hideBoxEditor, {});
    settle();
    EXPECT_TRUE (panel.pageEditor.isVisible());
    EXPECT_FALSE (panel.boxEditor.isVisible());
    EXPECT_TRUE (flag (IDs::blockControllerInput));
    EXPECT_TRUE (h.context().clipboardBoxes.empty());
    EXPECT_TRUE (h.context().undoStack.empty());
    bus.emit (ModalTypes::hidePageEditor, {});
    settle();
    EXPECT_FALSE (flag (IDs::blockControllerInput));
    EXPECT_EQ (editor.getWidth(), 603);

    // The arrangement is covered by the box editor and comes back when it closes.
    bus.emit (ModalTypes::showArranger, {});
    settle();
    EXPECT_TRUE (panel.timelineEditor.isVisible());
    bus.emit (ModalTypes::showBoxEditor, {});
    settle();
    EXPECT_FALSE (panel.timelineEditor.isVisible());
    EXPECT_TRUE (flag (IDs::timelineActive));
    EXPECT_EQ (editor.getWidth(), 1077);
    bus.emit (ModalTypes::hideBoxEditor, {});
    settle();
    EXPECT_TRUE (panel.timelineEditor.isVisible());

    // The explorer closes the box editor; opening the box editor closes the explorer, whose own
    // hideMediaExplorer notice changes nothing more.
    bus.emit (ModalTypes::showBoxEditor, {});
    bus.emit (ModalTypes::showMediaExplorer, {});
    settle();
    EXPECT_TRUE (panel.mediaExplorer.isVisible());
    EXPECT_FALSE (panel.boxEditor.isVisible());
    EXPECT_FALSE (flag (IDs::boxEdited));
    EXPECT_FALSE (panel.timelineEditor.isVisible());
    EXPECT_TRUE (flag (IDs::mediaExplorerActive));
    bus.emit (ModalTypes::showBoxEditor, {});
    settle();
    EXPECT_FALSE (panel.mediaExplorer.isVisible());
    EXPECT_FALSE (flag (IDs::mediaExplorerActive));
    EXPECT_TRUE (panel.boxEditor.isVisible());
    bus.emit (ModalTypes::hideBoxEditor, {});
    settle();

    // showMediaExplorer on a shown explorer hides it and brings the arrangement back; hiding a
    // hidden explorer only rewrites its flag, without a pulse.
    bus.emit (ModalTypes::showMediaExplorer, {});
    settle();
    ASSERT_TRUE (panel.mediaExplorer.isVisible());
    bus.emit (ModalTypes::showMediaExplorer, {});
    settle();
    EXPECT_FALSE (panel.mediaExplorer.isVisible());
    EXPECT_TRUE (panel.timelineEditor.isVisible());
    {
        PanelTypeRecorder pulse (settings);
        settings.setProperty (IDs::mediaExplorerActive, true, nullptr);
        bus.emit (ModalTypes::hideMediaExplorer, {});
        settle();
        EXPECT_TRUE (pulse.values.isEmpty());
        EXPECT_FALSE (flag (IDs::mediaExplorerActive));
    }
    bus.emit (ModalTypes::hideArranger, {});
    settle();
    EXPECT_FALSE (panel.timelineEditor.isVisible());
    EXPECT_EQ (editor.getWidth(), 603);

    // Requests emitted off the message thread arrive all the same, in their order.
    // A joined std::thread: JUCE's self-deleting Thread::launch can free its lock while startThread still holds it.
    std::thread emitter ([&bus] { bus.emit (ModalTypes::showBoxEditor, {}); bus.emit (ModalTypes::hideBoxEditor, {});
                                  bus.emit (ModalTypes::showPageEditor, {}); });
    emitter.join();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.pageEditor.isVisible(); }, 2000));
    settle();
    EXPECT_FALSE (panel.boxEditor.isVisible());
    EXPECT_EQ (editor.getWidth(), 1077);
    h.context().launchpadBus.unsubscribe (deselectId);
}

TEST (EditorShell, KeysGoToThePageEditorThenTheArrangement)
{
    vbtest::EditorHarness h;
    auto& panel = shell (h).controllerPanel;
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('c')));
    h.context().modalBus.emit (ModalTypes::showArranger, {});
    settle();
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('c'))) << "the placeholder arrangement takes no keys";
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
}

TEST (EditorShell, RequestsPostedBeforeTheEditorClosedAreDropped)
{
    vbtest::EditorHarness h;
    auto& bus = h.context().modalBus;
    const int subscribersWithEditor = bus.getNumSubscribers();
    bus.emit (ModalTypes::showBoxEditor, {});
    h.settings().setProperty (IDs::windowScale, 20000, nullptr);
    h.closeEditor();
    EXPECT_LE (bus.getNumSubscribers(), subscribersWithEditor - 3) << "editor, panel and file handler at least";
    settle();
    vbtest::pumpMessages (600); // and the project-name call
    EXPECT_FALSE ((bool) h.settings()[IDs::boxEdited]);
    h.reopenEditor();
}

TEST (EditorShell, AlertsAndConfirmationsOpenInTheAlertOverlay)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    auto& alert = editor.alertOverlay.getAlert();

    juce::Array<int> answers;
    h.processor().confirm ("Clear Sample Box", "Are you sure?", "OK", [&] (bool ok) { answers.add (ok ? 1 : 0); });
    ASSERT_TRUE (editor.alertOverlay.isVisible());
    EXPECT_EQ (alert.title, "Clear Sample Box");
    EXPECT_EQ (alert.confirmButton.text, "OK");
    EXPECT_TRUE (alert.confirmButton.isVisible());
    EXPECT_LT (alert.confirmButton.getX(), alert.cancelButton.getX()) << "confirm left of centre, Cancel right";
    vbtest::saveSnapshot (editor, "editor", "confirmation");
    h.mouse().clickOn (alert.confirmButton);
    EXPECT_FALSE (editor.alertOverlay.isVisible());
    EXPECT_EQ (answers, juce::Array<int> ({ 1 }));

    h.processor().confirm ("Q", "?", "Yes", [&] (bool ok) { answers.add (ok ? 1 : 0); });
    h.mouse().clickOn (alert.cancelButton);
    EXPECT_EQ (answers, juce::Array<int> ({ 1, 0 }));

    // An alert after a confirmation has only "Close".
    h.processor().alert ("Note", "Something happened");
    EXPECT_TRUE (editor.alertOverlay.isVisible());
    EXPECT_EQ (alert.cancelButton.text, "Close");
    EXPECT_FALSE (alert.confirmButton.isVisible());
    EXPECT_NEAR (alert.getX() + alert.getWidth() / 2, editor.alertOverlay.getWidth() / 2, 1);
    h.mouse().clickOn (alert.cancelButton);
    EXPECT_FALSE (editor.alertOverlay.isVisible());
    EXPECT_EQ (answers.size(), 2);
}

TEST (EditorShell, NoCallbackReachesAClosedEditorThroughFiftyReopens)
{
    vbtest::EditorHarness h;
    addMissingFileBox (h);
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE (round);
        h.closeEditor();
        loadAllBoxes (h);
        ASSERT_TRUE (h.processor().getSampleLoader().getLoadLog().isNotEmpty()) << "a load error is pending";

        // Reaches nobody while no editor is open; a question is declined, never left hanging.
        int answers = 0;
        h.processor().alert ("x", "y");
        h.processor().confirm ("x", "y", "OK", [&] (bool ok) { answers += ok ? 100 : 1; });
        h.processor().setTheme (round % 2 == 0 ? "Dark" : "Light");

        h.reopenEditor();
        auto& editor = shell (h);
        // The first layout reported the pending error through this editor's own text dialog.
        EXPECT_TRUE (editor.dialogOverlay.isVisible());
        EXPECT_EQ (editor.dialogOverlay.getDialog().title, "Error loading files");
        EXPECT_TRUE (h.processor().getSampleLoader().getLoadLog().isEmpty());
        EXPECT_LE (answers, 1);

        // Leave posted work behind for the closed editor: a panel request, a scale change, a
        // spinner, the project-name call.
        h.context().modalBus.emit (ModalTypes::showPageEditor, {});
        h.settings().setProperty (IDs::windowScale, 10000 + 100 * round, nullptr);
        h.processor().showSpinner ("Loading", "file.wav");
        EXPECT_TRUE (editor.isSpinnerShown());
        if (round % 10 == 9)
            vbtest::pumpMessages (30);
    }
    h.closeEditor();
    vbtest::pumpMessages (600);
    h.reopenEditor();
    EXPECT_TRUE (h.processor().getSampleLoader().getLoadLog().isEmpty());
}

TEST (EditorShell, SpinnerAndWindowTitleEvents)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    ASSERT_TRUE (h.waitForStartupLoad());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isPolling(); }));
    EXPECT_FALSE (editor.isSpinnerShown()) << "the end of the start-up load hid it";
    auto& bus = h.context().modalBus;

    h.processor().showSpinner ("Loading samples", "kick.wav");
    h.processor().showSpinner ("Loading samples", "snare \"1\".wav");
    EXPECT_TRUE (editor.isSpinnerShown());
    EXPECT_TRUE (editor.spinner.isVisible());
    EXPECT_EQ (editor.spinner.getMessage(), "snare \"1\".wav");
    vbtest::saveSnapshot (editor, "editor", "spinner");
    bus.emit (ModalTypes::hideSpinner, {});
    EXPECT_FALSE (editor.spinner.isVisible());
    bus.emit (ModalTypes::hideSpinner, {});
    EXPECT_FALSE (editor.isSpinnerShown());

    // A payload that is no object shows two empty lines.
    bus.emit (ModalTypes::showSpinner, juce::var ("not an object"));
    EXPECT_TRUE (editor.spinner.isVisible());
    EXPECT_TRUE (editor.spinner.getTitle().isEmpty());
    bus.emit (ModalTypes::hideSpinner, {});

    // Half a second after opening, the window (here the editor itself, the top level) takes the
    // project's name; later names follow the event.
    h.settings().removeProperty (IDs::newProjectName, nullptr);
    h.reopenEditor();
    vbtest::pumpMessages (700);
    EXPECT_EQ (h.editor().getName(), "New Project");
    h.context().modalBus.emit (ModalTypes::projectNameChanged, "Live set");
    EXPECT_EQ (h.editor().getName(), "Live set");
}

TEST (EditorShell, StartupPollingEndsTheLoadAndRestoresTheSidePanels)
{
    struct Case { bool timelineActive, timelineEdited, mediaExplorerActive; };
    for (const auto c : { Case { true, true, true }, Case { false, true, false } })
    {
        vbtest::EditorHarness h;
        auto& settings = h.settings();
        settings.setProperty (IDs::timelineActive, c.timelineActive, nullptr);
        settings.setProperty (IDs::timelineEdited, c.timelineEdited, nullptr);
        settings.setProperty (IDs::mediaExplorerActive, c.mediaExplorerActive, nullptr);
        addMissingFileBox (h);
        h.reopenEditor();
        auto& editor = shell (h);
        EXPECT_TRUE (editor.isPolling());

        // The timer alone finishes the load (no audio blocks run here).
        h.processor().initModules();
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! editor.isPolling(); }, 10000));
        settle();
        EXPECT_TRUE (h.processor().getSamplePlayer().samplesLoaded.load());
        EXPECT_FALSE (editor.isSpinnerShown());
        EXPECT_EQ (editor.dialogOverlay.getDialog().title, "Error loading files");
        auto& panel = editor.controllerPanel;
        EXPECT_EQ (panel.timelineEditor.isVisible(), c.timelineActive && ! c.mediaExplorerActive);
        EXPECT_EQ (panel.mediaExplorer.isVisible(), c.mediaExplorerActive);
        EXPECT_EQ ((bool) settings[IDs::mediaExplorerActive], c.mediaExplorerActive) << "set again by the panel";
        EXPECT_EQ ((bool) settings[IDs::timelineEdited], c.timelineActive && c.timelineEdited);
        EXPECT_EQ (editor.getWidth(), c.timelineActive || c.mediaExplorerActive ? 1077 : 603);
    }
}

TEST (EditorShell, ThemeSwitchRepaintsTheWholeEditor)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto image = vbtest::snapshot (editor);
        const auto background = tq::Themes::getInstance().theme->colors[3];
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (300, 677), background)) << theme;
        EXPECT_EQ (editor.findColour (juce::ResizableWindow::backgroundColourId),
                   tq::Themes::getInstance().theme->colors[27]) << theme;
    }
}

TEST (EditorShell, SnapshotsOfTheMainStates)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    ASSERT_TRUE (h.waitForStartupLoad());
    settle();
    auto& bus = h.context().modalBus;
    struct SidePanel { const char* name; ModalTypes show, hide; };
    const SidePanel sidePanels[] = {
        { "box-editor", ModalTypes::showBoxEditor, ModalTypes::hideBoxEditor },
        { "page-editor", ModalTypes::showPageEditor, ModalTypes::hidePageEditor },
        { "arrangement", ModalTypes::showArranger, ModalTypes::hideArranger },
        { "media-explorer", ModalTypes::showMediaExplorer, ModalTypes::hideMediaExplorer },
    };
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto suffix = "-" + theme.toLowerCase();
        for (const int scale : { 10000, 15000 })
        {
            h.settings().setProperty (IDs::windowScale, scale, nullptr);
            settle();
            const auto image = vbtest::saveSnapshot (editor, "editor", "empty-project-" + juce::String (scale / 100) + suffix,
                                                     editor.getUiScale());
            EXPECT_EQ (image.getWidth(), juce::roundToInt (603 * scale / 10000.0));
        }
        h.settings().setProperty (IDs::windowScale, 10000, nullptr);
        for (const auto& side : sidePanels)
        {
            bus.emit (side.show, {});
            settle();
            const auto image = vbtest::saveSnapshot (editor, "editor", juce::String (side.name) + suffix);
            EXPECT_EQ (image.getWidth(), 1077) << side.name;
            bus.emit (side.hide, {});
            settle();
        }
    }
}

TEST (EditorShell, TheMenuAndTheToolBarsSitInThePanelAndTheirTimersRun)
{
    vbtest::EditorHarness h;
    auto& editor = shell (h);
    auto& panel = editor.controllerPanel;
    ASSERT_TRUE (h.waitForStartupLoad());

    EXPECT_EQ (panel.menu.getMenuBarNames(), (juce::StringArray { "File", "Edit", "View", "Help", "Developer" }));
    EXPECT_EQ (panel.menu.getMenuBarComponent().getBounds(), panel.menu.getLocalBounds());
    struct Placed { juce::Component& bar; const char* id; juce::Rectangle<int> bounds; };
    const Placed placed[] = {
        { panel.menu, "MainMenu", { 5, 5, panel.getWidth(), 17 } },
        { panel.leftToolbar, "LeftToolbarEditor", { 10, 28, 200, 24 } },
        { panel.playerEditor, "PlayerEditor", { 220, 25, 125, 29 } },
        { panel.tempoEditor, "TempoEditor", { 352, 25, 140, 29 } },
        { panel.masterVolEditor, "MasterVolEditor", { 499, 25, 94, 29 } },
    };
    for (const auto& p : placed)
    {
        EXPECT_EQ (panel.findChildWithID (p.id), &p.bar) << p.id;
        EXPECT_TRUE (p.bar.isVisible()) << p.id;
        EXPECT_EQ (p.bar.getBounds(), p.bounds) << p.id;
    }
    for (juce::Timer* timer : std::initializer_list<juce::Timer*> { &panel.leftToolbar, &panel.playerEditor,
                                                                    &panel.tempoEditor, &panel.masterVolEditor })
        EXPECT_TRUE (timer->isTimerRunning());

    // A voice sounds and the transport runs, started from the player bar's own button: the timers
    // alone bring the meters, the sounds-off light, the tempo field and the ring up to date.
    vbtest::startConstantVoice (h.processor(), 1, 0, 0.5f);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.playerEditor.playButton.isVisible(); }));
    panel.playerEditor.playButton.onClick();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { h.renderBlock(); return h.processor().getLoopPlayer().running.load(); }));
    auto caughtUp = [&]
    {
        h.renderBlock();
        return panel.masterVolEditor.getLevelLeft() > 0.3f && panel.leftToolbar.soundsOffBtn.active
               && panel.tempoEditor.bpmField.getText() == juce::String ((int) h.settings()[IDs::bpm])
               && panel.playerEditor.getRingPosition() > 0.0 && panel.playerEditor.stopButton.isVisible();
    };
    ASSERT_TRUE (vbtest::pumpUntil (caughtUp, 5000))
        << "meter " << panel.masterVolEditor.getLevelLeft() << ", sounds off " << (int) panel.leftToolbar.soundsOffBtn.active
        << ", tempo '" << panel.tempoEditor.bpmField.getText() << "', ring " << panel.playerEditor.getRingPosition();
    EXPECT_FALSE (panel.masterVolEditor.isClipLeft());

    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto image = vbtest::saveSnapshot (editor, "editor", "playing-" + theme.toLowerCase());
        // The master meter's left bar is lit green at the bottom.
        const auto meter = panel.masterVolEditor.meterArea (false) + panel.masterVolEditor.getPosition();
        EXPECT_EQ (vbtest::colourAt (image, meter.getX() + 2, meter.getBottom() - 1), "0xff00cc44") << theme;
    }
}

// A host closes the editor while the box editor or the page editor is open, and opens it again: the
// new editor is the narrow grid-only one, the controller's pads reach the processor again, and a
// pad clicked on the grid plays its box instead of selecting it.
TEST (EditorShell, AnEditorClosedWithTheBoxOrPageEditorOpenReopensWorking)
{
    for (const auto show : { ModalTypes::showBoxEditor, ModalTypes::showPageEditor })
    {
        SCOPED_TRACE ((int) show);
        vbtest::EditorHarness h;
        vbtest::TempFolder files;
        ASSERT_TRUE (makeHitBox (h, files));
        ASSERT_TRUE (h.waitForStartupLoad());
        h.context().modalBus.emit (show, {});
        settle();
        ASSERT_EQ (h.editor().getWidth(), 1077);
        ASSERT_TRUE (h.context().blockControllerInput.load());

        h.closeEditor();
        h.reopenEditor();
        settle();
        auto& editor = shell (h);
        auto& panel = editor.controllerPanel;
        EXPECT_EQ (h.editor().getWidth(), 603);
        EXPECT_FALSE (panel.boxEditor.isVisible());
        EXPECT_FALSE ((bool) h.settings()[IDs::boxEdited]);
        EXPECT_FALSE ((bool) h.settings()[IDs::pageEdited]);
        EXPECT_FALSE ((bool) h.settings()[IDs::blockControllerInput]);
        EXPECT_FALSE (h.context().blockControllerInput.load()) << "the controller's pads are heard";

        // The first pad of the grid plays box 1.
        h.mouse().click (panel.launchpadEditor.getPosition().toFloat() + juce::Point<float> (38.0f, 104.0f));
        EXPECT_TRUE (vbtest::pumpUntil ([&]
        {
            h.renderBlock();
            return h.processor().getSamplePlayer().isSamplePlaying (1);
        }, 2000));
        EXPECT_FALSE (h.context().selectionActive);

        // The panels open again as before.
        h.context().modalBus.emit (show, {});
        settle();
        EXPECT_EQ (h.editor().getWidth(), 1077);
    }
}

// The name the window title and the export use follows the open project: a restored state, Save As,
// New. (Opening a file is the end-to-end script's.)
TEST (EditorShell, TheWindowTitleFollowsTheProject)
{
    vbtest::EditorHarness h;
    ASSERT_TRUE (h.waitForStartupLoad());
    vbtest::pumpMessages (700);
    EXPECT_EQ (h.editor().getName(), "New Project");

    juce::MemoryBlock state;
    h.settings().setProperty (IDs::fileName, "Song One.vbk", nullptr);
    h.processor().getStateInformation (state);
    h.settings().setProperty (IDs::fileName, "New Project.vbk", nullptr);
    vbtest::pumpMessages (20);
    EXPECT_EQ (h.editor().getName(), "New Project");
    h.processor().setStateInformation (state.getData(), (int) state.getSize());
    vbtest::pumpMessages (20);
    EXPECT_EQ (h.editor().getName(), "Song One");
    EXPECT_EQ (h.settings()[IDs::newProjectName].toString(), "Song One");

    vbtest::TempFolder folder;
    vbtest::ChooserScript choosers;
    choosers.answer (folder / "Second Song.vbk");
    h.context().modalBus.emit (ModalTypes::saveProjectAs, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return (folder / "Second Song.vbk").existsAsFile(); }, 2000));
    vbtest::pumpMessages (20);
    EXPECT_EQ (h.editor().getName(), "Second Song");
    EXPECT_EQ (h.settings()[IDs::newProjectName].toString(), "Second Song");

    h.context().modalBus.emit (ModalTypes::newProject, {});
    vbtest::pumpMessages (20);
    EXPECT_EQ (h.editor().getName(), "New Project");
    EXPECT_EQ (h.settings()[IDs::newProjectName].toString(), "New Project");
}

// Opening and closing a side panel lays the editor out again; the keyboard focus stays with the grid
// (or returns to it), so the panel's shortcuts keep working without a click.
TEST (EditorShell, SidePanelsLeaveTheKeyboardFocusWithTheGrid)
{
    vbtest::EditorHarness h;
    h.showOnDesktop();
    auto& editor = shell (h);
    auto& panel = editor.controllerPanel;
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.launchpadEditor.hasKeyboardFocus (false); }, 10000));

    auto focusInPanel = [&]
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return focused == &panel || focused == &panel.launchpadEditor;
    };
    const std::pair<ModalTypes, ModalTypes> requests[] {
        { ModalTypes::showBoxEditor, ModalTypes::hideBoxEditor },
        { ModalTypes::showPageEditor, ModalTypes::hidePageEditor },
        { ModalTypes::showArranger, ModalTypes::hideArranger },
        { ModalTypes::showMediaExplorer, ModalTypes::hideMediaExplorer },
    };
    for (const auto& [show, hide] : requests)
    {
        SCOPED_TRACE ((int) show);
        h.context().modalBus.emit (show, {});
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return editor.getWidth() == 1077; }, 2000));
        settle();
        EXPECT_TRUE (panel.launchpadEditor.hasKeyboardFocus (false));
        h.context().modalBus.emit (hide, {});
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return editor.getWidth() == 603; }, 2000));
        settle();
        EXPECT_TRUE (panel.launchpadEditor.hasKeyboardFocus (false));
    }

    // The page editor's keys reach it from the grid; focus that the closed panel held comes back.
    h.context().modalBus.emit (ModalTypes::showPageEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.pageEditor.isVisible() && editor.getWidth() == 1077; }, 2000));
    settle();
    EXPECT_TRUE (vbtest::pressKey (editor, juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    panel.pageEditor.setWantsKeyboardFocus (true);
    panel.pageEditor.grabKeyboardFocus();
    ASSERT_TRUE (panel.pageEditor.hasKeyboardFocus (false));
    h.context().modalBus.emit (ModalTypes::hidePageEditor, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return editor.getWidth() == 603; }, 2000));
    settle();
    EXPECT_TRUE (focusInPanel());
}

// The product's logo stands below the grid, readable on both themes' backgrounds.
TEST (EditorShell, LogoBelowTheGridInBothThemes)
{
    vbtest::EditorHarness h;
    vbtest::ThemeScope scope;
    auto& panel = shell (h).controllerPanel;
    EXPECT_EQ (panel.getLogoArea(), (juce::Rectangle<float> (247.0f, (float) panel.fullHeight - 30.0f, 107.0f, 17.0f)));
    for (const auto& theme : vbtest::themeNames())
    {
        h.setTheme (theme);
        const auto shot = vbtest::saveSnapshot (panel, "editor", "panel-logo-" + theme.toLowerCase());
        const auto background = tq::Themes::getInstance().theme->colors[3];
        int inked = 0;
        const auto area = panel.getLogoArea().toNearestInt();
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                inked += vbtest::nearColour (shot.getPixelAt (x, y), background, 40) ? 0 : 1;
        EXPECT_GT (inked, 100) << theme;
    }
}

// A loop launched from the grid starts the transport at its tempo, and that tempo becomes the
// project's: after the stop button the tempo bar shows it and offers no "Apply" (no loop differs).
TEST (EditorShell, ALoopLaunchedFromTheGridKeepsItsTempoAfterTheStop)
{
    vbtest::EditorHarness h;
    auto& panel = shell (h).controllerPanel;
    vbtest::TempFolder files;
    ASSERT_TRUE (makeLoopBox100 (h, files));
    h.settings().setProperty (IDs::bpm, 120, nullptr);
    ASSERT_TRUE (h.waitForStartupLoad());
    settle();
    ASSERT_EQ ((int) h.settings()[IDs::bpm], 120);
    auto& loops = h.processor().getLoopPlayer();
    // The first pad of the grid, once nothing of the start-up lies over it.
    const auto pad = panel.launchpadEditor.getPosition().toFloat() + juce::Point<float> (38.0f, 104.0f);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return h.mouse().componentAt (pad) == &panel.launchpadEditor; }, 3000));
    h.mouse().click (pad);
    ASSERT_TRUE (playUntilTheLoopRuns (h));
    EXPECT_EQ (loops.bpm.load(), 100);
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 100);
    vbtest::pumpMessages (450); // the tempo bar's timer
    EXPECT_EQ (panel.tempoEditor.bpmField.getText(), "100");

    auto& stopButton = panel.playerEditor.stopButton;
    ASSERT_TRUE (stopButton.isVisible());
    h.mouse().click (h.editor().getLocalPoint (&stopButton, stopButton.getLocalBounds().getCentre()).toFloat());
    letTheStopSettle (h);
    EXPECT_FALSE (loops.running.load());
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 100) << "the project keeps the loop's tempo";
    EXPECT_EQ (panel.tempoEditor.bpmField.getText(), "100");
    EXPECT_FALSE (panel.tempoEditor.applyBtn.isVisible());
}

// A tempo typed into the tempo bar never wins over the loop launched after it. Through the window,
// with the framework's own focus handling: the field clicked, everything in it selected, 120 typed
// (and Return pressed, or not), then the loop's pad clicked at once. The field's focus loss reaches
// it only after the pad has started the transport at the loop's 100 bpm: after the stop the project
// keeps 100 and no "Apply" is offered.
TEST (EditorShell, ATempoTypedBeforeALoopIsLaunchedGivesWayToTheLoopsTempo)
{
    for (const bool pressReturn : { true, false })
    {
        SCOPED_TRACE (pressReturn ? "typed, Return" : "typed");
        vbtest::EditorHarness h;
        auto& panel = shell (h).controllerPanel;
        auto& tempo = panel.tempoEditor;
        vbtest::TempFolder files;
        ASSERT_TRUE (makeLoopBox100 (h, files));
        h.settings().setProperty (IDs::bpm, 100, nullptr);
        ASSERT_TRUE (h.waitForStartupLoad());
        // The window keeps clear of the display's own pointer: only the events below reach it.
        h.editor().getTopLevelComponent()->setTopLeftPosition (juce::Desktop::getMousePosition() + juce::Point<int> (20, 20));
        h.showOnDesktop();
        auto* peer = h.editor().getPeer();
        ASSERT_NE (peer, nullptr);
        auto send = [&] (juce::Point<float> at, juce::ModifierKeys buttons)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        };
        auto click = [&] (juce::Point<float> at)
        {
            send (at, {});
            send (at, juce::ModifierKeys::leftButtonModifier);
            send (at, {});
        };
        auto centreOf = [&] (juce::Component& c) { return h.editor().getLocalArea (&c, c.getLocalBounds()).getCentre().toFloat(); };
        const auto pad = panel.launchpadEditor.getPosition().toFloat() + juce::Point<float> (38.0f, 104.0f);
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return h.editor().getComponentAt (pad.toInt()) == &panel.launchpadEditor; }, 3000));
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return tempo.bpmField.getText() == "100"; }, 3000));
        // The grid takes the keyboard focus at its first tick on screen, which a loaded machine can
        // delay past the click below: it would take the focus from the field and commit the text.
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.launchpadEditor.hasKeyboardFocus (false); }, 10000));

        click (centreOf (tempo.bpmField));
        ASSERT_TRUE (tempo.bpmField.editor.hasKeyboardFocus (false));
        peer->handleKeyPress (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
        for (auto c : juce::String ("120"))
            peer->handleKeyPress (juce::KeyPress (c, 0, c));
        if (pressReturn)
            peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        EXPECT_EQ (tempo.bpmField.getText(), "120");
        if (pressReturn)
        {
            // The framework hands Return to the field through the message loop.
            EXPECT_TRUE (vbtest::pumpUntil ([&] { return (int) h.settings()[IDs::bpm] == 120; }, 2000));
            EXPECT_FALSE (tempo.bpmField.editor.hasKeyboardFocus (false)) << "Return ends the entry";
            vbtest::saveSnapshot (tempo, "editor", "tempo-bar-after-return");
        }
        else
        {
            EXPECT_EQ ((int) h.settings()[IDs::bpm], 100) << "nothing committed yet";
        }

        auto& loops = h.processor().getLoopPlayer();
        click (pad);
        ASSERT_TRUE (playUntilTheLoopRuns (h));
        EXPECT_EQ (loops.bpm.load(), 100);

        click (centreOf (panel.playerEditor.stopButton));
        letTheStopSettle (h);
        EXPECT_FALSE (loops.running.load());
        EXPECT_EQ ((int) h.settings()[IDs::bpm], 100);
        EXPECT_EQ (tempo.bpmField.getText(), "100");
        EXPECT_FALSE (tempo.applyBtn.isVisible());
    }
}

// "Apply" shows only while a loop box differs from the project tempo, whatever replaced the
// project: it goes with New and comes back with a restored state that has such a loop, though
// the project tempo stays the same throughout.
TEST (EditorShell, ApplyFollowsTheProjectThroughNewAndARestoredState)
{
    vbtest::EditorHarness h;
    auto& tempo = shell (h).controllerPanel.tempoEditor;
    vbtest::TempFolder files;
    ASSERT_TRUE (makeLoopBox100 (h, files));
    h.settings().setProperty (IDs::bpm, 120, nullptr);
    ASSERT_TRUE (h.waitForStartupLoad());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return tempo.applyBtn.isVisible(); }, 3000)) << "a loop at 100 in a project at 120";
    juce::MemoryBlock withLoop;
    h.processor().getStateInformation (withLoop);

    h.context().markProjectSaved(); // New asks nothing
    h.context().modalBus.emit (ModalTypes::newProject, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return (int) h.context().getBoxVar (1)[IDs::type] == 0; }, 3000));
    vbtest::pumpMessages (450); // the tempo bar's timer
    EXPECT_EQ ((int) h.settings()[IDs::bpm], 120);
    EXPECT_FALSE (tempo.applyBtn.isVisible()) << "no loop left to convert";
    EXPECT_EQ (tempo.countMismatchedLoops (120), 0);

    h.processor().setStateInformation (withLoop.getData(), (int) withLoop.getSize());
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return tempo.applyBtn.isVisible(); }, 3000));
    h.context().markProjectSaved();
    h.context().modalBus.emit (ModalTypes::newProject, {});
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return ! tempo.applyBtn.isVisible(); }, 3000));
}

// The tip window exists while the pointer is over the panel (moved there through the window, as the
// display's pointer events arrive), shows the tip of the control under it, and is gone once the
// pointer has left the window.
TEST (EditorShell, TheTipWindowLivesWhileThePointerIsOverThePanel)
{
    vbtest::EditorHarness h;
    auto& panel = shell (h).controllerPanel;
    ASSERT_TRUE (h.waitForStartupLoad());
    // The window keeps clear of the display's own pointer, over which other test programs' windows
    // come and go: only the moves below reach it.
    h.editor().getTopLevelComponent()->setTopLeftPosition (juce::Desktop::getMousePosition() + juce::Point<int> (20, 20));
    h.showOnDesktop();
    auto* peer = h.editor().getPeer();
    ASSERT_NE (peer, nullptr);
    auto movePointer = [&] (juce::Point<float> inWindow)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inWindow, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };
    EXPECT_EQ (panel.tooltipWindow, nullptr);

    const auto knob = h.editor().getLocalArea (&panel.masterVolEditor.volKnob, panel.masterVolEditor.volKnob.getLocalBounds());
    // Once the start-up spinner over the editor has gone.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return h.editor().getComponentAt (knob.getCentre()) == &panel.masterVolEditor.volKnob; }));
    movePointer (knob.getCentre().toFloat());
    ASSERT_NE (panel.tooltipWindow, nullptr);
    EXPECT_TRUE (vbtest::pumpUntil ([&] { return panel.tooltipWindow->isVisible(); }, 3000));
    EXPECT_EQ (panel.tooltipWindow->getTipFor (panel.masterVolEditor.volKnob), "Master Volume");

    movePointer (knob.getCentre().toFloat() + juce::Point<float> (0.0f, 200.0f)); // over the grid
    EXPECT_NE (panel.tooltipWindow, nullptr);
    movePointer ({ -40.0f, -40.0f }); // outside the window
    EXPECT_EQ (panel.tooltipWindow, nullptr);
}

// With nothing playing the tool bars' timers tick slowly. A pad pressed on the controller, carried
// out inside processBlock with no input on the editor, brings each back to its own rate at once (well
// before its slow tick), and once the sound has ended and the meters have fallen dark they idle again.
TEST (EditorShell, TheToolBarTimersIdleWhileNothingPlaysAndReturnWhenTheAudioStarts)
{
    vbtest::EditorHarness h;
    vbtest::TempFolder files;
    ASSERT_TRUE (makeHitBox (h, files));
    h.settings().setProperty (IDs::launchpadType, 3, nullptr);
    auto& panel = shell (h).controllerPanel;
    ASSERT_TRUE (h.waitForStartupLoad());

    struct Bar { const char* name; juce::Timer& timer; const ToolBarPace& pace; int ownMs; };
    const Bar bars[] {
        { "left", panel.leftToolbar, panel.leftToolbar.getPace(), KrAudioProcessorEditor::leftToolbarIntervalMs },
        { "player", panel.playerEditor, panel.playerEditor.getPace(), 100 },
        { "tempo", panel.tempoEditor, panel.tempoEditor.getPace(), 200 },
        { "master", panel.masterVolEditor, panel.masterVolEditor.getPace(), 33 },
    };
    auto allIdle = [&] { return std::all_of (std::begin (bars), std::end (bars), [] (const Bar& b) { return b.pace.isIdle(); }); };
    auto allAtOwnRate = [&]
    {
        return std::all_of (std::begin (bars), std::end (bars), [] (const Bar& b) {
            return b.timer.isTimerRunning() && b.timer.getTimerInterval() == b.ownMs;
        });
    };
    ASSERT_TRUE (vbtest::pumpUntil (allIdle, 5000)) << "nothing plays after start-up";

    juce::AudioBuffer<float> buffer (h.processor().getTotalNumOutputChannels(), 512);
    juce::MidiBuffer midi;
    const juce::uint8 press[] { 0x90, 81, 100 };
    midi.addEvent (press, 3, 0);
    h.processor().processBlock (buffer, midi);
    ASSERT_TRUE (h.processor().getSamplePlayer().isSamplePlaying (1)) << "the controller's pad plays box 1";
    EXPECT_TRUE (h.processor().getAudioActivity().isActive());
    EXPECT_TRUE (vbtest::pumpUntil (allAtOwnRate, ToolBarPace::idleIntervalMs / 4)) << "woken, not left to the slow tick";

    // While it sounds the meter follows at its own rate.
    ASSERT_TRUE (vbtest::pumpUntil ([&] { h.renderBlock(); return panel.masterVolEditor.getLevelLeft() > 0.1f; }));
    EXPECT_TRUE (allAtOwnRate());

    h.processor().getSamplePlayer().stopAllSamples();
    EXPECT_TRUE (vbtest::pumpUntil ([&] { h.renderBlock(); return allIdle(); }, 5000)) << "idle again once settled";
    EXPECT_FALSE (h.processor().getAudioActivity().isActive());
    EXPECT_LT (panel.masterVolEditor.getLevelLeft(), 0.1f) << "the meters have fallen";
}
