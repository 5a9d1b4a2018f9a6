/*
 * Draws a column of selectable rows and a frame that scrolls such a column by wheel, scrollbar or
 * selection. A press becomes a row index through rowAt, which subtracts the same rowOffset that
 * paint adds, and the row's id then goes out through onChange. In the frame, all three ways of
 * scrolling end in scrollTo, which clamps the offset, passes it to the list as rowOffset and tells
 * the scrollbar where the content stands. updateLayout has to run after the item count or the
 * bounds change, because the scroll range depends on the heights it sets.
 */
#include "widgets/MyList.h"

#include "widgets/MyText.h"

MyList::MyList (ListTheme& style_) : style (style_)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
}

void MyList::addItem (const juce::String& text, int id)
{
    items.push_back ({ text, id });
    // Three rows of 20 with a frame border of 1 give a box of 3 * 20 + 2 = 62.
    if (! fixedHeight)
        boxHeight = (int) ((float) (getNumItems() * style.rowHeight) + 2.0f * style.frameBorderWidth);
    setSize (getWidth(), boxHeight);
}

int MyList::setSelectedId (int id)
{
    if (items.empty())
        return selected = -1;
    int index = 0;
    for (int i = 0; i < getNumItems(); ++i)
        if (items[(size_t) i].id == id)
        {
            index = i;
            break;
        }
    return selected = index;
}

int MyList::getSelectedId() const
{
    return juce::isPositiveAndBelow (selected, getNumItems()) ? items[(size_t) selected].id : -1;
}

void MyList::clear()
{
    items.clear();
    // These are indices into items, so they must be reset with it. The component's size and
    // boxHeight stay as they were.
    selected = hover = pressed = -1;
}

int MyList::rowAt (int y) const noexcept
{
    if (items.empty() || style.rowHeight <= 0)
        return -1;
    // With rows of 20 and a rowOffset of -30, y = 15 gives 45 / 20 = row 2. The clamp assigns a
    // point below the last row to the last row, so a press there selects it.
    return juce::jlimit (0, getNumItems() - 1, (y - rowOffset) / style.rowHeight);
}

void MyList::paint (juce::Graphics& g)
{
    const float p = style.frameBorderWidth, r = style.cornerRadius, c = style.rowBorderWidth;
    const int width = getWidth(), rowHeight = style.rowHeight, count = getNumItems();
    drawBox (g, 0.0f, 0.0f, (float) width, (float) boxHeight, p, r, style.rows[myNormal].fill, style.frameBorder);

    // A scrolled list shows a few of its rows: the others are not drawn.
    const auto visible = g.getClipBounds();
    for (int i = 0; i < count; ++i)
    {
        if (! visible.intersects (juce::Rectangle<int> (0, i * rowHeight + (int) p + rowOffset, width, rowHeight)))
            continue;
        // Pressed and selected rows look alike and take precedence over hover.
        const auto state = (i == pressed || i == selected) ? myDown : i == hover ? myHover : myNormal;
        const auto& colours = style.rows[(size_t) state];
        const float top = (float) (i * rowHeight) + p + (float) rowOffset;
        const juce::Rectangle<float> row (p, top, (float) width - 2.0f * p, (float) rowHeight);
        const bool first = i == 0, last = i == count - 1;

        if (r > 0.0f && (first || last))
        {
            // The first and last rows carry the box's rounded corners; a single row takes both shapes.
            for (const bool upper : { true, false })
            {
                // Of three rows, row 0 takes only the upper pass and row 2 only the lower one; row
                // 1 never enters this branch.
                if ((upper && ! first) || (! upper && ! last))
                    continue;
                if (c > 0.0f)
                    fillBoxCorners (g, row.getX(), row.getY(), row.getWidth(), row.getHeight(), r, c, upper, upper, ! upper, ! upper,
                                    colours.fill, colours.border);
                else
                {
                    g.setColour (colours.fill);
                    fillRoundedRectCorners (g, row.getX(), row.getY(), row.getWidth(), row.getHeight(), r, upper, upper, ! upper,
                                            ! upper);
                }
            }
        }
        else if (c > 0.0f)
            drawBox (g, row.getX(), row.getY(), row.getWidth(), row.getHeight(), c, 0.0f, colours.fill, colours.border);
        else
        {
            g.setColour (colours.fill);
            g.fillRect (row);
        }

        g.setColour (colours.text);
        const int rowTop = (int) top;
        // In a narrow list this width can drop to zero or below, and mytext::draw then draws
        // nothing.
        mytext::draw (g, items[(size_t) i].text, style.font, style.fontSize,
                      { (int) (p + c + (float) style.textLeft), rowTop,
                        (int) ((float) (width - style.textLeft - style.textRight) - 4.0f * p), rowHeight },
                      juce::Justification::centredLeft);
        if (colours.showCheck)
            mytext::drawGlyph (g, style.checkGlyph, style.glyphSize,
                               { (int) (p + c + (float) style.checkX), rowTop, (int) style.glyphSize, rowHeight },
                               juce::Justification::centredLeft);
    }
}

void MyList::mouseMove (const juce::MouseEvent& e)
{
    mouseX = e.x;
    mouseY = e.y;
    const int row = rowAt (mouseY);
    if (row != hover)
    {
        hover = row;
        repaint();
    }
}

void MyList::mouseDown (const juce::MouseEvent& e)
{
    // The press position, not only the last move's: a touch press comes without a move before it.
    mouseX = e.x;
    mouseY = e.y;
    pressed = rowAt (mouseY);
    // An empty list has no row to index below.
    if (pressed == -1)
        return;
    selected = pressed;
    if (onChange)
        onChange (items[(size_t) selected].id);
    repaint();
}

void MyList::mouseUp (const juce::MouseEvent&)
{
    // selected is kept, so the row still shows the myDown colours after the release.
    pressed = -1;
    repaint();
}

void MyList::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

MyScrollableList::MyScrollableList (ScrollableList& style_)
    : style (style_), list (style_.list), scrollbar (style_.scrollbar)
{
    addAndMakeVisible (list);
    addAndMakeVisible (scrollbar);
    // The offset falls as the content moves towards its end, hence the subtraction: a delta of 30
    // takes an offset of -10 to -40, before clamping.
    scrollbar.setOnScroll ([this] (int delta) { scrollTo (offset - (float) delta); });
}

void MyScrollableList::addItem (const juce::String& text, int id)
{
    list.addItem (text, id);
    scrollbar.contentLength = style.list.rowHeight * list.getNumItems();
    scrollbar.updateThumb();
    // Comes last because list.addItem resizes the list to its full box; this puts back the bounds
    // and boxHeight of the visible part.
    updateLayout();
}

void MyScrollableList::setListBounds (int newX, int newY, int newWidth, int newHeight)
{
    if (newX != -1)
        x = newX;
    if (newY != -1)
        y = newY;
    if (newWidth != -1)
        width = newWidth;
    requestedHeight = newHeight;
    fixedHeight = true;
    updateLayout();
    // Snap to whole rows around the middle of the view.
    const int rowHeight = juce::jmax (1, style.list.rowHeight);
    scrollTo ((float) (((height / 2 + (int) offset) / rowHeight - 1) * rowHeight));
}

int MyScrollableList::setSelectedId (int id)
{
    const int index = list.setSelectedId (id);
    // With a height of 100 and rows of 20, index 5 asks for 50 - 100 = -50, which puts that row's
    // top near y = 50. Rows close to either end stay off the middle because scrollTo clamps.
    scrollTo ((float) (height / 2 - index * style.list.rowHeight));
    return index;
}

void MyScrollableList::clear()
{
    list.clear();
}

juce::Range<int> MyScrollableList::getScrollRange() const noexcept
{
    const int p = style.frameBorderWidth, q = style.framePadding;
    // Example: height 102, border 1, padding 2 and content 200 give a boxHeight of 100 and the
    // range -105 to -1. After scrollTo adds the border, rowOffset runs from -104 to 0, which is
    // the content less the list's visible 96.
    if (list.boxHeight < contentHeight)
        return { list.boxHeight - 2 * q - p - contentHeight, -p };
    return {};
}

void MyScrollableList::updateLayout()
{
    const int p = style.frameBorderWidth, q = style.framePadding, s = style.separatorWidth, w = style.scrollbar.width;
    contentHeight = style.list.rowHeight * list.getNumItems();
    // After setListBounds the requested height holds even when the rows need less.
    height = fixedHeight ? requestedHeight : juce::jmin (requestedHeight, contentHeight + 2 * p + 2 * q);
    setBounds (x, y, width, height);
    scrollable = height < contentHeight;

    // With width 200, border 1, padding 2, separator 1 and scrollbar 12, the list is 183 wide and
    // spans 3 to 186. The separator takes 186 and the scrollbar starts at 187, so paint and
    // setBarBounds must change along with this sum.
    const int listWidth = width - 2 * p - s - q - (scrollable ? w : 0);
    list.boxHeight = height - 2 * p;
    trackHeight = height - 2 * (p + q);

    if (scrollable)
    {
        scrollbar.setVisible (true);
        scrollbar.setBarBounds (width - w - p, p + q, trackHeight);
    }
    else
        scrollbar.setVisible (false);

    list.setBounds (p + q, p + q, listWidth, height - 2 * (p + q));
    list.rowOffset = (int) offset + p;
    list.repaint();
}

void MyScrollableList::scrollTo (float newOffset)
{
    const auto range = getScrollRange();
    // The offset stays a float so that small wheel steps add up; only the copies handed to the
    // list and the scrollbar are cut to whole pixels.
    offset = juce::jlimit ((float) range.getStart(), (float) range.getEnd(), newOffset);
    list.rowOffset = (int) offset + style.frameBorderWidth;
    list.repaint();
    scrollbar.setContentOffset ((int) (-offset - 1.0f));
}

void MyScrollableList::paint (juce::Graphics& g)
{
    const int p = style.frameBorderWidth, q = style.framePadding;
    drawBox (g, 0.0f, 0.0f, (float) getWidth(), (float) height, (float) p, style.cornerRadius, style.frameFill, style.frameBorder);
    if (scrollable)
    {
        g.setColour (style.separatorColour);
        g.fillRect (list.getWidth() + q + p, p + q, style.separatorWidth, trackHeight);
    }
}

void MyScrollableList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY moves towards the start: 0.1 with rows of 20 adds 96 pixels to the offset.
    scrollTo (offset + (float) style.list.rowHeight * 3.0f * 16.0f * wheel.deltaY);
}
