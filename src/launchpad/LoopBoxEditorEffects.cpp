// The loop box editor's tempo and effects: reading them from a box, collecting changes, applying
// them through the loader's conversion, reverting and resetting them, the loop's timing, the typed
// tempo and the Auto tempo button.

#include "launchpad/LoopBoxEditor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "launchpad/LoopBoxTiming.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "samples/SampleLoader.h"

#include <cmath>

namespace
{
constexpr int minTypedBpm = 40; // the sample tools' tempo range
constexpr int maxTypedBpm = 200;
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
    if (! context.hasSampleVoice (boxNo))
        return 0;
    return processor.getSamplePlayer().getBoxSampleBuffer (boxNo).fileBpm;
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
        default: estimated = false; break; // "Auto I" applies the current tempo again
    }
    setAutoBpmMode (mode >= 0 && mode < 4 ? mode + 1 : 0);

    if (estimated && std::isfinite (estimate) && estimate > 0.0)
        bpm = estimate;
    if (bpm > 0.0 && std::isfinite (bpm))
    {
        const auto text = juce::String (LoopBoxTiming::toInt (std::trunc (bpm)));
        if (bpmField.getText() != text)
            bpmField.editor.setText (text, false);
        applyBpmText();
    }
}

void LoopBoxEditor::applyBpmText()
{
    if (boxObject() == nullptr)
        return;
    const int value = bpmField.getText().initialSectionContainingOnly ("0123456789").getIntValue();
    if (value < minTypedBpm || value > maxTypedBpm)
        return;

    obpm = value;
    writeBoth (IDs::obpm, obpm);

    const int numerator = LoopBoxTiming::numeratorOr4 (context.settings.getProperty (IDs::timeSigNumerator));
    const int bars = LoopBoxTiming::barsForDuration (bufferDuration, obpm, numerator);
    if (bars != length)
        durationCombo.setSelectedId (bars, true);

    if (sound.tempoOn)
    {
        bpm = tempoKnob.value;
        if (bpm > 0.0)
            sound.tempoRatio = obpm / bpm;
        markChangePending();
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

    const auto& settings = context.settings;
    projectBpm = LoopBoxTiming::toInt ((double) settings.getProperty (IDs::bpm, 0));
    // A project without a time signature counts in 4/4, as the loader and the loop player do.
    timeSigNumerator = LoopBoxTiming::numeratorOr4 (settings.getProperty (IDs::timeSigNumerator));
    expectedDuration = LoopBoxTiming::expectedSeconds (timeSigNumerator, length, bpm);
    lengthMatches = processor.getSampleLoader().boxTools.checkLoopLength (bpm, length, fileDuration);
    playbackLength = LoopBoxTiming::playbackLength (expectedDuration, bufferDuration, lengthInSamples);

    const bool warning = boxObject() != nullptr && (bool) boxVar.getProperty (IDs::warning, false);
    if (warning == lengthMatches)
        updatePage();
}

//==============================================================================
void LoopBoxEditor::tempoSwitched()
{
    sound.tempoOn = ! tempoKnob.switchedOff;
    if (sound.tempoOn)
    {
        bpm = tempoKnob.value;
        if (bpm > 0.0)
            sound.tempoRatio = obpm / bpm;
    }
    else
    {
        // The ratio stays for when the change comes back; the loop plays at its own tempo.
        bpm = obpm;
    }
    markChangePending();
}

void LoopBoxEditor::tempoChanged (int value)
{
    bpm = value;
    if (value > 0)
        sound.tempoRatio = obpm / value;
    markChangePending();
}

int LoopBoxEditor::tempoKnobValue (double ratio) const
{
    return ratio > 0.0 ? LoopBoxTiming::toInt (obpm / ratio) : LoopBoxTiming::toInt (obpm);
}

void LoopBoxEditor::readEffects (const juce::var& box)
{
    sound = SoundSettings::fromBox (box);
    // The low-pass reads the same default as the high-pass when the box has none.
    if (! sound.lpfOn)
        sound.lpf = 640;
    showSoundSettings (sound);
    writeSoundSettingsInto (templateObject(), sound);
    initialBpm = obpm;
}

void LoopBoxEditor::resetEffects()
{
    // Every setting leaves the box, even one whose knob was switched off without applying: the box
    // would otherwise convert the new file with the old file's settings.
    for (const auto& key : { IDs::hpf, IDs::lpf, IDs::tempoRatio, IDs::transpose })
        removeBoth (key);
    sound.hpfOn = sound.lpfOn = sound.tempoOn = sound.transposeOn = false;
    for (auto* knob : { &highPassKnob, &lowPassKnob, &tempoKnob, &transposeKnob, &fineTuneKnob })
        knob->setSwitchedOff (true, false);
    filtersChart.setHighPassOn (false);
    filtersChart.setLowPassOn (false);

    changesPending = false;
    processor.getSampleLoader().setVolumePan (boxNo, volume, pan, outputPair);
    updateChartSpectrum();
}

void LoopBoxEditor::setControlsEnabled (bool fileLoaded)
{
    setSoundKnobsEnabled (fileLoaded);
    for (auto* knob : { &lowPassKnob, &highPassKnob, &tempoKnob, &transposeKnob })
        knob->repaint();
    loopCheckbox.setDisabled (! fileLoaded);
    durationCombo.setDisabled (! fileLoaded);
    bpmField.editor.setReadOnly (! fileLoaded);
    bpmField.editor.setEnabled (fileLoaded);
    bpmField.fieldState = fileLoaded ? 0 : 1;
    bpmField.updateStyle (true);
}

void LoopBoxEditor::cancelEffects()
{
    cancelChanges();
    // The tempo follows the restored ratio, as the knob's own actions keep it.
    bpm = sound.tempoOn && sound.tempoRatio > 0.0 ? obpm / sound.tempoRatio : obpm;
}

//==============================================================================
void LoopBoxEditor::applyFilters (bool showSpinner)
{
    if (boxObject() == nullptr)
        return;
    if (showSpinner)
        processor.showSpinner ("Applying Filters", "");
    conversionPending = true;

    auto& player = processor.getSamplePlayer();
    if (player.isSamplePlaying (boxNo))
    {
        resumeAfterConversion = true;
        const double samples = player.getSampleLength (boxNo);
        resumePosition = samples > 0.0 ? (double) player.getSamplePosition (boxNo) / samples : 0.0;
    }

    writeSoundSettings();
    if (! sound.tempoOn)
        bpm = obpm;
    writeBoth (IDs::bpm, LoopBoxTiming::toInt (bpm));

    startConversion (false);

    setApplyCancelEnabled (false);
    keepAppliedValues();
    changesPending = false;
    computeLoopTiming();
    waveformDirty = true;
    updatePage();
    if (! isTimerRunning())
        startTimer (timerIntervalMs);
}

void LoopBoxEditor::startConversion (bool forceReload)
{
    // A loader running another job refuses the start; the request then waits in the queue, so the
    // box's audio always ends up matching its settings, and the conversion counts as done only
    // after its own job.
    if (boxObject() == nullptr)
        return;
    conversionPending = true;
    requestRebuild (forceReload);
}
