/*
 * Dresses JUCE's stock widgets in the current theme. It works in two ways: applyThemeColours
 * copies theme colours into JUCE's colour ids, which the inherited drawing code looks up, and the
 * draw overrides replace or extend that drawing where colours are not enough. The copies go stale
 * when the theme changes, so applyThemeColours has to run again then, while the scrollbar and tree
 * arrow read the live theme. Tooltips share state between two calls: getTooltipBounds prepares the
 * shadow that drawTooltip paints.
 */
#include "tqgui/components/TQLookAndFeel.h"
#include "tqgui/components/FocusedCaret.h"
#include "tqgui/Fonts.h"
#include "tqgui/Icons.h"
#include "tqgui/themes/Themes.h"

namespace tq
{
namespace
{
constexpr int checkIcon = 25;
} // namespace

TQLookAndFeel::TQLookAndFeel() : themes (Themes::getInstance())
{
    applyThemeColours();
}

juce::Font TQLookAndFeel::defaultFont (float height) const
{
    return Fonts::robotoRegular().withHeight (height);
}

// Later calls overwrite the same ids, so this serves both the first set-up and a theme change.
// Colours taken from a style that findStyle does not find keep their earlier values.
void TQLookAndFeel::applyThemeColours()
{
    auto& theme = *themes.theme;
    themeId = theme.id;
    // A pointer into the theme, not a copy. Both tooltip methods dereference it without a check,
    // so it has to be set before either runs, which the constructor sees to.
    tooltipStyle = &theme.tooltipStyle;

    setDefaultSansSerifTypeface (Fonts::robotoRegularTypeface()); // clears the typeface cache when it changes

    setColour (juce::ResizableWindow::backgroundColourId, theme.colors[Theme::backgroundColorSlot]);
    setColour (juce::Label::textColourId, theme.textColor());

    const auto& button = theme.buttonStyles[0][buttonNormal];
    setColour (juce::TextButton::buttonColourId, button.fillColor);
    setColour (juce::TextButton::textColourOffId, button.textColor);
    // An alpha of 64 out of 255 leaves about a quarter of the fill for buttons that are switched
    // on.
    setColour (juce::TextButton::buttonOnColourId, button.fillColor.withAlpha ((juce::uint8) 64));
    setColour (juce::TextButton::textColourOnId, button.textColor);

    if (const auto* select = findStyle (theme.selectStyles, 0, 0))
    {
        setColour (juce::ComboBox::backgroundColourId, select->fillColor);
        setColour (juce::ComboBox::textColourId, select->textColor);
        setColour (juce::ComboBox::buttonColourId, select->textColor);
        setColour (juce::ComboBox::arrowColourId, select->textColor);
        // JUCE looks the outline colour up whether or not the style wants a border, so a style
        // without one gets a transparent colour.
        const auto outline = select->showBorder ? select->borderColor : juce::Colours::transparentBlack;
        setColour (juce::ComboBox::outlineColourId, outline);
        setColour (juce::ComboBox::focusedOutlineColourId, outline);
    }

    // Menus, list boxes, toggle buttons, file lists and trees share this one button style, with
    // its hover state for highlighted rows, so that they match each other.
    const auto& item = theme.buttonStyles[8][buttonNormal];
    const auto& hoveredItem = theme.buttonStyles[8][buttonHover];
    setColour (juce::PopupMenu::backgroundColourId, item.fillColor);
    setColour (juce::PopupMenu::textColourId, item.textColor);
    setColour (juce::PopupMenu::headerTextColourId, item.textColor);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, hoveredItem.fillColor);
    setColour (juce::PopupMenu::highlightedTextColourId, hoveredItem.textColor);
    setColour (juce::ListBox::backgroundColourId, item.fillColor);
    setColour (juce::ListBox::textColourId, item.textColor);
    setColour (juce::ListBox::outlineColourId, item.showBorder ? item.borderColor : juce::Colours::transparentBlack);
    setColour (juce::ToggleButton::textColourId, item.textColor);
    setColour (juce::ToggleButton::tickDisabledColourId, item.textColor);
    setColour (juce::ToggleButton::tickColourId, theme.accentColor());

    if (const auto* field = findStyle (theme.textFieldStyles, 0, 0))
    {
        setColour (juce::TextEditor::textColourId, field->textColor);
        setColour (juce::TextEditor::backgroundColourId, field->fillColor);
        setColour (juce::TextEditor::highlightColourId, field->highlightColor);
        setColour (juce::TextEditor::highlightedTextColourId, field->highlightedTextColor);
        setColour (juce::TextEditor::outlineColourId, field->borderColor);
        setColour (juce::TextEditor::focusedOutlineColourId, theme.accentColor());
        setColour (juce::CaretComponent::caretColourId, field->caretColor);
        setColour (juce::FileBrowserComponent::filenameBoxBackgroundColourId, field->fillColor);
        setColour (juce::FileBrowserComponent::filenameBoxTextColourId, field->textColor);
    }

    // The framework's own windows: message boxes and the file chooser (its title, file list and path
    // box), each text on the background it is drawn on.
    const auto background = theme.colors[Theme::backgroundColorSlot];
    setColour (juce::AlertWindow::backgroundColourId, background);
    setColour (juce::AlertWindow::textColourId, theme.textColor());
    // If the item style has no border, a faint tint of the text colour stands in, so a message box
    // keeps a visible edge against what lies behind it.
    setColour (juce::AlertWindow::outlineColourId, item.showBorder ? item.borderColor : theme.textColor().withAlpha (0.3f));
    setColour (juce::FileChooserDialogBox::titleTextColourId, theme.textColor());
    setColour (juce::DirectoryContentsDisplayComponent::textColourId, item.textColor);
    setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, hoveredItem.fillColor);
    setColour (juce::DirectoryContentsDisplayComponent::highlightedTextColourId, hoveredItem.textColor);
    // These three read back the combo box colours, so they have to come after the block that sets
    // them. If no select style was found, they pick up whatever this look-and-feel already held.
    setColour (juce::FileBrowserComponent::currentPathBoxBackgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    setColour (juce::FileBrowserComponent::currentPathBoxTextColourId, findColour (juce::ComboBox::textColourId));
    setColour (juce::FileBrowserComponent::currentPathBoxArrowColourId, findColour (juce::ComboBox::arrowColourId));
    setColour (juce::TreeView::backgroundColourId, item.fillColor);
}

namespace
{
// A field the framework's windows hold, which draws no box of its own: a file chooser's "file:" box,
// a message window's field.
bool inFrameworkWindow (const juce::TextEditor& editor)
{
    // The search goes up through all ancestors, so a field nested several levels deep in such a
    // window is found too.
    return editor.findParentComponentOfClass<juce::FileBrowserComponent>() != nullptr
           || editor.findParentComponentOfClass<juce::AlertWindow>() != nullptr;
}
} // namespace

void TQLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The program's editors draw their own box (or none); the framework's windows' fields get the
    // framework's, in the theme's colours, so they can be seen and typed in.
    if (inFrameworkWindow (editor))
        juce::LookAndFeel_V4::fillTextEditorBackground (g, width, height, editor);
}

juce::CaretComponent* TQLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // JUCE's text editor takes ownership of the returned caret and deletes it.
    return new FocusedCaret (keyFocusOwner);
}

void TQLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // The same test as for the background, so a field gets both fill and outline from the
    // framework or neither.
    if (inFrameworkWindow (editor))
        juce::LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);
}

void TQLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                   bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                   bool isMouseOver, bool isMouseDown)
{
    // A held button outranks hover, so the thumb keeps its dragging look when the pointer slips
    // off the bar.
    const int state = isMouseDown ? 2 : (isMouseOver ? 1 : 0);
    const auto& style = themes.theme->scrollbarStyles[0][state];

    if (style.showTrack)
        drawBox (g, (float) x, (float) y, (float) width, (float) height, style.trackBorderWidth,
                 style.trackCornerRadius, style.trackColor, style.trackBorderColor);

    // Without a thumb the track alone is drawn.
    if (thumbSize <= 0)
        return;

    // The padding is cut out of the thumb's own extent on all four sides. In a vertical bar 12
    // wide at the origin, a thumb from 30 with size 40 and padding 2 is drawn at (2, 32), 8 wide
    // and 36 long.
    const auto p = style.padding;
    if (isScrollbarVertical)
        drawBox (g, (float) x + p, (float) (y + thumbStartPosition) + p, (float) width - 2.0f * p,
                 (float) thumbSize - 2.0f * p, style.thumbBorderWidth, style.thumbCornerRadius,
                 style.thumbColor, style.thumbBorderColor);
    else
        drawBox (g, (float) (x + thumbStartPosition) + p, (float) y + p, (float) thumbSize - 2.0f * p,
                 (float) height - 2.0f * p, style.thumbBorderWidth, style.thumbCornerRadius,
                 style.thumbColor, style.thumbBorderColor);
}

void TQLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                        bool isDirectory, bool isItemSelected, int itemIndex,
                                        juce::DirectoryContentsDisplayComponent& list)
{
    // The framework names the row after the file it makes of the listed name with getChildFile,
    // which reads a leading '~' as a home folder: a folder called "~" showed as the home folder's
    // name. The row shows the name the folder lists, while that entry is still the row's file.
    auto name = filename;
    // The row's index can be out of step with the directory list while that is being refreshed.
    // The listed name is therefore used only if the index is valid and leads to the same file;
    // otherwise the name passed in stays.
    if (juce::DirectoryContentsList::FileInfo info; list.directoryContentsList.getFileInfo (itemIndex, info)
                                                    && list.directoryContentsList.getDirectory().getChildFile (info.filename) == file)
        name = info.filename;

    // The framework draws the size and date columns in a fixed dark grey, which vanishes on the Dark
    // theme's grey list: it draws the row without them, and they follow in the name's colour, at the
    // places and size it gives them (a list wider than 450 pixels, files only).
    juce::LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, name, icon, {}, {}, isDirectory,
                                              isItemSelected, itemIndex, list);
    if (width <= 450 || isDirectory)
        return;

    const auto colourId = isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                         : juce::DirectoryContentsDisplayComponent::textColourId;
    // The display interface is not itself a Component, so a cast is needed to reach the colours
    // set on the list. If it fails, this look-and-feel's colours serve.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    g.setColour (listComponent != nullptr ? listComponent->findColour (colourId) : findColour (colourId));
    g.setFont ((float) height * 0.5f);
    // In a list 500 wide the size column starts at 350 and the date column at 400. Each stops 8
    // pixels short of its right end, which gives widths of 42 and 92.
    const auto sizeX = juce::roundToInt ((float) width * 0.7f);
    const auto dateX = juce::roundToInt ((float) width * 0.8f);
    g.drawFittedText (fileSizeDescription, sizeX, 0, dateX - sizeX - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

void TQLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                  juce::TextLayout& textLayout)
{
    // The framework's box and text places. Its icon is a shape 130 pixels wide, from outside the
    // window's corner across the title and the message; here it stands in the column the window
    // leaves left of the text (80 pixels), at the title's height, and its mark is cut out of it.
    constexpr int iconColumn = 80, iconSize = 44, textTop = 30;
    constexpr float cornerSize = 4.0f;

    // The outline is 2 thick and centred on the window's edge, so only its inner pixel shows. The
    // clip below is one pixel smaller on each side, which keeps the background fill from covering
    // that pixel; it also stays in force for the icon and the text.
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    // Stays 0 for a box without an icon, so the text then starts at the left edge.
    int iconSpaceUsed = 0;
    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        iconSpaceUsed = iconColumn;
        // The icon shrinks in a low window so that it stays above the buttons: with bounds 100
        // high and buttons 40 high, 100 - 30 - 40 leaves 30 instead of 44. At 8 or less it is left
        // out, but the text keeps its indent.
        const auto size = (float) juce::jmin (iconSize, bounds.getHeight() - textTop - getAlertWindowButtonHeight());
        if (size > 8.0f)
        {
            // Centred across the column: at full size there are (80 - 44) / 2 = 18 pixels on
            // either side.
            const juce::Rectangle<float> place ((float) bounds.getX() + ((float) iconColumn - size) * 0.5f, (float) textTop, size, size);
            juce::Path icon;
            juce::Rectangle<float> markArea;
            juce::Colour colour;
            juce::juce_wchar mark;
            if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
            {
                icon.addTriangle (place.getCentreX(), place.getY(), place.getRight(), place.getBottom(), place.getX(), place.getBottom());
                icon = icon.createPathWithRoundedCorners (size * 0.08f);
                // The triangle is narrow near its tip, so the mark keeps clear of the top 30
                // percent and sits just above the base. For a size of 44 the area is about 27
                // high, which is also the font height.
                markArea = place.withTrimmedTop (size * 0.3f).withTrimmedBottom (size * 0.08f);
                colour = juce::Colour (0xffe8531f);
                mark = '!';
            }
            else
            {
                icon.addEllipse (place);
                markArea = place.reduced (size * 0.15f);
                colour = juce::Colour (0xff00a0a8);
                // Icon types other than warning and info get the question mark.
                mark = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            }
            juce::GlyphArrangement glyph;
            glyph.addFittedText (Fonts::robotoBold().withHeight (markArea.getHeight()), juce::String::charToString (mark), markArea.getX(),
                                 markArea.getY(), markArea.getWidth(), markArea.getHeight(), juce::Justification::centred, 1);
            glyph.createPath (icon);
            // The glyph's outline was added to the same path as the shape. With even-odd filling,
            // an area inside both outlines counts as outside, so the mark becomes a hole that
            // shows the window's background.
            icon.setUsingNonZeroWinding (false);
            g.setColour (colour);
            g.fillPath (icon);
        }
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text starts at the same height as the icon, and its area ends above the buttons.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, textTop, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

void TQLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area, juce::Colour,
                                              bool isOpen, bool isMouseOver)
{
    const auto& theme = *themes.theme;
    // Taking 40 percent off each side leaves a fifth of the area: a 20 by 20 area gives an arrow
    // box with a side of 4. The smaller side is used below, so the arrow stays square in an oblong
    // area.
    const auto inner = area.reduced (area.getWidth() * 0.4f, area.getHeight() * 0.4f);
    const auto s = juce::jmin (inner.getWidth(), inner.getHeight());
    const auto box = juce::Rectangle<float> (s, s).withCentre (inner.getCentre());
    const auto left = box.getX();
    const auto top = box.getY();

    juce::Path chevron;
    // An open node gets an arrow pointing down, a closed one an arrow pointing right. Both leave
    // out a strip of about a fifth of the box at their open end, which makes the arrow flatter
    // than the square.
    if (isOpen)
    {
        chevron.startNewSubPath (left, top + 0.2f * s);
        chevron.lineTo (left + s / 2.0f, top + s);
        chevron.lineTo (left + s, top + 0.2f * s);
    }
    else
    {
        chevron.startNewSubPath (left + 0.18f * s, top);
        chevron.lineTo (left + s, top + s / 2.0f);
        chevron.lineTo (left + 0.18f * s, top + s);
    }

    // The alpha 0xbf is about 75 percent, so an arrow at rest is fainter than the node's text. The
    // colour that JUCE passes in is not used.
    g.setColour (isMouseOver ? theme.accentColor() : theme.textColor().withAlpha ((juce::uint8) 0xbf));
    g.strokePath (chevron, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void TQLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    // The framework's version-4 item, with the icon set's check mark for ticked items and a fainter
    // separator.
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Puts the one-pixel line in the middle: in an area 9 high, 4 rows are removed and the
        // line takes the fifth.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha ((juce::uint8) 76));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour replaces the menu's text colour, but not the highlighted one used
    // below.
    const auto textColour = textColourToUse == nullptr ? findColour (juce::PopupMenu::textColourId) : *textColourToUse;
    auto r = area.reduced (1);

    // A disabled item under the pointer gets no highlight and is drawn at half strength. The
    // colour chosen here stays current for the tick, the arrow, the text and the shortcut.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side margin is a twentieth of the width and reaches its limit of 5 pixels at a width of
    // 100.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text within a low row: 20 pixels allow a height of about 15.4, so the menu font's
    // 14 stays, while 13 pixels reduce it to 10.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // This column is removed even if the item has neither icon nor tick, so that plain and ticked
    // items start their text at the same place. An icon adds half a column of space after it.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        const auto tickArea = iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f);
        g.fillPath (Icons::getShared().getScaledIcon (checkIcon, tickArea.getX(), tickArea.getY(),
                                                      tickArea.getWidth(), tickArea.getHeight()));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the full menu font, so it does not shrink with the text in a low
        // row. Its strip is taken off the right first, which keeps text and shortcut from running
        // under it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();
        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        // Three quarters of the item's font, after any reduction for a low row: 14 becomes 10.5.
        small.setHeight (small.getHeight() * 0.75f);
        small.setHorizontalScale (0.95f);
        g.setFont (small);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font TQLookAndFeel::getPopupMenuFont()
{
    return defaultFont (14.0f);
}

juce::Font TQLookAndFeel::getMenuBarFont (juce::MenuBarComponent&, int, const juce::String&)
{
    return defaultFont (13.0f);
}

juce::Rectangle<int> TQLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> pointer,
                                                      juce::Rectangle<int> parent)
{
    const auto& style = *tooltipStyle;
    const auto font = style.font.withHeight (style.fontSize);
    // The size covers the text, a spare 6 pixels, and the inset and padding on both sides. A text
    // 100 wide with insetX 4 and paddingX 6 gives 100 + 6 + 8 + 12 = 126.
    const int w = (int) ((float) juce::roundToInt (font.getStringWidthFloat (tipText)) + 6.0f
                         + 2.0f * style.insetX + 2.0f * style.paddingX);
    const int h = (int) (2.0f * style.insetY + (float) juce::roundToInt (font.getHeight()) + 2.0f * style.paddingY);

    if (style.showShadow)
    {
        // The path is kept in a member for drawTooltip, which is given only the text and a size.
        // It is cleared first, because otherwise the outlines of earlier tips would pile up in it.
        tooltipShadowPath.clear();
        tooltipShadowPath.addRoundedRectangle (style.insetX, style.insetY, (float) w - 4.0f, (float) h - 6.0f, style.cornerRadius);
        tooltipShadow = juce::DropShadow (style.shadowColor, (int) style.shadowRadius,
                                          { (int) style.shadowOffsetX, (int) style.shadowOffsetY });
    }

    // The tip opens towards the roomier side of the parent. In a parent from 0 to 800, a tip 126
    // wide goes to 562 for a pointer at 700, and to 124 for a pointer at 100.
    int x = pointer.x > parent.getCentreX() ? pointer.x - w - 12 : pointer.x + 24;
    int y = pointer.y > parent.getCentreY() ? pointer.y - h - 6 : pointer.y + 6;

    // The range for jlimit would be upside down if the tip were wider than the parent, so that
    // case is handled first and pins the tip to the left edge.
    x = parent.getWidth() < w + 1 ? parent.getX() : juce::jlimit (parent.getX(), parent.getRight() - w, x);
    // The inner jmax does the same for the height: a tip taller than the parent starts at its top
    // edge.
    y = y < parent.getY() ? parent.getY() : juce::jmin (y, parent.getY() + juce::jmax (0, parent.getHeight() - h));

    // The size is cut to the parent's as well, and drawTooltip then fits the text into what is
    // left.
    return { x, y, juce::jmin (w, parent.getWidth()), juce::jmin (h, parent.getHeight()) };
}

void TQLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& style = *tooltipStyle;
    // Draws the path from the latest getTooltipBounds call, so that call has to come first. The
    // shadow goes under the fill.
    if (style.showShadow)
        tooltipShadow.drawForPath (g, tooltipShadowPath);

    g.setColour (style.fillColor);
    // The box stops short of the component's edges by the inset, which leaves the shadow room
    // inside the component's bounds.
    g.fillRoundedRectangle (style.insetX, style.insetY, (float) width - 2.0f * style.insetX,
                            (float) height - 2.0f * style.insetY, style.cornerRadius);

    g.setColour (style.textColor);
    // The limits keep a zero or negative size in the style from reaching the font.
    g.setFont (style.font.withHeight (juce::jlimit (0.1f, 10000.0f, style.fontSize)));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}
} // namespace tq
