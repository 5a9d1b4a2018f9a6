// The loop box editor's tempo and effects: reading them from a box, collecting changes, applying
// them through the loader's conversion, reverting and resetting them, the loop's timing, the typed
// tempo and the Auto tempo button.

#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LoopBoxTiming.h"
#include "model/Context.h"
#include "model/Identifiers.h"

#include <cmath>

namespace
{
constexpr int minTypedBpm = 40; // the sample tools' tempo range
constexpr int maxTypedBpm = 200;

// The knob readings of a transposition: whole semitones and the cents beside them.
int pitchOf (float semitones) { return LoopBoxTiming::toInt (semitones); }
int centsOf (float semitones) { return LoopBoxTiming::toInt ((semitones - (float) pitchOf (semitones)) * 100.0f); }
} // namespace

juce::String LoopBoxEditor::autoBpmText (int mode)
{
    static const char* texts[] = { "Auto L", "Auto A", "Auto D", "Auto P", "Auto I" };
    return juce::isPositiveAndBelow (mode, 5) ? texts[mode] : "";
}

juce::String LoopBoxEditor::autoBpmTooltip (int mode)
{
    static const char* tips[] = { "Set BPM based on sample length", "Set BPM based on acidized metadata",
                                  "Automatic Set BPM using default algorithm", "Set BPM to project BPM",
                                  "Set BPM to initial loaded value" };
    return juce::isPositiveAndBelow (mode, 5) ? tips[mode] : "";
}

void LoopBoxEditor::setAutoBpmMode (int mode)
{
    autoBpmMode = mode;
    if (! juce::isPositiveAndBelow (mode, 5))
        return;
    autoBpmBtn.setText (autoBpmText (mode));
    autoBpmBtn.setTooltip (autoBpmTooltip (mode));
}

int LoopBoxEditor::getMetadataBpm()
{
    const juce::ScopedLock sl (context.sampleLock);
    if (! context.hasSampleVoice (boxId))
        return 0;
    return processor.getSamplePlayer().getBoxSampleBuffer (boxId).fileBpm;
}

float LoopBoxEditor::getCombinedTranspose() const
{
    const float p = (float) transposeKnob.value;
    const int f = fineTuneKnob.value;
    // +-50 cents would round to the next semitone; kept just inside so rounding gives p back.
    if (f == 50)
        return p + 0.499f;
    if (f == -50)
        return p - 0.499f;
    return p + (float) f / 100.0f;
}

void LoopBoxEditor::autoBpmClicked()
{
    const int mode = autoBpmMode;
    double estimate = 0.0;
    bool estimated = true;
    auto& parser = processor.getSampleLoader().nameParser;
    switch (mode)
    {
        case 0: estimate = std::trunc (parser.bpmFromLength (fileDuration)); break;
        case 1: estimate = getMetadataBpm(); break;
        case 2: estimate = parser.detectBpm (pathField.getText(), fileDuration, getMetadataBpm(), 100); break;
        case 3: estimate = projectBpm; break;
        default: estimated = false; break;
    }
    setAutoBpmMode (mode >= 0 && mode < 4 ? mode + 1 : 0);

    if (estimated && std::isfinite (estimate) && estimate > 0.0)
        bpm = estimate;
    if (bpm > 0.0 && std::isfinite (bpm))
    {
        const auto text = juce::String ((int) std::trunc (bpm));
        if (bpmField.getText() != text)
            bpmField.editor.setText (text, false);
        applyBpmText();
    }
}

void LoopBoxEditor::applyBpmText()
{
    if (boxVar == nullptr)
        return;
    const int value = bpmField.getText().initialSectionContainingOnly ("0123456789").getIntValue();
    if (value < minTypedBpm || value > maxTypedBpm)
        return;

    obpm = value;
    writeBoth (IDs::obpm, (double) obpm);

    const int numerator = LoopBoxTiming::numeratorOr4 (settings.getProperty (IDs::timeSigNumerator));
    const int bars = LoopBoxTiming::barsForDuration (bufferDuration, obpm, numerator);
    if (bars != length)
        durationCombo.setSelectedId (bars, true);

    if (tempoOn)
    {
        bpm = tempoKnob.value;
        if (bpm > 0.0)
            tempoRatio = obpm / bpm;
        filtersChanged = true;
        enableFilterButtons();
    }
    else
    {
        bpm = obpm;
        writeBoth (IDs::bpm, LoopBoxTiming::toInt (bpm));
    }

    computeLoopTiming();
    waveformDirty = true;
    updatePage();
    repaint();
}

void LoopBoxEditor::computeLoopTiming()
{
    if (filePath.isEmpty() || ! (bufferDuration > 0.0))
        return;

    projectBpm = LoopBoxTiming::toInt ((double) settings.getProperty (IDs::bpm, 0));
    // A project without a time signature counts in 4/4, as the loader and the loop player do.
    timeSigNumerator = LoopBoxTiming::numeratorOr4 (settings.getProperty (IDs::timeSigNumerator));
    expectedDuration = LoopBoxTiming::expectedSeconds (timeSigNumerator, length, bpm);
    lengthMatches = processor.getSampleLoader().boxTools.checkLoopLength (bpm, length, fileDuration);
    playbackLength = LoopBoxTiming::playbackLength (expectedDuration, bufferDuration, lengthInSamples);

    const bool warning = boxVar != nullptr && (bool) boxVar->getProperty (IDs::warning);
    if (warning == lengthMatches)
        updatePage();
}

//==============================================================================
void LoopBoxEditor::readEffects (const juce::var& box)
{
    // A filter is on when the box has its frequency; the template mirrors the box. The low-pass
    // reads the same default as the high-pass when the box has none.
    const auto readFilter = [&] (const juce::Identifier& key, bool& on, int& hz, tq::Knob& knob,
                                 void (LoopBoxEditor::*setCurve) (int), void (LoopBoxEditor::*showCurve) (bool))
    {
        on = box.hasProperty (key);
        hz = on ? LoopBoxTiming::toInt ((double) box[key]) : 640;
        knob.setValue (hz, false);
        knob.setSwitchedOff (! on, false);
        if (on)
        {
            writeTemplate (key, hz);
            (this->*setCurve) (hz);
        }
        else if (loopTemplate != nullptr)
        {
            loopTemplate->removeProperty (key);
        }
        (this->*showCurve) (on);
    };
    readFilter (IDs::hpf, hpfOn, hpf, hiPassKnob, &LoopBoxEditor::chartHighPass, &LoopBoxEditor::chartHighPassOn);
    readFilter (IDs::lpf, lpfOn, lpf, loPassKnob, &LoopBoxEditor::chartLowPass, &LoopBoxEditor::chartLowPassOn);

    tempoOn = box.hasProperty (IDs::tempoRatio);
    tempoRatio = tempoOn ? (double) box[IDs::tempoRatio] : 1.0;
    if (! std::isfinite (tempoRatio) || tempoRatio <= 0.0)
        tempoRatio = 1.0;
    tempoKnob.setValue (LoopBoxTiming::toInt (obpm / tempoRatio), false);
    tempoKnob.setSwitchedOff (! tempoOn, false);
    if (tempoOn)
        writeTemplate (IDs::tempoRatio, tempoRatio);
    else if (loopTemplate != nullptr)
        loopTemplate->removeProperty (IDs::tempoRatio);

    transposeOn = box.hasProperty (IDs::transpose);
    transpose = transposeOn ? (float) (double) box[IDs::transpose] : 0.0f;
    if (! std::isfinite (transpose))
        transpose = 0.0f;
    transposeKnob.setValue (pitchOf (transpose), false);
    fineTuneKnob.setValue (centsOf (transpose), false);
    transposeKnob.setSwitchedOff (! transposeOn, false);
    fineTuneKnob.setSwitchedOff (! transposeOn, false);
    if (transposeOn)
        writeTemplate (IDs::transpose, (double) transpose);
    else if (loopTemplate != nullptr)
        loopTemplate->removeProperty (IDs::transpose);

    initialBpm = obpm;
}

void LoopBoxEditor::resetEffects()
{
    // Every effect leaves the box, even one whose knob was switched off without applying: the
    // box would otherwise keep converting the new file with the old file's settings.
    for (const auto& key : { IDs::hpf, IDs::lpf, IDs::tempoRatio, IDs::transpose })
        removeBoth (key);
    hpfOn = lpfOn = tempoOn = transposeOn = false;
    for (auto* knob : { &hiPassKnob, &loPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob })
        knob->setSwitchedOff (true, false);
    chartHighPassOn (false);
    chartLowPassOn (false);

    filtersChanged = false;
    processor.getSampleLoader().setVolumePan (boxId, vol, pan, out);
    updateChartSpectrum();
}

void LoopBoxEditor::snapshotEffects()
{
    appliedEffects = { hpfOn, lpfOn, tempoOn, transposeOn, hpf, lpf, tempoRatio, transpose };
}

void LoopBoxEditor::enableFilterButtons()
{
    if (cancelBtn.disabled)
        cancelBtn.setDisabled (false);
    if (applyBtn.disabled)
        applyBtn.setDisabled (false);
}

void LoopBoxEditor::setControlsEnabled (bool loaded)
{
    volKnob.setSwitchedOff (! loaded, false);
    panKnob.setSwitchedOff (! loaded, false);
    loopCheckbox.setDisabled (! loaded);
    durationCombo.setDisabled (! loaded);
    bpmField.editor.setReadOnly (! loaded);
    bpmField.editor.setEnabled (loaded);
    bpmField.fieldState = loaded ? 0 : 1;
    bpmField.updateStyle (true);

    tq::Knob* switched[] = { &hiPassKnob, &loPassKnob, &tempoKnob, &transposeKnob };
    for (auto* knob : switched)
    {
        knob->hasSwitch = loaded;
        knob->updateLayout();
        knob->repaint();
    }

    hiPassKnob.setSwitchedOff (! (loaded && hpfOn), false);
    loPassKnob.setSwitchedOff (! (loaded && lpfOn), false);
    tempoKnob.setSwitchedOff (! (loaded && tempoOn), false);
    transposeKnob.setSwitchedOff (! (loaded && transposeOn), false);
    fineTuneKnob.setSwitchedOff (! (loaded && transposeOn), false);
}

void LoopBoxEditor::cancelEffects()
{
    filtersChanged = false;

    hpf = appliedEffects.hpf;
    hpfOn = appliedEffects.hpfOn;
    hiPassKnob.setValue (hpf, false);
    hiPassKnob.setSwitchedOff (! hpfOn, false);
    chartHighPass (hpf);
    chartHighPassOn (hpfOn);

    lpf = appliedEffects.lpf;
    lpfOn = appliedEffects.lpfOn;
    loPassKnob.setValue (lpf, false);
    loPassKnob.setSwitchedOff (! lpfOn, false);
    chartLowPass (lpf);
    chartLowPassOn (lpfOn);

    tempoRatio = appliedEffects.tempoRatio;
    tempoOn = appliedEffects.tempoOn;
    if (tempoRatio > 0.0)
        tempoKnob.setValue (LoopBoxTiming::toInt (obpm / tempoRatio), false);
    tempoKnob.setSwitchedOff (! tempoOn, false);
    // The tempo follows the restored ratio, as the knob's own callbacks keep it.
    bpm = tempoOn && tempoRatio > 0.0 ? obpm / tempoRatio : obpm;

    transpose = appliedEffects.transpose;
    transposeOn = appliedEffects.transposeOn;
    transposeKnob.setValue (pitchOf (transpose), false);
    fineTuneKnob.setValue (centsOf (transpose), false);
    transposeKnob.setSwitchedOff (! transposeOn, false);
    fineTuneKnob.setSwitchedOff (! transposeOn, false);

    cancelBtn.setDisabled (true);
    cancelBtn.repaint();
    applyBtn.setDisabled (true);
}

//==============================================================================
void LoopBoxEditor::applyFilters (bool showSpinner)
{
    if (boxVar == nullptr)
        return;
    if (showSpinner)
        processor.showSpinner ("Applying Filters", "");
    conversionPending = true;

    auto& player = processor.getSamplePlayer();
    if (player.isSamplePlaying (boxId))
    {
        resumeAfterConversion = true;
        const double samples = player.getSampleLength (boxId);
        resumePosition = samples > 0.0 ? (double) player.getSamplePosition (boxId) / samples : 0.0;
    }

    const auto writeOrRemove = [this] (const juce::Identifier& key, bool on, const juce::var& value)
    {
        if (on)
            writeBoth (key, value);
        else
            removeBoth (key);
    };
    writeOrRemove (IDs::lpf, lpfOn, lpf);
    writeOrRemove (IDs::hpf, hpfOn, hpf);
    if (tempoOn)
    {
        writeBoth (IDs::tempoRatio, tempoRatio);
        writeBoth (IDs::bpm, LoopBoxTiming::toInt (bpm));
    }
    else
    {
        removeBoth (IDs::tempoRatio);
        bpm = obpm;
        writeBoth (IDs::bpm, LoopBoxTiming::toInt (obpm));
    }
    writeOrRemove (IDs::transpose, transposeOn, (double) transpose);

    startConversion (false);

    cancelBtn.setDisabled (true);
    applyBtn.setDisabled (true);
    snapshotEffects();
    filtersChanged = false;
    computeLoopTiming();
    waveformDirty = true;
    updatePage();
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void LoopBoxEditor::startConversion (bool forceReload)
{
    conversionBox = juce::var (boxVar);
    queuedForceReload = queuedForceReload || forceReload;
    conversionPending = true;
    conversionQueued = true;
    tryStartConversion();
}

void LoopBoxEditor::tryStartConversion()
{
    // A loader running another job refuses the start; the request then waits, and the timer tries
    // again once the loader is idle, so the box's audio always ends up matching its settings and
    // the conversion counts as done only after its own job.
    if (conversionBox.getDynamicObject() == nullptr)
    {
        conversionQueued = false;
        return;
    }
    if (processor.getSampleLoader().loadBoxAsync (conversionBox, queuedForceReload))
    {
        conversionQueued = false;
        queuedForceReload = false;
    }
}

//==============================================================================
// The filter chart. It comes with the shared box-editor code; until then the curves are only
// remembered by the knobs.
void LoopBoxEditor::chartHighPass (int) {}
void LoopBoxEditor::chartHighPassOn (bool) {}
void LoopBoxEditor::chartLowPass (int) {}
void LoopBoxEditor::chartLowPassOn (bool) {}
void LoopBoxEditor::placeChart() {}
void LoopBoxEditor::updateChartSpectrum() {}
