#include "timeline/TimelineLengthEditor.h"
#include "editor/ToolBarPanel.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"

TimelineLengthEditor::TimelineLengthEditor (KrAudioProcessor& p)
    : processor (p),
      builder (p.getContext().timelineBuilder),
      settings (p.getContext().settings),
      icons (tq::Icons::getShared())
{
    setName ("TimelineLengthEditor");
    setOpaque (true);
    setWantsKeyboardFocus (true);
    barIcon = icons.getScaledIcon (311, 12.0f, 6.0f, 16.0f, 16.0f);
    initEditor();
}

void TimelineLengthEditor::initEditor()
{
    addAndMakeVisible (field);
    field.editor.setInputRestrictions (3, "0123456789");
    field.editor.setJustification (juce::Justification::centred);
    field.editor.setTooltip ("Set timeline length in bars (16-999)");
    field.onTextChange = [this] (const juce::String&)
    {
        if (editingEnabled)
            textChanged();
    };
    field.onReturnKey = [this] { applyChange(); };
    field.onFocusLost = [this]
    {
        if (editingEnabled)
            applyChange();
    };

    addAndMakeVisible (increase);
    tq::makeStepButton (increase, 309, "Increase bars", [this] { stepBars (+1); });
    addAndMakeVisible (decrease);
    tq::makeStepButton (decrease, 310, "Decrease bars", [this] { stepBars (-1); });

    apply.setName ("Apply");
    apply.setText ("Apply");
    apply.setTooltip ("Apply timeline length");
    apply.onClick = [this] { applyChange(); };
    addChildComponent (apply);
}

int TimelineLengthEditor::typedValue() const
{
    return field.getText().initialSectionContainingOnly ("0123456789").getIntValue();
}

int TimelineLengthEditor::currentLength() const
{
    return getTimelineLength ? getTimelineLength() : 0;
}

int TimelineLengthEditor::usedBars() const
{
    return getUsedBars ? getUsedBars() : 0;
}

void TimelineLengthEditor::showApply (bool show)
{
    if (apply.isVisible() != show)
        apply.setVisible (show);
    repaint();
}

void TimelineLengthEditor::setEditingEnabled (bool enabled)
{
    editingEnabled = enabled;
}

void TimelineLengthEditor::updateValue()
{
    field.editor.setText (juce::String (currentLength()), false);
    showApply (false);
}

void TimelineLengthEditor::textChanged()
{
    const int value = typedValue();
    if (value == 0)
        return;
    // Only a commit changes the length; Apply offers the commit that needs a confirmation.
    showApply (value >= minBars && value <= maxBars && value < usedBars());
}

void TimelineLengthEditor::stepBars (int delta)
{
    if (! editingEnabled || confirming)
        return;
    int value = typedValue();
    if (value == 0)
        value = currentLength();
    const int target = juce::jlimit (minBars, maxBars, value + delta);
    if (target == value)
        return;
    field.editor.setText (juce::String (target), false);
    applyChange();
}

void TimelineLengthEditor::applyChange()
{
    if (confirming)
        return;
    const int current = currentLength();
    const int value = typedValue();
    if (value == current)
    {
        showApply (false);
        return;
    }
    if (value < minBars || value > maxBars)
    {
        updateValue();
        return;
    }

    const int used = usedBars();
    if (value < used)
    {
        if (! processor.confirm)
            return;
        confirming = true;
        juce::WeakReference<TimelineLengthEditor> self (this);
        processor.confirm ("Apply Timeline Length",
                           "Reducing timeline to " + juce::String (value) + " bars will remove data in bars "
                               + juce::String (value + 1) + "..." + juce::String (used) + ". Continue?",
                           "Apply",
                           [self, value] (bool confirmed)
                           {
                               if (self == nullptr)
                                   return;
                               self->confirming = false;
                               if (confirmed)
                                   self->resizeTimeline (value);
                               else
                                   self->showApply (true); // the typed length waits for Apply again
                           });
        return;
    }
    resizeTimeline (value);
}

void TimelineLengthEditor::resizeTimeline (int n)
{
    showApply (false);
    auto& context = processor.getContext();
    if (beginEdit)
        beginEdit();
    else
        context.pushUndoSnapshot();

    const int old = builder.getTimelineBars().size();
    if (n != old)
    {
        juce::Array<juce::var> bars;
        if (n < old)
        {
            // The same bar objects, not copies: the undo snapshot holds its own.
            const auto& current = builder.getTimelineBars();
            for (int b = 0; b < n; ++b)
                bars.add (current.getReference (b));
        }
        else
        {
            bars = builder.getTimelineBars();
            const auto running = builder.getLoopGroupEndStates();
            const bool anyRunning = running.contains (1);
            for (int b = old; b < n; ++b)
            {
                auto* bar = new juce::DynamicObject();
                if (b == old && anyRunning)
                {
                    // Loops that run to the old end stop there.
                    juce::Array<juce::var> cells;
                    for (int g = 0; g < 8; ++g)
                        cells.add (running[g] == 1 ? -1 : 0);
                    bar->setProperty (IDs::l, cells);
                }
                bars.add (juce::var (bar));
            }
        }
        const juce::ScopedLock sl (context.arrangementLock);
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
    }

    if ((bool) settings[IDs::timelineStartActive] && (int) settings[IDs::timelineStart] >= n)
        settings.setProperty (IDs::timelineStartActive, false, nullptr);
    if ((bool) settings[IDs::timelineEndActive] && (int) settings[IDs::timelineEnd] > n)
        settings.setProperty (IDs::timelineEndActive, false, nullptr);

    if (onLengthChanged)
        onLengthChanged();
    updateValue();
}

void TimelineLengthEditor::resized()
{
    const auto outer = [] (const tq::Button& b) { return (int) (b.getStyle().height + 2.0f * b.getStyle().marginY); };
    field.setBounds (28, 1, 35, (int) field.getStyle().height);
    const int s = outer (increase);
    increase.setBounds (64, 6, s, s);
    decrease.setBounds (64, 16, s, s);
    apply.setBounds (88, 4, 40, outer (apply));
}

void TimelineLengthEditor::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    paintToolBarPanel (g, *this, theme);
    g.setColour (theme.colors[tq::Theme::textColorSlot].withMultipliedAlpha (0.75f));
    if (! apply.isVisible())
    {
        g.setFont (tq::Fonts::robotoBold().withHeight (14.0f));
        g.drawText ("BARS", apply.getBounds(), juce::Justification::centred, false);
    }
    g.fillPath (barIcon);
}
