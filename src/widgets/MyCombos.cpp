/*
 * Implements the drop-downs: a box that opens a pop-up holding a list, a scrollable list, or a
 * grid of texts, colours or icons. The pop-up is a child of the box's component, so opening
 * enlarges the component and closing shrinks it; the members x, y, width and height keep
 * describing the closed box. A press or a gain of focus opens it. A choice in the pop-up reaches
 * the derived setSelectedId, which updates the box, tells the owner and closes. Escape, a loss of
 * focus or the editor's overlay close it without a choice.
 */
#include "widgets/MyCombos.h"

#include "widgets/MyText.h"
#include "model/Palette.h"

// The guard that keeps the press which focused a drop-down (and so opened it) from closing it again.
static constexpr int focusGuardMs = 10;

// The pop-up is a member of the derived widget and not yet constructed here, so only its reference
// is stored. The derived constructor calls attachPopup from its body, once the member exists.
MyDropDown::MyDropDown (juce::Component& popup_, int width_, int height_, int alignment_)
    : popup (popup_), width (width_), height (height_), alignment (alignment_)
{
}

void MyDropDown::attachPopup()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    popup.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    popup.setWantsKeyboardFocus (true);
    addKeyListener (this);
    popup.setAlwaysOnTop (true);
    // Added without being shown; openPopup makes it visible.
    addChildComponent (popup);
    setBounds (0, 0, width, height);
    popup.setTopLeftPosition (0, height);
}

MyDropDown::~MyDropDown()
{
    // The desktop keeps plain pointers to its listeners, so a widget destroyed while open must
    // take itself off the list.
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeKeyListener (this);
    // The pop-up (a member of the derived widget) is gone already: only the overlay is let go.
    if (auto* overlay = pressCatcher.getComponent(); overlay != nullptr && overlay->getDropDownAround() == this)
    {
        // Cleared before closing: the callback's safe pointer is still valid at this point, and
        // closePopup would touch the destroyed pop-up.
        overlay->onClose = nullptr;
        overlay->close();
    }
}

// An argument of -1 keeps the current value, so -1 cannot be used as a position. An open drop-down
// stays open and takes its enlarged bounds.
void MyDropDown::placeBox (int newX, int newY, int newWidth)
{
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newWidth != -1)
        width = newWidth;
    setBounds (open ? openBounds() : getClosedBounds());
}

// A pop-up wider than the box adds its width to the box's instead of replacing it, which leaves
// room for the offset. Width 100, height 24, a 150 by 200 pop-up and offset 25 at x 300 give left
// edge 275, width 250 and height 224.
juce::Rectangle<int> MyDropDown::openBounds() const
{
    const int openWidth = popup.getWidth() > width ? width + popup.getWidth() : width;
    return { x - openOffsetX, y, openWidth, height + popup.getHeight() };
}

void MyDropDown::openPopup()
{
    // Set before the focus is taken below: focusGained opens a closed drop-down, and would
    // otherwise start a second opening from inside this one.
    open = true;
    popup.setVisible (true);
    setBounds (openBounds());
    setAlwaysOnTop (true);
    popupOpened();
    repaint();

    // The list takes the keyboard as it opens, whatever had it: a press on the box opens it even when
    // the press gave it no focus. Focus moved away later without a focus loss is taken back.
    juce::Desktop::getInstance().addFocusChangeListener (this);
    if (! hasKeyboardFocus (true))
        grabKeyboardFocus();

    // Outside an editor (a widget on its own) there is no overlay: focus loss alone closes it.
    auto* overlay = tq::findWidgetOverlay (*this);
    // An overlay that already surrounds this drop-down has its callback in place and is left as it
    // is.
    if (overlay != nullptr && overlay->getDropDownAround() != this)
    {
        pressCatcher = overlay;
        overlay->showAround (*this);
        // The overlay can outlive this widget, hence the safe pointer. The test of open ends the
        // circle in which closePopup closes the overlay and the overlay reports back.
        overlay->onClose = [safe = juce::Component::SafePointer<MyDropDown> (this)]
        {
            if (auto* dropDown = safe.getComponent(); dropDown != nullptr && dropDown->open)
                dropDown->closePopup();
        };
    }
}

// Also runs when nothing is open, since each setSelectedId ends here; it then just sets the closed
// bounds again. open turns false before the overlay is closed, so its callback finds nothing to
// do. The overlay is closed only while it still surrounds this drop-down, as another one may have
// taken it over.
void MyDropDown::closePopup()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    open = false;
    popup.setVisible (false);
    setBounds (getClosedBounds());
    setAlwaysOnTop (false);
    repaint();
    if (auto* overlay = pressCatcher.getComponent(); overlay != nullptr && overlay->getDropDownAround() == this)
        overlay->close();
    pressCatcher = nullptr;
}

MyState MyDropDown::boxState() const noexcept
{
    if (disabled)
        return myDisabled;
    if (open || highlighted)
        return myDown;
    return hover ? myHover : myNormal;
}

// Right-aligns the glyph arrowRight short of the box's right edge: with width 100 and arrowRight 6
// it ends 94 from boxX(). The member width is used because the component may be wider while open.
void MyDropDown::drawArrow (juce::Graphics& g, const juce::String& glyph, float glyphSize, int arrowRight, juce::Colour colour)
{
    g.setColour (colour);
    mytext::drawGlyph (g, glyph, glyphSize, { boxX(), 0, width - arrowRight, height }, juce::Justification::centredRight);
}

void MyDropDown::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void MyDropDown::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void MyDropDown::mouseDown (const juce::MouseEvent&)
{
    // The press that gives focus has already opened the pop-up through focusGained; within the
    // guard time it is dropped here, before it can toggle or reach onPress.
    if (focusGuard || refusesPress())
        return;
    if (open)
        closePopup();
    else
        openPopup();
    // Called after the toggle, with the closed box's bounds whichever way it went.
    if (onPress)
        onPress (x, y, width, height);
}

void MyDropDown::focusGained (FocusChangeType)
{
    focusGuard = true;
    startTimer (focusGuardMs);
    // Only focus that arrives with the pointer on the widget opens it; focus moved here by other
    // means does not.
    if (! open && hover && ! refusesPress())
        openPopup();
}

void MyDropDown::timerCallback()
{
    focusGuard = false;
    stopTimer();
}

void MyDropDown::focusLost (FocusChangeType)
{
    // Losses while the focus is still settling after a gain do not close the pop-up.
    if (focusGuard)
        return;
    // Using the pop-up's scrollbar can take the focus away; it is fetched back so that scrolling
    // does not close the list. Drop-downs without a scrollbar give null.
    if (const auto* scrollbar = popupScrollbar(); scrollbar != nullptr && (scrollbar->isHovered() || scrollbar->isDragging()))
    {
        grabKeyboardFocus();
        return;
    }
    closePopup();
}

void MyDropDown::globalFocusChanged (juce::Component* focused)
{
    // A window that gets the display's focus back hands the keyboard straight to the component that
    // had it when the window lost it, and never tells the one that has it now. After a menu command
    // (its window took the display's focus), the press that opens a list brings the window back: the
    // list opened with the focus, then the field it covers got the keys while the list stayed open.
    // Told a moment after the change: the focus may have moved on since.
    if (! open || ! isShowing() || focused == nullptr || focused == this || isParentOf (focused)
        || focused != juce::Component::getCurrentlyFocusedComponent() || focused->getTopLevelComponent() != getTopLevelComponent())
        return;
    grabKeyboardFocus();
}

bool MyDropDown::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // There is no keyboard navigation in the pop-up; every key is consumed. Escape closes it without a
    // choice.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && open)
        closePopup();
    return true;
}

// The width is 0 until setComboBounds supplies one, and paint draws nothing before that.
MyCombo::MyCombo (ComboTheme& style_) : MyDropDown (list, 0, style_.height, 0), style (style_), list (style_.list)
{
    attachPopup();
    list.onChange = [this] (int id) { setSelectedId (id, true); };
}

void MyCombo::setComboBounds (int newX, int newY, int newWidth)
{
    // Comes first because it resolves a newWidth of -1, and the list then takes the resulting
    // width.
    placeBox (newX, newY, newWidth);
    list.setBounds (0, height, width, list.boxHeight);
}

void MyCombo::addItem (const juce::String& itemText, int id)
{
    list.addItem (itemText, id);
    repaint();
}

// An id that is not in the list empties the caption, yet onChange still receives that id. The
// caption is set before the callback, which can read it, and the pop-up closes afterwards, with or
// without notification.
void MyCombo::setSelectedId (int id, bool notify)
{
    const int index = list.setSelectedId (id);
    text = index >= 0 ? list.getItem (index).text : juce::String();
    repaint();
    if (notify && onChange)
        onChange (id);
    closePopup();
}

void MyCombo::paint (juce::Graphics& g)
{
    if (width == 0)
        return;
    const auto& colours = style.colours[(size_t) boxState()];
    drawBox (g, 0.0f, 0.0f, (float) width, (float) height, style.borderWidth, style.cornerRadius, colours.fill, colours.border);
    g.setColour (colours.text);
    // With width 120, textLeft 8 and textRight 20 the caption runs from 8 to 100, clear of the
    // arrow.
    mytext::draw (g, text, style.font, style.fontSize, { style.textLeft, 0, width - style.textRight - style.textLeft, height },
                  juce::Justification::centredLeft);
    drawArrow (g, style.arrowGlyph, style.glyphSize, style.arrowRight, colours.text);
}

MyGridCombo::MyGridCombo (ComboGridTheme& style_) : MyDropDown (grid, 0, style_.height, 0), style (style_), grid (style_.grid)
{
    attachPopup();
    grid.onChange = [this] (int id) { setSelectedId (id, true); };
}

void MyGridCombo::setComboBounds (int newX, int newY, int newWidth, int newOpenOffsetX, int gridWidth, int columns)
{
    // Set before placeBox, which reads it through openBounds when the grid is open.
    openOffsetX = newOpenOffsetX;
    placeBox (newX, newY, newWidth);
    grid.setGridBounds (0, height, gridWidth, columns);
}

void MyGridCombo::addItem (const juce::String& itemText, int id)
{
    grid.addItem (itemText, id);
    grid.setGridBounds (-1, -1, -1, -1);
    repaint();
}

void MyGridCombo::setSelectedId (int id, bool notify)
{
    grid.setSelectedId (id);
    const auto* item = grid.getSelectedItem();
    text = item != nullptr ? item->text : juce::String();
    repaint();
    if (notify && onChange)
        onChange (id);
    closePopup();
}

// Returns -1 when nothing is selected, so -1 should not be used as an item's id.
int MyGridCombo::getSelectedId() const
{
    const auto* item = grid.getSelectedItem();
    return item != nullptr ? item->id : -1;
}

void MyGridCombo::paint (juce::Graphics& g)
{
    const auto& colours = style.colours[(size_t) boxState()];
    // With an offset the open component starts left of the box, so box and caption are drawn from
    // boxX() instead of 0.
    const int bx = boxX();
    drawBox (g, (float) bx, 0.0f, (float) width, (float) height, style.borderWidth, style.cornerRadius, colours.fill,
             colours.border);
    g.setColour (colours.text);
    mytext::draw (g, text, style.font, style.fontSize, { bx + style.textLeft, 0, width - style.textRight - style.textLeft, height },
                  juce::Justification::centredLeft);
    drawArrow (g, style.arrowGlyph, style.glyphSize, style.arrowRight, colours.text);
}

MyScrollableCombo::MyScrollableCombo (ScrollableComboTheme& style_, int)
    : MyDropDown (list, 0, style_.height, 2), style (style_), list (style_.list)
{
    attachPopup();
    list.setOnChange ([this] (int id) { setSelectedId (id, true); });
    // A provisional size, as the width is still 0; setComboBounds replaces it.
    list.setListBounds (0, height, width, 100);
}

void MyScrollableCombo::setComboBounds (int newX, int newY, int newWidth, int newPopupHeight)
{
    placeBox (newX, newY, newWidth);
    popupHeight = newPopupHeight;
    list.setListBounds (0, height, juce::jmax (width, popupWidth), popupHeight);
}

// Call it again after adding items, as addItem does not measure. If the widest text is 80.3, both
// border widths are 1, both text margins 8, the separator 1, the padding 2 and the scrollbar 10, a
// row needs 85 + 16 + 2 = 103 and the pop-up 118. A maxWidth of 0 or less sets no limit; a limit
// below the box's width still leaves the list as wide as the box.
void MyScrollableCombo::fitPopupToItems (int maxWidth)
{
    // What a row's text needs (MyList's text area), then the frame and the scrollbar round the rows.
    const auto& rows = style.list.list;
    const auto font = rows.font.withHeight (rows.fontSize);
    float widest = 0.0f;
    for (int i = 0; i < list.getList().getNumItems(); ++i)
        widest = juce::jmax (widest, font.getStringWidthFloat (list.getList().getItem (i).text));
    const int rowWidth = (int) std::ceil (widest + 4.0f * rows.frameBorderWidth) + rows.textLeft + rows.textRight + 2;
    const auto& frame = style.list;
    popupWidth = rowWidth + 2 * frame.frameBorderWidth + frame.separatorWidth + frame.framePadding + frame.scrollbar.width;
    if (maxWidth > 0)
        popupWidth = juce::jmin (popupWidth, maxWidth);
    list.setListBounds (0, height, juce::jmax (width, popupWidth), popupHeight);
    // The open bounds follow the list's width, so they are set again after it changes.
    if (open)
        setBounds (openBounds());
}

// The list keeps its place below the first height pixels of the component, and the shift moves the
// whole component up. For y 300, height 24 and a list of 200, alignment 0 gives top 100 and a list
// from 124 to 324, ending level with the box; alignment 1 gives top 200, and 2 leaves it at 300.
juce::Rectangle<int> MyScrollableCombo::openBounds() const
{
    const int listHeight = list.getHeight();
    const int shift = alignment == 0 ? listHeight : alignment == 1 ? listHeight / 2 : 0;
    return { x, y - shift, juce::jmax (width, list.getWidth()), height + listHeight };
}

void MyScrollableCombo::addItem (const juce::String& itemText, int id)
{
    list.addItem (itemText, id);
    repaint();
}

void MyScrollableCombo::setSelectedId (int id, bool notify)
{
    const int index = list.setSelectedId (id);
    text = index >= 0 ? list.getList().getItem (index).text : juce::String();
    repaint();
    if (notify && onChange)
        onChange (id);
    closePopup();
}

void MyScrollableCombo::clear()
{
    // Only the list is emptied; the caption keeps its text until the next setSelectedId.
    list.clear();
}

void MyScrollableCombo::paint (juce::Graphics& g)
{
    // Opened over the box (alignments 0 and 1), the list hides it.
    if (width == 0 || (open && alignment != 2))
        return;
    const auto& colours = style.colours[(size_t) boxState()];
    drawBox (g, 0.0f, 0.0f, (float) width, (float) height, style.borderWidth, style.cornerRadius, colours.fill, colours.border);
    g.setColour (colours.text);
    mytext::draw (g, text, style.font, style.fontSize, { style.textLeft, 0, width - style.textRight - style.textLeft, height },
                  juce::Justification::centred);
    drawArrow (g, style.arrowGlyph, style.glyphSize, style.arrowRight, colours.text);
}

MyColourPicker::MyColourPicker (ColourPickerTheme& style_)
    : MyDropDown (grid, style_.width, style_.height, 1), style (style_), grid (style_.grid)
{
    attachPopup();
    grid.onChange = [this] (int paletteIndex) { setSelectedId (paletteIndex, true); };
}

void MyColourPicker::setPickerBounds (int newX, int newY, int gridWidth, int columns, int newAlignment)
{
    alignment = newAlignment;
    if (alignment == 2)
        openOffsetX = (gridWidth - width) / 2;
    placeBox (newX, newY, style.width);
    grid.setGridBounds (0, height, gridWidth, columns);
}

void MyColourPicker::addPaletteColour (int paletteIndex)
{
    grid.addPaletteColour (paletteIndex);
    grid.setGridBounds (-1, -1, -1, -1);
    repaint();
}

void MyColourPicker::setSelectedId (int paletteIndex, bool notify)
{
    grid.setSelectedPaletteIndex (paletteIndex);
    repaint();
    if (notify && onChange)
        onChange (paletteIndex);
    closePopup();
}

void MyColourPicker::paint (juce::Graphics& g)
{
    const auto& colours = style.colours[(size_t) boxState()];
    const int bx = boxX();
    drawBox (g, (float) bx, 0.0f, (float) width, (float) height, style.borderWidth, style.cornerRadius, colours.fill,
             colours.border);
    // With nothing selected the palette has no colour to show: no swatch is drawn.
    if (const auto* entry = findPaletteEntry (grid.getSelectedPaletteIndex()))
    {
        g.setColour (juce::Colour (entry->colour));
        // A square swatch with a margin of 4: a height of 24 gives 16 by 16.
        g.fillRect (bx + 4, 4, height - 8, height - 8);
    }
    drawArrow (g, style.arrowGlyph, style.glyphSize, style.arrowRight, colours.text);
}

MyIconPicker::MyIconPicker (IconPickerTheme& style_)
    : MyDropDown (grid, style_.width, style_.height, 1), style (style_), grid (style_.grid)
{
    attachPopup();
    grid.getGrid().onChange = [this] (int iconNumber) { setSelectedId (iconNumber, true); };
    grid.setViewBounds (0, height, -1, popupRequestedHeight, 6);
}

void MyIconPicker::setPickerBounds (int newX, int newY, int gridWidth, int columns, int newAlignment)
{
    // 999 means keep the alignment and its offset, so the picker can be moved or resized alone.
    if (newAlignment != 999)
    {
        alignment = newAlignment;
        if (alignment == 2)
            openOffsetX = (gridWidth - width) / 2;
    }
    placeBox (newX, newY, style.width);
    grid.setViewBounds (0, style.height != -1 ? height : -1, gridWidth, popupRequestedHeight, columns);
}

void MyIconPicker::setSelectedId (int iconNumber, bool notify)
{
    auto& icons = grid.getGrid();
    // With no cells there is nothing to select, but the owner is still notified and the pop-up
    // still closes.
    if (icons.getNumCells() > 0)
        icons.setSelectedIcon (iconNumber);
    icons.repaint();
    grid.scrollToSelected();
    repaint();
    if (notify && onChange)
        onChange (iconNumber);
    closePopup();
}

void MyIconPicker::paint (juce::Graphics& g)
{
    const auto& colours = style.colours[(size_t) boxState()];
    const int bx = boxX();
    drawBox (g, (float) bx, 0.0f, (float) width, (float) height, style.borderWidth, style.cornerRadius, colours.fill,
             colours.border);
    // Icon -1 (nothing selected) is outside the set and draws nothing.
    g.setColour (juce::Colours::white);
    // The icon is scaled into the same kind of square as a colour swatch, 4 in from the box's
    // edges.
    g.fillPath (getScaledIcon (getSelectedId(), (float) (bx + 4), 4.0f, (float) (height - 8), (float) (height - 8)));
    drawArrow (g, style.arrowGlyph, style.glyphSize, style.arrowRight, colours.text);
}
