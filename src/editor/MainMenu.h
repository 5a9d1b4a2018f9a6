#pragma once

#include "model/AppSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <array>
#include <functional>

class KrAudioProcessor;
namespace tq { class Themes; }

// The developer's random grid test: every 500 ms while it runs, a random pad is pressed and released
// on the Context's launchpad bus, now and then a stop button and a page button too, exactly as the
// hardware controller would send them. The random source is seeded by whoever builds it, so a test
// can replay a run. Never shown; only its timer is used.
class GridTesting : public juce::Component,
                    private juce::Timer
{
public:
    static constexpr int tickMs = 500;

    GridTesting (KrAudioProcessor* processor, juce::int64 seed);
    ~GridTesting() override;

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }

    // One step of the test (what the timer runs).
    void tick();

private:
    void timerCallback() override { tick(); }
    void emitPair (int pressedType, int value);

    KrAudioProcessor* processor;
    juce::Random random;
    bool running = false;
};

// The menu bar at the top of the editor: File, Edit, View, Help and Developer. Each item carries its
// own action: a command on the Context's modal bus (the top-level panel and the project file handler
// carry them out), a call of one of the processor's dialog callbacks (skipped while the dialog host
// has not filled it), or a settings write. The side-panel items only ask; they never show or hide a
// panel themselves.
//
// Every menu takes fresh snapshots of the side-panel flags and of the zoom step when it is built;
// its items act on those snapshots, not on the settings at the time of the click.
class MainMenu : public juce::Component,
                 public juce::MenuBarModel
{
public:
    // The window scales Zoom In and Zoom Out step through, in ten-thousandths of full size.
    static constexpr auto zoomSteps = AppSettings::zoomSteps;

    // The maker's pages the Help menu opens. Fixed here: nothing from outside ever becomes an address.
    static constexpr const char* onlineHelpAddress = "https://velbrook.example/help";
    static constexpr const char* userPanelAddress = "https://velbrook.example/account";

    // gridTestSeed seeds the developer grid test's random source; tests pass their own.
    explicit MainMenu (KrAudioProcessor& processor,
                       juce::int64 gridTestSeed = juce::Random::getSystemRandom().nextInt64());
    ~MainMenu() override;

    // The last zoom step whose window still fits the display the editor is on (every step while
    // the editor is on no display).
    int largestZoomStepOnScreen() const;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}

    // The index of the largest zoom step at which a window of `content` unscaled pixels plus `frame`
    // pixels that do not scale (title bar, borders) fits the display's user area; 0 when none does.
    static int largestFittingZoomStep (juce::Rectangle<int> userArea, juce::Point<int> content, juce::Point<int> frame);

    // Emits the hide requests of every side panel the last built menu saw open: the arrangement,
    // the page editor, the box editor, the media explorer, in this order.
    void closeAllPanels();

    // Opens the standalone program's audio-settings dialog; tests replace it. In the plug-in the
    // default finds no standalone holder and does nothing.
    std::function<void()> openAudioSettings;
    // Starts the update check; the editor fills it (empty: the item does nothing).
    std::function<void()> startUpdateCheck;

    juce::MenuBarComponent& getMenuBarComponent() noexcept { return *menuBar; }
    GridTesting& getGridTest() noexcept { return gridTest; }

private:
    void addFileMenu (juce::PopupMenu&);
    void addEditMenu (juce::PopupMenu&);
    void addViewMenu (juce::PopupMenu&);
    void addHelpMenu (juce::PopupMenu&);
    void addDeveloperMenu (juce::PopupMenu&);

    void emit (int modalType);
    void emitLaunchpadEvent (int type, int value, int velocity);
    void stopPreviewAndOpenAudioSettings();
    void selectTheme (const juce::String& name, const juce::String& themeAtBuild);
    void quitApplication();

    KrAudioProcessor* processor;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    tq::Themes& themes;
    bool timelineShown = false, boxShown = false, pageShown = false, explorerShown = false;
    GridTesting gridTest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainMenu)
};
