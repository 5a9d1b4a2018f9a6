#pragma once

#include "tqgui/components/TqGraphics.h"
#include <juce_gui_basics/juce_gui_basics.h>

namespace tq
{
class Themes;
struct TooltipStyle;

// The framework look-and-feel of the editor, of every text field's inner editor, of the file choosers
// and of the standalone program's own windows (audio settings, title bar, Options menu). Its colours come from the current theme: the owner calls
// applyThemeColours after a theme switch, then repaints. It draws the framework parts the program
// shows (scroll bars, tree-view arrows, popup menus, menu bars, tooltips) in the theme's styles.
// It must outlive every component that uses it.
class TQLookAndFeel : public juce::LookAndFeel_V4, public TqGraphics
{
public:
    TQLookAndFeel();

    // Default typeface (Roboto Regular) and the framework colour ids, from the current theme; also
    // takes the current theme's tooltip style, so tooltips follow a theme switch as well.
    void applyThemeColours();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                        int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getScrollbarButtonSize (juce::ScrollBar&) override { return 0; }

    // The program's text editors draw their own box; a file chooser's and a message window's (the
    // chooser's New Folder name) get the framework's.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    // A caret that blinks only while its editor has the focus (FocusedCaret).
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // A file chooser's row: the framework's, under the name the folder lists, with the size and date
    // columns in the name's colour.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;

    // A message window: the framework's box, its icon within the column left of the text.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;

    // A menu bar is transparent over its parent.
    void drawMenuBarBackground (juce::Graphics&, int, int, bool, juce::MenuBarComponent&) override {}
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    int getCachedThemeId() const noexcept { return themeId; }

private:
    juce::Font defaultFont (float height) const;

    int themeId = 0;
    Themes& themes;
    const TooltipStyle* tooltipStyle = nullptr;
    juce::Path tooltipShadowPath;
    juce::DropShadow tooltipShadow { juce::Colour (0x90000000), 4, {} };
};
} // namespace tq
