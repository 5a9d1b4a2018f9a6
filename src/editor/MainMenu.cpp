#include "editor/MainMenu.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "platform/Launcher.h"
#include "standalone/StandaloneAudioSettings.h"
#include "tqgui/themes/Themes.h"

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
    bus.emit (pressed);
    bus.emit (released);
}

void GridTesting::tick()
{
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
    openAudioSettings = [] { showStandaloneAudioSettings(); };
    setOpaque (true);
    menuBar = std::make_unique<juce::MenuBarComponent> (this);
    menuBar->setAccessible (false);
    addAndMakeVisible (*menuBar);
}

MainMenu::~MainMenu()
{
    gridTest.stop();
    menuBar->setModel (nullptr);
    menuBar.reset();
}

void MainMenu::paint (juce::Graphics& g)
{
    g.fillAll (themes.theme->backgroundColor());
}

void MainMenu::resized()
{
    menuBar->setBounds (getLocalBounds());
}

juce::StringArray MainMenu::getMenuBarNames()
{
    return { "File", "Edit", "View", "Help", "Developer" };
}

juce::PopupMenu MainMenu::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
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
    LaunchpadEvent event { type, value, (juce::uint8) velocity, 0 };
    processor->getContext().launchpadBus.emit (event);
}

void MainMenu::closeAllPanels()
{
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
        return [self, type]
        {
            if (self != nullptr)
                self->emit ((int) type);
        };
    };
    menu.addItem ("New Project", emitting (ModalTypes::newProject));
    menu.addItem ("Reload Project", emitting (ModalTypes::reloadProject));
    menu.addItem ("Open Project", emitting (ModalTypes::openProject));
    menu.addItem ("Save", emitting (ModalTypes::saveProject));
    menu.addItem ("Save As", emitting (ModalTypes::saveProjectAs));
    menu.addSeparator();
    menu.addItem ("Render Audio", emitting (ModalTypes::renderAudio));
    menu.addItem ("Export Project", emitting (ModalTypes::exportProject));
    menu.addSeparator();
    menu.addItem ("Exit", [self] { if (self != nullptr) self->quitApplication(); });
}

void MainMenu::quitApplication()
{
    // Only the standalone program has an application to quit; a plug-in leaves that to its host.
    if (! processor->getContext().isStandalone)
        return;
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void MainMenu::addEditMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    auto* p = processor;
    if (processor->getContext().isStandalone)
        menu.addItem ("Audio Settings", [self] { if (self != nullptr) self->stopPreviewAndOpenAudioSettings(); });
    menu.addItem ("Project Settings", [self, p]
    {
        if (self != nullptr && p->openSettingsDialog)
            p->openSettingsDialog();
    });
    menu.addSeparator();
    menu.addItem ("Turn off All Sounds", [self, p] { if (self != nullptr) p->getSamplePlayer().stopAllSamples(); });
    menu.addItem ("Refresh MIDI Grid Device", [self]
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
    const auto timeline = timelineShown, box = boxShown, page = pageShown, explorer = explorerShown;

    menu.addItem ("Media Explorer", true, explorer, [self, box, page, explorer]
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
        return [self, shown, showRequest]
        {
            if (self == nullptr)
                return;
            self->closeAllPanels();
            if (! shown)
                self->emit ((int) showRequest);
        };
    };
    menu.addItem ("Box Editor", true, box, toggling (box, ModalTypes::showBoxEditor));
    menu.addItem ("Page Editor", true, page, toggling (page, ModalTypes::showPageEditor));
    menu.addItem ("Arranger", true, timeline, [self, toggle = toggling (timeline, ModalTypes::showArranger), timeline, explorer]
    {
        // Over an open media explorer the arrangement is only uncovered.
        if (self != nullptr && timeline && explorer)
            self->emit ((int) ModalTypes::hideMediaExplorer);
        else
            toggle();
    });
    menu.addSeparator();

    const int scale = processor->getContext().settings.getProperty (IDs::windowScale, 10000);
    const auto found = std::find (zoomSteps.begin(), zoomSteps.end(), scale);
    const int step = found == zoomSteps.end() ? 0 : (int) std::distance (zoomSteps.begin(), found);
    auto* p = processor;
    auto zoomTo = [self, p] (int windowScale)
    {
        return [self, p, windowScale]
        {
            if (self != nullptr)
                p->getContext().settings.setProperty (IDs::windowScale, windowScale, nullptr);
        };
    };
    const int last = (int) zoomSteps.size() - 1;
    menu.addItem ("Zoom In", step < last, false, zoomTo (zoomSteps[(size_t) juce::jmin (step + 1, last)]));
    menu.addItem ("Zoom Out", step > 0, false, zoomTo (zoomSteps[(size_t) juce::jmax (step - 1, 0)]));
    menu.addSeparator();

    const auto theme = processor->getContext().settings.getProperty (IDs::theme, "Light").toString();
    for (const juce::String name : { "Light", "Dark" })
        menu.addItem (name + " Theme", true, theme == name, [self, name, theme]
        {
            if (self != nullptr)
                self->selectTheme (name, theme);
        });
}

void MainMenu::selectTheme (const juce::String& name, const juce::String& themeAtBuild)
{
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
    menu.addItem ("Project Notes", [self, p]
    {
        if (self != nullptr && p->openProjectInfoDialog)
            p->openProjectInfoDialog();
    });
    menu.addSeparator();
    menu.addItem ("Online Help", [] { platform::openWebPage (onlineHelpAddress); });
    menu.addItem ("User Panel", [] { platform::openWebPage (userPanelAddress); });
    menu.addItem ("Check for Updates", [self]
    {
        if (self != nullptr && self->startUpdateCheck)
            self->startUpdateCheck();
    });
    menu.addItem ("About", [self, p]
    {
        if (self != nullptr && p->openAboutDialog)
            p->openAboutDialog();
    });
}

void MainMenu::addDeveloperMenu (juce::PopupMenu& menu)
{
    juce::Component::SafePointer<MainMenu> self (this);
    auto* p = processor;
    const bool testRunning = gridTest.isRunning();
    menu.addItem (testRunning ? "Stop Grid Test" : "Start Grid Test", [self, testRunning]
    {
        if (self == nullptr)
            return;
        if (testRunning)
            self->gridTest.stop();
        else
            self->gridTest.start();
    });

    const int panelType = p->getContext().settings.getProperty (IDs::panelType, 1);
    menu.addItem (panelType == 1 ? "Developer Tools" : "Controller Panel", [self, p, panelType]
    {
        if (self != nullptr)
            p->getContext().settings.setProperty (IDs::panelType, panelType == 1 ? 4 : 1, nullptr);
    });
    menu.addItem ("Show Example Dialog", [self, p]
    {
        if (self != nullptr && p->openExampleDialog)
            p->openExampleDialog();
    });
    menu.addSeparator();
    for (const char* name : { "Debug Sample Processor", "Debug Undo", "Debug Sample Load", "Debug BPM / Settings" })
        menu.addItem (name, [] {});
    menu.addSeparator();
    menu.addItem ("Debug Buffers", [] {});
    menu.addItem ("Show Log", [self, p]
    {
        if (self != nullptr && p->openGenericTextDialog)
            p->openGenericTextDialog ("Log", p->getContext().log.joinIntoString ("\n"), 600, 400);
    });
    menu.addItem ("Clear Log", [self, p]
    {
        if (self != nullptr)
            p->getContext().log.clear();
    });
}
