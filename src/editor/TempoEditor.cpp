/*
 * Keeps one tempo number in step between a text field, the project settings and the running
 * transport. Typed, stepped and tapped tempos all end in commitBpmField, which checks the range
 * and writes the settings. In the other direction the timer polls the settings and the transport,
 * copies a changed tempo into the field and picks the display state that the painting reads: 1 is
 * steady, 2 a mismatch, 3 a tempo change being flashed. shownBpm is the last tempo accepted or
 * displayed, and fieldAsOf records which tempo was in force when the field's text was written, so
 * that stale text can be told from fresh. Everything that asks about the transport goes through
 * readTransport, which therefore has to be set before the first tick or commit.
 */
#include "editor/TempoEditor.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "tqgui/Fonts.h"

#include <cmath>

TempoEditor::TempoEditor (KrAudioProcessor& p)
    : processor (p), pace (*this, *this, p.getAudioActivity(), p.getContext().settings, { IDs::bpm })
{
    readTransport = [&player = p.getLoopPlayer()] { return TransportView::of (player); };
    // An opaque component must fill its whole area in paint, which the panel background does.
    setOpaque (true);

    addAndMakeVisible (bpmField);
    bpmField.editor.setInputRestrictions (3, "0123456789");
    bpmField.editor.setJustification (juce::Justification::centred);
    bpmField.onTextChange = [this] (const juce::String&)
    {
        // Only typing arrives here: showInField sets the text without a change message and records
        // the tempo itself.
        fieldAsOf = tempoInForce();
        updateApplyButton();
    };
    bpmField.onReturnKey = [this]
    {
        commitTypedBpm();
        updateApplyButton();
        // Return ends the entry: the caret goes and the bar takes the keyboard focus (the panel's keys
        // reach the panel through it, as from the grid), so a click elsewhere later commits nothing.
        if (bpmField.editor.hasKeyboardFocus (false))
            grabKeyboardFocus();
    };
    bpmField.onFocusLost = [this]
    {
        // Focus can also be lost while the panel is being built or torn down; the flag keeps such
        // a loss from committing anything.
        if (initialised)
        {
            commitTypedBpm();
            updateApplyButton();
        }
    };

    auto setUpStep = [this] (tq::Button& b, int icon, const char* tooltip, int delta)
    {
        addAndMakeVisible (b);
        tq::makeStepButton (b, icon, tooltip, [this, delta] { stepBpm (delta); });
    };
    setUpStep (decBtn, 310, "Decrease BPM", -1);
    setUpStep (incBtn, 309, "Increase BPM", +1);

    addAndMakeVisible (applyBtn);
    applyBtn.setText ("Apply");
    applyBtn.setTooltip ("Apply tempo to all loops");
    applyBtn.onClick = [this] { apply(); };
    applyBtn.setVisible (false);

    addAndMakeVisible (tapBtn);
    tapBtn.setTooltip ("Tap to set tempo");
    tapBtn.hasIcon = true;
    tapBtn.iconNo = 308;
    tapBtn.updateIconPaths();
    // A tap counts at the press, so how long the button is held does not distort the intervals.
    tapBtn.triggerOnMouseDown = true;
    tapBtn.onClick = [this] { tap(); };

    // The blink and flash lengths are counted in these ticks, so another interval changes their
    // duration too. The pace object learns this rate when it first slows the timer down.
    startTimer (200);
    initialised = true;
    setWantsKeyboardFocus (true);
    if (modalSubscription == -1)
        modalSubscription = processor.getContext().modalBus.subscribe ([this] (ModalTypes type, juce::var)
                                                                        {
                                                                            // refreshViews follows New, Open and a restored
                                                                            // state: the loops to compare may all be new.
                                                                            if (type == ModalTypes::hideSpinner
                                                                                || type == ModalTypes::conversionDone
                                                                                || type == ModalTypes::refreshViews)
                                                                                updateApplyButton();
                                                                        });
    // Taken last because it needs readTransport; from here on, text counts as stale only if a
    // tempo is set later.
    fieldAsOf = tempoInForce();
    updateApplyButton();
}

TempoEditor::~TempoEditor()
{
    stopTimer();
    initialised = false;
    // The subscribed callback holds a bare this, so it must not outlive the panel.
    if (modalSubscription != -1)
        processor.getContext().modalBus.unsubscribe (modalSubscription);
}

// Leaves shownBpm alone: callers set it themselves when the tempo is a new one, and rely on it
// staying put when they restore the field after a refusal.
void TempoEditor::showInField (int bpm)
{
    bpmField.editor.setText (juce::String (bpm), false);
    fieldAsOf = tempoInForce();
}

TempoEditor::TempoInForce TempoEditor::tempoInForce() const
{
    const auto t = readTransport();
    return { (int) processor.getContext().settings.getProperty (IDs::bpm, 0), t.playing(), t.tempo };
}

void TempoEditor::commitTypedBpm()
{
    // The framework reports the field's focus loss later, through the message loop: a click on a
    // pad has by then started the transport at the loop's tempo. Text typed before that is older
    // than the tempo now in force, and gives way to it.
    const auto now = tempoInForce();
    // A stop alone does not make the text stale, but a start does, even at the same tempo.
    // Example: 120 is typed while stopped with the project at 100, then a pad starts the transport
    // at 128; playing has gone from false to true, so the 120 is dropped.
    const bool tempoSetSince = now.projectBpm != fieldAsOf.projectBpm
                               || (now.playing && (! fieldAsOf.playing || now.playingBpm != fieldAsOf.playingBpm));
    if (tempoSetSince)
    {
        showInField (shownBpm);
        return;
    }
    commitBpmField();
}

int TempoEditor::fieldValue() const
{
    return bpmField.getText().initialSectionContainingOnly ("0123456789").getIntValue();
}

void TempoEditor::commitBpmField()
{
    const auto text = bpmField.getText();
    const int value = fieldValue();
    // Out of range text is refused, not clamped: 39 or 201 puts the last shown tempo back and
    // writes nothing.
    if (text.isEmpty() || value < minBpm || value > maxBpm)
    {
        showInField (shownBpm);
        return;
    }
    // Set before the settings are written, so that a stopped tick finds the two equal and does not
    // rewrite the field.
    shownBpm = value;
    processor.getContext().settings.setProperty (IDs::bpm, value, nullptr);
    // Retaken after the write; otherwise the panel's own change would look like a tempo set since
    // the typing, and the next focus loss would discard newer text.
    fieldAsOf = tempoInForce();
    updateApplyButton();
}

void TempoEditor::stepBpm (int delta)
{
    if (playing)
        return;
    int current = fieldValue();
    // An empty field reads as 0, and the step then starts from the last shown tempo.
    if (current == 0)
        current = shownBpm;
    // At 200 a step up gives 200 again and nothing is written; a typed 999 stepped down lands on
    // 200.
    const int next = juce::jlimit (minBpm, maxBpm, current + delta);
    if (next == current)
        return;
    // The commit reads its value back from the field, so the text has to be there first.
    showInField (next);
    commitBpmField();
}

void TempoEditor::tap()
{
    const double now = clock();
    // A pause of more than two seconds starts a new series, so an old tap never stretches the
    // average.
    if (! tapTimes.isEmpty() && now - tapTimes.getLast() > tapResetMs)
        tapTimes.clear();
    tapTimes.add (now);
    while (tapTimes.size() > maxTaps)
        tapTimes.remove (0);
    // Four taps give the three intervals needed at least; with eight kept, the average spans seven
    // at most.
    if (tapTimes.size() < 4)
        return;

    double sum = 0.0;
    int count = 0;
    for (int i = 1; i < tapTimes.size(); ++i)
    {
        // Intervals that are not positive are left out, and if none remain the division below is
        // never reached. Taps at 0, 500, 1000 and 1500 ms give a sum of 1500 over 3, a mean of 500
        // and so 120 BPM.
        const double d = tapTimes[i] - tapTimes[i - 1];
        if (d > 0.0)
        {
            sum += d;
            ++count;
        }
    }
    if (count == 0)
        return;
    // std::round takes halves away from zero; a tap series faster than the range allows is clamped
    // before anything is written.
    const int tempo = juce::jlimit (minBpm, maxBpm, (int) std::round (60000.0 / (sum / count)));
    showInField (tempo);
    commitBpmField();
    updateApplyButton();
}

int TempoEditor::countMismatchedLoops (int bpm) const
{
    // Also covers a project without a tempo, which reads as 0: no loop then counts as mismatched.
    if (bpm < minBpm || bpm > maxBpm)
        return 0;
    const auto& pages = processor.getContext().project[IDs::pages];
    int count = 0;
    for (int n = 1; n <= LaunchpadData::numBoxes; ++n)
    {
        // Boxes are numbered from 1 across the pages, so box 1 is slot 0 of page 0.
        const auto& box = pages[(n - 1) / LaunchpadData::boxesPerPage][(n - 1) % LaunchpadData::boxesPerPage];
        if ((int) box[IDs::type] != (int) LaunchpadData::BoxType::loop || (bool) box[IDs::error])
            continue;
        const int boxBpm = (int) box[IDs::bpm];
        // A loop whose own tempo is 0 or that has no file is not counted.
        if (boxBpm != 0 && box[IDs::filePath].toString().isNotEmpty() && boxBpm != bpm)
            ++count;
    }
    return count;
}

void TempoEditor::updateApplyButton()
{
    // Compares with the tempo in the settings, not with text still being typed, and uses the
    // playing flag as of the last tick.
    const bool show = ! playing
                      && countMismatchedLoops ((int) processor.getContext().settings.getProperty (IDs::bpm, 0)) > 0;
    if (applyBtn.isVisible() != show)
        applyBtn.setVisible (show);
    // Needed even when the button stays as it was, since timerCallback relies on this call for its
    // repaint.
    repaint();
}

void TempoEditor::apply()
{
    if (playing)
    {
        processor.alert ("Warning", "Cannot apply changes while the project is playing.");
        return;
    }
    const int value = fieldValue();
    if (value < minBpm || value > maxBpm)
    {
        processor.alert ("Invalid BPM", "Please enter BPM between " + juce::String (minBpm) + " and "
                                            + juce::String (maxBpm) + ".");
        return;
    }
    const int n = countMismatchedLoops (value);
    // The answer may come after the panel is gone; the weak reference then turns it into nothing.
    juce::WeakReference<TempoEditor> self (this);
    processor.confirm ("Apply Tempo",
                       "Are you sure you want to change the tempo of " + juce::String (n) + " loop"
                           + (n == 1 ? "" : "s") + " in the project?",
                       "Apply",
                       [self] (bool confirmed)
                       {
                           if (confirmed && self != nullptr)
                               self->applyBpmChange();
                       });
}

void TempoEditor::applyBpmChange()
{
    processor.postEditedEvents();
    juce::WeakReference<TempoEditor> self (this);
    // The conversion command follows the edited events after 25 ms, again through a weak reference
    // because the panel may be deleted meanwhile.
    juce::Timer::callAfterDelay (25, [self]
                                 {
                                     if (self == nullptr)
                                         return;
                                     self->processor.postMessageCode ((int) LaunchpadCommand::convertTempoAll);
                                     self->updateApplyButton();
                                 });
    // Hidden at once; the later updateApplyButton calls, here and from the modal bus, bring it
    // back if loops still differ.
    applyBtn.setVisible (false);
    repaint();
}

void TempoEditor::updatePhase()
{
    ++blinkCounter;
    // Bit 1 of the counter flips every second tick: from 0, the phase is on at 1, off at 2 and 3,
    // on at 4 and 5. That is about 400 ms a phase at the 200 ms rate.
    const bool phase = (blinkCounter & 2) == 0;
    if (phase != blinkOn)
    {
        blinkOn = phase;
        needsRepaint = true;
    }
}

void TempoEditor::timerCallback()
{
    const auto t = readTransport();
    const bool playingNow = t.playing();
    const bool mismatch = t.tempoMismatch;
    const int bpm = (int) processor.getContext().settings.getProperty (IDs::bpm, 0);

    if (! playingNow)
    {
        // Compared with shownBpm and not with the field's text, so a half-typed number survives
        // the ticks. As shownBpm catches up here, a tempo change while stopped starts no flash
        // below.
        if (bpm != shownBpm)
        {
            shownBpm = bpm;
            showInField (bpm);
            needsRepaint = true;
        }
        blinkCounter = 0;
        blinkOn = false;
    }

    if (mismatch)
    {
        if (playingNow)
        {
            displayState = 2;
            updatePhase();
        }
        else
        {
            // While stopped, state 2 neither blinks nor hides the controls; both also require
            // playback.
            displayState = countMismatchedLoops (bpm) > 0 ? 2 : 1;
            if (blinkOn)
            {
                blinkOn = false;
                needsRepaint = true;
            }
            blinkCounter = 0;
        }
    }
    else
    {
        const int toShow = playingNow ? t.tempo : bpm;
        if (toShow != shownBpm)
        {
            // The very first tempo, when shownBpm is still 0, is shown without a flash. Example:
            // with 100 shown, a transport starting at 128 puts 128 in the field and enters state
            // 3.
            displayState = shownBpm == 0 ? 1 : 3;
            shownBpm = toShow;
            showInField (toShow);
            blinkCounter = 0;
            blinkOn = false;
            needsRepaint = true;
        }
        if (displayState == 3)
        {
            updatePhase();
            // The flash ends on its 26th tick, about five seconds after it began.
            if (blinkCounter > 25)
            {
                displayState = 1;
                blinkCounter = 0;
                blinkOn = false;
                needsRepaint = true;
            }
        }
    }

    if (playingNow != playing)
    {
        // Must be updated before updateApplyButton below, which hides "Apply" by this flag.
        playing = playingNow;
        needsRepaint = true;
        if (! playing)
        {
            blinkOn = false;
            // With a mismatch the state was already chosen above for the stopped case and must
            // stand.
            if (! mismatch)
                displayState = 1;
        }
    }

    if (mismatch != hostMismatchSeen)
    {
        hostMismatchSeen = mismatch;
        needsRepaint = true;
    }

    const bool hideControls = displayState == 2 && playingNow;
    if (hideControls)
    {
        if (bpmField.isVisible())
        {
            bpmField.setVisible (false);
            incBtn.setVisible (false);
            decBtn.setVisible (false);
        }
        if (tapBtn.isVisible())
            tapBtn.setVisible (false);
    }
    else
    {
        if (! bpmField.isVisible())
        {
            bpmField.setVisible (true);
            incBtn.setVisible (true);
            decBtn.setVisible (true);
        }
        if (! tapBtn.isVisible())
            tapBtn.setVisible (true);
    }

    // The flag is cleared by paintOverChildren, not here, so ticks keep asking until a paint has
    // happened.
    if (needsRepaint)
        updateApplyButton();

    // Stopped, and no tempo change flashing: the field waits for the next tempo written.
    pace.tickEnded (! playingNow && displayState != 3);
}

void TempoEditor::resized()
{
    const auto outer = [] (const tq::Button& b)
    { return (int) (b.getStyle().height + 2.0f * b.getStyle().marginY); };
    tapBtn.setBounds (12, 6, 16, 16);
    bpmField.setBounds (32, 1, 35, (int) bpmField.getStyle().height);
    // The two steps stand one above the other between the field and "Apply": as tall as their
    // style, and as wide as the room up to "Apply" allows (their icons alone made targets too small).
    const int s = outer (incBtn);
    const int applyX = 90, stepX = 70;
    // The room is 90 - 2 - 70 = 18 pixels, so the width is 18 unless the style's outer height is
    // larger.
    const int stepWidth = juce::jmax (s, applyX - 2 - stepX);
    incBtn.setBounds (stepX, 6, stepWidth, s);
    decBtn.setBounds (stepX, 16, stepWidth, s);
    applyBtn.setBounds (applyX, 4, 40, outer (applyBtn));
}

void TempoEditor::paint (juce::Graphics& g)
{
    panelBackground.paint (g, *this, *processor.currentTheme);
}

void TempoEditor::paintOverChildren (juce::Graphics& g)
{
    needsRepaint = false;
    const auto& theme = *processor.currentTheme;
    // Runs from x 7 to 69: over the tap button and the field, ending just before the step buttons
    // at 70.
    const juce::Rectangle<int> fieldCover (7, 4, 62, 22);

    if (displayState == 2 && playing)
    {
        g.setColour (theme.colors[58]);
        g.fillRect (fieldCover);
        g.setFont (tq::Fonts::robotoBold().withHeight (14.0f));
        g.setColour (blinkOn ? theme.colors[28] : theme.colors[tq::Theme::textColorSlot]);
        g.drawText ("Tempo Mismatch!!!", juce::Rectangle<int> (0, 9, getWidth(), 12), juce::Justification::centred, false);
        return;
    }

    g.setColour (theme.colors[tq::Theme::textColorSlot]);
    g.setFont (tq::Fonts::robotoBold().withHeight (11.0f));
    // Drawn over the children, the words hide the field in the on phase; in the off phase the new
    // tempo shows through, so the two alternate.
    if (blinkOn)
    {
        g.setColour (theme.colors[58]);
        g.fillRect (fieldCover);
        g.setColour (theme.colors[29]);
        g.drawText ("Tempo", juce::Rectangle<int> (7, 4, 62, 12), juce::Justification::centred, false);
        g.drawText ("Change", juce::Rectangle<int> (7, 14, 62, 12), juce::Justification::centred, false);
    }

    // The caption uses the place of "Apply", so it appears only while that button is hidden.
    if (! applyBtn.isVisible() && bpmField.isVisible())
    {
        g.setFont (tq::Fonts::robotoBold().withHeight (14.0f));
        g.setColour (theme.colors[tq::Theme::textColorSlot].withAlpha ((juce::uint8) 0xbf));
        g.drawText ("BPM", applyBtn.getBounds(), juce::Justification::centred, false);
    }
}
