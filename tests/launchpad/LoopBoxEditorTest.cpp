#include "launchpad/LoopBoxRig.h"
#include "launchpad/LoopBoxTiming.h"
#include "engine/ThumbnailCacheHolder.h"
#include "tqgui/themes/Themes.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <atomic>
#include <thread>

using vbtest::LoopBoxRig;

namespace
{
juce::Point<float> centreOf (juce::Component& c) { return c.getBounds().getCentre().toFloat(); }

int boxInt (const juce::var& box, const juce::Identifier& key) { return (int) box.getProperty (key, -999); }
} // namespace

//==============================================================================
// Bar arithmetic: zero and damaged tempos and time signatures never reach an integer or a division.
TEST (LoopBoxTiming, GuardsEveryDivisionAndConversion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ (LoopBoxTiming::toInt (nan), 0);
    EXPECT_EQ (LoopBoxTiming::toInt (inf), 0);
    EXPECT_EQ (LoopBoxTiming::toInt (-inf), 0);
    EXPECT_EQ (LoopBoxTiming::toInt (1.0e12), std::numeric_limits<int>::max());
    EXPECT_EQ (LoopBoxTiming::toInt (2.5), 3);

    EXPECT_EQ (LoopBoxTiming::numeratorOr4 (juce::var()), 4);
    EXPECT_EQ (LoopBoxTiming::numeratorOr4 (3), 3);
    EXPECT_EQ (LoopBoxTiming::numeratorOr4 (0), 0);

    struct Case { int numerator, bars; double bpm, seconds; };
    for (const auto& c : { Case { 4, 2, 120.0, 4.0 }, Case { 0, 2, 120.0, 0.0 }, Case { 4, 2, 0.0, 0.0 },
                           Case { 4, 0, 120.0, 0.0 }, Case { -3, 2, 120.0, 0.0 }, Case { 4, 2, -90.0, 0.0 },
                           Case { 4, 2, nan, 0.0 } })
        EXPECT_DOUBLE_EQ (LoopBoxTiming::expectedSeconds (c.numerator, c.bars, c.bpm), c.seconds);

    EXPECT_DOUBLE_EQ (LoopBoxTiming::playbackLength (4.0, 8.0, 1000.0), 500.0);
    EXPECT_DOUBLE_EQ (LoopBoxTiming::playbackLength (4.0, 0.0, 1000.0), 0.0);
    EXPECT_DOUBLE_EQ (LoopBoxTiming::playbackLength (inf, 8.0, 1000.0), 0.0);
    EXPECT_EQ (LoopBoxTiming::cutEnd (false, 4.0, 8.0, 1000.0), 500);
    EXPECT_EQ (LoopBoxTiming::cutEnd (true, 4.0, 8.0, 1000.0), 0);
    EXPECT_EQ (LoopBoxTiming::cutEnd (false, 9.0, 8.0, 1000.0), 0);
    EXPECT_EQ (LoopBoxTiming::cutEnd (false, 4.0, 0.0, 1000.0), 0);

    EXPECT_EQ (LoopBoxTiming::gridLineCount (2, 4), 16);
    EXPECT_EQ (LoopBoxTiming::gridLineCount (0, 4), 0);
    EXPECT_EQ (LoopBoxTiming::gridLineCount (std::numeric_limits<int>::max(), 4), 8 * LoopBoxTiming::maxGridBars);
    EXPECT_EQ (LoopBoxTiming::gridLineCount (2, 0), 0);
    EXPECT_DOUBLE_EQ (LoopBoxTiming::expectedSeconds (1 << 20, 1 << 20, 60.0), (double) (1 << 20) * (1 << 20));
    EXPECT_FALSE (LoopBoxTiming::hasGrid (0, 120.0));
    EXPECT_FALSE (LoopBoxTiming::hasGrid (4, 0.0));
    EXPECT_TRUE (LoopBoxTiming::hasGrid (4, 120.0));
    EXPECT_FLOAT_EQ (LoopBoxTiming::gridLineX (8, 1, 4, 15.0f, 400.0f), 415.5f);
    EXPECT_FLOAT_EQ (LoopBoxTiming::gridLineX (4, 2, 4, 15.0f, 400.0f), 115.5f);

    EXPECT_EQ (LoopBoxTiming::seekSample (0.0, 1000.0), 0);
    EXPECT_EQ (LoopBoxTiming::seekSample (1.5, 1000.0), 1000);
    EXPECT_EQ (LoopBoxTiming::seekSample (0.5, 0.0), 0);
    EXPECT_EQ (LoopBoxTiming::seekSample (nan, 1000.0), 0);
}

// A typed tempo gives the bar count the buffer holds, with the odd counts folded down.
TEST (LoopBoxTiming, BarsForTypedTempo)
{
    struct Case { double seconds, bpm; int numerator, bars; };
    for (const auto& c : { Case { 6.4, 150.0, 4, 4 }, Case { 8.0, 150.0, 4, 4 },  // 5 -> 4
                           Case { 4.8, 150.0, 4, 2 },                              // 3 -> 2
                           Case { 14.4, 150.0, 4, 8 }, Case { 20.8, 150.0, 4, 12 }, Case { 27.2, 150.0, 4, 16 },
                           Case { 0.5, 120.0, 4, 1 }, Case { 11.2, 150.0, 4, 7 },
                           Case { 6.4, 0.0, 4, 1 }, Case { 6.4, 150.0, 0, 1 } })
    {
        SCOPED_TRACE (juce::String (c.seconds) + " s at " + juce::String (c.bpm));
        EXPECT_EQ (LoopBoxTiming::barsForDuration (c.seconds, c.bpm, c.numerator), c.bars);
    }
}

TEST (LoopBoxEditorTexts, KeyRenamingAndSkippedFiles)
{
    LoopBoxRig rig;
    rig.showLoop (2, rig.writeLoop ("key.wav", 2.0), 120.0, 1);
    auto& e = *rig.editor;
    struct Case { const char* name; int from, to; const char* result; };
    for (const auto& c : { Case { "Kick C Top", 1, 34, "Kick Am Top" },   // C -> Am
                           Case { "Pad Am Long", 34, 0, "Pad Long" },      // Am -> "-"
                           Case { "Pad Am", 34, 1, "Pad Am" },             // at the end: kept
                           Case { "Am Pad", 34, 1, "Am Pad" },             // at the start: kept
                           Case { "Drum Am Loop", 34, 1, "Drum C Loop" } })
    {
        SCOPED_TRACE (c.name);
        e.setBoxName (c.name);
        e.keySelect.setSelectedId (c.from, true);
        e.keySelect.setSelectedId (c.to, true);
        EXPECT_EQ (e.boxVar[IDs::name].toString(), juce::String (c.result));
        EXPECT_EQ (rig.loopTemplate().getProperty (IDs::name).toString(), juce::String (c.result));
    }

    EXPECT_EQ (LoopBoxEditor::skippedFilesMessage ({}), juce::String());
    EXPECT_EQ (LoopBoxEditor::skippedFilesMessage ({ "a.wav", "b.wav" }),
               juce::String ("The following loops exceeded the 32-second limit and were skipped:\n\n- a.wav\n- b.wav\n"));
    EXPECT_EQ (LoopBoxEditor::skippedFilesMessage ({ "a", "b", "c", "d" }),
               juce::String ("4 loops exceeded the 32-second limit and were skipped."));
}

//==============================================================================
TEST (LoopBoxEditor, ShowingABoxFillsEveryControlAndTheTemplate)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("groove.wav", 4.0);
    auto& box = rig.showLoop (3, file, 100.0, 2,
                              R"(, "obpm": 100, "tempoRatio": 1.25, "transpose": -1.3, "hpf": 300, "instrument": 6, "key": 34, "error": true)");
    auto& e = *rig.editor;

    EXPECT_TRUE (e.loaded);
    EXPECT_EQ (e.boxNo, 3);
    EXPECT_EQ (e.nameField.getText(), juce::String ("Drum Am Loop"));
    EXPECT_EQ (e.pathField.getText(), file.getFullPathName());
    EXPECT_EQ (e.colourPicker.selectedCode, 5);
    EXPECT_EQ (e.iconPicker.selectedId, 60);
    EXPECT_EQ (e.outputSelect.selectedId, 1);
    EXPECT_EQ (e.groupCombo.selectedId, 2);
    EXPECT_EQ (e.durationCombo.selectedId, 2);
    EXPECT_EQ (e.instrumentSelect.selectedId, 6);
    EXPECT_EQ (e.keySelect.selectedId, 34);
    EXPECT_EQ (e.volumeKnob.value, 90);
    EXPECT_EQ (e.panKnob.value, -20);
    EXPECT_EQ (e.bpmField.getText(), juce::String ("100"));
    EXPECT_TRUE (e.loopCheckbox.active);
    EXPECT_EQ ((int) rig.settings()[IDs::lastBoxNo], 2); // the slot

    // The effects: tempo 100 / 1.25 on, -1.3 semitones as -1 and -30 cents, no low-pass at 640 Hz.
    EXPECT_FALSE (e.tempoKnob.switchedOff);
    EXPECT_EQ (e.tempoKnob.value, 80);
    EXPECT_FALSE (e.transposeKnob.switchedOff);
    EXPECT_EQ (e.transposeKnob.value, -1);
    EXPECT_EQ (e.fineTuneKnob.value, -30);
    EXPECT_FALSE (e.highPassKnob.switchedOff);
    EXPECT_EQ (e.highPassKnob.value, 300);
    EXPECT_TRUE (e.lowPassKnob.switchedOff);
    EXPECT_EQ (e.lowPassKnob.value, 640);
    EXPECT_TRUE (e.applyButton.disabled);
    EXPECT_TRUE (e.cancelButton.disabled);

    // The template takes the box's description.
    auto& t = rig.loopTemplate();
    EXPECT_EQ (t.getProperty (IDs::name).toString(), juce::String ("Drum Am Loop"));
    EXPECT_EQ (t.getProperty (IDs::filePath).toString(), file.getFullPathName());
    for (const auto& [key, value] : std::vector<std::pair<juce::Identifier, int>> {
             { IDs::color, 5 }, { IDs::icon, 60 }, { IDs::out, 1 }, { IDs::length, 2 }, { IDs::group, 2 },
             { IDs::bpm, 100 }, { IDs::vol, 90 }, { IDs::pan, -20 }, { IDs::instrument, 6 }, { IDs::key, 34 }, { IDs::hpf, 300 } })
    {
        SCOPED_TRACE (key.toString());
        EXPECT_EQ ((int) t.getProperty (key), value);
    }
    EXPECT_DOUBLE_EQ ((double) t.getProperty (IDs::tempoRatio), 1.25);
    EXPECT_FALSE (t.hasProperty (IDs::lpf));

    // The box had no voice: showing it loaded its file and took the error mark away.
    EXPECT_TRUE (rig.context().hasSampleVoice (3));
    EXPECT_FALSE (box.hasProperty (IDs::error));
    EXPECT_NEAR (e.bufferDuration, 5.0, 0.001) << "loaded as stored: stretched by its tempo ratio";
    EXPECT_DOUBLE_EQ (e.expectedDuration, 4.0 * 2 * 60.0 / 100.0); // 2 bars at the box's 100 BPM
    EXPECT_TRUE (rig.tickUntil ([&] { return e.thumbnailLoaded; }));
}

TEST (LoopBoxEditor, MissingFileIsMarkedAndDisablesTheControls)
{
    vbtest::ThemeScope themes;
    LoopBoxRig rig;
    const auto file = rig.processor.home / "later.wav";
    auto& box = rig.showLoop (5, file, 120.0, 2);
    auto& e = *rig.editor;

    EXPECT_TRUE ((bool) box[IDs::error]);
    EXPECT_TRUE (e.convertButton.disabled);
    EXPECT_TRUE (e.openExternalButton.disabled);
    EXPECT_TRUE (e.saveMetadataButton.disabled);
    EXPECT_TRUE (e.volumeKnob.switchedOff);
    EXPECT_TRUE (e.durationCombo.disabled);
    EXPECT_FALSE (e.tempoKnob.hasSwitch);
    EXPECT_EQ (e.playbackLength, 0.0);
    for (const auto& theme : vbtest::themeNames())
    {
        rig.processor->setTheme (theme);
        vbtest::saveSnapshot (e, "launchpad", "loop-editor-no-file-" + theme);
    }

    // The file is back: showing the box again loads it on the loader's worker, the wheel over the
    // waveform turning meanwhile, and its load clears the mark.
    rig.writeLoop ("later.wav", 4.0);
    rig.editor->updateFields (box, 4, 0);
    EXPECT_TRUE (e.loadingWheel.isVisible());
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loadingAudio; }));
    EXPECT_FALSE (e.loadingWheel.isVisible());
    EXPECT_FALSE (box.hasProperty (IDs::error));
    EXPECT_FALSE (e.convertButton.disabled);
    EXPECT_FALSE (e.volumeKnob.switchedOff);
    EXPECT_TRUE (e.tempoKnob.hasSwitch);
}

// A tempo of 0 and a damaged time signature draw no grid and give nothing to seek in; a missing
// time signature counts as 4/4.
TEST (LoopBoxEditor, ZeroTempoAndMissingNumeratorDrawNoGridAndDoNotCrash)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("zero.wav", 4.0);
    auto& e = *rig.editor;

    rig.settings().removeProperty (IDs::timeSigNumerator, nullptr);
    rig.showLoop (7, file, 120.0, 2);
    EXPECT_EQ (e.timeSigNumerator, 4);
    EXPECT_DOUBLE_EQ (e.expectedDuration, 4.0);
    EXPECT_GT (e.playbackLength, 0.0);

    rig.showLoop (7, file, 0.0, 2, R"(, "obpm": 0)");
    EXPECT_EQ (e.expectedDuration, 0.0);
    EXPECT_EQ (e.playbackLength, 0.0);
    rig.tickUntil ([&] { return e.thumbnailLoaded; });
    e.timerCallback();
    auto image = vbtest::saveSnapshot (e, "launchpad", "loop-editor-tempo-0");
    vbtest::Mouse mouse (e);
    mouse.click ({ 200.0f, 120.0f });
    EXPECT_FALSE (rig.player().isSamplePlaying (7));

    // Damaged numbers: a negative tempo and a length beyond any int draw and time nothing.
    rig.showBox (7, R"({"type": 6, "id": 7, "filePath": ")" + file.getFullPathName()
                        + R"(", "bpm": -90, "obpm": 1e999, "length": 1e300, "vol": 1e999})");
    EXPECT_EQ (e.expectedDuration, 0.0);
    EXPECT_EQ (e.playbackLength, 0.0);
    EXPECT_EQ (e.length, std::numeric_limits<int>::max());
    vbtest::snapshot (e);
    rig.showBox (7, R"({"type": 6, "id": 7, "filePath": ")" + file.getFullPathName()
                        + R"(", "bpm": 120, "obpm": 120, "length": 1e300})");
    vbtest::snapshot (e); // a grid of at most the bars a pixel can show
    mouse.click ({ 200.0f, 120.0f });
    rig.player().stopSampleNow (7);

    rig.settings().setProperty (IDs::timeSigNumerator, 0, nullptr);
    rig.showLoop (7, file, 120.0, 2);
    EXPECT_EQ (e.timeSigNumerator, 0);
    EXPECT_EQ (e.expectedDuration, 0.0);
    EXPECT_EQ (e.playbackLength, 0.0);
    rig.tickUntil ([&] { return e.thumbnailLoaded; });
    e.timerCallback();
    image = vbtest::saveSnapshot (e, "launchpad", "loop-editor-numerator-0");
    mouse.click ({ 200.0f, 120.0f });
    EXPECT_FALSE (rig.player().isSamplePlaying (7));
}

//==============================================================================
TEST (LoopBoxEditor, EffectsReadApplyCancelAndReset)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("fx.wav", 4.0);
    auto& box = rig.showLoop (4, file, 120.0, 2);
    auto& e = *rig.editor;

    // Hi Pass on, then Cancel: back off, nothing converted, both buttons disabled.
    e.highPassKnob.setSwitchedOff (false, true);
    EXPECT_TRUE (e.sound.hpfOn);
    EXPECT_TRUE (e.changesPending);
    EXPECT_FALSE (e.applyButton.disabled);
    EXPECT_FALSE (e.cancelButton.disabled);
    vbtest::Mouse mouse (e);
    mouse.click (centreOf (e.cancelButton));
    EXPECT_TRUE (e.highPassKnob.switchedOff);
    EXPECT_FALSE (e.sound.hpfOn);
    EXPECT_FALSE (e.changesPending);
    EXPECT_TRUE (e.applyButton.disabled);
    EXPECT_TRUE (e.cancelButton.disabled);
    EXPECT_FALSE (box.hasProperty (IDs::hpf));
    EXPECT_FALSE (e.conversionPending);

    // Several changes, applied: the box and the template take them and the loader converts.
    e.tempoKnob.setSwitchedOff (false, true);
    e.tempoKnob.onValueChange (100); // a drag to 100 BPM
    e.transposeKnob.setSwitchedOff (false, true);
    e.transposeKnob.value = 2;
    e.fineTuneKnob.value = 50;
    e.fineTuneKnob.onValueChange (50);
    e.lowPassKnob.setSwitchedOff (false, true);
    mouse.click (centreOf (e.applyButton));
    EXPECT_TRUE (rig.sawModal (ModalTypes::showSpinner));
    EXPECT_TRUE (e.applyButton.disabled);
    EXPECT_DOUBLE_EQ ((double) box[IDs::tempoRatio], 1.2);
    EXPECT_EQ (boxInt (box, IDs::bpm), 100);
    EXPECT_FLOAT_EQ ((float) (double) box[IDs::transpose], 2.499f);
    EXPECT_EQ (boxInt (box, IDs::lpf), 640);
    EXPECT_DOUBLE_EQ ((double) rig.loopTemplate().getProperty (IDs::tempoRatio), 1.2);
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.conversionPending; }));
    EXPECT_TRUE (rig.sawModal (ModalTypes::conversionDone));
    EXPECT_TRUE (rig.sawModal (ModalTypes::hideSpinner));
    // Stretched from 120 to 100 BPM: the buffer is 1.2 times as long.
    EXPECT_NEAR (e.lengthInSamples, 4.0 * 44100.0 * 1.2, 44100.0 * 0.05);

    // Reading 2.499 back shows Pitch 2 and Fine Tune 50.
    rig.editor->updateFields (box, 3, 0);
    EXPECT_EQ (e.transposeKnob.value, 2);
    EXPECT_EQ (e.fineTuneKnob.value, 50);
    EXPECT_EQ (e.tempoKnob.value, 100);

    // Tempo off keeps the ratio but plays at the original tempo.
    e.tempoKnob.setSwitchedOff (true, true);
    EXPECT_DOUBLE_EQ (e.bpm, 120.0);
    EXPECT_DOUBLE_EQ (e.sound.tempoRatio, 1.2);

    // Reset (a new file): every effect leaves the box, the template and the knobs.
    e.resetEffects();
    for (const auto& key : { IDs::hpf, IDs::lpf, IDs::tempoRatio, IDs::transpose })
    {
        EXPECT_FALSE (box.hasProperty (key)) << key.toString();
        EXPECT_FALSE (rig.loopTemplate().hasProperty (key)) << key.toString();
    }
    for (auto* knob : { &e.highPassKnob, &e.lowPassKnob, &e.tempoKnob, &e.transposeKnob, &e.fineTuneKnob })
        EXPECT_TRUE (knob->switchedOff);
}

// A loader busy with another job refuses the conversion: the request waits, the spinner stays, and
// the conversion ends (spinner hidden, conversionDone) only after its own job ran.
TEST (LoopBoxEditor, BusyLoaderDefersTheConversion)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("busy.wav", 4.0);
    auto& box = rig.showLoop (6, file, 120.0, 2);
    auto& e = *rig.editor;
    rig.modal.clear(); // what the box's own load announced

    e.tempoKnob.setSwitchedOff (false, true);
    e.tempoKnob.onValueChange (60);
    rig.loader().busy = true; // another job holds the loader
    e.applyFilters (true);
    EXPECT_TRUE (e.conversionPending);
    EXPECT_TRUE (e.rebuilds.isPending (6));
    for (int i = 0; i < 5; ++i)
        e.timerCallback();
    EXPECT_TRUE (e.conversionPending);
    EXPECT_FALSE (rig.sawModal (ModalTypes::conversionDone));
    EXPECT_FALSE (rig.sawModal (ModalTypes::hideSpinner));
    EXPECT_NEAR (rig.player().getSampleLength (6), 4.0 * 44100.0, 1.0); // not converted yet

    // The panel leaves the box meanwhile: the conversion still runs, and then the timer stops.
    e.forgetBox();
    EXPECT_TRUE (e.isTimerRunning());
    rig.loader().busy = false; // that job ended
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.conversionPending; }));
    EXPECT_FALSE (e.isTimerRunning());
    EXPECT_TRUE (e.rebuilds.isEmpty());
    EXPECT_TRUE (rig.sawModal (ModalTypes::conversionDone));
    EXPECT_TRUE (rig.sawModal (ModalTypes::hideSpinner));
    EXPECT_NEAR (rig.player().getSampleLength (6), 8.0 * 44100.0, 44100.0 * 0.1); // 120 -> 60 BPM
    EXPECT_DOUBLE_EQ ((double) box[IDs::tempoRatio], 2.0);
}

//==============================================================================
TEST (LoopBoxEditor, TypedTempoAndAutoCycle)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("typed.wav", 6.4);
    auto& box = rig.showLoop (8, file, 120.0, 8);
    auto& e = *rig.editor;

    // 150 BPM: round(6.4 / (0.4 * 4)) = 4 bars.
    e.bpmField.editor.setText ("150", true);
    vbtest::pumpMessages (20); // the field reports its edits through the message loop
    EXPECT_DOUBLE_EQ ((double) box[IDs::obpm], 150.0);
    EXPECT_EQ (boxInt (box, IDs::bpm), 150);
    EXPECT_EQ (boxInt (box, IDs::length), 4);
    EXPECT_EQ (e.durationCombo.selectedId, 4);
    EXPECT_EQ ((int) rig.loopTemplate().getProperty (IDs::length), 4);

    // Out of range: nothing changes, the field keeps the text.
    for (const auto* text : { "35", "240" })
    {
        e.bpmField.editor.setText (text, true);
        vbtest::pumpMessages (20);
        EXPECT_DOUBLE_EQ ((double) box[IDs::obpm], 150.0);
        EXPECT_EQ (e.bpmField.getText(), juce::String (text));
    }

    // Auto: five clicks walk the modes and come back.
    rig.settings().setProperty (IDs::bpm, 128, nullptr);
    e.computeLoopTiming();
    vbtest::Mouse mouse (e);
    const juce::StringArray texts { "Auto A", "Auto D", "Auto P", "Auto I", "Auto L" };
    EXPECT_EQ (e.autoBpmBtn.text, juce::String ("Auto L"));
    for (int i = 0; i < 5; ++i)
    {
        mouse.click (centreOf (e.autoBpmBtn));
        EXPECT_EQ (e.autoBpmBtn.text, texts[i]);
        if (i == 0) // by length: 6.4 s is 4 beats at 37.5, 16 at 150
        {
            EXPECT_EQ (e.bpmField.getText(), juce::String ("150"));
        }
        if (i == 3) // the project's tempo
        {
            EXPECT_DOUBLE_EQ ((double) box[IDs::obpm], 128.0);
        }
    }
    EXPECT_DOUBLE_EQ ((double) box[IDs::obpm], 128.0); // the last click applies the current tempo again
}

TEST (LoopBoxEditor, LoadingAFileConvertsItToTheProjectTempo)
{
    LoopBoxRig rig;
    vbtest::ChooserScript chooser;
    rig.settings().setProperty (IDs::bpm, 120, nullptr);
    rig.settings().setProperty (IDs::autoConvertTempo, true, nullptr);
    const auto old = rig.writeLoop ("old.wav", 4.0);
    auto& box = rig.showLoop (9, old, 120.0, 2, R"(, "hpf": 500, "lpf": 5000, "transpose": 1.0)");
    auto& e = *rig.editor;

    // 4.8 seconds: 8 beats at 100 BPM.
    const auto fresh = rig.writeLoop ("groove_100bpm.wav", 4.8);
    chooser.answer (fresh);
    vbtest::Mouse mouse (e);
    mouse.click (centreOf (e.openFileButton));
    ASSERT_EQ (chooser.requests.size(), 1u);
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loading && ! e.conversionPending; }));

    EXPECT_EQ (e.filePath, fresh.getFullPathName());
    EXPECT_EQ (e.pathField.getText(), fresh.getFullPathName());
    EXPECT_DOUBLE_EQ (e.obpm, 100.0);
    EXPECT_FALSE (e.tempoKnob.switchedOff);
    EXPECT_EQ (e.tempoKnob.value, 120);
    EXPECT_NEAR ((double) box[IDs::tempoRatio], 100.0 / 120.0, 1.0e-9);
    EXPECT_EQ (boxInt (box, IDs::bpm), 120);
    EXPECT_NEAR ((double) rig.loopTemplate().getProperty (IDs::tempoRatio), 100.0 / 120.0, 1.0e-9);
    for (const auto& key : { IDs::hpf, IDs::lpf, IDs::transpose })
        EXPECT_FALSE (box.hasProperty (key)) << key.toString();
    EXPECT_EQ (e.volumeKnob.value, 100);
    EXPECT_EQ (e.panKnob.value, 0);
    // Stretched to the project's tempo: 4.8 s * 100 / 120.
    EXPECT_NEAR (rig.player().getSampleLength (9), 4.0 * 44100.0, 44100.0 * 0.05);
    EXPECT_TRUE (rig.sawModal (ModalTypes::conversionDone));
    EXPECT_TRUE (rig.alerts.empty());
}

//==============================================================================
TEST (LoopBoxEditor, PlayStopAndSeekWithoutTheLoopPlayer)
{
    vbtest::ThemeScope themes;
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("play.wav", 4.0);
    rig.showLoop (10, file, 120.0, 2);
    auto& e = *rig.editor;
    rig.tickUntil ([&] { return e.thumbnailLoaded; });
    e.timerCallback();
    vbtest::Mouse mouse (e);

    for (const auto& theme : vbtest::themeNames())
    {
        rig.processor->setTheme (theme);
        vbtest::saveSnapshot (e, "launchpad", "loop-editor-stopped-" + theme);
    }

    mouse.click (centreOf (e.playButton));
    EXPECT_TRUE (rig.player().isSamplePlaying (10));
    EXPECT_FALSE (e.playButton.isVisible());
    EXPECT_TRUE (e.stopButton.isVisible());

    // Seeking: the left edge starts at 0, the middle at half the bars' samples.
    const float y = (float) LoopBoxEditor::waveTop + 40.0f;
    mouse.click ({ 15.0f, y });
    EXPECT_LT (rig.player().getSamplePosition (10), 10);
    const float middle = 15.0f + (float) (LoopBoxRig::width - 30) / 2.0f;
    mouse.click ({ middle, y });
    const double pixel = e.playbackLength / (LoopBoxRig::width - 30);
    EXPECT_NEAR (rig.player().getSamplePosition (10), e.playbackLength / 2.0, pixel);
    // Outside the waveform nothing moves.
    mouse.click ({ middle, (float) LoopBoxEditor::waveTop - 1.0f });
    EXPECT_NEAR (rig.player().getSamplePosition (10), e.playbackLength / 2.0, pixel);

    for (int i = 0; i < 20; ++i)
        rig.renderBlock();
    e.timerCallback();
    EXPECT_GT (e.playPosition, 0u);
    const int rendersBefore = e.waveformRenders;
    for (const auto& theme : vbtest::themeNames())
    {
        rig.processor->setTheme (theme);
        vbtest::saveSnapshot (e, "launchpad", "loop-editor-playing-" + theme);
    }
    // A theme switch redraws the cached picture once per theme; painting again without a change
    // does not.
    EXPECT_EQ (e.waveformRenders, rendersBefore + 2);
    vbtest::snapshot (e);
    EXPECT_EQ (e.waveformRenders, rendersBefore + 2);

    mouse.click (centreOf (e.stopButton));
    for (int i = 0; i < 10; ++i)
        rig.renderBlock();
    e.timerCallback();
    EXPECT_FALSE (rig.player().isSamplePlaying (10));
    EXPECT_TRUE (e.playButton.isVisible());
    EXPECT_FALSE (e.stopButton.isVisible());
}

// With the loop player running, Play waits for the next bar line (blinking), then hands the loop
// to its group's slot; a second Play before the bar cancels the start.
TEST (LoopBoxEditor, PlayStartsOnTheNextBarOfTheRunningTransport)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("bar.wav", 4.0);
    rig.showLoop (11, file, 120.0, 2);
    auto& e = *rig.editor;
    auto& loopPlayer = rig.loopPlayer();
    loopPlayer.play();
    for (int i = 0; i < 4; ++i)
        rig.renderBlock();
    ASSERT_TRUE (loopPlayer.running.load());

    vbtest::Mouse mouse (e);
    mouse.click (centreOf (e.playButton));
    EXPECT_TRUE (e.waitingForBar);
    EXPECT_FALSE (rig.player().isSamplePlaying (11));
    mouse.click (centreOf (e.playButton)); // a second press cancels
    EXPECT_FALSE (e.waitingForBar);

    // The third press comes while another thread (the audio thread's block) holds the timeline
    // lock, so the bar cannot be read then: the first read gives the bar to wait out, and ticks
    // within it do not start the loop.
    const auto barNow = [&]
    {
        const juce::ScopedLock lock (rig.context().timelineLock);
        return std::floor (loopPlayer.position / loopPlayer.beatsPerBar);
    };
    const double startBar = barNow();
    {
        std::atomic<bool> held { false }, release { false };
        std::thread block ([&]
        {
            const juce::ScopedLock lock (rig.context().timelineLock);
            held = true;
            while (! release)
                juce::Thread::sleep (1);
        });
        while (! held)
            juce::Thread::sleep (1);
        mouse.click (centreOf (e.playButton));
        release = true;
        block.join();
    }
    ASSERT_TRUE (e.waitingForBar);
    EXPECT_FALSE (e.waitBarKnown);
    for (int i = 0; i < 3; ++i)
        e.timerCallback();
    EXPECT_TRUE (e.waitingForBar);
    EXPECT_FALSE (rig.player().isSamplePlaying (11));
    EXPECT_EQ (e.waitBar, startBar);
    std::vector<float> alphas;
    int blocks = 0;
    while (e.waitingForBar && blocks < 400)
    {
        for (int i = 0; i < 5; ++i, ++blocks)
            rig.renderBlock();
        e.timerCallback();
        alphas.push_back (e.playButton.getAlpha());
    }
    ASSERT_FALSE (e.waitingForBar);
    EXPECT_NE (std::find (alphas.begin(), alphas.end(), 0.2f), alphas.end()); // it blinked
    double bar = 0.0, phaseFrames = 0.0;
    {
        const juce::ScopedLock lock (rig.context().timelineLock);
        const double now = loopPlayer.nextFrameBeat;
        bar = std::floor (now / loopPlayer.beatsPerBar);
        phaseFrames = (now - bar * loopPlayer.beatsPerBar) * loopPlayer.samplesPerBeat;
        EXPECT_EQ (loopPlayer.currentSlots[1].boxNo == 11 || loopPlayer.pendingSlots[1].boxNo == 11, true);
    }
    EXPECT_GT (bar, startBar);
    // The voice stands at the bar's phase: the tick came up to five blocks after the line.
    EXPECT_GT (phaseFrames, 0.0);
    EXPECT_NEAR (rig.player().getSamplePosition (11), phaseFrames, 1.0);
    EXPECT_TRUE (e.playing);
    EXPECT_TRUE (e.stopButton.isVisible());

    // Seeking is off while the transport runs.
    const auto before = rig.player().getSamplePosition (11);
    mouse.click ({ 200.0f, (float) LoopBoxEditor::waveTop + 40.0f });
    EXPECT_EQ (rig.player().getSamplePosition (11), before);

    // Changing the group ends the old group's slot at its bar line and hands the loop to the new one.
    for (int i = 0; i < 5; ++i)
        rig.renderBlock();
    e.groupCombo.setSelectedId (3, true);
    {
        const juce::ScopedLock lock (rig.context().timelineLock);
        EXPECT_EQ (loopPlayer.pendingSlots[1].state, (int) LoopSlot::stopping);
        EXPECT_TRUE (loopPlayer.currentSlots[2].boxNo == 11 || loopPlayer.pendingSlots[2].boxNo == 11);
    }
    EXPECT_EQ (e.group, 3);
    EXPECT_EQ (boxInt (rig.context().getBoxVar (11), IDs::group), 3);
    loopPlayer.stop();
}

//==============================================================================
TEST (LoopBoxEditor, ReloadsTheFileWhenItChangesOnDisk)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("disk.wav", 4.0);
    rig.showLoop (12, file, 120.0, 2);
    auto& e = *rig.editor;
    ASSERT_GT (e.fileModTime, 0);

    rig.writeLoop ("disk.wav", 2.0, 440.0);
    file.setLastModificationTime (juce::Time (e.fileModTime + 5000));
    rig.modal.clear();
    for (int i = 0; i < LoopBoxEditor::reloadCheckTicks; ++i)
        e.timerCallback();
    ASSERT_TRUE (e.reloadPending || ! e.conversionPending);
    bool reloading = false;
    for (const auto& m : rig.modal)
        reloading = reloading || (m.type == ModalTypes::showSpinner && m.payload[IDs::title].toString() == "Reloading File");
    EXPECT_TRUE (reloading);
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.conversionPending; }));
    EXPECT_NEAR (e.bufferDuration, 2.0, 0.01);
    EXPECT_NEAR (rig.player().getSampleLength (12), 2.0 * 44100.0, 2.0);
    EXPECT_FALSE (e.reloadPending);

    // Unchanged afterwards: no further reload.
    rig.modal.clear();
    for (int i = 0; i < 2 * LoopBoxEditor::reloadCheckTicks; ++i)
        e.timerCallback();
    EXPECT_FALSE (rig.sawModal (ModalTypes::showSpinner));
}

TEST (LoopBoxEditor, LoadReportsSkippedLoopsAndARefusedOpenDoesNotStick)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("base.wav", 4.0);
    rig.showLoop (13, file, 120.0, 2);
    auto& e = *rig.editor;

    // Files over 32 seconds are skipped and named.
    vbtest::ChooserScript chooser;
    const auto longOne = rig.writeLoop ("long.wav", 33.0, 100.0);
    const auto shortOne = rig.writeLoop ("short_120bpm.wav", 4.0);
    chooser.answer (juce::Array<juce::File> { longOne, shortOne });
    e.handleOpenBtn (false);
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loading && ! e.conversionPending; }));
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].title, juce::String ("Loops Skipped"));
    EXPECT_TRUE (rig.alerts[0].message.contains ("- long\n"));
    EXPECT_TRUE (e.skippedFiles.isEmpty());

    // A busy loader refuses the open: the spinner is hidden and the editor does not wait forever.
    rig.loader().busy = true;
    chooser.answer (shortOne);
    e.handleOpenBtn (false);
    vbtest::pumpUntil ([&] { return chooser.requests.size() == 2; }, 2000);
    vbtest::pumpMessages (20);
    rig.loader().busy = false;
    EXPECT_FALSE (e.loading);
    EXPECT_EQ (rig.alerts.back().title, juce::String (SampleTools::busyTitle));
    rig.modal.clear();
    for (int i = 0; i < 5; ++i)
        e.timerCallback();
    EXPECT_FALSE (rig.sawModal (ModalTypes::showSpinner));
}

TEST (LoopBoxEditor, ControlsWriteTheBoxAndTheTemplate)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("ctl.wav", 4.0);
    auto& box = rig.showLoop (14, file, 120.0, 2);
    auto& e = *rig.editor;

    e.nameField.editor.setText ("ABCDEFGHIJKLMNOP", true);
    vbtest::pumpMessages (20);
    EXPECT_EQ (box[IDs::name].toString(), juce::String ("ABCDEFGHIJKL"));
    EXPECT_EQ (rig.loopTemplate().getProperty (IDs::name).toString(), juce::String ("ABCDEFGHIJKL"));
    EXPECT_EQ (e.nameField.getText(), juce::String ("ABCDEFGHIJKL"));

    e.keySelect.setSelectedId (0, true);
    EXPECT_FALSE (box.hasProperty (IDs::key));

    // A device with two pairs: the others are marked, and choosing one silences the voice at
    // once and is stored.
    rig.player().numOutputChannels = 4;
    e.fillOutputCombo();
    EXPECT_EQ (e.outputSelect.list.getList().getRow (1).text, juce::String ("3 / 4"));
    EXPECT_EQ (e.outputSelect.list.getList().getRow (2).text, juce::String ("5 / 6 !"));
    rig.player().playSample (14, 127, 0, 0, 0, true);
    ASSERT_TRUE (rig.player().isSamplePlaying (14));
    e.outputSelect.setSelectedId (2, true);
    EXPECT_FALSE (rig.player().isSamplePlaying (14));
    EXPECT_EQ (boxInt (box, IDs::out), 2);
    EXPECT_EQ ((int) rig.loopTemplate().getProperty (IDs::out), 2);

    e.durationCombo.setSelectedId (4, true);
    EXPECT_EQ (boxInt (box, IDs::length), 4);
    EXPECT_DOUBLE_EQ (e.expectedDuration, 8.0);

    // Clear box asks first.
    int cleared = 0;
    e.onClearBox = [&] { ++cleared; };
    rig.confirmAnswer = false;
    e.clearBoxButton.onClick();
    EXPECT_EQ (cleared, 0);
    rig.confirmAnswer = true;
    e.clearBoxButton.onClick();
    EXPECT_EQ (cleared, 1);
    ASSERT_EQ (rig.confirms.size(), 2u);
    EXPECT_EQ (rig.confirms[0].title, juce::String ("Clear Loop Box"));
}

// The editor reads the voice list under the sample lock while the loader's thread installs voices
// (run under ThreadSanitizer: an unlocked read is a data race on the list).
TEST (LoopBoxEditor, ShowingBoxesWhileTheLoaderInstallsVoicesReadsThemUnderTheLock)
{
    LoopBoxRig rig;
    juce::Array<int> boxes;
    for (int n = 1; n <= 24; ++n)
    {
        const auto file = rig.writeLoop ("loop" + juce::String (n) + ".wav", 0.5, 110.0 + n);
        rig.context().project[IDs::pages][0].getArray()->set (n - 1, juce::JSON::parse (
            R"({"type": 6, "id": )" + juce::String (n) + R"(, "name": "L", "bpm": 120, "obpm": 120, "length": 1, "filePath": )"
            + juce::JSON::toString (file.getFullPathName()) + "}"));
        boxes.add (n);
    }
    ASSERT_TRUE (rig.loader().loadBoxesAsync (boxes));
    int shown = 0;
    while (rig.loader().busy.load() && shown < 2000)
    {
        const int n = 1 + shown++ % 24;
        rig.editor->updateFields (rig.context().getBoxVar (n), n - 1, 0);
        vbtest::pumpMessages (1);
    }
    ASSERT_TRUE (rig.tickUntil ([&] { return ! rig.loader().busy.load() && rig.editor->rebuilds.isEmpty(); }));
    for (int n : boxes)
        EXPECT_TRUE (rig.context().hasSampleVoice (n)) << n;
}

// A chosen loop that does not load says which file and why; the box keeps what it had.
TEST (LoopBoxEditor, ALoopThatDoesNotLoadSaysWhichAndWhy)
{
    LoopBoxRig rig;
    const auto file = rig.writeLoop ("base.wav", 4.0);
    rig.showLoop (13, file, 120.0, 2);
    auto& e = *rig.editor;
    const auto before = juce::JSON::toString (e.boxVar);

    vbtest::ChooserScript chooser;
    const auto corrupt = rig.writeLoop ("Broken groove.wav", 1.0);
    corrupt.replaceWithText ("RIFF not really a wave file at all");
    chooser.answer (corrupt);
    e.handleOpenBtn (false);
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.loading && ! e.conversionPending; }));
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].title, juce::String ("Error loading files"));
    EXPECT_TRUE (rig.alerts[0].message.contains (corrupt.getFullPathName() + ": it is not an audio file")) << rig.alerts[0].message;
    EXPECT_EQ (juce::JSON::toString (e.boxVar), before);
}
