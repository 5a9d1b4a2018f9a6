/*
 * Fills the menu bar and turns the chosen items into commands on the modal and launchpad buses,
 * changes to the settings or calls to the processor. getMenuForIndex builds a menu afresh when the
 * bar asks for it, after copying the settings' panel flags into members; ticks, labels and most
 * choices then rest on the state at building time. Actions that need this component hold a safe
 * pointer and check it before they touch the component or the processor. GridTesting, also here,
 * sends random button presses on a timer until it is stopped.
 */
#include "editor/MainMenu.h"
#include "editor/ControllerPanelEditor.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "platform/Launcher.h"
#include "standalone/StandaloneAudioSettings.h"
#include "tqgui/themes/Themes.h"

namespace
{
// An item with an id of 0 can never be chosen from an open menu: each gets the next id of its menu.
// What it does is its action; menuItemSelected ignores the ids.
void addAction (juce::PopupMenu& menu, const juce::String& text, bool enabled, bool ticked, std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    // getNumItems leaves separators out, so the ids run on without gaps: in the File menu, Render
    // Audio follows five items and a separator and gets 6.
    item.itemID = menu.getNumItems() + 1;
    item.isEnabled = enabled;
    item.isTicked = ticked;
    item.action = std::move (action);
    menu.addItem (std::move (item));
}

void addAction (juce::PopupMenu& menu, const juce::String& text, std::function<void()> action)
{
    addAction (menu, text, true, false, std::move (action));
}
} // namespace

//==============================================================================
GridTesting::GridTesting (KrAudioProcessor* p, juce::int64 seed)
    : processor (p), random (seed)
{
}

GridTesting::~GridTesting()
{
    stop();
}

void GridTesting::start()
{
    // A second start is ignored, so a running timer keeps its rhythm.
    if (running)
        return;
    running = true;
    startTimer (tickMs);
}

void GridTesting::stop()
{
    if (! running)
        return;
    running = false;
    stopTimer();
}

void GridTesting::emitPair (int pressedType, int value)
{
    // Each pressed type is followed by its released type.
    LaunchpadEvent pressed { pressedType, value, 0, 0 };
    LaunchpadEvent released { pressedType + 1, value, 0, 0 };
    auto& bus = processor->getContext().launchpadBus;
    // Pressed and released go out back to back, so stopping the test between ticks leaves no
    // button held down.
    bus.emit (pressed);
    bus.emit (released);
}

void GridTesting::tick()
{
    // One pad of 0 to 63 is pressed on each tick. A draw of 0 to 4 out of 100 adds a stop button
    // (5 percent), a draw of 0 to 9 a page button (10 percent). A given seed repeats the same run
    // only while the order of the draws stays as it is.
    emitPair (LaunchpadEvent::padPressed, random.nextInt (64));
    if (random.nextInt (100) < 5)
        emitPair (LaunchpadEvent::stopButtonPressed, random.nextInt (8));
    if (random.nextInt (100) < 10)
        emitPair (LaunchpadEvent::pageButtonPressed, random.nextInt (8));
}

//==============================================================================
MainMenu::MainMenu (KrAudioProcessor& p, juce::int64 gridTestSeed)
    : processor (&p),
      themes (tq::Themes::getInstance()),
      gridTest (&p, gridTestSeed)
{
    // Kept as a replaceable callable; stopPreviewAndOpenAudioSettings tests it before the call, so
    // it may also be empty.
    openAudioSettings = [] { showStandaloneAudioSettings(); };
    setOpaque (true);
    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setAccessible (false);
    addAndMakeVisible (*menuBar);
}

MainMenu::~MainMenu()
{
    gridTest.stop();
    // The bar points back to this object as its model, so it is detached and destroyed while the
    // model is still whole.
    menuBar->setModel (nullptr);
    menuBar.reset();
}

void MainMenu::paint (juce::Graphics& g)
{
    // The component is opaque and must cover its whole area itself.
    g.fillAll (themes.theme->backgroundColor());
}

void MainMenu::resized()
{
    menuBar->setBounds (getLocalBounds());
}

juce::StringArray MainMenu::getMenuBarNames()
{
    // The position of a name is the index that getMenuForIndex switches on, File being 0 and
    // Developer 4, so both lists must change together.
    return { "File", "Edit", "View", "Help", "Developer" };
}

juce::PopupMenu MainMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    // A missing flag counts as a closed panel. The members keep these values until the next menu
    // is built, and closeAllPanels relies on them.
    const auto& settings = processor->getContext().settings;
    timelineShown = settings.getProperty (IDs::timelineActive, false);
    boxShown = settings.getProperty (IDs::boxEdited, false);
    pageShown = settings.getProperty (IDs::pageEdited, false);
    explorerShown = settings.getProperty (IDs::mediaExplorerActive, false);

    juce::PopupMenu menu;
    switch (topLevelMenuIndex)
    {
        case 0: addFileMenu (menu); break;
        case 1: addEditMenu (menu); break;
        case 2: addViewMenu (menu); break;
        case 3: addHelpMenu (menu); break;
        case 4: addDeveloperMenu (menu); break;
        default: break;
    }
    return menu;
}

//==============================================================================
void MainMenu::emit (int modalType)
{
    processor->getContext().modalBus.emit ((ModalTypes) modalType, {});
}

void MainMenu::emitLaunchpadEvent (int type, int value, int velocity)
{
    // The velocity is narrowed to 8 bits, so callers have to stay within 0 to 255.
    LaunchpadEvent event { type, value, (juce::uint8) velocity, 0 };
    processor->getContext().launchpadBus.emit (event);
}

void MainMenu::closeAllPanels()
{
    // Works from the flags taken when a menu was last built, so a panel that was closed then gets
    // no hide command.
    if (timelineShown)
        emit ((int) ModalTypes::hideArranger);
    if (pageShown)
        emit ((int) ModalTypes::hidePageEditor);
    if (boxShown)
        emit ((int) ModalTypes::hideBoxEditor);
    if (explorerShown)
        emit ((int) ModalTypes::hideMediaExplorer);
}

//==============================================================================
void MainMenu::addFileMenu (juce::PopupMenu& menu)
{
    // Actions capture a safe pointer: a menu still open when the editor goes must not call into it.
    juce::Component::SafePointer<MainMenu> self (this);
    auto emitting = [self] (ModalTypes type)
    {
        // Two steps: the outer call fixes the command, the inner function is the menu action that
        // sends it if the menu component still exists.
        return [self, type]
        {
            if (self != nullptr)
                self->emit ((int) type);
        };
    };
    addAction (menu, "New Project", emitting (ModalTypes::newProject));
    addAction (menu, "Reload Project", emitting (ModalTypes::reloadProject));
    addAction (menu, "Open Project", emitting (ModalTypes::openProject));
    addAction (menu, "Save", emitting (ModalTypes::saveProject));
    addAction (menu, "Save As", emitting (ModalTypes::saveProjectAs));
    menu.addSeparator();
    addAction (menu, "Render Audio", emitting (ModalTypes::renderAudio));
    addAction (menu, "Export Project", emitting (ModalTypes::exportProject));
    menu.addSeparator();
    addAction (menu, "Exit", [self] { if (self != nullptr) self->quitApplication(); });
}

void MainMenu::quitApplication()
{
    // Only the standalone program has an application to quit; a plug-in leaves that to its host.
    if (! processor->getContext().isStandalone)
        return;
    // This asks the application to quit rather than ending it, so the application can still hold
    // the exit back, for example to offer saving.
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void MainMenu::addEditMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    auto* p = processor;
    // The condition covers this one item; the rest of the menu is the same in a plug-in.
    if (processor->getContext().isStandalone)
        addAction (menu, "Audio Settings", [self] { if (self != nullptr) self->stopPreviewAndOpenAudioSettings(); });
    addAction (menu, "Project Settings", [self, p]
    {
        // The dialog openers on the processor are callables that may be empty, in which case the
        // item does nothing.
        if (self != nullptr && p->openSettingsDialog)
            p->openSettingsDialog();
    });
    menu.addSeparator();
    // This silences the samples without stopping the transport, unlike the audio settings item,
    // which stops the loop player as well.
    addAction (menu, "Turn off All Sounds", [self, p] { if (self != nullptr) p->getSamplePlayer().stopAllSamples(); });
    addAction (menu, "Refresh MIDI Grid Device", [self]
    {
        if (self != nullptr)
            self->emitLaunchpadEvent (LaunchpadEvent::refreshDevice, 1, 127);
    });
}

void MainMenu::stopPreviewAndOpenAudioSettings()
{
    // The device may change under the dialog: nothing may keep playing from the old one, least of
    // all the media explorer's preview, whose voice is dropped. stopSampleNow takes the sample lock
    // itself; the lock is held only for the removal and never while the dialog opens.
    auto& context = processor->getContext();
    processor->getLoopPlayer().stop();
    // Without a preview voice there is nothing to stop or remove, and the lock is not taken.
    if (context.hasSampleVoice (LaunchpadData::previewBoxNo))
    {
        processor->getSamplePlayer().stopSampleNow (LaunchpadData::previewBoxNo);
        const juce::ScopedLock lock (context.sampleLock);
        context.removeSampleVoice (LaunchpadData::previewBoxNo);
    }
    if (openAudioSettings)
        openAudioSettings();
}

void MainMenu::addViewMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    // Copies for the actions to capture: the members may be refreshed when another menu is built,
    // while an action must do what its tick showed.
    const auto timeline = timelineShown, box = boxShown, page = pageShown, explorer = explorerShown;

    // Closes the page and box editors before toggling the explorer, but leaves the arranger open
    // beneath it.
    addAction (menu, "Media Explorer", true, explorer, [self, box, page, explorer]
    {
        if (self == nullptr)
            return;
        if (page)
            self->emit ((int) ModalTypes::hidePageEditor);
        if (box)
            self->emit ((int) ModalTypes::hideBoxEditor);
        self->emit ((int) (explorer ? ModalTypes::hideMediaExplorer : ModalTypes::showMediaExplorer));
    });
    menu.addSeparator();

    // Box Editor, Page Editor and Arranger toggle their panel and close every other one first.
    auto toggling = [self] (bool shown, ModalTypes showRequest)
    {
        // For a box editor that is open, closeAllPanels hides it and nothing follows. For a closed
        // one, the other panels are hidden first and showBoxEditor comes last, so the show command
        // never meets an open rival.
        return [self, shown, showRequest]
        {
            if (self == nullptr)
                return;
            self->closeAllPanels();
            if (! shown)
                self->emit ((int) showRequest);
        };
    };
    addAction (menu, "Box Editor", true, box, toggling (box, ModalTypes::showBoxEditor));
    addAction (menu, "Page Editor", true, page, toggling (page, ModalTypes::showPageEditor));
    addAction (menu, "Arranger", true, timeline, [self, toggle = toggling (timeline, ModalTypes::showArranger), timeline, explorer]
    {
        // Over an open media explorer the arrangement is only uncovered.
        if (self != nullptr && timeline && explorer)
            self->emit ((int) ModalTypes::hideMediaExplorer);
        else
            toggle();
    });
    menu.addSeparator();

    // A missing scale reads as 10000, which is 100 percent.
    const int scale = processor->getContext().settings.getProperty (IDs::windowScale, 10000);
    const auto found = std::find (zoomSteps.begin(), zoomSteps.end(), scale);
    // A stored scale that is not one of the steps counts as step 0: Zoom Out is greyed, and Zoom
    // In leads to step 1 if the display has room for it.
    const int step = found == zoomSteps.end() ? 0 : (int) std::distance (zoomSteps.begin(), found);
    auto* p = processor;
    auto zoomTo = [self, p] (int windowScale)
    {
        return [self, p, windowScale]
        {
            // Only the setting is written here; resizing is left to whoever listens to the
            // settings. The null undo manager keeps zooming out of the undo history.
            if (self != nullptr)
                p->getContext().settings.setProperty (IDs::windowScale, windowScale, nullptr);
        };
    };
    // The limit is worked out when the menu is built, for the display the window is on at that
    // time.
    const int last = largestZoomStepOnScreen();
    // The clamps keep the index valid even for a greyed item, whose action is built all the same.
    // With step 5 stored and 3 the largest that fits, Zoom In is greyed and points at 3, while
    // Zoom Out goes to 4.
    addAction (menu, "Zoom In", step < last, false, zoomTo (zoomSteps[(size_t) juce::jmin (step + 1, last)]));
    addAction (menu, "Zoom Out", step > 0, false, zoomTo (zoomSteps[(size_t) juce::jmax (step - 1, 0)]));
    menu.addSeparator();

    // The theme ticked here is also handed to selectTheme, which uses it to tell a real change
    // from a click on the ticked item.
    const auto theme = processor->getContext().settings.getProperty (IDs::theme, "Light").toString();
    for (const juce::String name : { "Light", "Dark" })
        addAction (menu, name + " Theme", true, theme == name, [self, name, theme]
        {
            if (self != nullptr)
                self->selectTheme (name, theme);
        });
}

int MainMenu::largestFittingZoomStep (juce::Rectangle<int> userArea, juce::Point<int> content, juce::Point<int> frame)
{
    // Tries the steps from the last down to 1, so the first that fits is the largest, provided
    // zoomSteps is in ascending order. The frame is added unscaled: content 1000 by 600 at a step
    // of 15000 with a frame of 10 by 40 needs 1510 by 940, which fits a user area of 1920 by 1040.
    for (int step = (int) zoomSteps.size(); --step > 0;)
    {
        const auto scale = (double) zoomSteps[(size_t) step] / 10000.0;
        if (juce::roundToInt (content.x * scale) + frame.x <= userArea.getWidth()
            && juce::roundToInt (content.y * scale) + frame.y <= userArea.getHeight())
            return step;
    }
    // Step 0 is the fallback and is not tested, so the result is a valid index even when no step
    // fits.
    return 0;
}

int MainMenu::largestZoomStepOnScreen() const
{
    const int last = (int) zoomSteps.size() - 1;
    auto* editor = findParentComponentOfClass<juce::AudioProcessorEditor>();
    auto* panel = findParentComponentOfClass<ControllerPanelEditor>();
    // A component that is not showing has no reliable screen position, so no limit is applied.
    if (editor == nullptr || panel == nullptr || ! editor->isShowing())
        return last; // no display to fit yet

    // The window is the editor at its scale plus what does not scale with it: the standalone
    // window's title bar and the system's frame around the window.
    auto* window = editor->getTopLevelComponent();
    const auto windowBounds = window->getScreenBounds();
    const auto editorBounds = editor->getScreenBounds();
    // Both sizes are taken on screen, with the current zoom in them, so the difference is just
    // what surrounds the editor: a window of 1000 by 630 around an editor of 1000 by 600 gives 0
    // by 30. If the editor is itself the top-level component, the difference is 0.
    juce::Point<int> frame { juce::jmax (0, windowBounds.getWidth() - editorBounds.getWidth()),
                             juce::jmax (0, windowBounds.getHeight() - editorBounds.getHeight()) };
    // The system's own frame lies outside the component's bounds and has to be added separately;
    // without a native window there is none to add.
    if (auto* peer = window->getPeer())
    {
        const auto border = peer->getFrameSize();
        frame += { border.getLeftAndRight(), border.getTopAndBottom() };
    }
    // Can be null when no display is known; the zoom is then left unlimited.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (windowBounds);
    if (display == nullptr)
        return last;
    // The widest layout counts, so that opening a side panel never pushes the window off either.
    return largestFittingZoomStep (display->userArea, { panel->fullWidth, panel->fullHeight }, frame);
}

void MainMenu::selectTheme (const juce::String& name, const juce::String& themeAtBuild)
{
    // Choosing the ticked theme again skips setTheme, so the setting is not rewritten and
    // onThemeChanged does not run.
    if (themeAtBuild != name)
        processor->setTheme (name);
    repaint();
    // The controller's lights follow the theme's box colours: send them again either way.
    emitLaunchpadEvent (LaunchpadEvent::boxesChanged, 0, 0);
}

void MainMenu::addHelpMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    auto* p = processor;
    addAction (menu, "Project Notes", [self, p]
    {
        if (self != nullptr && p->openProjectInfoDialog)
            p->openProjectInfoDialog();
    });
    menu.addSeparator();
    // The two web page items capture nothing, so they need no check that this component still
    // exists.
    addAction (menu, "Online Help", [] { platform::openWebPage (onlineHelpAddress); });
    addAction (menu, "User Panel", [] { platform::openWebPage (userPanelAddress); });
    addAction (menu, "Check for Updates", [self]
    {
        // This callable belongs to the menu itself, not to the processor, and may be empty.
        if (self != nullptr && self->startUpdateCheck)
            self->startUpdateCheck();
    });
    addAction (menu, "About", [self, p]
    {
        if (self != nullptr && p->openAboutDialog)
            p->openAboutDialog();
    });
}

void MainMenu::addDeveloperMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    auto* p = processor;
    // Captured so that the action matches its label. If the test has changed state in the
    // meantime, start and stop both return without effect.
    const bool testRunning = gridTest.isRunning();
    addAction (menu, testRunning ? "Stop Grid Test" : "Start Grid Test", [self, testRunning]
    {
        if (self == nullptr)
            return;
        if (testRunning)
            self->gridTest.stop();
        else
            self->gridTest.start();
    });

    // From 1 the item switches to 4; from any other value, such as 2, it leads back to 1, the
    // controller panel.
    const int panelType = p->getContext().settings.getProperty (IDs::panelType, 1);
    addAction (menu, panelType == 1 ? "Developer Tools" : "Controller Panel", [self, p, panelType]
    {
        if (self != nullptr)
            p->getContext().settings.setProperty (IDs::panelType, panelType == 1 ? 4 : 1, nullptr);
    });
    addAction (menu, "Show Example Dialog", [self, p]
    {
        if (self != nullptr && p->openExampleDialog)
            p->openExampleDialog();
    });
    menu.addSeparator();
    for (const char* name : { "Debug Sample Processor", "Debug Undo", "Debug Sample Load", "Debug BPM / Settings" })
        addAction (menu, name, [] {});
    menu.addSeparator();
    addAction (menu, "Debug Buffers", [] {});
    addAction (menu, "Show Log", [self, p]
    {
        // The log is joined when the item is chosen, so it includes lines added while the menu was
        // open; the dialog gets that text as one string.
        if (self != nullptr && p->openGenericTextDialog)
            p->openGenericTextDialog ("Log", p->getContext().log.joinIntoString ("\n"), 600, 400);
    });
    addAction (menu, "Clear Log", [self, p]
    {
        if (self != nullptr)
            p->getContext().log.clear();
    });
}
