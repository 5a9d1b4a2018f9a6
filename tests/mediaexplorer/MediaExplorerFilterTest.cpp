/*
 * Drives a filter bar with simulated clicks and typing and checks the states it reports, its
 * layout when expanded and collapsed, and how it looks in the harness's themes. Each test builds a
 * rig that owns one bar and appends every reported state to a vector, so the checks cover both the
 * latest state and the number of reports. Typed text is reported through posted messages, so the
 * message loop has to run before the recorded states are read. The tempo, key, loop and one-shot
 * controls belong to the expanded part, which a click on the details button opens first.
 */
#include "common/GuiHarness.h"
#include "mediaexplorer/MediaExplorerFilter.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

namespace
{
// The callbacks capture this, so a rig must stay where it was built: a copied or moved one would
// still write to the old object.
struct FilterRig
{
    MediaExplorerFilter bar;
    std::vector<MediaExplorerFilterState> sent;
    int layouts = 0;

    explicit FilterRig (int width = 460)
    {
        bar.setSize (width, 24);
        bar.setVisible (true);
        bar.onFilterChanged = [this] (const MediaExplorerFilterState& s) { sent.push_back (s); };
        // The bar only reports that its layout changed; its owner picks the height, here 54 pixels
        // expanded and 24 collapsed, and keeps the width.
        bar.onLayoutChanged = [this]
        {
            ++layouts;
            bar.setSize (bar.getWidth(), bar.isExpanded() ? 54 : 24);
        };
    }

    // Typing goes through the text editor, whose change reports arrive as posted messages.
    void type (tq::TextField& field, const juce::String& text)
    {
        // One character at a time with a pump after each, so "120" gives the three reports 1, 12
        // and 120 that a test can count.
        for (auto c : text)
        {
            field.editor.insertTextAtCaret (juce::String::charToString (c));
            vbtest::pumpMessages (5);
        }
    }
};
} // namespace

TEST (MediaExplorerFilter, TempoFieldsSendEveryEdit)
{
    FilterRig rig;
    vbtest::Mouse mouse (rig.bar);
    mouse.clickOn (rig.bar.detailsButton);
    EXPECT_TRUE (rig.bar.isExpanded());
    EXPECT_EQ (rig.layouts, 1);
    EXPECT_TRUE (rig.bar.bpmFromField.isVisible() && rig.bar.keySelect.isVisible() && rig.bar.oneShotButton.isVisible());
    EXPECT_TRUE (rig.sent.empty()); // showing the details changes no filter

    rig.type (rig.bar.bpmFromField, "120");
    ASSERT_EQ (rig.sent.size(), 3u);
    EXPECT_EQ (rig.sent[0].bpmMin, 1);
    EXPECT_EQ (rig.sent[1].bpmMin, 12);
    EXPECT_EQ (rig.sent[2].bpmMin, 120);
    rig.type (rig.bar.bpmFromField, "x5"); // a letter is refused, a fourth digit too
    EXPECT_EQ (rig.bar.bpmFromField.getText(), "120");
    EXPECT_EQ (rig.sent.back().bpmMin, 120);
    // The true asks the editor to send its change message; an emptied field then reports 0.
    rig.bar.bpmFromField.editor.setText ({}, true);
    vbtest::pumpMessages (5);
    EXPECT_EQ (rig.sent.back().bpmMin, 0);

    mouse.clickOn (rig.bar.detailsButton);
    EXPECT_FALSE (rig.bar.isExpanded());
    EXPECT_FALSE (rig.bar.bpmFromField.isVisible());
    EXPECT_EQ (rig.layouts, 2);
}

TEST (MediaExplorerFilter, LoopAndOneShotExcludeEachOther)
{
    FilterRig rig;
    vbtest::Mouse mouse (rig.bar);
    mouse.clickOn (rig.bar.detailsButton);

    mouse.clickOn (rig.bar.oneShotButton);
    EXPECT_TRUE (rig.sent.back().oneShotsOnly);
    mouse.clickOn (rig.bar.loopButton);
    EXPECT_TRUE (rig.sent.back().loopsOnly);
    EXPECT_FALSE (rig.sent.back().oneShotsOnly);
    EXPECT_FALSE (rig.bar.oneShotButton.active);
    mouse.clickOn (rig.bar.loopButton);
    EXPECT_FALSE (rig.sent.back().loopsOnly || rig.sent.back().oneShotsOnly);
    // Three clicks, three reports: switching loop on and one-shot off arrives as a single state.
    EXPECT_EQ (rig.sent.size(), 3u);
}

TEST (MediaExplorerFilter, ClearFiltersBadgeAndBusy)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        vbtest::ThemeScope scope (themeName);
        // Read after the scope has set the theme, because the pixel checks compare against this
        // theme's accent colour.
        const auto& theme = *tq::Themes::getInstance().theme;
        FilterRig rig;
        vbtest::Mouse mouse (rig.bar);
        mouse.clickOn (rig.bar.detailsButton);
        EXPECT_FALSE (rig.bar.clearButton.isVisible());

        rig.type (rig.bar.searchField, "kick");
        rig.type (rig.bar.bpmFromField, "90");
        rig.bar.keySelect.setSelectedId (34, true); // "Am"
        EXPECT_EQ (rig.sent.back().key, "Am");
        EXPECT_EQ (rig.sent.back().searchText, "kick");
        // Search text, lower tempo and key make three active filters.
        EXPECT_EQ (rig.sent.back().countActive(), 3);
        EXPECT_TRUE (rig.bar.clearButton.isVisible());

        auto image = vbtest::saveSnapshot (rig.bar, "mediaexplorer", "filter-bar-expanded-" + themeName);
        // The badge begins 4 pixels right of the search field. The sample lies 3 pixels inside it,
        // at half the height of the 24 pixel first row.
        const int badgeX = rig.bar.getSearchX() + rig.bar.getSearchWidth() + 4;
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (badgeX + 3, 12), theme.accentColor()))
            << vbtest::colourAt (image, badgeX + 3, 12).toStdString();

        // Busy: the first row's controls and the badge go, the state stays.
        rig.bar.setBusy (true);
        EXPECT_FALSE (rig.bar.searchField.isVisible() || rig.bar.detailsButton.isVisible() || rig.bar.clearButton.isVisible());
        image = vbtest::saveSnapshot (rig.bar, "mediaexplorer", "filter-bar-busy-" + themeName);
        EXPECT_FALSE (vbtest::nearColour (image.getPixelAt (badgeX + 3, 12), theme.accentColor()));
        rig.bar.setBusy (false);
        EXPECT_TRUE (rig.bar.clearButton.isVisible());

        // One notification with an empty state; the fields' own change reports stay silent.
        const auto before = rig.sent.size();
        mouse.clickOn (rig.bar.clearButton);
        // Gives late change reports from the emptied fields time to arrive, so that the count
        // below would catch them.
        vbtest::pumpMessages (20);
        ASSERT_EQ (rig.sent.size(), before + 1);
        EXPECT_TRUE (rig.sent.back().isEmpty());
        EXPECT_TRUE (rig.bar.getState().isEmpty());
        EXPECT_EQ (rig.bar.searchField.getText(), "");
        EXPECT_EQ (rig.bar.bpmFromField.getText(), "");
        EXPECT_EQ (rig.bar.keySelect.text, " ");
        EXPECT_FALSE (rig.bar.clearButton.isVisible());
        vbtest::saveSnapshot (rig.bar, "mediaexplorer", "filter-bar-cleared-" + themeName);
    }
}

TEST (MediaExplorerFilter, LayoutAndKeyChoices)
{
    FilterRig narrow (200);
    narrow.bar.resized();
    const int d = juce::roundToInt (narrow.bar.detailsButton.getContentWidth());
    // The search field is centred, (200 - 150) / 2 = 25, unless the details button needs more
    // room: with d = 40 it would start at 50. The 600 pixel bar below has space enough and gets
    // (600 - 150) / 2 = 225.
    EXPECT_EQ (narrow.bar.getSearchX(), std::max (d + 10, 25));
    EXPECT_EQ (narrow.bar.searchField.getX(), narrow.bar.getSearchX());
    EXPECT_EQ (narrow.bar.searchField.getWidth(), 150);
    EXPECT_EQ (narrow.bar.clearButton.getX(), narrow.bar.getSearchX() + 174);

    FilterRig wide (600);
    EXPECT_EQ (wide.bar.getSearchX(), 225);
    EXPECT_EQ (wide.bar.detailsButton.getX(), 225 - d - 4);

    // The key choice: " " for no key, then the key table in its order, by code.
    const std::vector<std::pair<int, const char*>> picks { { 0, " " }, { 1, "C" }, { 34, "Am" }, { 77, "Bm7" } };
    for (const auto& [id, text] : picks)
    {
        // Id 0 has to send a report although no key was chosen before, because the vector is still
        // empty on this first pass and back() needs an entry.
        wide.bar.keySelect.setSelectedId (id, true);
        EXPECT_EQ (wide.bar.keySelect.text, text) << id;
        EXPECT_EQ (wide.sent.back().key, id == 0 ? juce::String() : juce::String (text)) << id;
    }
}
