/*
 * Keeps a stack of open dialogs and draws one shared frame behind the content of the top one.
 * Showing or closing a dialog edits the open list through forget, and showTop then sizes the frame
 * for the last entry and places that content over it. The contents belong to their openers, so an
 * entry holds only a SafePointer, and forget also drops entries whose content has been deleted.
 * The frame caches its theme's style and reads it again in paint when the theme id has changed.
 */
#include "tqgui/components/DialogOverlay.h"

#include <algorithm>

namespace tq
{
Dialog::Dialog (int v) : variant (v), themes (Themes::getInstance())
{
    refreshStyle();
}

void Dialog::refreshStyle()
{
    auto& theme = *themes.theme;
    themeId = theme.id;
    style = &theme.dialogStyles[variant];
}

bool Dialog::hasTitleBar() const
{
    return style->showTitleBar && title.isNotEmpty();
}

void Dialog::updateLayout()
{
    const auto& s = *style;
    // The minimum is written back, so a later call finds a size other than 0 and keeps it, even
    // under another style.
    if (contentWidth == 0.0f)
        contentWidth = s.defaultWidth;
    if (contentHeight == 0.0f)
        contentHeight = s.defaultHeight;
    width = 2.0f * s.borderWidth + contentWidth;
    height = 2.0f * s.borderWidth + contentHeight + s.cornerRadius
             + (hasTitleBar() ? s.titleBarHeight : 0.0f) + (s.showFooter ? s.footerHeight : 0.0f);
}

void Dialog::paint (juce::Graphics& g)
{
    if (themes.theme->id != themeId)
    {
        refreshStyle();
        updateLayout();
    }
    const auto& s = *style;
    const auto b = s.borderWidth;
    const auto r = s.cornerRadius;

    drawRoundedBox (g, 0.0f, 0.0f, width, height, r, b, s.fillColor, s.borderColor);

    if (! hasTitleBar())
        return;

    const auto titleH = s.titleBarHeight;
    const auto bar = [&] (float right)
    {
        juce::Path p;
        p.addRoundedRectangle (b, b, right - b, titleH - 2.0f * b, r, r, true, true, false, false);
        return p;
    };
    // The bar is filled twice, first in the border colour and then half a pixel narrower in its
    // own, which leaves a thin border line at its right end.
    g.setColour (s.borderColor);
    g.fillPath (bar (width - b));
    if (s.gradientTitleBar)
        g.setGradientFill (juce::ColourGradient (s.titleBarTopColor, 0.0f, b, s.titleBarBottomColor, 0.0f, titleH - b, false));
    else
        g.setColour (s.titleBarColor);
    g.fillPath (bar (width - b - 0.5f));

    g.setColour (s.separatorColor);
    g.drawLine (b, titleH, width - 2.0f * b, titleH, b);

    g.setColour (s.titleColor);
    g.setFont (s.titleFont.withHeight (s.titleFontSize));
    g.drawText (title, juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), titleH), juce::Justification::centred, true);
}

DialogOverlay::DialogOverlay()
{
    setName (componentId);
    setComponentID (componentId);
    closeOnOutsideClick = false;
    addAndMakeVisible (dialog);
    holdKeyboard();
}

// With a null content only the entries of deleted contents go. The others keep their order, so the
// last one is still the top.
void DialogOverlay::forget (juce::Component* content)
{
    open.erase (std::remove_if (open.begin(), open.end(), [content] (const OpenDialog& d)
                                { return d.content == nullptr || d.content.getComponent() == content; }),
                open.end());
}

void DialogOverlay::showDialog (juce::Component* content, float w, float h, const juce::String& title)
{
    // Comes first so that a content shown again has a single entry, and so that the loop
    // dereferences no deleted content.
    forget (content);
    for (auto& below : open)
        below.content->setVisible (false);
    open.push_back ({ content, w, h, title });
    showTop();
}

void DialogOverlay::closeDialog (juce::Component* content)
{
    // Read before forget removes the entry it looks at. Closing a lower dialog leaves the top one
    // as it is.
    const bool wasTop = ! open.empty() && open.back().content.getComponent() == content;
    forget (content);
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent (content);
    if (shown.getComponent() == content)
        shown = nullptr;

    if (open.empty())
        Overlay::close();
    else if (wasTop)
        showTop();
}

void DialogOverlay::close()
{
    // Detached directly, since closeDialog would bring up the next lower dialog after each one.
    for (auto& d : open)
        if (auto* content = d.content.getComponent(); content != nullptr && content->getParentComponent() == this)
            removeChildComponent (content);
    open.clear();
    Overlay::close();
}

juce::Component* DialogOverlay::getTopContent() const
{
    return open.empty() ? nullptr : open.back().content.getComponent();
}

int DialogOverlay::getNumOpenDialogs() const
{
    return (int) open.size();
}

void DialogOverlay::showTop()
{
    const auto top = open.back();
    const float w = top.width, h = top.height;
    coverParent();
    // Set before hasTitleBar is asked, which depends on the title.
    dialog.title = top.title;
    const auto& s = dialog.getStyle();
    const float t = dialog.hasTitleBar() ? s.titleBarHeight : 0.0f;
    const float b = s.borderWidth;

    const float x = ((float) getWidth() - w) / 2.0f;
    const float y = ((float) getHeight() - h) / 2.0f;

    // With a minimum of 200, w = 150 gives contentWidth 200 and extraW 48, so the frame reaches 24
    // further out on both sides; w = 300 gives 302 and extraW 0.
    dialog.contentWidth = juce::jmax (std::ceil (s.defaultWidth), w + 2.0f);
    dialog.contentHeight = juce::jmax (std::ceil (s.defaultHeight), h + 2.0f);
    dialog.updateLayout();

    // The frame holds the content with the border around it and the title bar above it; a content
    // smaller than the style's minimum sits centred in a frame of the minimum size.
    const float extraW = dialog.contentWidth - 2.0f - w;
    const float extraH = dialog.contentHeight - 2.0f - h;
    frame = { x - b - extraW / 2.0f, y - t - (float) (int) b - extraH / 2.0f,
              2.0f * b + w + extraW, t + h + 2.0f * b + s.cornerRadius + extraH };

    // The extra pixel on each side makes room for the 2 added to the content size above.
    dialog.setBounds (frame.toType<int>().expanded (1));
    // The content is a sibling of the frame, so the frame has to lie behind it.
    dialog.toBack();
    dialog.repaint();
    show (top.content.getComponent(), x, y, w, (float) (int) h, false);
}

void DialogOverlay::paint (juce::Graphics& g)
{
    if (shown == nullptr)
        return;
    g.fillAll (themes.theme->dialogStyles[0].overlayColor);
    juce::Path p;
    p.addRoundedRectangle (frame, 4.0f);
    juce::DropShadow (juce::Colour (0x66000000), 8, { 2, 2 }).drawForPath (g, p);
}
} // namespace tq
