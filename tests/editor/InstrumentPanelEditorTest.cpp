/*
 * Checks the instrument panel editor on a processor under test: where its selectors sit, what a
 * choice writes to the settings, and what it shows and paints. The rig keeps two separate records,
 * the event types sent on the launchpad bus and the keys changed in the settings, so a test can
 * tell a stored change from an announcement. Tests that prepare a setting first clear the record
 * of keys, so that what remains comes from the step being checked.
 */
#include "common/GuiHarness.h"
#include "editor/InstrumentPanelEditor.h"
#include "tqgui/components/TQLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
struct PanelRig : juce::ValueTree::Listener
{
    // Runs after the members are built, so anything the panel sends or writes while it is
    // constructed is not recorded.
    PanelRig()
    {
        padId = p.context().launchpadBus.subscribe ([this] (LaunchpadEvent& e) { events.push_back (e.type); });
        p.settings().addListener (this);
    }
    // Both registrations point at this rig, so they end here, while the processor and the
    // recording containers still exist; members are destroyed only after this body.
    ~PanelRig() override
    {
        p.settings().removeListener (this);
        p.context().launchpadBus.unsubscribe (padId);
    }
    // A ValueTree calls this only when a value really changes, so writing an equal value leaves no
    // key here.
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { changed.add (key.toString()); }

    vbtest::ProcessorUnderTest p;
    // Built from the processor, so it has to stay declared after it: it is then constructed later
    // and destroyed earlier.
    InstrumentPanelEditor panel { *p };
    std::vector<int> events;
    juce::StringArray changed;
    int padId = -1;
};
} // namespace

TEST (InstrumentPanelEditor, SelectorsSitWhereTheDesignPutsThem)
{
    PanelRig rig;
    EXPECT_EQ (rig.panel.getWidth(), 700);
    EXPECT_EQ (rig.panel.getHeight(), 400);
    // Height is set to 0 on both sides, so only position and width are compared.
    EXPECT_EQ (rig.panel.panelSelector.getClosedBounds().withHeight (0), juce::Rectangle<int> (10, 10, 150, 0));
    EXPECT_EQ (rig.panel.channelSelector.getClosedBounds().withHeight (0), juce::Rectangle<int> (230, 10, 60, 0));
    EXPECT_EQ (rig.panel.groupSelector.getClosedBounds().withHeight (0), juce::Rectangle<int> (345, 10, 60, 0));
    EXPECT_EQ (rig.panel.groupSelector.getOpenOffsetX(), 15);

    juce::StringArray panels;
    for (int i = 0; i < rig.panel.panelSelector.getList().getNumItems(); ++i)
        panels.add (rig.panel.panelSelector.getList().getItem (i).text);
    EXPECT_EQ (panels, (juce::StringArray { "Controller Panel", "Instruent Panel", "Dev Panel" }));
}

TEST (InstrumentPanelEditor, ChoicesWriteTheSettings)
{
    struct Case
    {
        int selector; // 0 panel, 1 channel, 2 group
        int id;
        const juce::Identifier& key;
        int stored;
        bool lights; // boxesChanged follows
    };
    const Case cases[] {
        { 0, 1, IDs::panelType, 1, true },  { 0, 2, IDs::panelType, 2, true },   { 0, 4, IDs::panelType, 4, true },
        { 1, 1, IDs::channelNo, 1, false }, { 1, 16, IDs::channelNo, 16, false }, { 2, 1, IDs::groupNo, 1, false },
        { 2, 8, IDs::groupNo, 8, false },   { 2, 99, IDs::groupNo, 0, false }, // "All" is stored as 0
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.toString() + " " + juce::String (c.id));
        // A fresh rig for each case keeps events and settings of one choice out of the next.
        PanelRig rig;
        auto& panel = rig.panel;
        if (c.selector == 0)
            panel.panelSelector.setSelectedId (c.id, true);
        else
            (c.selector == 1 ? panel.channelSelector : panel.groupSelector).setSelectedId (c.id, true);
        EXPECT_EQ ((int) rig.p.settings().getProperty (c.key), c.stored);
        EXPECT_EQ (rig.events, c.lights ? std::vector<int> { LaunchpadEvent::boxesChanged } : std::vector<int> {});
    }

    // Choosing the panel already stored changes no setting (no relayout) but still sends the lights.
    PanelRig rig;
    rig.p.settings().setProperty (IDs::panelType, 2, nullptr);
    rig.changed.clear();
    rig.panel.panelSelector.setSelectedId (2, true);
    EXPECT_TRUE (rig.changed.isEmpty());
    // The events were not cleared after the direct write of panelType, so exactly one entry also
    // shows that the write itself announced nothing.
    EXPECT_EQ (rig.events, std::vector<int> { LaunchpadEvent::boxesChanged });

    // Loading a value shows it without writing anything back.
    rig.p.settings().setProperty (IDs::channelNo, 7, nullptr);
    rig.changed.clear();
    rig.panel.updateChannelSelector();
    EXPECT_EQ (rig.panel.channelSelector.getSelectedId(), 7);
    EXPECT_EQ (rig.panel.channelSelector.getText(), "7");
    EXPECT_TRUE (rig.changed.isEmpty());
}

TEST (InstrumentPanelEditor, ShowsTheStoredChannelAndPaints)
{
    vbtest::ThemeScope themeScope;
    tq::TQLookAndFeel lookAndFeel;
    for (const auto& theme : vbtest::themeNames())
    {
        themeScope.select (theme);
        // Must follow the theme selection, since the colours are taken from the theme current at
        // this call.
        lookAndFeel.applyThemeColours();
        vbtest::ProcessorUnderTest p;
        // Stored before the panel is built, so the text checked below comes from construction
        // alone, without updateChannelSelector.
        p.settings().setProperty (IDs::channelNo, 12, nullptr);
        InstrumentPanelEditor panel (*p);
        EXPECT_EQ (panel.channelSelector.getText(), "12");
        panel.setLookAndFeel (&lookAndFeel);
        panel.setVisible (true);
        auto image = vbtest::saveSnapshot (panel, "editor", "InstrumentPanel-" + theme);
        // The point lies inside the 700 by 400 panel and right of the last closed selector, which
        // ends at x 405 (345 + 60).
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (600, 300), lookAndFeel.findColour (juce::ResizableWindow::backgroundColourId)))
            << vbtest::colourAt (image, 600, 300);
        panel.setLookAndFeel (nullptr);
    }
}
