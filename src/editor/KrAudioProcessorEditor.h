#pragma once

#include "beats/ModalsOld.h"
#include "editor/AudioDeviceNotice.h"
#include "editor/ControllerPanelEditor.h"
#include "editor/InstrumentPanelEditor.h"
#include "engine/DelayedCall.h"
#include "model/Events.h"
#include "dialogs/ModalsEditor.h"
#include "project/ProjectFileHandler.h"
#include "tqgui/components/AlertOverlay.h"
#include "tqgui/components/DialogOverlay.h"
#include "tqgui/components/ModalFocus.h"
#include "tqgui/components/Overlay.h"
#include "tqgui/components/PointerActivity.h"
#include "tqgui/components/Spinner.h"
#include "tqgui/components/TQLookAndFeel.h"
#include <juce_audio_processors/juce_audio_processors.h>

class Context;
class KrAudioProcessor;

// The processor's one editor, the root component the standalone window or the host shows. It owns
// the whole user interface: the top-level controller panel (menu, tool bars, pad grid, side panels),
// the instrument panel, the widget, dialog and alert overlays, the busy spinner and the project file
// handler. It shows one panel, chosen by the settings' panelType (1 controller, 2 instrument; any
// other value leaves the shown panel as it is), sizes itself from that panel and keeps the overlays
// and the spinner above it.
//
// Scale. The UI scale (settings windowScale, in ten-thousandths) is this editor's own: it is applied
// as the editor's transform (AudioProcessorEditor::setScaleFactor), never as the desktop's global
// scale, so two instances in one host keep their own zoom. A host's setScaleFactor (the display's
// content scale; the VST3 wrapper sends one, 1.0 on Linux, with every editor it opens) multiplies
// the user's zoom instead of replacing it, so opening the editor never loses the stored zoom.
//
// Lifetime. The processor outlives every editor it makes, and a host closes and reopens the editor
// at will: the destructor puts back the processor's default callbacks, and every posted call holds
// a safe pointer that drops it once the editor is gone.
//
// Message thread only.
class KrAudioProcessorEditor : public juce::AudioProcessorEditor,
                               private juce::ValueTree::Listener,
                               private juce::ComponentListener,
                               private juce::Timer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr int leftToolbarIntervalMs = 200;
    static constexpr int projectNameDelayMs = 500;

    explicit KrAudioProcessorEditor (KrAudioProcessor&);
    ~KrAudioProcessorEditor() override;

    // Applies the UI scale, installs the panel panelType names, sizes the editor and puts the
    // overlays back in front, in their order.
    void initLayout();
    // The host's content scale for this editor, then a fresh layout.
    void setScaleFactor (float newScale) override;
    // The user's zoom (windowScale / 10000), then a fresh layout.
    void setUserScale (float newScale);
    // What the editor is drawn at: the host's scale times the user's zoom.
    float getUiScale() const noexcept { return hostScale * userScale; }

    void paint (juce::Graphics&) override {}
    void resized() override;

    // The start-up polling, one tick: public so that tests can step it.
    void timerCallback() override;
    bool isPolling() const { return isTimerRunning(); }

    // The modal bus events the editor answers itself: spinner (20, 21) and window title (34).
    void handleModalEvent (ModalTypes type, const juce::var& payload);
    // Emits the project name (settings newProjectName, "New Project" when absent) as the window title.
    void updateProjectName();
    // Standalone program: moves the window down so that its title bar stays on screen. An editor
    // not yet in its window looks again every 500 ms, for at most windowWaitTries looks.
    void fixWindowPositionIfNeeded();
    static constexpr int windowWaitTries = 20;
    // Standalone program: moves a window that reaches past the display's user area back inside it.
    void keepWindowInsideDisplay();
    // Standalone program: a stored zoom whose window would not fit the display comes down to the
    // largest zoom step that fits (before the window shows, and again once it shows).
    void fitZoomToDisplay();

    // The children, for the project's own components and for tests.
    tq::WidgetOverlay widgetOverlay;
    tq::DialogOverlay dialogOverlay;
    tq::AlertOverlay alertOverlay;
    ControllerPanelEditor controllerPanel;
    InstrumentPanelEditor instrumentPanel;
    ModalsOld modalsOld; // the beat editor's dialogs, over the panel and under the overlays
    tq::Spinner spinner;
    AudioDeviceNotice deviceNotice; // the standalone program's device stopped: at the foot, under the overlays
    bool isSpinnerShown() const noexcept { return spinnerShown; }
    ProjectFileHandler& getProjectFileHandler() { return projectFileHandler; }

private:
    void showControllerPanel();
    void showInstrumentPanel();
    void keepKeyboardFocus();
    void applyWindowScale();
    void reportLoadErrorsOnce();
    void initAlertAndConfirm();
    void themeChanged();
    void audioDeviceChanged();
    void subscribeEvents();
    void unsubscribeEvents();
    void showSpinner (const juce::var& payload);
    void hideSpinner();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    // The beat editor's dialogs hold the keyboard while their host shows.
    void componentVisibilityChanged (juce::Component&) override;

    Context& context;
    KrAudioProcessor& kr;
    juce::ValueTree& settings;

    bool spinnerShown = false;
    ProjectFileHandler projectFileHandler;
    tq::TQLookAndFeel lookAndFeel;
public:
    ModalsEditor modalsEditor; // the dialog host: after the file handler and the look-and-feel
private:
    tq::ModalFocus oldDialogsFocus { modalsOld };
    int modalSubscriptionId = -1;

    float hostScale = 1.0f;
    float userScale = 1.0f;
    bool loadErrorsReported = false; // the first layout reports the files that did not load
    int windowLooks = 0; // fixWindowPositionIfNeeded's looks for a window so far

    // The pointer over any part of the editor may be about to edit the document: the controller's
    // trigger table follows the document closely for a while (see ControllerPanelProcessor).
    tq::PointerActivity inputWatch;
    DelayedCall projectNameCall; // declared last: gone before anything it calls

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KrAudioProcessorEditor)
};
