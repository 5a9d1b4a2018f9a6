#include "MyWidgetRig.h"
#include "widgets/MyCombos.h"
#include "model/Palette.h"

#include <gtest/gtest.h>

namespace
{
struct CombosFixture : ::testing::Test
{
    MyTheme theme;
    WidgetWindow window { 600, 500 };
    std::vector<int> changes;
    std::vector<juce::Rectangle<int>> presses;

    void watch (MyDropDown& dropDown)
    {
        dropDown.onChange = [this] (int value) { changes.push_back (value); };
        dropDown.onPress = [this] (int x, int y, int w, int h) { presses.push_back ({ x, y, w, h }); };
    }

    static void addInstruments (MyCombo& combo)
    {
        combo.addItem ("Piano", 1);
        combo.addItem ("Bass", 2);
        combo.addItem ("Strings", 3);
    }
};
} // namespace

// The press that focuses a closed combo opens it from focusGained; the same press's mouseDown falls
// inside the 10 ms guard and does not close it again. A press on another drop-down takes the focus,
// which closes the first: only one is open at a time.
TEST_F (CombosFixture, APressOpensOnceAndOnlyOneDropDownIsOpen)
{
    MyCombo first (theme.combo), second (theme.combo);
    for (auto* combo : { &first, &second })
    {
        addInstruments (*combo);
        window.addAndMakeVisible (*combo);
        watch (*combo);
    }
    first.setComboBounds (20, 20, 150);
    second.setComboBounds (220, 20, 150);
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (20, 20, 150, 24));

    window.userClick (inWindow (first, 40, 12));
    EXPECT_TRUE (first.hasKeyboardFocus (false));
    EXPECT_TRUE (first.isOpen());
    EXPECT_TRUE (first.getList().isVisible());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (20, 20, 150, 24 + 3 * 28 + 2));
    EXPECT_TRUE (presses.empty()); // the guarded press did nothing else
    saveSnapshot (first, "MyCombo-open");

    window.userClick (inWindow (second, 40, 12));
    EXPECT_TRUE (second.isOpen());
    EXPECT_FALSE (first.isOpen());
    EXPECT_FALSE (first.getList().isVisible());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (20, 20, 150, 24));

    // A press on the open, focused combo closes it and reports the closed bounds.
    window.userClick (inWindow (second, 40, 12));
    EXPECT_FALSE (second.isOpen());
    ASSERT_EQ (presses.size(), 1u);
    EXPECT_EQ (presses[0], juce::Rectangle<int> (220, 20, 150, 24));

    // Pressed again, it opens; a choice in its list selects, notifies and closes.
    window.userClick (inWindow (second, 40, 12));
    EXPECT_TRUE (second.isOpen());
    window.userMove (inWindow (second.getList(), 30, 2 * 28 + 10));
    window.userClick (inWindow (second.getList(), 30, 2 * 28 + 10));
    EXPECT_FALSE (second.isOpen());
    EXPECT_EQ (changes, (std::vector<int> { 3 }));
    EXPECT_EQ (second.getText(), "Strings");
    EXPECT_EQ (second.getSelectedId(), 3);
    saveSnapshot (second, "MyCombo-closed");
}

// Escape closes the list without a choice (the box back to its closed size); the next press opens it
// again and the press after it closes it.
TEST_F (CombosFixture, EscapeClosesTheComboWithoutAChoice)
{
    MyCombo combo (theme.roundCombo);
    addInstruments (combo);
    watch (combo);
    window.addAndMakeVisible (combo);
    combo.setComboBounds (20, 20, 150);
    combo.setSelectedId (2, false);

    window.userClick (inWindow (combo, 40, 12));
    ASSERT_TRUE (combo.isOpen());
    EXPECT_TRUE (window.userKey (juce::KeyPress ('a')));  // consumed, no effect
    EXPECT_TRUE (combo.isOpen());
    EXPECT_TRUE (window.userKey (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (combo.isOpen());
    EXPECT_FALSE (combo.getList().isVisible());
    EXPECT_EQ (combo.getHeight(), 24);
    EXPECT_EQ (combo.getSelectedId(), 2);
    EXPECT_TRUE (changes.empty());

    // The box shows its closed colours: the pointer is over it, so the hover border.
    window.userMove (inWindow (combo, 60, 12));
    EXPECT_EQ (pixel (paintOf (combo), 60, 0), theme.roundCombo.colours[myHover].border);
    saveSnapshot (combo, "MyRoundCombo-escaped");

    window.userClick (inWindow (combo, 40, 12));
    EXPECT_TRUE (combo.isOpen());
    EXPECT_TRUE (combo.getList().isVisible());
    window.userClick (inWindow (combo, 40, 12));
    EXPECT_FALSE (combo.isOpen());
    EXPECT_FALSE (combo.getList().isVisible());
    EXPECT_EQ (combo.getHeight(), 24);
    EXPECT_TRUE (changes.empty());
}

// Selecting from code notifies only when asked to; an unknown value selects the first item but is
// reported as passed.
TEST_F (CombosFixture, SetSelectedIdNotifiesOnlyWhenAsked)
{
    MyCombo combo (theme.combo);
    MyGridCombo gridCombo (theme.comboGrid);
    MyScrollableCombo scrollable (theme.scrollableCombo, 0);
    MyColourPicker colourPicker (theme.colourPicker);
    MyIconPicker iconPicker (theme.iconPicker);
    addInstruments (combo);
    for (int i = 1; i <= 4; ++i)
    {
        gridCombo.addItem ("Group " + juce::String (i), i);
        scrollable.addItem ("Note " + juce::String (i), i);
        colourPicker.addPaletteColour (i);
        iconPicker.addIcon (i);
    }
    for (auto* d : std::initializer_list<MyDropDown*> { &combo, &gridCombo, &scrollable, &colourPicker, &iconPicker })
        watch (*d);

    combo.setSelectedId (2, false);
    gridCombo.setSelectedId (3, false);
    scrollable.setSelectedId (4, false);
    colourPicker.setSelectedId (2, false);
    iconPicker.setSelectedId (3, false);
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (combo.getText(), "Bass");
    EXPECT_EQ (gridCombo.getText(), "Group 3");
    EXPECT_EQ (scrollable.getText(), "Note 4");
    EXPECT_EQ (colourPicker.getSelectedId(), 2);
    EXPECT_EQ (iconPicker.getSelectedId(), 3);

    combo.setSelectedId (99, true);
    EXPECT_EQ (combo.getText(), "Piano");
    EXPECT_EQ (combo.getSelectedId(), 1);
    gridCombo.setSelectedId (99, true);
    EXPECT_EQ (gridCombo.getText(), "Group 1");
    scrollable.setSelectedId (2, true);
    colourPicker.setSelectedId (4, true);
    iconPicker.setSelectedId (1, true);
    EXPECT_EQ (changes, (std::vector<int> { 99, 99, 2, 4, 1 }));

    // Emptied, the scrollable combo selects nothing.
    scrollable.clear();
    EXPECT_EQ (scrollable.getSelectedId(), -1);
}

TEST_F (CombosFixture, OpenBoundsOfGridCombosPickersAndScrollableCombos)
{
    // A grid combo of width 60 whose grid is 90 wide opens 150 wide, 15 pixels left of the box.
    MyGridCombo gridCombo (theme.comboGrid);
    for (int i = 1; i <= 8; ++i)
        gridCombo.addItem (juce::String (i), i);
    window.addAndMakeVisible (gridCombo);
    gridCombo.setComboBounds (100, 30, 60, 15, 90, 3);
    EXPECT_EQ (gridCombo.getGrid().getGridWidth(), 89); // (90 - 2) div 3 = 29 per cell
    gridCombo.setComboBounds (100, 30, 60, 15, 90, 2);
    ASSERT_EQ (gridCombo.getGrid().getGridWidth(), 90);
    gridCombo.openPopup();
    EXPECT_EQ (gridCombo.getBounds(), juce::Rectangle<int> (85, 30, 150, 24 + 4 * 28 + 2));
    gridCombo.setSelectedId (5, false);
    EXPECT_EQ (gridCombo.getBounds(), juce::Rectangle<int> (100, 30, 60, 24));
    gridCombo.openPopup();
    saveSnapshot (gridCombo, "MyGridCombo-open");
    gridCombo.closePopup();

    // An icon picker of width 49 with a 186-pixel grid and alignment 2: openOffsetX 68, 235 wide.
    MyIconPicker iconPicker (theme.iconPicker);
    for (int i = 0; i < 60; ++i)
        iconPicker.addIcon (i);
    window.addAndMakeVisible (iconPicker);
    iconPicker.setPickerBounds (300, 30, 186, 6, 2);
    EXPECT_EQ (iconPicker.getOpenOffsetX(), 68);
    EXPECT_EQ (iconPicker.getBounds(), juce::Rectangle<int> (300, 30, 49, 24));
    iconPicker.setSelectedId (33, false);
    iconPicker.openPopup();
    const auto& grid = iconPicker.getGrid();
    EXPECT_EQ (grid.getWidth(), 186);
    EXPECT_EQ (iconPicker.getBounds(), juce::Rectangle<int> (300 - 68, 30, 235, 24 + grid.getHeight()));
    EXPECT_EQ (grid.getHeight(), 230); // ten rows of 28 do not fit: the requested height
    EXPECT_EQ (iconPicker.getGrid().getOffset(), -54.0f); // opened scrolled towards the selected icon's row
    saveSnapshot (iconPicker, "MyIconPicker-open");
    iconPicker.closePopup();
    // 999 keeps the alignment.
    iconPicker.setPickerBounds (-1, 40, 186, 6, 999);
    EXPECT_EQ (iconPicker.getAlignment(), 2);
    EXPECT_EQ (iconPicker.getBounds(), juce::Rectangle<int> (300, 40, 49, 24));

    // A colour picker centred over a 176-pixel grid of 8 columns.
    MyColourPicker colourPicker (theme.colourPicker);
    for (const int index : boxPickerColours)
        colourPicker.addPaletteColour (index);
    window.addAndMakeVisible (colourPicker);
    colourPicker.setPickerBounds (300, 300, 176, 8, 2);
    EXPECT_EQ (colourPicker.getOpenOffsetX(), (176 - 49) / 2);
    colourPicker.setSelectedId (9, false);
    colourPicker.openPopup();
    EXPECT_EQ (colourPicker.getBounds(), juce::Rectangle<int> (300 - 63, 300, 49 + 176, 24 + 44));
    saveSnapshot (colourPicker, "MyColourPicker-open");
    colourPicker.closePopup();

    // The scrollable combo's alignments: 0 ends the list at the box's bottom, 1 centres it, 2 below.
    MyScrollableCombo scrollable (theme.scrollableCombo, 0);
    for (int i = 0; i < 12; ++i)
        scrollable.addItem ("C" + juce::String (i), i);
    window.addAndMakeVisible (scrollable);
    scrollable.setComboBounds (20, 300, 120, 100);
    for (const auto& [alignment, top] : { std::pair { 0, 200 }, { 1, 250 }, { 2, 300 } })
    {
        scrollable.setAlignment (alignment);
        scrollable.openPopup();
        EXPECT_EQ (scrollable.getBounds(), juce::Rectangle<int> (20, top, 120, 124)) << alignment;
        saveSnapshot (scrollable, "MyScrollableCombo-open-alignment" + juce::String (alignment));
        scrollable.closePopup();
        EXPECT_EQ (scrollable.getBounds(), juce::Rectangle<int> (20, 300, 120, 24));
    }
}

TEST_F (CombosFixture, ScrollableComboRefusesPressesWhileDisabledAndPickersShowTheirChoice)
{
    MyScrollableCombo scrollable (theme.scrollableCombo, 0);
    for (int i = 0; i < 30; ++i)
        scrollable.addItem ("Note " + juce::String (i), 60 + i);
    watch (scrollable);
    window.addAndMakeVisible (scrollable);
    scrollable.setComboBounds (20, 20, 120, 100);
    scrollable.setSelectedId (75, false);

    scrollable.disabled = true;
    window.userClick (inWindow (scrollable, 60, 12));
    EXPECT_FALSE (scrollable.isOpen());
    EXPECT_TRUE (presses.empty());
    saveSnapshot (scrollable, "MyScrollableCombo-disabled");

    scrollable.disabled = false;
    window.userMove ({ 500, 400 });
    window.userClick (inWindow (scrollable, 60, 12));
    EXPECT_TRUE (scrollable.isOpen());
    // Opened scrolled so that the selected row sits in the middle of the list.
    EXPECT_EQ (scrollable.getList().getOffset(), (float) juce::jmax (100 / 2 - 15 * 28, scrollable.getList().getScrollRange().getStart()));

    // Paging with the list's scrollbar keeps the combo open and focused.
    auto& bar = scrollable.getList().getScrollbar();
    const float before = scrollable.getList().getOffset();
    window.userClick (inWindow (bar, 6, 1));
    EXPECT_TRUE (scrollable.isOpen());
    EXPECT_GT (scrollable.getList().getOffset(), before);
    saveSnapshot (scrollable, "MyScrollableCombo-open");

    // A row chosen in the list notifies with its id.
    window.userMove (inWindow (scrollable.getList().getList(), 30, 40));
    const int row = scrollable.getList().getList().rowAt (40);
    window.userClick (inWindow (scrollable.getList().getList(), 30, 40));
    EXPECT_FALSE (scrollable.isOpen());
    EXPECT_EQ (changes, (std::vector<int> { 60 + row }));

    // The pickers paint their choice in the closed box.
    MyColourPicker colours (theme.colourPicker);
    for (const int index : boxPickerColours)
        colours.addPaletteColour (index);
    window.addAndMakeVisible (colours);
    colours.setPickerBounds (300, 20, 176, 8, 1);
    EXPECT_EQ (pixel (paintOf (colours), 10, 12), theme.colourPicker.colours[myNormal].fill); // nothing selected: no swatch
    colours.setSelectedId (22, false);
    EXPECT_EQ (pixel (paintOf (colours), 10, 12), juce::Colour (boxPaletteColour (22)));
    saveSnapshot (colours, "MyColourPicker");

    MyIconPicker icons (theme.iconPicker);
    for (int i = 0; i < 30; ++i)
        icons.addIcon (i);
    window.addAndMakeVisible (icons);
    icons.setPickerBounds (400, 20, 186, 6, 1);
    icons.setSelectedId (25, false);
    saveSnapshot (icons, "MyIconPicker");
}

// Dragging the scrollbar of a long pop-up (the note box's 156 icons, its 128 notes) moves the content
// with the thumb and stops at the first and at the last row, however far the pointer goes.
TEST_F (CombosFixture, DraggingAPopupScrollbarStopsAtTheFirstAndLastRow)
{
    MyIconPicker icons (theme.iconPicker);
    for (int i = 0; i < 156; ++i)
        icons.addIcon (i);
    window.addAndMakeVisible (icons);
    icons.setPickerBounds (150, 10, 186, 5, 2);
    icons.setSelectedId (0, false);

    MyScrollableCombo notes (theme.scrollableCombo, 0);
    for (int i = 0; i < 128; ++i)
        notes.addItem (juce::String (i) + " - Note", i);
    window.addAndMakeVisible (notes);
    notes.setComboBounds (400, 10, 185, 250);
    notes.setSelectedId (0, false);

    struct Case
    {
        const char* what;
        MyDropDown& dropDown;
        MyScrollbar& bar;
        std::function<float()> offset;
        std::function<juce::Range<int>()> range;
        std::function<int()> rowOffset;
        int frame; // the frame border: the first row's offset is -frame, its row offset 0
    };
    auto& grid = icons.getGrid();
    auto& list = notes.getList();
    const Case cases[] {
        { "icon grid", icons, grid.getScrollbar(), [&] { return grid.getOffset(); }, [&] { return grid.getScrollRange(); },
          [&] { return grid.getGrid().rowOffset; }, theme.iconPicker.grid.frameBorderWidth },
        { "list", notes, list.getScrollbar(), [&] { return list.getOffset(); }, [&] { return list.getScrollRange(); },
          [&] { return list.getList().rowOffset; }, theme.scrollableCombo.list.frameBorderWidth },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.dropDown.openPopup();
        ASSERT_TRUE (c.bar.isVisible());
        const auto range = c.range();
        ASSERT_LT (range.getStart(), range.getEnd());
        EXPECT_EQ (c.offset(), (float) -c.frame);
        EXPECT_EQ (c.bar.getThumbPos(), 0);

        // Down, in steps, and on past the bar's end: the last row.
        const int thumbCentre = c.bar.getThumbLength() / 2;
        window.press (inWindow (c.bar, 6, thumbCentre));
        for (int y = thumbCentre + 20; y < c.bar.getHeight() + 40; y += 20)
            window.press (inWindow (c.bar, 6, y));
        window.press (inWindow (c.bar, 6, c.bar.getHeight() - 1));
        window.release (inWindow (c.bar, 6, c.bar.getHeight() - 1));
        EXPECT_EQ (c.offset(), (float) range.getStart());
        EXPECT_EQ (c.rowOffset(), range.getStart() + c.frame);
        EXPECT_EQ (c.bar.getThumbPos(), c.bar.getFreeTrack());
        saveSnapshot (c.dropDown, juce::String ("MyPopup-scrolled-to-end-") + juce::String (c.what).replaceCharacter (' ', '-'));

        // Back up and past the top: the first row.
        const int bottomThumb = c.bar.getThumbPos() + c.bar.getThumbLength() / 2;
        window.press (inWindow (c.bar, 6, bottomThumb));
        for (int y = bottomThumb - 20; y > 0; y -= 20)
            window.press (inWindow (c.bar, 6, y));
        window.press (inWindow (c.bar, 6, 0));
        window.release (inWindow (c.bar, 6, 0));
        EXPECT_EQ (c.offset(), (float) -c.frame);
        EXPECT_EQ (c.rowOffset(), 0);
        EXPECT_EQ (c.bar.getThumbPos(), 0);
        c.dropDown.closePopup();
    }
}
