/*
 * Builds each menu from the current settings, finds an item by its text, runs its action and
 * compares what came out: modal commands, launchpad events, dialog callbacks, launches and changed
 * settings. The rig gathers these in lists, which are compared whole, so order and count matter as
 * much as content. Because a menu's actions keep the state read when it was built, settings have
 * to be prepared before the build. Later tests cover the audio settings lock, the grid test's
 * random run and timer, repainting on a theme switch, a real pop-up window driven by keys, and the
 * zoom limit of the real editor.
 */
#include "common/GuiHarness.h"
#include "editor/KrAudioProcessorEditor.h"
#include "editor/MainMenu.h"
#include "engine/LoopPlayerProcessor.h"
#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>
#include <thread>

// The main menu on a real processor (no editor: nothing but the recorders below listens to its
// commands), each item reached through the menu the bar would show and run as a click would.
namespace
{
// Plain copy of one launchpad event with the velocity cut to an int. Equality over all three
// fields lets whole vectors be compared in one expectation.
struct Fired
{
    int type, value, velocity;
    bool operator== (const Fired& o) const { return type == o.type && value == o.value && velocity == o.velocity; }
};

struct MenuRig
{
    // Defaults to a plug-in; tests that need the Audio Settings item ask for the standalone type,
    // because a plug-in's Edit menu leaves it out.
    explicit MenuRig (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
        : p (type)
    {
        modalId = p.context().modalBus.subscribe ([this] (ModalTypes t, juce::var) { modal.push_back ((int) t); });
        padId = p.context().launchpadBus.subscribe ([this] (LaunchpadEvent& e)
                                                    { pads.push_back ({ e.type, e.value, (int) e.velocity }); });
    }
    // The bus handlers capture this rig and write into its vectors, so they are unsubscribed
    // before those members are destroyed.
    ~MenuRig()
    {
        p.context().modalBus.unsubscribe (modalId);
        p.context().launchpadBus.unsubscribe (padId);
    }

    // Every dialog callback records its name.
    void fillDialogCallbacks()
    {
        // Returns a callback that appends the given name when called. Only the pointer is
        // captured, which is enough for the string literals passed here.
        auto record = [this] (const char* name) { return [this, name] { calls.add (name); }; };
        p->openSettingsDialog = record ("settings");
        p->openProjectInfoDialog = record ("projectInfo");
        p->openAboutDialog = record ("about");
        p->openExampleDialog = record ("example");
        // Title and text are joined with a colon, so showing a log of "one" and "two" is recorded
        // as "Log:one\ntwo".
        p->openGenericTextDialog = [this] (juce::String title, juce::String text, int, int) { calls.add (title + ":" + text); };
        menu.startUpdateCheck = record ("updateCheck");
        menu.openAudioSettings = record ("audioSettings");
    }

    // The result points into the given menu, so the caller must keep that menu alive while using
    // the item; it is null when no item has the text.
    juce::PopupMenu::Item* find (juce::PopupMenu& built, const juce::String& text)
    {
        return vbtest::findMenuItem (built, text);
    }

    // Builds the menu now (taking its snapshots) and runs the item's action.
    void choose (int menuIndex, const juce::String& text)
    {
        auto built = menu.getMenuForIndex (menuIndex, {});
        auto* item = find (built, text);
        // A failed ASSERT returns from this helper only. The calling test goes on, and its own
        // expectations then run without the action having happened.
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->isEnabled) << text;
        ASSERT_TRUE (item->action) << text;
        item->action();
    }

    juce::StringArray texts (int menuIndex)
    {
        return vbtest::menuItemTexts (menu.getMenuForIndex (menuIndex, {}));
    }

    vbtest::ProcessorUnderTest p;
    // Holds on to the processor declared above it, so this order of members must stay.
    MainMenu menu { *p, 1234 };
    std::vector<int> modal;
    std::vector<Fired> pads;
    juce::StringArray calls;
    vbtest::LaunchRecorder launcher;
    int modalId = -1, padId = -1;
};

// Writes the four flags from which the View menu decides what is open. The order of the arguments
// is arranger, box editor, page editor, media explorer: (true, false, false, true) means arranger
// and explorer are open.
void setFlags (juce::ValueTree& s, bool timeline, bool box, bool page, bool explorer)
{
    s.setProperty (IDs::timelineActive, timeline, nullptr);
    s.setProperty (IDs::boxEdited, box, nullptr);
    s.setProperty (IDs::pageEdited, page, nullptr);
    s.setProperty (IDs::mediaExplorerActive, explorer, nullptr);
}
} // namespace

TEST (MainMenu, OffersItsFiveMenusWithTheirItems)
{
    MenuRig rig (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (rig.menu.getMenuBarNames(), (juce::StringArray { "File", "Edit", "View", "Help", "Developer" }));
    EXPECT_EQ (rig.texts (0), (juce::StringArray { "New Project", "Reload Project", "Open Project", "Save", "Save As", "-",
                                                   "Render Audio", "Export Project", "-", "Exit" }));
    EXPECT_EQ (rig.texts (1), (juce::StringArray { "Audio Settings", "Project Settings", "-", "Turn off All Sounds",
                                                   "Refresh MIDI Grid Device" }));
    EXPECT_EQ (rig.texts (2), (juce::StringArray { "Media Explorer", "-", "Box Editor", "Page Editor", "Arranger", "-",
                                                   "Zoom In", "Zoom Out", "-", "Light Theme", "Dark Theme" }));
    EXPECT_EQ (rig.texts (3), (juce::StringArray { "Project Notes", "-", "Online Help", "User Panel", "Check for Updates", "About" }));
    EXPECT_EQ (rig.texts (4), (juce::StringArray { "Start Grid Test", "Developer Tools", "Show Example Dialog", "-",
                                                   "Debug Sample Processor", "Debug Undo", "Debug Sample Load",
                                                   "Debug BPM / Settings", "-", "Debug Buffers", "Show Log", "Clear Log" }));
    // An index past the last of the five menus gives an empty menu.
    EXPECT_EQ (rig.texts (5).size(), 0);

    // The plug-in has no audio settings of its own: its host runs the device.
    MenuRig plugin;
    EXPECT_FALSE (plugin.texts (1).contains ("Audio Settings"));
}

TEST (MainMenu, EveryItemHasItsEffect)
{
    using Setup = std::function<void (MenuRig&)>;
    using Check = std::function<void (MenuRig&)>;
    // One row of the table: setup prepares the rig before the menu is built, modal and pads are
    // the exact sequences the click must send, and check looks at what remains, such as settings
    // or dialog calls.
    struct Case
    {
        int menu;
        const char* item;
        Setup setup;
        std::vector<int> modal;
        std::vector<Fired> pads;
        Check check;
    };
    const Setup none = [] (MenuRig&) {};
    // For items that must open no dialog. Modal commands and pad events are not its concern, since
    // the loop compares them for each row.
    const Check nothing = [] (MenuRig& r) { EXPECT_TRUE (r.calls.isEmpty()) << r.calls.joinIntoString (","); };
    // The name is held by value in the returned lambda, because the check runs long after this
    // helper has returned.
    auto called = [] (juce::String name) { return [name] (MenuRig& r) { EXPECT_EQ (r.calls, juce::StringArray { name }); }; };
    auto flags = [] (bool t, bool b, bool p, bool e) { return [=] (MenuRig& r) { setFlags (r.p.settings(), t, b, p, e); }; };
    auto setting = [] (const juce::Identifier& key, juce::var value)
    { return [key, value] (MenuRig& r) { r.p.settings().setProperty (key, value, nullptr); }; };
    auto expectSetting = [] (const juce::Identifier& key, juce::var value)
    { return [key, value] (MenuRig& r) { EXPECT_EQ (r.p.settings().getProperty (key), value) << key.toString(); }; };
    const Fired lights { LaunchpadEvent::boxesChanged, 0, 0 };

    // The modal lists hold ModalTypes as ints, in sending order. With arranger and explorer
    // flagged open, Box Editor must send 27 and 45 before its own 22; with only the box editor
    // flagged, the same item sends 23 alone.
    const std::vector<Case> cases {
        { 0, "New Project", none, { 35 }, {}, nothing },
        { 0, "Reload Project", none, { 37 }, {}, nothing },
        { 0, "Open Project", none, { 36 }, {}, nothing },
        { 0, "Save", none, { 38 }, {}, nothing },
        { 0, "Save As", none, { 39 }, {}, nothing },
        { 0, "Render Audio", none, { 40 }, {}, nothing },
        { 0, "Export Project", none, { 46 }, {}, nothing },
        { 0, "Exit", none, {}, {}, nothing }, // no application object here: nothing to quit
        { 1, "Project Settings", none, {}, {}, called ("settings") },
        { 1, "Refresh MIDI Grid Device", none, {}, { { LaunchpadEvent::refreshDevice, 1, 127 } }, nothing },
        { 1, "Turn off All Sounds",
          [] (MenuRig& r)
          {
              // Two voices, each with both flags set, so stopping just the first one, or clearing
              // only one flag, fails the check.
              for (int box : { 3, 7 })
              {
                  SampleVoice v;
                  v.boxNo = box;
                  v.playing = v.releasing = true;
                  r.p.context().voices.push_back (v);
              }
          },
          {}, {},
          [] (MenuRig& r)
          {
              for (auto& v : r.p.context().voices)
                  EXPECT_FALSE (v.playing || v.releasing) << v.boxNo;
          } },
        // The media explorer closes the editors first.
        { 2, "Media Explorer", flags (false, false, false, false), { 44 }, {}, nothing },
        { 2, "Media Explorer", flags (false, true, true, true), { 25, 23, 45 }, {}, nothing },
        // Box, page and arranger toggle their panel and close every other one.
        { 2, "Box Editor", flags (true, false, false, true), { 27, 45, 22 }, {}, nothing },
        { 2, "Box Editor", flags (false, true, false, false), { 23 }, {}, nothing },
        { 2, "Page Editor", flags (false, true, false, false), { 23, 24 }, {}, nothing },
        { 2, "Page Editor", flags (false, false, true, false), { 25 }, {}, nothing },
        { 2, "Arranger", flags (false, false, true, false), { 25, 26 }, {}, nothing },
        { 2, "Arranger", flags (true, false, false, false), { 27 }, {}, nothing },
        { 2, "Arranger", flags (true, true, false, true), { 45 }, {}, nothing }, // uncovers the arrangement
        { 2, "Zoom In", none, {}, {}, expectSetting (IDs::windowScale, 12500) },
        { 2, "Zoom Out", none, {}, {}, expectSetting (IDs::windowScale, 8500) },
        { 2, "Dark Theme", setting (IDs::theme, "Light"), {}, { lights }, expectSetting (IDs::theme, "Dark") },
        { 2, "Light Theme", setting (IDs::theme, "Dark"), {}, { lights }, expectSetting (IDs::theme, "Light") },
        // The current theme again: no switch, but the controller's lights are sent again.
        { 2, "Dark Theme", setting (IDs::theme, "Dark"), {}, { lights }, expectSetting (IDs::theme, "Dark") },
        { 3, "Project Notes", none, {}, {}, called ("projectInfo") },
        { 3, "Check for Updates", none, {}, {}, called ("updateCheck") },
        { 3, "About", none, {}, {}, called ("about") },
        { 3, "Online Help", none, {}, {},
          [] (MenuRig& r)
          {
              ASSERT_EQ (r.launcher.launches.size(), 1u);
              EXPECT_EQ (r.launcher.launches[0].kind, platform::LaunchKind::webPage);
              EXPECT_EQ (r.launcher.launches[0].target, "https://velbrook.example/help");
          } },
        { 3, "User Panel", none, {}, {},
          [] (MenuRig& r)
          {
              ASSERT_EQ (r.launcher.launches.size(), 1u);
              EXPECT_EQ (r.launcher.launches[0].target, "https://velbrook.example/account");
          } },
        { 4, "Start Grid Test", none, {}, {}, [] (MenuRig& r) { EXPECT_TRUE (r.menu.getGridTest().isRunning()); } },
        { 4, "Developer Tools", none, {}, {}, expectSetting (IDs::panelType, 4) },
        { 4, "Controller Panel", setting (IDs::panelType, 4), {}, {}, expectSetting (IDs::panelType, 1) },
        { 4, "Controller Panel", setting (IDs::panelType, 2), {}, {}, expectSetting (IDs::panelType, 1) },
        { 4, "Show Example Dialog", none, {}, {}, called ("example") },
        { 4, "Debug Sample Processor", none, {}, {}, nothing },
        { 4, "Debug Undo", none, {}, {}, nothing },
        { 4, "Debug Sample Load", none, {}, {}, nothing },
        { 4, "Debug BPM / Settings", none, {}, {}, nothing },
        { 4, "Debug Buffers", none, {}, {}, nothing },
        { 4, "Show Log", [] (MenuRig& r) { r.p.context().addLog ("one"); r.p.context().addLog ("two"); }, {}, {},
          called ("Log:one\ntwo") },
        { 4, "Clear Log", [] (MenuRig& r) { r.p.context().addLog ("one"); }, {}, {},
          [] (MenuRig& r) { EXPECT_TRUE (r.p.context().log.isEmpty()); } },
    };

    // The theme is shared by the whole process, and some rows switch it, so the scope is held
    // around the complete loop.
    vbtest::ThemeScope themeScope;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.menu) + " " + c.item);
        MenuRig rig;
        rig.fillDialogCallbacks();
        // Has to come before choose, which builds the menu: even an item's text depends on the
        // settings. With panelType at 2 or 4 the Developer menu offers Controller Panel, where it
        // otherwise offers Developer Tools.
        c.setup (rig);
        // Setup may itself have caused traffic on the buses; from here on only the click is
        // recorded.
        rig.modal.clear();
        rig.pads.clear();
        rig.choose (c.menu, c.item);
        EXPECT_EQ (rig.modal, c.modal);
        EXPECT_EQ (rig.pads, c.pads);
        c.check (rig);
    }
}

TEST (MainMenu, ItemsWithoutTheirTargetsDoNothing)
{
    // No dialog host, no update check, no application object, no standalone holder: every item of
    // every menu still runs.
    vbtest::ThemeScope themeScope;
    for (auto type : { juce::AudioProcessor::wrapperType_Standalone, juce::AudioProcessor::wrapperType_VST3 })
    {
        MenuRig rig (type);
        // Empties the callback explicitly, so the item has to cope with a null function.
        rig.menu.startUpdateCheck = nullptr;
        for (int index = 0; index < 5; ++index)
        {
            // Each menu is built after the previous one's actions have run, so it starts from the
            // settings they left. It stays in scope while its own actions run.
            auto built = rig.menu.getMenuForIndex (index, {});
            // Runs disabled items too, since only separators and items without an action are
            // skipped.
            for (juce::PopupMenu::MenuItemIterator it (built); it.next();)
                if (! it.getItem().isSeparator && it.getItem().action)
                    it.getItem().action();
        }
        EXPECT_TRUE (rig.calls.isEmpty());
        // The loop has run Start Grid Test, so the timer is stopped before the rig goes away.
        rig.menu.getGridTest().stop();
    }
}

TEST (MainMenu, ZoomStopsAtBothEndsOfItsSteps)
{
    // Scales are hundredths of a percent: 12500 is 125 %. The two results are read only when the
    // matching item is enabled, so the 0 entries stand for "not checked".
    struct Case
    {
        juce::var scale;   // windowScale before (void: missing)
        bool inEnabled, outEnabled;
        int afterIn, afterOut; // windowScale after each, when enabled
    };
    // Each row gives the neighbours of a scale in the list of steps. From 40000, zooming in gives
    // 50000 and out 30000. The value 12345 is in no step, so it is treated like 7500: Zoom In goes
    // to 8500 and Zoom Out is disabled.
    const Case cases[] {
        { juce::var(), true, true, 12500, 8500 },   // missing reads as 100 %
        { 7500, true, false, 8500, 0 },
        { 50000, false, true, 0, 40000 },
        { 40000, true, true, 50000, 30000 },
        { 12345, true, false, 8500, 0 },             // not a step: counts as the first
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale.toString());
        for (const bool zoomIn : { true, false })
        {
            // A new rig for each direction, because running Zoom In changes the scale from which
            // Zoom Out would start.
            MenuRig rig;
            // A void scale writes nothing, which leaves the setting missing for that row.
            if (! c.scale.isVoid())
                rig.p.settings().setProperty (IDs::windowScale, c.scale, nullptr);
            auto built = rig.menu.getMenuForIndex (2, {});
            auto* item = rig.find (built, zoomIn ? "Zoom In" : "Zoom Out");
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (item->isEnabled, zoomIn ? c.inEnabled : c.outEnabled);
            if (item->isEnabled)
            {
                item->action();
                EXPECT_EQ ((int) rig.p.settings().getProperty (IDs::windowScale), zoomIn ? c.afterIn : c.afterOut);
            }
        }
    }
}

TEST (MainMenu, TicksFollowTheSettingsWhenTheMenuIsBuilt)
{
    MenuRig rig;
    // Builds the menu anew on each call, so the tick reflects the settings at that moment. The
    // flag is read out before the local menu, which owns the item, is destroyed.
    auto ticked = [&rig] (int index, const juce::String& text)
    {
        auto built = rig.menu.getMenuForIndex (index, {});
        return rig.find (built, text)->isTicked;
    };
    setFlags (rig.p.settings(), true, false, true, false);
    rig.p.settings().setProperty (IDs::theme, "Dark", nullptr);
    EXPECT_TRUE (ticked (2, "Arranger"));
    EXPECT_TRUE (ticked (2, "Page Editor"));
    EXPECT_FALSE (ticked (2, "Box Editor"));
    EXPECT_FALSE (ticked (2, "Media Explorer"));
    EXPECT_TRUE (ticked (2, "Dark Theme"));
    EXPECT_FALSE (ticked (2, "Light Theme"));

    // The action uses the snapshot taken when its menu was built, not the settings at the click.
    auto built = rig.menu.getMenuForIndex (2, {});
    rig.p.settings().setProperty (IDs::boxEdited, true, nullptr);
    rig.modal.clear();
    rig.find (built, "Box Editor")->action();
    // At build time arranger and page editor were open and the box editor closed, so the action
    // closes those two (27, 25) and opens the box editor (22). Reading boxEdited at the click
    // would have led to the closing command, 23.
    EXPECT_EQ (rig.modal, (std::vector<int> { 27, 25, 22 }));

    // The Developer menu names the grid test's next step and the panel to switch to.
    rig.choose (4, "Start Grid Test");
    // The text changes with the running state, so the second choose has to look for the new name;
    // it builds a fresh menu and finds it.
    EXPECT_EQ (rig.texts (4)[0], "Stop Grid Test");
    rig.choose (4, "Stop Grid Test");
    EXPECT_FALSE (rig.menu.getGridTest().isRunning());
    rig.p.settings().setProperty (IDs::panelType, 4, nullptr);
    EXPECT_EQ (rig.texts (4)[1], "Controller Panel");
}

TEST (MainMenu, AudioSettingsStopsPlaybackAndOpensWithoutTheSampleLock)
{
    MenuRig rig (juce::AudioProcessor::wrapperType_Standalone);
    rig.p->prepareToPlay (44100.0, 512);
    auto& context = rig.p.context();
    SampleVoice preview;
    // One voice carries the box number reserved for previews and the other an ordinary one, so the
    // test can tell removing the preview from clearing the whole list.
    preview.boxNo = LaunchpadData::previewBoxNo;
    preview.playing = true;
    SampleVoice box;
    box.boxNo = 5;
    context.voices.push_back (preview);
    context.voices.push_back (box);
    rig.p->getLoopPlayer().start();
    // Without a running player the later check that it was stopped would prove nothing.
    ASSERT_TRUE (rig.p->getLoopPlayer().running);

    int opened = 0;
    bool lockFreeWhileOpening = false;
    rig.menu.openAudioSettings = [&]
    {
        ++opened;
        // Another thread (the audio device's) must be able to take the lock while the dialog opens.
        std::thread other ([&]
        {
            // The attempt is made from a second thread because a re-entrant lock would let its
            // owner in again and hide that it is still held. It only tries: a blocking enter would
            // hang, since the menu's thread waits in join.
            if (context.sampleLock.tryEnter())
            {
                lockFreeWhileOpening = true;
                context.sampleLock.exit();
            }
        });
        // Joining before returning keeps the captured locals valid for the thread and makes its
        // write to the flag visible to the checks below.
        other.join();
    };
    rig.choose (1, "Audio Settings");
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (lockFreeWhileOpening);
    EXPECT_FALSE (rig.p->getLoopPlayer().running);
    // Only the preview voice is removed; the voice of box 5 stays in the list.
    EXPECT_FALSE (context.hasSampleVoice (LaunchpadData::previewBoxNo));
    EXPECT_TRUE (context.hasSampleVoice (5));

    // Without a preview voice it only stops and opens.
    rig.choose (1, "Audio Settings");
    // The preview is already gone after the first run, so this second choice takes the path with
    // nothing to remove.
    EXPECT_EQ (opened, 2);
    EXPECT_TRUE (context.hasSampleVoice (5));
}

TEST (MainMenu, GridTestSendsSeededPadAndButtonPairs)
{
    MenuRig a, b;
    // Each generator sends to its own rig's bus, so the two runs are recorded apart and can be
    // compared event by event.
    GridTesting first (&*a.p, 99), second (&*b.p, 99);
    for (int i = 0; i < 300; ++i)
    {
        // Ticks are called directly, so 300 steps need neither the timer nor the message loop.
        first.tick();
        second.tick();
    }
    // The same seed replays the same run.
    EXPECT_EQ (a.pads, b.pads);

    // Every press is followed by its release with the same value, in range, velocity 0; each tick
    // starts with a pad; stop and page buttons show up now and then.
    int pads = 0, stops = 0, pages = 0;
    // Guards the loop below, which reads a[i + 1] for each even i.
    ASSERT_EQ (a.pads.size() % 2, 0u);
    for (size_t i = 0; i < a.pads.size(); i += 2)
    {
        const auto& pressed = a.pads[i];
        const auto& released = a.pads[i + 1];
        // Relies on each release constant being one above its press constant in LaunchpadEvent;
        // renumbering those breaks this check.
        EXPECT_EQ (released.type, pressed.type + 1);
        EXPECT_EQ (released.value, pressed.value);
        EXPECT_EQ (pressed.velocity, 0);
        EXPECT_EQ (released.velocity, 0);
        if (pressed.type == LaunchpadEvent::padPressed)
        {
            ++pads;
            // Pad values run from 0 to 63, while stop and page buttons below run from 0 to 7.
            EXPECT_TRUE (juce::isPositiveAndBelow (pressed.value, 64));
        }
        else
        {
            // Whatever is not a stop button is counted as a page first; the expectation after the
            // count then rejects any third type.
            EXPECT_TRUE (juce::isPositiveAndBelow (pressed.value, 8));
            (pressed.type == LaunchpadEvent::stopButtonPressed ? stops : pages)++;
            EXPECT_TRUE (pressed.type == LaunchpadEvent::stopButtonPressed || pressed.type == LaunchpadEvent::pageButtonPressed);
        }
    }
    // One pad press for each of the 300 ticks; the button presses come on top of these.
    EXPECT_EQ (pads, 300);
    // The limits are loose, 4 to 39 stops and 13 to 59 pages, because they check that buttons turn
    // up occasionally, not an exact share.
    EXPECT_GT (stops, 3);
    EXPECT_LT (stops, 40);
    EXPECT_GT (pages, 12);
    EXPECT_LT (pages, 60);
    EXPECT_EQ (a.pads[0].type, LaunchpadEvent::padPressed);

    // Started from the menu, its timer ticks every 500 ms until stopped.
    a.pads.clear();
    a.menu.getGridTest().start();
    // A tick sends at least a press and a release, so four events take at most two ticks, about
    // one second of the three allowed. A timeout is caught by the size check after the stop.
    vbtest::pumpUntil ([&a] { return a.pads.size() >= 4; }, 3000);
    a.menu.getGridTest().stop();
    const auto sent = a.pads.size();
    EXPECT_GE (sent, 4u);
    // Waits longer than one 500 ms period, so a timer still running would add events and change
    // the count.
    vbtest::pumpMessages (600);
    EXPECT_EQ (a.pads.size(), sent);
}

TEST (MainMenu, ThemeSwitchRepaintsWithTheOtherTheme)
{
    vbtest::ThemeScope themeScope ("Light");
    // Declared before the rig because the rig's menu and its theme callback refer to it; it is
    // therefore destroyed after them.
    tq::TQLookAndFeel lookAndFeel; // the editor's, which the bar takes from its parents
    MenuRig rig;
    // The menu's colours come from this look-and-feel, so the switch shows in the second picture
    // only if the callback refreshes it.
    rig.p->onThemeChanged = [&lookAndFeel] { lookAndFeel.applyThemeColours(); }; // as the editor does
    rig.p->setTheme ("Light");
    rig.menu.setLookAndFeel (&lookAndFeel);
    rig.menu.setBounds (0, 0, 603, 17);
    rig.menu.setVisible (true);
    auto& themes = tq::Themes::getInstance();
    const auto light = themes.light.backgroundColor();
    const auto dark = themes.dark.backgroundColor();
    // If both themes had the same background, the pixel checks below could not tell whether the
    // switch had happened.
    ASSERT_NE (light, dark);

    auto before = vbtest::saveSnapshot (rig.menu, "editor", "MainMenu-Light");
    // The pixel is near the right end of the 603 pixel bar, away from the menu names, so it shows
    // plain background.
    EXPECT_TRUE (vbtest::nearColour (before.getPixelAt (590, 8), light)) << vbtest::colourAt (before, 590, 8);
    EXPECT_EQ (rig.menu.getMenuBarComponent().getBounds(), rig.menu.getLocalBounds());

    rig.choose (2, "Dark Theme");
    EXPECT_EQ (themes.theme->name, "Dark");
    auto after = vbtest::saveSnapshot (rig.menu, "editor", "MainMenu-Dark");
    EXPECT_TRUE (vbtest::nearColour (after.getPixelAt (590, 8), dark)) << vbtest::colourAt (after, 590, 8);
    // Detached while the look-and-feel still exists, so the menu is not left using it.
    rig.menu.setLookAndFeel (nullptr);
}

TEST (MainMenu, AnItemChosenInTheOpenMenuRunsItsAction)
{
    // The real path: the bar opens its pop-up window, the keyboard picks an item, the framework runs
    // the action it hands back.
    MenuRig rig;
    juce::Component window;
    window.setBounds (100, 100, 603, 200);
    vbtest::tolerateBareXServer();
    window.addToDesktop (0);
    window.setVisible (true);
    window.addAndMakeVisible (rig.menu);
    rig.menu.setBounds (0, 0, 603, 17);

    struct Choice
    {
        int menu;
        // The down key skips separators: in the File menu 1 press reaches New Project, 5 reach
        // Save As, and 7 reach Export Project although a separator lies between.
        int downs; // key presses down to the item
        std::vector<int> modal;
    };
    for (const auto& choice : { Choice { 0, 1, { 35 } }, Choice { 0, 5, { 39 } }, Choice { 0, 7, { 46 } } })
    {
        rig.modal.clear();
        rig.menu.getMenuBarComponent().showMenu (choice.menu);
        juce::Component* popup = nullptr;
        // The pop-up is recognised as a visible desktop component other than the test's window,
        // and it appears only once messages are processed.
        vbtest::pumpUntil ([&]
        {
            for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* c = juce::Desktop::getInstance().getComponent (i); c != &window && c->isVisible())
                    popup = c;
            return popup != nullptr;
        }, 3000);
        ASSERT_NE (popup, nullptr);
        for (int i = 0; i < choice.downs; ++i)
            vbtest::pressKey (*popup, juce::KeyPress (juce::KeyPress::downKey));
        vbtest::pressKey (*popup, juce::KeyPress (juce::KeyPress::returnKey));
        // The menu hands the choice back through the message loop, so the command is waited for
        // rather than expected straight after the key.
        EXPECT_TRUE (vbtest::pumpUntil ([&] { return ! rig.modal.empty(); }, 3000));
        EXPECT_EQ (rig.modal, choice.modal);
        // Gives the closed pop-up time to leave the desktop; otherwise the next round's search
        // could pick the old window.
        vbtest::pumpMessages (50);
    }
    // The menu belongs to the rig, so it is taken out of the window before both are destroyed.
    window.removeChildComponent (&rig.menu);
    window.removeFromDesktop();
}

// Zoom never takes the window past the display's user area: its steps stop at the largest scale
// whose window (the widest layout, with what does not scale around it) fits.
TEST (MainMenu, ZoomStopsAtTheLargestScaleWhoseWindowFits)
{
    const struct
    {
        juce::Rectangle<int> userArea;
        // Space the window's frame adds to the scaled content, as width and height; { 0, 30 } is a
        // title bar 30 pixels high.
        juce::Point<int> frame;
        int step;
    } cases[] {
        { { 0, 0, 1920, 1080 }, { 0, 0 }, 4 },    // 150 %, not 175 % (1202 px high)
        { { 0, 0, 1920, 1050 }, { 0, 30 }, 3 },   // a task bar and a title bar: 125 %
        { { 0, 0, 3840, 2160 }, { 0, 30 }, 10 },  // 300 %
        { { 0, 0, 800, 600 }, { 0, 0 }, 0 },      // nothing fits: the smallest step stays
    };
    // The content is 1077 by 687 at 100 %. At 150 % it is 1030.5 high, which fits 1080 but not
    // 1050 less a 30 pixel title bar, so that case falls to 125 %. At 75 % it is still 807.75
    // wide, too much for 800, and step 0 is returned all the same.
    for (const auto& c : cases)
        EXPECT_EQ (MainMenu::largestFittingZoomStep (c.userArea, { 1077, 687 }, c.frame), c.step) << c.userArea.toString();

    // The real editor on the virtual display: Zoom In stops at the step its display allows.
    vbtest::EditorHarness h;
    h.showOnDesktop();
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (&h.editor());
    ASSERT_NE (editor, nullptr);
    auto& menu = editor->controllerPanel.menu;
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (editor->getScreenBounds());
    ASSERT_NE (display, nullptr);
    const int last = MainMenu::largestFittingZoomStep (display->userArea, { 1077, 687 }, {});
    // Both last - 1 and last index zoomSteps below, so last has to be at least 1.
    ASSERT_GT (last, 0);
    for (const int step : { last - 1, last })
    {
        // Starts one step under the limit, where Zoom In must still be offered, then goes to the
        // limit, where it must not be, even if larger steps remain in the list.
        h.settings().setProperty (IDs::windowScale, MainMenu::zoomSteps[(size_t) step], nullptr);
        // Lets the editor handle the new scale before the menu is built from it.
        vbtest::pumpMessages (20);
        auto built = menu.getMenuForIndex (2, {});
        auto* zoomIn = vbtest::findMenuItem (built, "Zoom In");
        ASSERT_NE (zoomIn, nullptr);
        EXPECT_EQ (zoomIn->isEnabled, step < last) << step;
    }
    h.settings().setProperty (IDs::windowScale, 10000, nullptr);
    vbtest::pumpMessages (20);
}
