#include "editor/KrAudioProcessorEditor.h"
#include "engine/ControllerPanelProcessor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/AppSettings.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "platform/FileChoosers.h"
#include "samples/SampleLoader.h"

namespace
{
using SafeEditor = juce::Component::SafePointer<KrAudioProcessorEditor>;

// The stored UI scale as a factor; a missing, zero or broken value reads as 100 %.
float readWindowScale (const juce::ValueTree& settings)
{
    const auto scale = (float) (double) settings.getProperty (IDs::windowScale, 10000) / 10000.0f;
    return scale > 0.0f && std::isfinite (scale) ? scale : 1.0f;
}
} // namespace

KrAudioProcessorEditor::KrAudioProcessorEditor (KrAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      controllerPanel (p),
      instrumentPanel (p),
      modalsOld (&p),
      context (p.getContext()),
      kr (p),
      settings (p.getContext().settings),
      projectFileHandler (&p),
      modalsEditor (p)
{
    // The overlays name themselves (the widgets find them by id) and start hidden.
    widgetOverlay.setVisible (false);
    instrumentPanel.setName ("InstrumentPanelEditor");
    instrumentPanel.setComponentID ("InstrumentPanelEditor");

    setOpaque (true);
    setComponentID ("PluginEditor");
    setName ("PluginEditor");
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);
    // File choosers are windows of their own: they take this look, which follows the theme.
    platform::setChooserLookAndFeel (&lookAndFeel);

    // Alerts and questions go to this editor before the first layout, which reports the files the
    // start-up load could not read: that report must not go to the processor's silent default.
    initAlertAndConfirm();

    // The standalone window is never shown larger than its display, not even for its first paint.
    if (context.isStandalone)
        fitZoomToDisplay();
    userScale = readWindowScale (settings);
    // An editor opened while panelType names neither panel (the developer panel, a transient 3)
    // shows the controller panel: it must show something.
    const int panelType = settings[IDs::panelType];
    if (panelType != 1 && panelType != 2)
        showControllerPanel();
    initLayout();

    startTimer (pollIntervalMs);
    inputWatch.onActivity = [&panel = p.getControllerPanel()] { panel.documentMayChange(); };
    addMouseListener (&inputWatch, true);
    subscribeEvents();
    kr.onThemeChanged = [safe = SafeEditor (this)]
    {
        if (auto* editor = safe.getComponent())
            editor->themeChanged();
    };
    kr.onAudioDeviceChanged = [safe = SafeEditor (this)]
    {
        if (auto* editor = safe.getComponent())
            editor->audioDeviceChanged();
    };
    // Only the standalone program sets restartProgram; the button shows only then.
    deviceNotice.onRestart = [this]
    {
        if (kr.restartProgram)
            kr.restartProgram();
    };
    audioDeviceChanged(); // an editor opened while the device is away says so too
    spinner.setAlwaysOnTop (true);
    // Alerts above even the spinner: what goes wrong while the program waits (a project that does
    // not open while the audio device is awaited) must be read, not drawn over.
    alertOverlay.setAlwaysOnTop (true);
    modalsOld.setWantsKeyboardFocus (true);
    modalsOld.addComponentListener (this);
    controllerPanel.menu.startUpdateCheck = [this] { modalsEditor.startUpdateCheck(); };

    if (context.isStandalone)
        fixWindowPositionIfNeeded();

    projectNameCall.start (projectNameDelayMs, [this] { updateProjectName(); });
}

KrAudioProcessorEditor::~KrAudioProcessorEditor()
{
    modalsOld.removeComponentListener (this);
    removeMouseListener (&inputWatch);
    unsubscribeEvents();
    stopTimer();
    // Nothing this editor installed in the processor may reach it once it is gone.
    kr.resetEditorCallbacks();
    platform::clearChooserLookAndFeel (&lookAndFeel);
    setLookAndFeel (nullptr);
    kr.editorBeingDeleted (this);
}

//==============================================================================
// Layout.
void KrAudioProcessorEditor::initLayout()
{
    const int panelType = settings.getProperty (IDs::panelType, 1);
    applyWindowScale();
    if (panelType == 1)
        showControllerPanel();
    else if (panelType == 2)
        showInstrumentPanel();

    for (auto* c : std::initializer_list<juce::Component*> { &deviceNotice, &modalsOld, &dialogOverlay, &widgetOverlay, &spinner, &alertOverlay })
        if (c->getParentComponent() != this)
            addChildComponent (c);
    modalsEditor.dialogOverlay = &dialogOverlay;
    modalsOld.layoutDialogs (getLocalBounds());
    reportLoadErrorsOnce();
}

void KrAudioProcessorEditor::reportLoadErrorsOnce()
{
    if (loadErrorsReported)
        return;
    loadErrorsReported = true;
    kr.reportLoadErrors();
}

void KrAudioProcessorEditor::showControllerPanel()
{
    // Only the other panel goes. Taking the shown panel off and on again at every side-panel change
    // would drop the keyboard focus, and the grid's keys would do nothing until the next click.
    if (instrumentPanel.getParentComponent() == this)
        removeChildComponent (&instrumentPanel);
    const int width = controllerPanel.isSidePanelOpen() ? controllerPanel.fullWidth : ControllerPanelEditor::narrowWidth;
    setBounds (getX(), getY(), width, controllerPanel.fullHeight);
    controllerPanel.setBounds (0, 0, getWidth(), getHeight());
    if (context.isStandalone)
        keepWindowInsideDisplay();
    controllerPanel.launchpadEditor.activate();
    controllerPanel.leftToolbar.startTimer (leftToolbarIntervalMs);
    controllerPanel.setVisible (true);
    if (controllerPanel.getParentComponent() != this)
        addAndMakeVisible (controllerPanel, 0);
    keepKeyboardFocus();
}

void KrAudioProcessorEditor::keepKeyboardFocus()
{
    // Focus in another window (a chooser, the audio settings) stays there; focus that a hidden side
    // panel took with it, or that no component holds, returns to the grid.
    if (! isShowing())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || focused == this || (isParentOf (focused) && ! focused->isShowing()))
        controllerPanel.launchpadEditor.grabKeyboardFocus();
}

void KrAudioProcessorEditor::showInstrumentPanel()
{
    // The grid sleeps and any running load stops while the instrument panel is shown.
    controllerPanel.launchpadEditor.deactivate();
    kr.getSampleLoader().stopLoading();
    controllerPanel.leftToolbar.stopTimer();
    removeAllChildren();
    setBounds (getX(), getY(), instrumentPanel.panelWidth, instrumentPanel.panelHeight);
    instrumentPanel.setBounds (0, 0, getWidth(), getHeight());

    // The selectors show the stored choices without writing them back; groupNo 0 is "All".
    instrumentPanel.panelSelector.setSelectedId (settings[IDs::panelType], false);
    instrumentPanel.channelSelector.setSelectedId (settings[IDs::channelNo], false);
    const int group = settings[IDs::groupNo];
    instrumentPanel.groupSelector.setSelectedId (group == 0 ? InstrumentPanelEditor::allGroupsId : group, false);
    instrumentPanel.setVisible (true);
    addAndMakeVisible (instrumentPanel, 0);
}

void KrAudioProcessorEditor::applyWindowScale()
{
    // The editor's own transform, never Desktop::setGlobalScaleFactor (shared by every instance).
    const auto scale = getUiScale();
    if (! (getTransform() == juce::AffineTransform::scale (scale)))
        juce::AudioProcessorEditor::setScaleFactor (scale);
}

void KrAudioProcessorEditor::setScaleFactor (float newScale)
{
    if (newScale <= 0.0f || ! std::isfinite (newScale))
        return;
    hostScale = newScale;
    initLayout();
}

void KrAudioProcessorEditor::setUserScale (float newScale)
{
    if (newScale <= 0.0f || ! std::isfinite (newScale))
        return;
    userScale = newScale;
    initLayout();
}

void KrAudioProcessorEditor::resized()
{
    for (auto* c : std::initializer_list<juce::Component*> { &modalsOld, &widgetOverlay, &dialogOverlay, &alertOverlay, &spinner })
        c->setBounds (getLocalBounds());
    deviceNotice.setBounds (AudioDeviceNotice::placeIn (getLocalBounds()));
}

void KrAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    if (&component != &modalsOld)
        return;
    if (modalsOld.isVisible())
        oldDialogsFocus.shown();
    else
        oldDialogsFocus.hidden();
}

void KrAudioProcessorEditor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& key)
{
    if (tree != settings)
        return;
    // Every change posts its own call, run later with the value current then: the controller
    // panel's 3-then-1 pulse lays the editor out twice.
    if (key == IDs::panelType)
    {
        juce::MessageManager::callAsync ([safe = SafeEditor (this)]
        {
            if (auto* editor = safe.getComponent())
                editor->initLayout();
        });
    }
    else if (key == IDs::windowScale)
    {
        juce::MessageManager::callAsync ([safe = SafeEditor (this), scale = readWindowScale (settings)]
        {
            if (auto* editor = safe.getComponent())
                editor->setUserScale (scale);
        });
    }
}

//==============================================================================
// Events, alerts and the theme.
void KrAudioProcessorEditor::initAlertAndConfirm()
{
    kr.alert = [safe = SafeEditor (this)] (juce::String title, juce::String message)
    {
        if (auto* editor = safe.getComponent())
            editor->alertOverlay.showAlert (title, message);
    };
    kr.confirm = [safe = SafeEditor (this)] (juce::String title, juce::String message, juce::String confirmText,
                                             std::function<void (bool)> onResult)
    {
        if (auto* editor = safe.getComponent())
            editor->alertOverlay.showConfirm (title, message, confirmText, std::move (onResult));
        else if (onResult)
            onResult (false); // nobody left to ask: the question is declined
    };
}

void KrAudioProcessorEditor::themeChanged()
{
    lookAndFeel.applyThemeColours();
    if (&getLookAndFeel() != &lookAndFeel)
        setLookAndFeel (&lookAndFeel);

    // The framework's own windows (the audio settings, the standalone window's title bar and its
    // Options button and menu) draw with the application's default look: in the standalone program
    // that is the program's look too, and it follows the switch as well.
    if (auto* shared = dynamic_cast<tq::TQLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel());
        shared != nullptr && shared != &lookAndFeel)
        shared->applyThemeColours();
    if (context.isStandalone)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()); window != nullptr)
            window->setBackgroundColour (lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId));
    repaint();
}

void KrAudioProcessorEditor::audioDeviceChanged()
{
    if (kr.isAudioDeviceLost())
        deviceNotice.show (kr.getDeviceLostTitle(), kr.getDeviceLostMessage(),
                           kr.isAudioDeviceStuck() && kr.restartProgram != nullptr);
    else
        deviceNotice.hide();

    if (! kr.isDeviceReady())
        return;
    // A device that came after the wait for one gave up: the question saying that none came goes
    // (answered for nobody: the processor no longer wants its answer), and the load it started is
    // followed to its end as at start-up, even when the polling had ended with the question.
    auto& question = alertOverlay.getAlert();
    if (alertOverlay.isVisible() && question.isWaitingForAnswer() && question.title == KrAudioProcessor::deviceErrorTitle)
    {
        question.answerPendingConfirmation();
        alertOverlay.close();
    }
    if (kr.getSamplePlayer().loadPending.load() && ! isTimerRunning())
        startTimer (pollIntervalMs);
}

void KrAudioProcessorEditor::subscribeEvents()
{
    settings.addListener (this);
    if (modalSubscriptionId != -1)
        return;
    modalSubscriptionId = context.modalBus.subscribe ([safe = SafeEditor (this)] (ModalTypes type, juce::var payload)
    {
        if (type != ModalTypes::showSpinner && type != ModalTypes::hideSpinner && type != ModalTypes::projectNameChanged)
            return;
        // These touch components: on the message thread at once, from anywhere else posted.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            if (auto* editor = safe.getComponent())
                editor->handleModalEvent (type, payload);
            return;
        }
        juce::MessageManager::callAsync ([safe, type, payload]
        {
            if (auto* editor = safe.getComponent())
                editor->handleModalEvent (type, payload);
        });
    });
}

void KrAudioProcessorEditor::unsubscribeEvents()
{
    settings.removeListener (this);
    if (modalSubscriptionId != -1)
    {
        context.modalBus.unsubscribe (modalSubscriptionId);
        modalSubscriptionId = -1;
    }
}

void KrAudioProcessorEditor::handleModalEvent (ModalTypes type, const juce::var& payload)
{
    if (type == ModalTypes::showSpinner)
    {
        showSpinner (payload);
    }
    else if (type == ModalTypes::hideSpinner)
    {
        hideSpinner();
    }
    else if (type == ModalTypes::projectNameChanged)
    {
        // The top-level component: in the standalone program the main window, whose title it is.
        juce::Component* top = this;
        while (top->getParentComponent() != nullptr)
            top = top->getParentComponent();
        top->setName (payload.toString());
    }
}

void KrAudioProcessorEditor::showSpinner (const juce::var& payload)
{
    // A payload that is not an object shows the spinner with two empty lines.
    spinnerShown = true;
    spinner.show (payload.isObject() ? payload : juce::var());
    if (alertOverlay.isVisible())
        alertOverlay.toFront (false); // the spinner came to the front: an alert stays above it
}

void KrAudioProcessorEditor::hideSpinner()
{
    if (! spinnerShown)
        return;
    spinnerShown = false;
    spinner.hide();
}

void KrAudioProcessorEditor::updateProjectName()
{
    const auto name = settings.getProperty (IDs::newProjectName, ProjectFileHandler::defaultProjectName).toString();
    context.modalBus.emit (ModalTypes::projectNameChanged, name);
}

//==============================================================================
// Start-up polling.
void KrAudioProcessorEditor::timerCallback()
{
    auto& player = kr.getSamplePlayer();
    auto& loader = kr.getSampleLoader();
    // The same step the audio thread makes: a host without a running device still finishes.
    player.checkLoadCompletion();

    if (kr.haveModulesStarted() && ! player.loadPending.load())
    {
        kr.hideSpinner();
        stopTimer();
        kr.reportLoadErrors();
        if ((bool) settings[IDs::timelineActive])
            context.modalBus.emit (ModalTypes::showArranger, {});
        else if ((bool) settings[IDs::timelineEdited])
            settings.setProperty (IDs::timelineEdited, false, nullptr);
        // An explorer the user opened while the project loaded is open already: showing it again
        // would close it.
        if ((bool) settings[IDs::mediaExplorerActive] && ! controllerPanel.mediaExplorer.isVisible())
        {
            settings.setProperty (IDs::mediaExplorerActive, false, nullptr);
            context.modalBus.emit (ModalTypes::showMediaExplorer, {});
        }
        return;
    }
    if (! player.loadPending.load())
        return;

    // The loader's texts are read through its guarded copies: its thread rewrites them meanwhile.
    if (loader.getStatusText().isNotEmpty())
        kr.showLoaderSpinner();
}

//==============================================================================
// The standalone window.
void KrAudioProcessorEditor::fixWindowPositionIfNeeded()
{
    juce::TopLevelWindow* window = nullptr;
    for (auto* c = getParentComponent(); c != nullptr && window == nullptr; c = c->getParentComponent())
        window = dynamic_cast<juce::TopLevelWindow*> (c);

    if (window == nullptr || ! isShowing())
    {
        // Not in its window, or not on screen, yet (what fits the display is known once it shows):
        // try again later, unless the editor is gone by then. An editor that a window never takes
        // (a test's or a benchmark's plain component) stops looking.
        if (++windowLooks >= windowWaitTries)
            return;
        juce::Timer::callAfterDelay (500, [safe = SafeEditor (this)]
        {
            if (auto* editor = safe.getComponent())
                editor->fixWindowPositionIfNeeded();
        });
        return;
    }

    fitZoomToDisplay();

    int titleBarHeight = 20;
    if (auto* peer = getPeer())
        titleBarHeight = peer->getFrameSize().getTop();
    const int targetY = juce::roundToInt ((float) titleBarHeight / readWindowScale (settings));

    const int y = window->getY();
    if (y > 0 && y >= titleBarHeight)
        return;
    int x = window->getX();
    if (y > 0 && x < 0)
        x = 0;
    window->setTopLeftPosition (x, targetY);
}

void KrAudioProcessorEditor::fitZoomToDisplay()
{
    // A zoom stored on a larger display (or written into config.ini by hand) can make the window
    // larger than this one, and every paint of it slow: it comes down to the largest step that
    // fits, the one the menu offers here. The step is stored as the menu would store it. Before the
    // window shows, the main display counts, without the window's frame; once it shows, the display
    // it is on, with its frame.
    int last = 0;
    if (isShowing())
        last = controllerPanel.menu.largestZoomStepOnScreen();
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        last = MainMenu::largestFittingZoomStep (display->userArea, { controllerPanel.fullWidth, controllerPanel.fullHeight }, {});
    else
        return;
    const int stored = settings.getProperty (IDs::windowScale, 10000);
    const int fitting = AppSettings::zoomSteps[(size_t) last];
    if (stored > fitting)
        settings.setProperty (IDs::windowScale, fitting, nullptr);
}

void KrAudioProcessorEditor::keepWindowInsideDisplay()
{
    // A side panel widens the window to the right. A window opened narrow (centred, or near the
    // display's right edge) would then hold the panel partly off screen although the display has
    // room for all of it: the window moves left, and up, until it lies inside the display's user
    // area with its frame. Only the standalone program's own window moves; a host owns its window.
    auto* window = getTopLevelComponent();
    if (window == nullptr || ! window->isOnDesktop() || ! isShowing())
        return;
    juce::BorderSize<int> frame;
    if (auto* peer = window->getPeer())
        frame = peer->getFrameSize();
    const auto outer = frame.addedTo (window->getScreenBounds());
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (outer);
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    // Past the right or bottom edge: back inside, but never past the left or top edge (a window
    // larger than the area keeps its title bar and left side on screen).
    const int dx = juce::jmax (0, juce::jmin (outer.getRight() - area.getRight(), outer.getX() - area.getX()));
    const int dy = juce::jmax (0, juce::jmin (outer.getBottom() - area.getBottom(), outer.getY() - area.getY()));
    if (dx > 0 || dy > 0)
        window->setTopLeftPosition (window->getX() - dx, window->getY() - dy);
}
