/*
 * Turns a typed or stepped bar count into a new length for the project's bar array. Return, focus
 * loss, the step buttons and Apply all end in applyChange, which drops the value, asks first, or
 * hands it to resizeTimeline. A resize takes an undo snapshot before it swaps the bars, then
 * records the markers it switched off under that snapshot. historyStepped finds the record again
 * by the identity of the document and moves its key between the undo and redo side. The current
 * length and the used bars come from callbacks and count as 0 while those are unset.
 */
#include "timeline/TimelineLengthEditor.h"
#include "editor/ToolBarPanel.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"
#include <algorithm>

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
    // Added hidden, unlike the other controls: showApply reveals it when a typed length needs a
    // confirmation.
    addChildComponent (apply);
}

int TimelineLengthEditor::typedValue() const
{
    // Reads leading digits only, so "64 bars" gives 64 and an empty field gives 0, which lies
    // below minBars and can't be committed by accident.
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
    // Repaints because paint draws the "BARS" label in Apply's place while the button is hidden.
    repaint();
}

void TimelineLengthEditor::setEditingEnabled (bool enabled)
{
    editingEnabled = enabled;
}

void TimelineLengthEditor::updateValue()
{
    // Set without a change message, so that showing the committed length doesn't run textChanged.
    field.editor.setText (juce::String (currentLength()), false);
    showApply (false);
}

bool TimelineLengthEditor::isValidLength (int bars)
{
    return bars >= minBars && bars <= maxBars;
}

TimelineLengthEditor::MarkerSwitch TimelineLengthEditor::markersBeyond (int bars) const
{
    MarkerSwitch off;
    // The start is a bar index from 0 and the end is exclusive, hence >= here and > below. For 32
    // bars, a start at 32 goes and one at 31 stays; an end at 32 stays and one at 33 goes.
    off.start = (bool) settings[IDs::timelineStartActive] && (int) settings[IDs::timelineStart] >= bars;
    off.end = (bool) settings[IDs::timelineEndActive] && (int) settings[IDs::timelineEnd] > bars;
    off.startBar = settings[IDs::timelineStart];
    off.endBar = settings[IDs::timelineEnd];
    return off;
}

bool TimelineLengthEditor::needsConfirmation (int bars) const
{
    // The same two conditions make applyChange ask, so they must change together, or Apply would
    // show for the wrong lengths.
    return bars < usedBars() || markersBeyond (bars).any();
}

void TimelineLengthEditor::textChanged()
{
    const int value = typedValue();
    if (value == 0)
        return;
    // Only a commit changes the length; Apply offers the commit that needs a confirmation.
    showApply (isValidLength (value) && value != currentLength() && needsConfirmation (value));
}

void TimelineLengthEditor::stepBars (int delta)
{
    if (! editingEnabled || confirming)
        return;
    // A half-typed value is no length to step from: the step starts from the committed one.
    int value = typedValue();
    // With 64 bars committed and "5" in the field, increase gives 65; with a valid "70" typed it
    // gives 71.
    if (! isValidLength (value))
        value = currentLength();
    const int target = juce::jlimit (minBars, maxBars, value + delta);
    if (target == value)
        return;
    // applyChange takes its value from the field, so the target has to be written there first.
    field.editor.setText (juce::String (target), false);
    applyChange();
}

void TimelineLengthEditor::applyChange()
{
    // If the open question takes the focus from the field, onFocusLost ends up here again; this
    // stops a second question.
    if (confirming)
        return;
    const int current = currentLength();
    const int value = typedValue();
    // Tested before the range, so an unchanged length outside 16-999 is left alone.
    if (value == current)
    {
        showApply (false);
        return;
    }
    // An empty field counts as 0 and lands here too: the committed length is shown again.
    if (value < minBars || value > maxBars)
    {
        updateValue();
        return;
    }

    const int used = usedBars();
    const auto markers = markersBeyond (value);
    if (value < used || markers.any())
    {
        if (! processor.confirm)
            return;
        // What the shorter timeline would cost: clips, markers or both.
        juce::StringArray losses;
        // Bars are named from 1: cutting to 32 with 40 used reads "bars 33...40".
        if (value < used)
            losses.add ("remove data in bars " + juce::String (value + 1) + "..." + juce::String (used));
        if (markers.start && markers.end)
            losses.add ("switch off the start and end markers");
        else if (markers.any())
            losses.add (juce::String ("switch off the ") + (markers.start ? "start" : "end") + " marker");
        // Set before the call, so that an answer given during the call still leaves the flag
        // cleared.
        confirming = true;
        // The answer may come after the editor is deleted; the callback then finds null and does
        // nothing.
        juce::WeakReference<TimelineLengthEditor> self (this);
        processor.confirm ("Apply Timeline Length",
                           "Reducing timeline to " + juce::String (value) + " bars will " + losses.joinIntoString (" and ")
                               + ". Continue?",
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
    // Must come before the bars and markers change: the snapshot has to hold the old state, and
    // its document becomes the key of the marker record below.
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
                // Only the first added bar carries stops. Groups 0 and 2 running at the old end
                // give -1, 0, -1, 0 and so on; the other added bars stay empty objects.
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
        // The new array is built before the lock is taken, so it is held only for the swap.
        const juce::ScopedLock sl (context.arrangementLock);
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
    }

    // Markers beyond the new end are switched off; the undo step of the resize brings them back.
    forgetStaleMarkerSteps();
    if (auto off = markersBeyond (n); off.any())
    {
        // With an empty undo stack the key stays void, and historyStepped never matches a void
        // key.
        off.undoStep = context.undoStack.empty() ? juce::var() : context.undoStack.back();
        switchOff (off);
        markerSteps.push_back (off);
    }

    // Called before updateValue, which reads the length back through getTimelineLength.
    if (onLengthChanged)
        onLengthChanged();
    updateValue();
}

void TimelineLengthEditor::switchOff (const MarkerSwitch& markers)
{
    // Written without an UndoManager, so the marker records are what brings these flags back.
    if (markers.start)
        settings.setProperty (IDs::timelineStartActive, false, nullptr);
    if (markers.end)
        settings.setProperty (IDs::timelineEndActive, false, nullptr);
}

void TimelineLengthEditor::historyStepped (const juce::var& step, bool undone)
{
    auto& context = processor.getContext();
    // The step has just left its stack: the records are matched first and tidied after.
    for (auto& m : markerSteps)
    {
        const auto& key = undone ? m.undoStep : m.redoStep;
        // Compares object identity, not content. The null test keeps a cleared key from matching a
        // step that holds no object.
        if (key.getDynamicObject() == nullptr || key.getDynamicObject() != step.getDynamicObject())
            continue;
        if (undone)
        {
            if (m.start)
            {
                settings.setProperty (IDs::timelineStart, m.startBar, nullptr);
                settings.setProperty (IDs::timelineStartActive, true, nullptr);
            }
            if (m.end)
            {
                settings.setProperty (IDs::timelineEnd, m.endBar, nullptr);
                settings.setProperty (IDs::timelineEndActive, true, nullptr);
            }
            // The document that went onto the redo stack redoes the resize.
            m.redoStep = context.redoStack.back();
            // One key is live at a time, so a record flips between undo and redo however often the
            // user steps.
            m.undoStep = juce::var();
        }
        else
        {
            switchOff (m);
            m.undoStep = context.undoStack.back();
            m.redoStep = juce::var();
        }
        break;
    }
    forgetStaleMarkerSteps();
}

void TimelineLengthEditor::forgetStaleMarkerSteps()
{
    const auto& context = processor.getContext();
    const auto onStack = [] (const std::vector<juce::var>& stack, const juce::var& step)
    {
        return step.getDynamicObject() != nullptr
               && std::any_of (stack.begin(), stack.end(), [&] (const juce::var& v) { return v.getDynamicObject() == step.getDynamicObject(); });
    };
    // A record survives while either key is still on its own stack; a cleared key counts as
    // absent.
    markerSteps.erase (std::remove_if (markerSteps.begin(), markerSteps.end(), [&] (const MarkerSwitch& m)
                                       { return ! onStack (context.undoStack, m.undoStep) && ! onStack (context.redoStack, m.redoStep); }),
                       markerSteps.end());
}

void TimelineLengthEditor::resized()
{
    // Button height plus the margin above and below, cut to whole pixels: 16 with a margin of 1.5
    // gives 19.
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
    // Label and button share the same bounds, so just one of them is drawn.
    if (! apply.isVisible())
    {
        g.setFont (tq::Fonts::robotoBold().withHeight (14.0f));
        g.drawText ("BARS", apply.getBounds(), juce::Justification::centred, false);
    }
    g.fillPath (barIcon);
}
