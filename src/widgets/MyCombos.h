#pragma once

#include "tqgui/components/Overlay.h"
#include "widgets/MyGrids.h"
#include "widgets/MyList.h"

// The drop-down widgets of the My set. The pop-up is a child of the widget: opening grows the
// widget's own bounds over the pop-up and keeps it above its siblings, closing shrinks it back.
//
// While open inside an editor, the editor's widget overlay catches every press outside the widget:
// such a press closes the pop-up without a choice and reaches nothing beneath (no step toggled, no
// field focused). Escape closes it without a choice too; only a press on an item chooses.
// Keyboard focus decides what stays open as well: the press that gives a drop-down the focus opens it
// from focusGained, a 10 ms guard keeps that same press's mouseDown from closing it again, and losing
// the focus closes it. While open it owns the keyboard: focus handed elsewhere in its window without
// telling it (see globalFocusChanged) comes straight back.
//
// A choice in the pop-up selects it, notifies and closes; owners loading values call
// setSelectedId (value, false), which never notifies.
class MyDropDown : public juce::Component, public juce::KeyListener, public Shapes, public juce::Timer,
                   private juce::FocusChangeListener
{
public:
    ~MyDropDown() override;

    bool isOpen() const noexcept { return open; }
    bool isHovered() const noexcept { return hover; }
    bool isFocusGuarded() const noexcept { return focusGuard; }
    int getOpenOffsetX() const noexcept { return openOffsetX; }
    int getAlignment() const noexcept { return alignment; }
    // The bounds of the closed box in the parent.
    juce::Rectangle<int> getClosedBounds() const noexcept { return { x, y, width, height }; }
    juce::Component& getPopup() noexcept { return popup; }

    // Drawn in the disabled colours. Only MyScrollableCombo also refuses presses while disabled.
    bool disabled = false;
    // Drawn in the open colours.
    bool highlighted = false;

    // Receives the chosen id, palette index or icon number.
    std::function<void (int)> onChange;
    // Called after every press that toggles the pop-up, with the closed x, y, width and height.
    std::function<void (int, int, int, int)> onPress;

    void openPopup();
    void closePopup();

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    using juce::Component::keyPressed;
    void timerCallback() override;

protected:
    // The pop-up is a member of the derived widget: the base only keeps the reference until the
    // derived constructor calls attachPopup.
    MyDropDown (juce::Component& popup, int width, int height, int alignment);
    void attachPopup();

    // The bounds while open: the pop-up below the box, openOffsetX to its left, as wide as box and
    // pop-up together when the pop-up is wider than the box.
    virtual juce::Rectangle<int> openBounds() const;
    virtual void popupOpened() {}
    virtual bool refusesPress() const { return false; }
    // The pop-up's scrollbar: dragging it moves the focus into the pop-up without closing it.
    virtual const MyScrollbar* popupScrollbar() const { return nullptr; }

    void globalFocusChanged (juce::Component* focused) override;

    // disabled, then open (open or highlighted), then hover, else normal.
    MyState boxState() const noexcept;
    // Where the box is drawn: while open it stays where it was on the screen.
    int boxX() const noexcept { return open ? openOffsetX : 0; }
    void placeBox (int x, int y, int width);
    void drawArrow (juce::Graphics&, const juce::String& glyph, float glyphSize, int arrowRight, juce::Colour colour);

    juce::Component& popup;
    juce::Component::SafePointer<tq::WidgetOverlay> pressCatcher; // the overlay catching presses while open
    bool hover = false, open = false, focusGuard = false;
    int x = 0, y = 0, width = 0, height = 0;
    int openOffsetX = 0;
    int alignment = 0;
};

// A text choice; the pop-up is a MyList as wide as the box.
class MyCombo : public MyDropDown
{
public:
    explicit MyCombo (ComboTheme& style);

    void setComboBounds (int x, int y, int width);
    void addItem (const juce::String& text, int id);
    void setSelectedId (int id, bool notify);
    int getSelectedId() const { return list.getSelectedId(); }
    const juce::String& getText() const noexcept { return text; }
    MyList& getList() noexcept { return list; }

    void paint (juce::Graphics&) override;

private:
    ComboTheme& style;
    juce::String text;
    MyList list;
};

// A text choice laid out in a grid (a MyGridList), which may open wider than the box and to its left.
class MyGridCombo : public MyDropDown
{
public:
    explicit MyGridCombo (ComboGridTheme& style);

    // The grid keeps its width and columns unless they are given.
    void setComboBounds (int x, int y, int width, int openOffsetX, int gridWidth = -1, int columns = -1);
    void addItem (const juce::String& text, int id);
    void setSelectedId (int id, bool notify);
    void setOnChange (std::function<void (int)> callback) { onChange = std::move (callback); }
    int getSelectedId() const;
    const juce::String& getText() const noexcept { return text; }
    MyGridList& getGrid() noexcept { return grid; }

    void paint (juce::Graphics&) override;

private:
    ComboGridTheme& style;
    juce::String text;
    MyGridList grid;
};

// A text choice from a long list (a MyScrollableList). Alignment: 0 the list ends at the box's bottom,
// covering it; 1 the list is centred on the box; 2 (default) it opens below the box.
class MyScrollableCombo : public MyDropDown, public juce::SettableTooltipClient
{
public:
    MyScrollableCombo (ScrollableComboTheme& style, int unused);

    // -1 keeps x, y, width.
    void setComboBounds (int x, int y, int width, int popupHeight);
    // The pop-up as wide as its longest item needs (at most maxWidth, when above 0), never narrower
    // than the box, opening from the box's left edge: a narrow box with long names. Call after the
    // items are added.
    void fitPopupToItems (int maxWidth = 0);
    void setAlignment (int newAlignment) { alignment = newAlignment; }
    void addItem (const juce::String& text, int id);
    // Selects and scrolls the chosen row to the list's middle.
    void setSelectedId (int id, bool notify);
    void setOnChange (std::function<void (int)> callback) { onChange = std::move (callback); }
    int getSelectedId() const { return list.getSelectedId(); }
    // Empties the list; nothing is selected afterwards.
    void clear();
    const juce::String& getText() const noexcept { return text; }
    MyScrollableList& getList() noexcept { return list; }

    void paint (juce::Graphics&) override;

private:
    juce::Rectangle<int> openBounds() const override;
    bool refusesPress() const override { return disabled; }
    const MyScrollbar* popupScrollbar() const override { return &list.getScrollbar(); }

    ScrollableComboTheme& style;
    juce::String text;
    MyScrollableList list;
    int popupHeight = 100, popupWidth = 0;
};

// A box colour from the palette (a MyColourGrid); reports palette indexes.
class MyColourPicker : public MyDropDown, public juce::SettableTooltipClient
{
public:
    explicit MyColourPicker (ColourPickerTheme& style);

    // Alignment 2 centres the grid under the box.
    void setPickerBounds (int x, int y, int gridWidth, int columns, int alignment);
    void addPaletteColour (int paletteIndex);
    void setSelectedId (int paletteIndex, bool notify);
    int getSelectedId() const noexcept { return grid.getSelectedPaletteIndex(); }
    MyColourGrid& getGrid() noexcept { return grid; }

    void paint (juce::Graphics&) override;

private:
    ColourPickerTheme& style;
    MyColourGrid grid;
};

// An icon number from the icon set (a MyScrollableIconGrid, 6 columns, up to 230 pixels tall).
class MyIconPicker : public MyDropDown, public juce::SettableTooltipClient, public tq::Icons
{
public:
    explicit MyIconPicker (IconPickerTheme& style);

    // -1 keeps x and y; alignment 999 keeps the stored one, 2 centres the grid under the box.
    void setPickerBounds (int x, int y, int gridWidth, int columns, int alignment);
    void addIcon (int iconNumber) { grid.addIcon (iconNumber); }
    void setSelectedId (int iconNumber, bool notify);
    int getSelectedId() const noexcept { return grid.getGrid().getSelectedIcon(); }
    MyScrollableIconGrid& getGrid() noexcept { return grid; }

    void paint (juce::Graphics&) override;

private:
    void popupOpened() override { grid.scrollToSelected(); }
    const MyScrollbar* popupScrollbar() const override { return &grid.getScrollbar(); }

    IconPickerTheme& style;
    int popupRequestedHeight = 230;
    MyScrollableIconGrid grid;
};
