/*
 * Checks tq::SearchableSelect, a select whose opened part, filter, holds a search field, a clear
 * button and a scrolled list. Typed text goes through the field's onTextChange to the filter,
 * which lists only the matching items; a click on a row then goes back to the select, which
 * reports it through onChange and closes. SearchRig hooks into both callbacks to record picks and
 * count finished searches. Text changes arrive from the message loop, so type() has to wait before
 * anything is checked.
 */
#include "DropDownRig.h"
#include "tqgui/components/SearchableSelect.h"

#include <gtest/gtest.h>

namespace
{
struct SearchRig
{
    SearchRig()
    {
        select.setBounds (30, 40, 180, 22);
        rig.editor.content.addAndMakeVisible (select);
        select.onChange = [this] (int id, const juce::String& text) { picks.emplace_back (id, text); };
        for (auto [text, id] : { std::pair<const char*, int> { "Kick", 1 }, { "Snare", 2 }, { "kick 2", 3 } })
            select.addItem (text, id);
        auto& field = select.filter.searchField;
        // The capture copies the field's own handler before the assignment replaces it. The
        // wrapper must call that copy, or typing would no longer filter, and it counts afterwards
        // so that the count means a finished search.
        field.onTextChange = [this, filterText = field.onTextChange] (const juce::String& text)
        {
            filterText (text);
            ++searches;
        };
    }

    // Types into the search field as a user would: the change arrives from the message loop.
    void type (const juce::String& text)
    {
        const auto before = searches;
        // Inserts at the caret and replaces nothing, so text from an earlier call stays in front.
        select.filter.searchField.editor.insertTextAtCaret (text);
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return searches > before; }));
    }

    // Gives the rows as listed now. Row numbers elsewhere count these rows too, not all the items.
    std::vector<juce::String> listed()
    {
        std::vector<juce::String> texts;
        auto& rows = select.filter.list.getList();
        for (int i = 0; i < rows.getNumRows(); ++i)
            texts.push_back (rows.getRow (i).text);
        return texts;
    }

    // Declared before the select, so the editor outlives the component placed in it.
    vbtest::OverlayEditorRig rig;
    tq::SearchableSelect select { tq::Theme::searchableSelectDefault };
    std::vector<std::pair<int, juce::String>> picks;
    int searches = 0;
};
} // namespace

TEST (TqSearchableSelect, FiltersByTextAnywhereIgnoringCase)
{
    SearchRig r;
    r.select.setSelectedId (3);
    ASSERT_TRUE (r.select.open());
    EXPECT_FALSE (r.select.filter.clearButton.isVisible());

    r.type ("KI");
    EXPECT_EQ (r.listed(), (std::vector<juce::String> { "Kick", "kick 2" }));
    EXPECT_TRUE (r.select.filter.clearButton.isVisible());
    EXPECT_TRUE (r.select.filter.list.getList().getRow (1).active) << "the selection stays selected";

    // The field now holds "KIzz", which no item contains.
    r.type ("zz");
    EXPECT_TRUE (r.listed().empty());
    EXPECT_FALSE (r.select.filter.list.scrollbarShown);

    // An item added during a search is listed only when it matches.
    r.select.filter.searchField.editor.setText ("are", false);
    // setText with false sends no change message, so the filter has to be applied by hand.
    r.select.filter.applyFilter ("are");
    r.select.addItem ("Hat", 4);
    r.select.addItem ("Snare 2", 5);
    EXPECT_EQ (r.listed(), (std::vector<juce::String> { "Snare", "Snare 2" }));

    // The clear button lists everything again, the selection selected.
    r.rig.mouse.clickOn (r.select.filter.clearButton);
    EXPECT_EQ (r.listed(), (std::vector<juce::String> { "Kick", "Snare", "kick 2", "Hat", "Snare 2" }));
    EXPECT_TRUE (r.select.filter.searchField.getText().isEmpty());
    EXPECT_FALSE (r.select.filter.clearButton.isVisible());
    EXPECT_TRUE (r.select.filter.list.getList().getRow (2).active);
    EXPECT_TRUE (r.picks.empty()) << "filtering reports nothing";

    // A pick reports, closes and keeps the search text until the next opening, which starts unfiltered.
    r.type ("sn");
    // Under "sn" the rows are Snare and Snare 2, so row 1 is the item with id 5.
    r.rig.mouse.clickOn (r.select.filter.list.getList().getRow (1));
    ASSERT_EQ (r.picks.size(), 1u);
    EXPECT_EQ (r.picks[0], std::make_pair (5, juce::String ("Snare 2")));
    EXPECT_EQ (r.select.text, "Snare 2");
    EXPECT_TRUE (r.select.hasValue);
    EXPECT_FALSE (r.select.isOpen());
    EXPECT_EQ (r.select.filter.searchField.getText(), "sn");
    r.rig.mouse.clickOn (r.select);
    EXPECT_TRUE (r.select.isOpen());
    EXPECT_TRUE (r.select.filter.searchField.getText().isEmpty());
    EXPECT_EQ (r.listed().size(), 5u);

    // An outside press closes without a report.
    r.rig.mouse.click ({ 590, 400 });
    EXPECT_FALSE (r.select.isOpen());
    EXPECT_EQ (r.picks.size(), 1u);
}

TEST (TqSearchableSelect, OpensAtTheSpecifiedBoundsAlsoInAStandaloneWindow)
{
    SearchRig r;
    droptest::StandaloneFrame frame (r.rig.editor);
    ASSERT_TRUE (r.select.open());
    const auto& f = r.select.filter;
    const auto& fs = f.getStyle();
    const auto& listStyle = f.list.getStyle();
    const auto& rows = f.list.getList();
    // The width at which the widest row fits beside the scrollbar, with the gap and both paddings.
    const auto needed = f.list.scrollbarWidth + listStyle.scrollbarGap + 2 * listStyle.padding + rows.contentWidth + 2 * fs.padding;
    // At least as wide as the select, and wider only for long rows, up to 250: a need of 210 gives
    // 210, one of 300 gives 250.
    const auto width = 180 > needed ? 180.0f : juce::jmin (250.0f, needed);
    // Search field, gap and all rows with their paddings, cut at 200; longer lists scroll.
    const auto height = juce::jmin (200.0f, fs.padding + f.getSearchFieldHeight() + fs.fieldGap + 2 * listStyle.padding + rows.contentHeight + fs.padding);
    // Directly below the select, flush with its left edge: x is 30 and y is 40 + 22 = 62.
    EXPECT_TRUE (droptest::shownAt (r.rig.editor, r.select.filter, { 30, 62, width, height }))
        << r.rig.editor.widgetOverlay.getShownRectangle().toString();
    r.rig.editor.widgetOverlay.close();

    // An id that no item has shows an empty text but still counts as a value.
    r.select.setSelectedId (42);
    EXPECT_TRUE (r.select.text.isEmpty());
    EXPECT_TRUE (r.select.hasValue);
    EXPECT_TRUE (r.picks.empty());
}

TEST (TqSearchableSelect, SnapshotsClosedOpenAndFiltered)
{
    SearchRig r;
    // Ids from 100 up stay clear of the rig's 1 to 3.
    for (int i = 0; i < 20; ++i)
        r.select.addItem ("Sample " + juce::String (i + 1), 100 + i);
    r.select.setSelectedId (2);
    droptest::snapshotInBothThemes (r.rig.editor, "searchable-select-closed", [&] { r.rig.editor.widgetOverlay.close(); });
    droptest::snapshotInBothThemes (r.rig.editor, "searchable-select-open", [&] { r.select.open(); });
    droptest::snapshotInBothThemes (r.rig.editor, "searchable-select-filtered", [&]
    {
        r.select.open();
        // Only Kick and kick 2 contain "ki", so the Sample rows drop out of the picture.
        r.type ("ki");
    });
    r.rig.editor.widgetOverlay.close();
}
