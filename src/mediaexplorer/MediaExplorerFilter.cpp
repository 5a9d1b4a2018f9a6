/*
 * Keeps one MediaExplorerFilterState in step with the filter controls. The constructor wires the
 * controls' callbacks, which write to the state and call notify; that updates the clear button and
 * passes the state to the listener. clearAll works the other way: it resets the state, then brings
 * the controls back to match. resized stores the search field's position, which paint uses to
 * place the badge with the number of set conditions.
 */
#include "mediaexplorer/MediaExplorerFilter.h"

#include "mediaexplorer/MediaExplorerLook.h"
#include "samples/SampleCodes.h"
#include "tqgui/themes/Themes.h"

#include <cmath>

namespace
{
void setUpCheckBox (tq::Button& button, const juce::String& text)
{
    button.setText (text);
    button.hasIcon = true;
    button.activeIconNo = 22;
    button.inactiveIconNo = 23;
    button.updateIconPaths();
}

// At most three digits and no minus sign, so a typed tempo lies between 0 and 999 and getIntValue
// cannot overflow.
void setUpTempoField (tq::TextField& field, const juce::String& placeholder, const juce::String& tooltip)
{
    field.setPlaceholder (placeholder);
    field.editor.setTooltip (tooltip);
    field.editor.setInputRestrictions (3, "0123456789");
}

// The style is refreshed first because its height and margin are read right after. Rounding up
// keeps fractions from being cut: height 17.5 with margin 2 gives 21.5, so 22 pixels.
int buttonHeight (tq::Button& button)
{
    button.updateStyle();
    return (int) std::ceil (button.getStyle().height + 2.0f * button.getStyle().marginY);
}

int fieldHeight (tq::TextField& field)
{
    field.updateStyle (false);
    return (int) std::ceil (field.getStyle().height);
}

int contentWidth (tq::Button& button)
{
    button.updateStyle();
    return juce::roundToInt (button.getContentWidth());
}
} // namespace

MediaExplorerFilter::MediaExplorerFilter()
{
    detailsButton.hasIcon = true;
    detailsButton.iconNo = 322;
    detailsButton.updateIconPaths();
    detailsButton.setTooltip ("Show / hide detailed filters");
    addAndMakeVisible (detailsButton);

    searchField.setPlaceholder ("Search...");
    searchField.editor.setTooltip ("Filter by filename or instrument type");
    addAndMakeVisible (searchField);

    clearButton.setText ("Clear Filters");
    clearButton.setTooltip ("Clear all filters");
    addChildComponent (clearButton);

    setUpTempoField (bpmFromField, "min", "BPM from");
    setUpTempoField (bpmToField, "max", "BPM to");
    setUpCheckBox (loopButton, "Loop");
    setUpCheckBox (oneShotButton, "One-shot");

    keySelect.setTooltip ("Filter by key");
    keySelect.maxListHeight = 200.0f;
    keySelect.list.addItem (" ", 0);
    for (const auto& row : getKeyTable())
        keySelect.list.addItem (row.name, row.code);
    keySelect.setSelectedId (0, false);

    for (juce::Component* c : { (juce::Component*) &bpmFromField, (juce::Component*) &bpmToField,
                                (juce::Component*) &loopButton, (juce::Component*) &oneShotButton, (juce::Component*) &keySelect })
        addChildComponent (c);

    detailsButton.onClick = [this]
    {
        detailsButton.toggle();
        expanded = detailsButton.active;
        for (juce::Component* c : { (juce::Component*) &bpmFromField, (juce::Component*) &bpmToField,
                                    (juce::Component*) &loopButton, (juce::Component*) &oneShotButton, (juce::Component*) &keySelect })
            c->setVisible (expanded);
        // The bar's own size has not changed yet, so JUCE would not call resized by itself, and
        // the second row gets its bounds only while expanded is true. Closing the row leaves the
        // state alone: its conditions stay set and stay in the badge count.
        resized();
        repaint();
        if (onLayoutChanged)
            onLayoutChanged();
    };
    searchField.onTextChange = [this] (const juce::String& text)
    {
        state.searchText = text;
        notify();
    };
    clearButton.onClick = [this] { clearAll(); };
    bpmFromField.onTextChange = [this] (const juce::String& text)
    {
        state.bpmMin = text.isEmpty() ? 0 : text.getIntValue();
        notify();
    };
    bpmToField.onTextChange = [this] (const juce::String& text)
    {
        state.bpmMax = text.isEmpty() ? 0 : text.getIntValue();
        notify();
    };
    loopButton.onClick = [this] { toggleKind (loopButton, oneShotButton, state.loopsOnly, state.oneShotsOnly); };
    oneShotButton.onClick = [this] { toggleKind (oneShotButton, loopButton, state.oneShotsOnly, state.loopsOnly); };
    keySelect.onChange = [this] (int id, const juce::String& text)
    {
        // Id 0 is the blank entry; its text is a space, which would otherwise be stored as a key
        // name.
        state.key = id != 0 ? text : juce::String();
        notify();
    };
}

MediaExplorerFilter::~MediaExplorerFilter() = default;

// The references let both buttons share this code. Pressing One-shot while Loop is on clears
// loopsOnly and sets oneShotsOnly; pressing it again leaves neither set. Both flags are final
// before notify runs, so the listener never sees them set together.
void MediaExplorerFilter::toggleKind (tq::Button& clicked, tq::Button& other, bool& clickedOnly, bool& otherOnly)
{
    // Loops only and one-shots only together would show nothing, so each switches the other off.
    clicked.toggle();
    if (clicked.active && other.active)
    {
        other.setActive (false);
        otherOnly = false;
    }
    clickedOnly = clicked.active;
    notify();
}

void MediaExplorerFilter::notify()
{
    clearButton.setVisible (state.countActive() >= 1);
    repaint();
    if (onFilterChanged)
        onFilterChanged (state);
}

void MediaExplorerFilter::clearAll()
{
    // The state is reset first and the texts are emptied without a change message, so the field
    // handlers do not report a half-cleared filter. An open second row stays open.
    state = MediaExplorerFilterState();
    for (auto* field : { &searchField, &bpmFromField, &bpmToField })
        field->editor.setText ({}, false);
    loopButton.setActive (false);
    oneShotButton.setActive (false);
    keySelect.setSelectedId (0, false);
    clearButton.setVisible (false);
    repaint();
    if (onFilterChanged)
        onFilterChanged (state);
}

void MediaExplorerFilter::setBusy (bool b)
{
    busy = b;
    detailsButton.setVisible (! b);
    searchField.setVisible (! b);
    // The filter is kept while busy, so the clear button comes back only if a condition is set.
    clearButton.setVisible (! b && state.countActive() >= 1);
    repaint();
}

void MediaExplorerFilter::resized()
{
    const int w = getWidth();
    const int d = contentWidth (detailsButton);
    // Centred, but leaves room for the details button. With a 20-pixel button, width 400 gives
    // max(30, 125) = 125; width 200 gives max(30, 25) = 30, which puts the button at 30 - 20 - 4 =
    // 6.
    searchX = std::max (d + 10, (w - 150) / 2);
    searchWidth = 150;

    const int bh = buttonHeight (detailsButton);
    detailsButton.setBounds (std::max (searchX - d - 4, 6), (24 - bh) / 2, d, bh);
    const int fh = fieldHeight (searchField);
    searchField.setBounds (searchX, (24 - fh) / 2, 150, fh);
    const int ch = buttonHeight (clearButton);
    // 174 is the field's 150, a gap of 4, the 16-pixel badge drawn by paint and another gap of 4.
    clearButton.setBounds (searchX + 174, (24 - ch) / 2, contentWidth (clearButton), ch);

    if (expanded)
    {
        // Centres a control in the 26-pixel second row, which starts at y 27: height 20 gives 3 +
        // 27 = 30.
        const auto rowY = [] (int h) { return (26 - h) / 2 + 27; };
        const int th = fieldHeight (bpmFromField);
        bpmFromField.setBounds (52, rowY (th), 45, th);
        bpmToField.setBounds (105, rowY (th), 45, th);
        const int sh = keySelect.selectStyle != nullptr ? (int) std::ceil (keySelect.selectStyle->height) : 22;
        keySelect.setBounds (210, rowY (sh), 70, sh);
        const int lh = buttonHeight (loopButton);
        loopButton.setBounds (310, rowY (lh), contentWidth (loopButton), lh);
        oneShotButton.setBounds (360, rowY (lh), contentWidth (oneShotButton), lh);
    }
}

void MediaExplorerFilter::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const int active = state.countActive();
    if (! busy && active > 0)
    {
        g.setColour (theme.accentColor());
        g.fillEllipse ((float) (searchX + searchWidth + 4), 4.0f, 16.0f, 16.0f);
        g.setColour (theme.colors[mediaexplorerlook::accentTextSlot]);
        g.setFont (theme.boldFont.withHeight (9.0f));
        g.drawText (juce::String (active), searchX + searchWidth + 4, 4, 16, 16, juce::Justification::centred, false);
    }
    if (expanded)
    {
        g.setFont (theme.regularFont.withHeight (12.0f));
        g.setColour (theme.textColor());
        g.drawText ("BPM:", 15, 27, 36, 26, juce::Justification::centredLeft, false);
        g.drawText ("Key:", 180, 27, 25, 26, juce::Justification::centredLeft, false);
        // The line is inset by 6 on both sides, so it needs a width above 12. It lies at y 53,
        // where the second row ends (27 + 26).
        if (getWidth() - 6 > 6)
        {
            g.setColour (theme.textColor().withAlpha ((juce::uint8) 31));
            g.fillRect (6, 53, getWidth() - 12, 1);
        }
    }
}
