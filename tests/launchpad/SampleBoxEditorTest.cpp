/*
 * Drives the sample box editor through a rig holding the editor, a player, a loader and a
 * launchpad, by calling the controls' own callbacks and reading back the results. A change is
 * checked in several places that have to agree: the knob or field, the box's stored JSON, the
 * sample template and, for sound, the player's voice. Tempo, transposition and filter changes stay
 * pending until they are applied, then the loader rebuilds the sample in the background. Tests
 * therefore wait for the loader or tick the timer before reading lengths and positions. Boxes are
 * passed to the rig by index from 0, while the player and the editor number them from 1.
 */
#include "launchpad/SampleEditorRig.h"
#include "common/SlowAudioFormat.h"
#include "engine/LoopPlayerProcessor.h"
#include "samples/SampleMetadata.h"
#include "common/OggInWav.h"
#include "tqgui/themes/Themes.h"
#include <gtest/gtest.h>
#include <unistd.h>

using vbtest::SampleEditorRig;

namespace
{
// Flattens a box's choke list to text such as "3,9", so that lists from the box and the template
// compare as plain strings. A missing or non-array property gives a null pointer from getArray and
// therefore an empty string.
juce::String chokeText (const juce::var& box)
{
    juce::StringArray parts;
    if (const auto* list = box["choke"].getArray())
        for (const auto& n : *list)
            parts.add (n.toString());
    return parts.joinIntoString (",");
}
} // namespace

// Runs mono and stereo at both rates, with metadata embedded in the file only for the 48 kHz
// cases. The same expectations hold for all four, so neither the file's shape nor its embedded
// name "Meta" may leak into what the box shows.
TEST (SampleBoxEditor, ShowsGeneratedFilesOfEveryShape)
{
    const struct { int channels; double rate; bool metadata; } cases[] = {
        { 1, 44100.0, false }, { 2, 44100.0, false }, { 1, 48000.0, true }, { 2, 48000.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch " + juce::String (c.rate) + (c.metadata ? " with metadata" : ""));
        // A new rig for each case keeps the box, the template and the temporary files of one case
        // out of the next.
        SampleEditorRig rig;
        juce::StringPairArray metadata;
        if (c.metadata)
            metadata = makeWavMetadata (juce::JSON::parse (R"({"type": 5, "name": "Meta", "instrument": 2, "key": 34})"), false, "");
        const auto frames = (int) c.rate; // one second
        const auto file = rig.writeWav ("tone.wav", frames, c.channels, c.rate, metadata);
        // Index 4 is the fifth box, hence number 5 in the editor and for the voice below. The name
        // "Sine" and colour 3 expected further down are not in this text; they come from the rig's
        // own box.
        rig.showSample (4, file, R"(, "vol": 150, "pan": -40, "out": 2, "icon": 18, "choke": [3, 9],
                                      "enableVel": false, "off": true, "instrument": 2, "key": 34)");
        auto& e = *rig.editor;

        EXPECT_TRUE (e.loaded);
        EXPECT_EQ (e.boxNo, 5);
        EXPECT_EQ (e.nameField.getText(), "Sine");
        EXPECT_EQ (e.pathField.getText(), file.getFullPathName());
        EXPECT_EQ (e.chokeField.getText(), "3,9");
        EXPECT_EQ (e.volumeKnob.value, 150);
        EXPECT_EQ (e.panKnob.value, -40);
        EXPECT_EQ (e.outputSelect.selectedId, 2);
        EXPECT_EQ (e.iconPicker.selectedId, 18);
        EXPECT_EQ (e.colourPicker.selectedCode, 3);
        EXPECT_FALSE (e.velocityButton.active);
        EXPECT_TRUE (e.offButton.active);
        EXPECT_EQ (e.instrumentSelect.selectedId, 2);
        EXPECT_EQ (e.keySelect.selectedId, 34);

        // Loaded at once: a voice, no error, the length of the audio as the device plays it.
        EXPECT_TRUE (rig.context().hasSampleVoice (5));
        EXPECT_FALSE (rig.box (4).hasProperty ("error"));
        // The two lengths may differ by rounding but by less than a whole sample. The lower bound
        // that follows holds for one second at 44100 as well as at 48000.
        EXPECT_NEAR (e.sampleLength, rig.player().getSampleLength (5), 0.5);
        EXPECT_GT (e.sampleLength, 40000.0);
        EXPECT_TRUE (e.filtersChart.hasSpectrumLine());
        EXPECT_FALSE (e.convertButton.disabled);
        EXPECT_FALSE (e.openExternalButton.disabled);
        EXPECT_FALSE (e.saveMetadataButton.disabled);

        // Without conversion keys every knob is off, the low-pass at the top of its range.
        EXPECT_EQ (e.lowPassKnob.value, 20000);
        EXPECT_TRUE (e.lowPassKnob.switchedOff);
        // A knob that is switched off still shows a value, so the value alone does not tell
        // whether the filter is in use; the switch does.
        EXPECT_EQ (e.highPassKnob.value, 640);
        EXPECT_TRUE (e.highPassKnob.switchedOff);
        EXPECT_TRUE (e.tempoKnob.switchedOff);
        EXPECT_TRUE (e.transposeKnob.switchedOff);
        EXPECT_TRUE (e.fineTuneKnob.switchedOff);
        EXPECT_TRUE (e.applyButton.disabled);
        EXPECT_TRUE (e.cancelButton.disabled);

        // The template follows the box.
        const auto t = rig.sampleTemplate();
        EXPECT_EQ (t["name"].toString(), "Sine");
        EXPECT_EQ (t["filePath"].toString(), file.getFullPathName());
        EXPECT_EQ ((int) t["vol"], 150);
        EXPECT_EQ ((int) t["out"], 2);
        EXPECT_EQ (chokeText (t), "3,9");
        // A conversion key is absent while its knob is off, rather than stored with a neutral
        // value.
        EXPECT_FALSE (t.hasProperty ("lpf"));
    }
}

// A sample box with no filePath is marked with an error, and the controls that need audio are
// disabled or switched off. The low-pass knob even loses its switch, so no conversion can be
// turned on for a box with nothing to convert.
TEST (SampleBoxEditor, BoxWithoutAFileIsAnErrorWithTheFileControlsOff)
{
    SampleEditorRig rig;
    rig.setBox (0, R"({"type": 5, "id": 1, "name": "Empty"})");
    rig.show (0);
    auto& e = *rig.editor;
    EXPECT_TRUE ((bool) rig.box (0)["error"]);
    EXPECT_EQ (e.sampleLength, 0.0);
    EXPECT_TRUE (e.convertButton.disabled);
    EXPECT_TRUE (e.openExternalButton.disabled);
    EXPECT_TRUE (e.saveMetadataButton.disabled);
    EXPECT_TRUE (e.volumeKnob.switchedOff);
    EXPECT_TRUE (e.velocityButton.disabled);
    EXPECT_FALSE (e.lowPassKnob.hasSwitch);
    EXPECT_FALSE (e.filtersChart.hasSpectrumLine());
}

// Each row names a control's action, the JSON key it must write, the value expected there and
// whether the launchpad has to be told. Icon, colour and output send a boxesChanged event; the
// other rows must not end with one. The rows run in order on one rig, so changes add up from row
// to row.
TEST (SampleBoxEditor, EveryControlWritesTheBoxAndTheTemplate)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 22050));
    auto& e = *rig.editor;

    // The two button rows rely on the starting state, since a click toggles: velocity goes from on
    // to off, stop on note off from off to on. The name row types 16 characters and expects the
    // first 12. It also pumps messages, because the text editor reports its change asynchronously.
    const struct { const char* what; std::function<void()> act; const char* key; juce::var value; bool notifies; } cases[] = {
        { "icon", [&] { e.iconPicker.onChange (40, {}, {}); }, "icon", 40, true },
        { "colour", [&] { e.colourPicker.onChange (9, {}, {}); }, "color", 9, true },
        { "output", [&] { e.outputSelect.onChange (1, {}); }, "out", 1, true },
        { "instrument", [&] { e.instrumentSelect.onChange (100, {}); }, "instrument", 100, false },
        { "key", [&] { e.keySelect.onChange (21, {}); }, "key", 21, false },
        { "volume", [&] { e.volumeKnob.setValue (180, true); }, "vol", 180, false },
        { "pan", [&] { e.panKnob.setValue (25, true); }, "pan", 25, false },
        { "velocity", [&] { e.velocityButton.onClick(); }, "enableVel", false, false },
        { "stop on note off", [&] { e.offButton.onClick(); }, "off", true, false },
        { "name", [&] { e.nameField.editor.setText ("Sixteen letters!", true); vbtest::pumpMessages (20); }, "name", "Sixteen lett", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Emptied before the action, so that the last event seen below can only come from this
        // control.
        rig.launchpadEvents.clear();
        c.act();
        // Comparing as text lets one loop check numbers, booleans and names alike.
        EXPECT_EQ (rig.box (0)[c.key].toString(), c.value.toString());
        EXPECT_EQ (rig.sampleTemplate()[c.key].toString(), c.value.toString());
        EXPECT_EQ (! rig.launchpadEvents.empty() && rig.launchpadEvents.back().type == LaunchpadEvent::boxesChanged, c.notifies);
    }
    EXPECT_EQ (e.nameField.getText(), "Sixteen lett");
    // The shortened name must also reach the context's state table, which is separate from the
    // JSON and the template.
    EXPECT_EQ (rig.context().boxStateTable.records[0].sample.name, "Sixteen lett");

    // The voice follows volume, pan and output at once.
    const auto& voice = rig.context().getSampleVoice (1);
    EXPECT_EQ (voice.output, 1);

    // Choosing the key "-" removes it from both.
    e.keySelect.onChange (0, {});
    EXPECT_FALSE (rig.box (0).hasProperty ("key"));
    EXPECT_FALSE (rig.sampleTemplate().hasProperty ("key"));
}

// One stored transposition is split over two knobs: -2.3 shows as -2 semitones and -30 hundredths.
// The speed in percent is the inverse of the stored ratio, so 133 % is stored as 100 / 133.
TEST (SampleBoxEditor, KnobsShowAndStoreTempoAndTransposition)
{
    SampleEditorRig rig;
    const auto file = rig.writeWav ("a.wav", 22050);
    rig.showSample (0, file, R"(, "tempoRatio": 0.75, "transpose": -2.3)");
    auto& e = *rig.editor;
    EXPECT_EQ (e.tempoKnob.value, 133); // 100 / 0.75, truncated
    EXPECT_FALSE (e.tempoKnob.switchedOff);
    EXPECT_EQ (e.transposeKnob.value, -2);
    EXPECT_EQ (e.fineTuneKnob.value, -30);
    EXPECT_FALSE (e.fineTuneKnob.switchedOff);

    // Fine tune -50 stores -2.499, which still rounds to the semitone knob's -2.
    e.fineTuneKnob.setValue (-50, true);
    // A plain -2.5 could round to -3 and move the semitone knob when the box is shown again.
    // Stopping just short of the half keeps the pair at -2 and -50, as checked at the end.
    EXPECT_NEAR (e.getTransposeValue(), -2.499f, 1e-5f);
    EXPECT_FALSE (e.applyButton.disabled);
    EXPECT_FALSE (e.cancelButton.disabled);

    // A speed of 133 % applied and shown again reads 133, not 132.
    e.tempoKnob.setValue (133, true);
    e.applyButton.onClick();
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_NEAR ((double) rig.box (0)["transpose"], -2.499, 1e-5);
    EXPECT_NEAR ((double) rig.box (0)["tempoRatio"], 100.0 / 133.0, 1e-9);
    // Showing the box again reads the knobs back from the stored values. The percentage is
    // truncated, so a quotient a hair below 133 would turn into 132 and the speed would drift with
    // each apply.
    rig.show (0);
    EXPECT_EQ (e.tempoKnob.value, 133);
    EXPECT_EQ (e.transposeKnob.value, -2);
    EXPECT_EQ (e.fineTuneKnob.value, -50);
}

// Follows one box through apply, cancel and removal. Cancel goes back to the last applied values,
// not to the defaults, so the order matters: the 200 % applied first is what the later cancel has
// to bring back.
TEST (SampleBoxEditor, ApplyRebuildsAndCancelRestores)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;
    const auto fullLength = e.sampleLength;

    // 200 % plays in half the time: ratio 0.5, the rebuilt sample half as long.
    e.tempoKnob.setSwitchedOff (false, true);
    e.tempoKnob.setValue (200, true);
    e.applyButton.onClick();
    EXPECT_TRUE (rig.spinnerTitles.contains ("Applying Filters"));
    // Nothing is pending once the values are stored, so the button goes off at once, before the
    // loader has finished.
    EXPECT_TRUE (e.applyButton.disabled);
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_DOUBLE_EQ ((double) rig.box (0)["tempoRatio"], 0.5);
    EXPECT_DOUBLE_EQ ((double) rig.sampleTemplate()["tempoRatio"], 0.5);
    // Time stretching does not give an exact sample count, hence the margin of 2 % of the full
    // length.
    EXPECT_NEAR (e.sampleLength, fullLength / 2.0, fullLength * 0.02);
    EXPECT_GT (rig.spinnerHides, 0);

    // Several knob moves, then Cancel: knobs, switches and chart back to the applied values; the
    // box keeps them too.
    e.lowPassKnob.setSwitchedOff (false, true);
    e.lowPassKnob.setValue (900, true);
    e.highPassKnob.setSwitchedOff (false, true);
    e.tempoKnob.setValue (80, true);
    e.transposeKnob.setSwitchedOff (false, true);
    e.transposeKnob.setValue (5, true);
    // With both filters on, the chart shows a band-pass; after the cancel it must show no filter
    // at all.
    EXPECT_EQ (e.filtersChart.getMode(), FiltersChart::bandPass);
    e.cancelButton.onClick();
    EXPECT_FALSE (e.changesPending);
    EXPECT_TRUE (e.lowPassKnob.switchedOff);
    EXPECT_TRUE (e.highPassKnob.switchedOff);
    // Tempo was applied at 200 and then moved to 80, so it returns to 200 and stays on. The
    // filters and the transposition were never applied, so they go back to off.
    EXPECT_EQ (e.tempoKnob.value, 200);
    EXPECT_FALSE (e.tempoKnob.switchedOff);
    EXPECT_TRUE (e.transposeKnob.switchedOff);
    EXPECT_TRUE (e.fineTuneKnob.switchedOff);
    EXPECT_EQ (e.transposeKnob.value, 0);
    EXPECT_EQ (e.filtersChart.getMode(), FiltersChart::nothing);
    EXPECT_TRUE (e.applyButton.disabled);
    EXPECT_TRUE (e.cancelButton.disabled);
    EXPECT_FALSE (rig.box (0).hasProperty ("lpf"));

    // Switching the tempo off and applying removes the key from the box and the template.
    e.tempoKnob.setSwitchedOff (true, true);
    e.applyButton.onClick();
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_FALSE (rig.box (0).hasProperty ("tempoRatio"));
    EXPECT_FALSE (rig.sampleTemplate().hasProperty ("tempoRatio"));
    // Without the key the rebuild starts from the original audio again, so the length doubles back
    // to where it began.
    EXPECT_NEAR (e.sampleLength, fullLength, fullLength * 0.02);
}

// Apply and play treat the position differently. Apply during playback resumes at the same
// relative place, while play with changes pending starts at the beginning, even though the earlier
// apply has left a resume ratio well above zero.
TEST (SampleBoxEditor, PlayAppliesPendingChangesFirstAndStartsFromTheBeginning)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;

    // An earlier apply while playing at about half way leaves its restart point behind.
    e.playButton.onClick();
    ASSERT_TRUE (rig.player().isSamplePlaying (1));
    // The playhead moves only when audio blocks are rendered, so the test renders them by hand to
    // get well into the sample.
    for (int i = 0; i < 40; ++i)
        rig.renderBlock();
    e.transposeKnob.setSwitchedOff (false, true);
    e.transposeKnob.setValue (2, true);
    e.applyButton.onClick();
    EXPECT_GT (e.resumeRatio, 0.3);
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_TRUE (rig.player().isSamplePlaying (1));
    const auto resumed = rig.player().getSamplePosition (1);
    // The position is compared as a share of the length, because a rebuild may change the length.
    EXPECT_GT (resumed, (int) (0.3 * e.sampleLength)) << "resumed at the same relative position";

    // Stopped, then play with a pending change: applied first, then played from the start.
    rig.player().stopSampleNow (1);
    // The editor notices the stop only on a timer tick, and then swaps the stop button for the
    // play button.
    rig.tickUntil ([&] { return ! e.playing; });
    EXPECT_TRUE (e.playButton.isVisible());
    e.transposeKnob.setValue (3, true);
    rig.spinnerTitles.clear();
    e.playButton.onClick();
    EXPECT_TRUE (rig.spinnerTitles.contains ("Applying Filters"));
    // Play cannot start while the sample is being rebuilt, so the request is remembered here and
    // carried out when the loader is done.
    EXPECT_TRUE (e.playAfterApply);
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_TRUE (rig.player().isSamplePlaying (1));
    // Using the old resume ratio here would start beyond 30 % of the sample and fail this check.
    EXPECT_LT (rig.player().getSamplePosition (1), (int) (0.1 * e.sampleLength));
    EXPECT_TRUE (e.stopButton.isVisible());
    EXPECT_FALSE (e.playButton.isVisible());
}

// While typing, the list is only marked as edited; it is checked and stored when the field loses
// focus or the panel leaves the box.
TEST (SampleBoxEditor, ChokeListKeepsOnlyBoxNumbers)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 22050));
    auto& e = *rig.editor;
    const auto templateChoke = chokeText (rig.sampleTemplate());

    // The 0, the empty entry, 513 and 700 are no box numbers and drop out, which leaves 3, 5 and
    // 64 in the order typed.
    e.chokeField.editor.setText ("3,0,700,5,,513,64", true);
    vbtest::pumpMessages (20);
    EXPECT_TRUE (e.offBoxesEdited);
    e.chokeField.onFocusLost();
    EXPECT_FALSE (e.offBoxesEdited);
    EXPECT_EQ (e.chokeField.getText(), "3,5,64");
    EXPECT_EQ (chokeText (rig.box (0)), "3,5,64");
    // Unlike the other controls, the choke list stays out of the template, so boxes made from it
    // later do not take over this list.
    EXPECT_EQ (chokeText (rig.sampleTemplate()), templateChoke);

    // The field takes digits and commas only.
    e.chokeField.editor.setText ({}, false);
    // The text goes in at the caret, as typing does, so the field's character filter applies:
    // "12a,b4" loses its letters and becomes "12,4".
    e.chokeField.editor.insertTextAtCaret ("12a,b4");
    EXPECT_EQ (e.chokeField.getText(), "12,4");

    // A typed list not yet committed is taken when the panel leaves the box.
    e.chokeField.editor.setText ("7,8", true);
    vbtest::pumpMessages (20);
    e.forgetBox();
    EXPECT_EQ (chokeText (rig.box (0)), "7,8");
    EXPECT_FALSE (e.loaded);
}

// A key in the name is replaced only with a blank on both sides. "Am" alone and "Pad Am" at the
// end therefore stay as they are, even though the key itself changes. Choosing key 0 takes the key
// out along with one blank, so "Bass Am loop" becomes "Bass loop" and not "Bass  loop".
TEST (SampleBoxEditor, KeyChangeRenamesOnlyNamesHoldingTheKeyBetweenBlanks)
{
    const struct { const char* name; int oldKey, newKey; const char* expected; } cases[] = {
        { "Bass Am loop", 34, 21, "Bass Cm loop" },
        { "Bass Am loop", 34, 0, "Bass loop" },
        { "Kick C Top", 1, 34, "Kick Am Top" },
        { "Pad Am Long", 34, 0, "Pad Long" },
        { "Am", 34, 21, "Am" },
        { "Pad Am", 34, 21, "Pad Am" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SampleEditorRig rig;
        // The box has no file, since renaming needs only its name and key.
        rig.setBox (0, R"({"type": 5, "id": 1, "name": ")" + juce::String (c.name) + R"(", "key": )" + juce::String (c.oldKey) + "}");
        rig.show (0);
        rig.editor->keySelect.onChange (c.newKey, {});
        EXPECT_EQ (rig.box (0)["name"].toString(), c.expected);
        EXPECT_EQ (rig.editor->nameField.getText(), c.expected);
    }
}

// Row n stands for channels 2n + 1 and 2n + 2, so row 15 reads "31 / 32". With two channels only
// row 0 exists on the device, and the others checked carry an exclamation mark.
TEST (SampleBoxEditor, OutputPairsTheDeviceLacksAreMarkedAndSilenceTheBox)
{
    SampleEditorRig rig;
    // Set before the box is shown, so that the output list is filled for a device with two
    // channels.
    rig.player().numOutputChannels = 2;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;
    auto& rows = e.outputSelect.list.getList();
    EXPECT_EQ (rows.getRow (0).text, "1 / 2");
    EXPECT_EQ (rows.getRow (1).text, "3 / 4 !");
    EXPECT_EQ (rows.getRow (15).text, "31 / 32 !");

    e.playButton.onClick();
    ASSERT_TRUE (rig.player().isSamplePlaying (1));
    e.outputSelect.onChange (1, {});
    EXPECT_FALSE (rig.player().isSamplePlaying (1)) << "silenced at once";
    // The choice is kept although it cannot sound here, so a project made for a larger device does
    // not lose its routing.
    EXPECT_EQ ((int) rig.box (0)["out"], 1) << "stored all the same";
    e.playButton.onClick();
    EXPECT_FALSE (rig.player().isSamplePlaying (1)) << "play refused on a missing pair";
}

// The timer looks at the file only once in fileCheckTicks ticks. Calling the callback that many
// times makes sure of one check without waiting in real time.
TEST (SampleBoxEditor, ReloadsTheBoxWhenItsFileChangesOnDisk)
{
    SampleEditorRig rig;
    const auto file = rig.writeWav ("edited.wav", 44100);
    rig.showSample (0, file);
    auto& e = *rig.editor;
    const auto before = e.sampleLength;

    // Ticks without a change reload nothing.
    for (int i = 0; i < 2 * SampleBoxEditor::fileCheckTicks; ++i)
        e.timerCallback();
    EXPECT_FALSE (rig.spinnerTitles.contains ("Reloading File"));

    // Another program saves a shorter take.
    rig.writeWav ("edited.wav", 22050);
    // The rewrite comes so soon after the first that the two times might be equal; moving the time
    // five seconds ahead makes the change certain to be seen.
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    for (int i = 0; i < SampleBoxEditor::fileCheckTicks; ++i)
        e.timerCallback();
    EXPECT_TRUE (rig.spinnerTitles.contains ("Reloading File"));
    EXPECT_TRUE (e.waitingForLoader);
    ASSERT_TRUE (rig.waitForLoader());
    // Half the frames at the same rate give half the length, which shows that the new audio was
    // loaded and not just the spinner shown.
    EXPECT_NEAR (e.sampleLength, before / 2.0, 10.0);
    EXPECT_GT (rig.spinnerHides, 0);

    // A file that has gone is not watched.
    file.deleteFile();
    rig.spinnerTitles.clear();
    for (int i = 0; i < 2 * SampleBoxEditor::fileCheckTicks; ++i)
        e.timerCallback();
    EXPECT_FALSE (rig.spinnerTitles.contains ("Reloading File"));
}

// A newly opened file starts with default settings: the old volume of 150 and pan of 30 go back to
// 100 and 0, in contrast to a reload of the same file.
TEST (SampleBoxEditor, OpeningAFileFillsTheBoxAndKeepsItsOwnTime)
{
    SampleEditorRig rig;
    vbtest::ChooserScript chooser;
    rig.showSample (0, rig.writeWav ("old.wav", 22050), R"(, "vol": 150, "pan": 30)");
    auto& e = *rig.editor;
    // If opening left this value in place, it would differ from the new file's time and the next
    // check would take the file for changed.
    e.fileModifiedTime = 1000; // the old file's time, long before the new file's

    const auto chosen = rig.writeWav ("Snare hit.wav", 11025);
    chooser.answer (chosen);
    e.openFileButton.onClick();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].filePatterns, "*.wav;*.aif;*.aiff;*.mp3;*.ogg;*.oga;*.caf");
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.openingFiles; }));

    EXPECT_EQ (rig.box (0)["filePath"].toString(), chosen.getFullPathName());
    EXPECT_EQ (e.pathField.getText(), chosen.getFullPathName());
    EXPECT_EQ (e.volumeKnob.value, 100);
    EXPECT_EQ (e.panKnob.value, 0);
    EXPECT_NEAR (e.sampleLength, 11025.0, 1.0);
    EXPECT_EQ (rig.sampleTemplate()["filePath"].toString(), chosen.getFullPathName());
    EXPECT_GT (rig.spinnerHides, 0);
    EXPECT_EQ (e.fileModifiedTime, chosen.getLastModificationTime().toMilliseconds());

    // No spurious reload (which would delete the converted copy) at the next file check.
    rig.spinnerTitles.clear();
    for (int i = 0; i < 2 * SampleBoxEditor::fileCheckTicks; ++i)
        e.timerCallback();
    EXPECT_FALSE (rig.spinnerTitles.contains ("Reloading File"));
}

// Compares the whole box as JSON before and after, so a change to any property would show. Files
// and folders are opened by separate buttons, and both go through the cancel and the refusal.
TEST (SampleBoxEditor, ACancelledOrRefusedOpenChangesNothing)
{
    for (const bool folder : { false, true })
    {
        SCOPED_TRACE (folder ? "folder" : "files");
        SampleEditorRig rig;
        vbtest::ChooserScript chooser;
        const auto file = rig.writeWav ("keep.wav", 22050);
        rig.showSample (0, file, R"(, "vol": 150, "pan": 30, "icon": 18, "choke": [2])");
        auto& e = *rig.editor;
        const auto before = juce::JSON::toString (rig.box (0));

        chooser.cancelNext();
        folder ? e.openFolderButton.onClick() : e.openFileButton.onClick();
        ASSERT_TRUE (rig.tickUntil ([&] { return ! e.openingFiles; }));
        EXPECT_EQ (juce::JSON::toString (rig.box (0)), before);
        EXPECT_EQ (e.nameField.getText(), "Sine");
        EXPECT_EQ (e.filePath, file.getFullPathName());
        EXPECT_GT (rig.spinnerHides, 0);

        // A busy loader refuses the chosen files or folder: the operation ends, the spinner goes.
        rig.spinnerHides = 0;
        chooser.answer (folder ? rig.files.get() : file);
        // The flag is set by hand, with no job behind it, so it has to be cleared by hand as well.
        rig.loader().busy = true;
        folder ? e.openFolderButton.onClick() : e.openFileButton.onClick();
        vbtest::pumpUntil ([&] { return ! chooser.requests.empty() && rig.spinnerHides > 0; });
        rig.loader().busy = false;
        EXPECT_FALSE (e.openingFiles);
        EXPECT_GT (rig.spinnerHides, 0);
        ASSERT_FALSE (rig.alerts.empty());
        EXPECT_EQ (rig.alerts.back().title, SampleTools::busyTitle);
        EXPECT_EQ (juce::JSON::toString (rig.box (0)), before);
    }
}

// Two names are listed one per line, while five are only counted, which keeps the alert short. An
// empty list gives an empty message, so there is nothing to report.
TEST (SampleBoxEditor, SkippedLongFilesAreReported)
{
    const juce::StringArray two { "a.wav", "b.wav" };
    EXPECT_EQ (SampleBoxEditor::skippedFilesMessage (two),
               "The following samples exceeded the 32-second limit and were skipped:\n\n- a.wav\n- b.wav\n");
    EXPECT_EQ (SampleBoxEditor::skippedFilesMessage ({ "1", "2", "3", "4", "5" }),
               "5 samples exceeded the 32-second limit and were skipped.");
    EXPECT_TRUE (SampleBoxEditor::skippedFilesMessage ({}).isEmpty());
}

// The recorder notes each launch request, so the test can count them. The count has to stay at 1
// after the executable file and after the folder.
TEST (SampleBoxEditor, ExternalApplicationGetsOnlyExistingAudioFiles)
{
    SampleEditorRig rig;
    vbtest::LaunchRecorder launcher;
    const auto file = rig.writeWav ("open me.wav", 22050);
    rig.showSample (0, file);
    rig.editor->openExternalButton.onClick();
    ASSERT_EQ (launcher.launches.size(), 1u);
    EXPECT_EQ (launcher.launches[0].kind, platform::LaunchKind::file);
    EXPECT_EQ (launcher.launches[0].target, file.getFullPathName());

    // Only the permission changes here; the path and the audio are the ones that were opened a
    // moment ago.
    ASSERT_TRUE (file.setExecutePermission (true));
    rig.editor->openExternalButton.onClick();
    EXPECT_EQ (launcher.launches.size(), 1u) << "an executable is never started";

    // Set directly on the editor, because a folder could not be loaded into a box as a sample.
    rig.editor->filePath = rig.files.get().getFullPathName();
    rig.editor->openExternalButton.onClick();
    EXPECT_EQ (launcher.launches.size(), 1u) << "nor a folder";
}

// Goes through three outcomes in turn: declined, written and failed. The write runs on a worker,
// so the test holds the worker's read open to look at the editor in the middle of it.
TEST (SampleBoxEditor, SavingMetadataAsksAndReportsAFailedWrite)
{
    SampleEditorRig rig;
    const auto file = rig.writeWav ("described.wav", 22050);
    rig.showSample (0, file, R"(, "instrument": 2)");
    auto& e = *rig.editor;

    // Declined: nothing written.
    rig.confirmAnswer = false;
    juce::MemoryBlock original, now;
    // These bytes serve as the reference for the check during the held read, where the file must
    // still be unchanged.
    ASSERT_TRUE (file.loadFileAsData (original));
    e.saveMetadataButton.onClick();
    ASSERT_EQ (rig.confirms.size(), 1u);
    EXPECT_EQ (rig.confirms[0].title, "Save Metadata");
    EXPECT_TRUE (rig.confirms[0].message.contains (file.getFullPathName()));
    EXPECT_TRUE (rig.loader().readSampleInfo (file.getFullPathName()).metadataJson.isEmpty());

    // Confirmed: the file is written on the loader's thread, where its read is held (as a large
    // file holds it) while the window goes on, the wheel turning over the button, which takes no
    // second write. Then the description is in the file.
    vbtest::SlowReads reads;
    // Slows the reads of the loader's own format manager. The reader waits until released is
    // signalled, and it also counts the opens made on the message thread.
    vbtest::readSlowly (rig.loader().formatManager, reads, ".wav");
    rig.confirmAnswer = true;
    e.saveMetadataButton.onClick();
    EXPECT_TRUE (e.savingMetadata);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return reads.held.load(); }, 10000)) << "the file was not read on a worker";
    EXPECT_TRUE (e.savingWheel.isVisible());
    EXPECT_TRUE (e.savingWheel.getBounds().intersects (e.saveMetadataButton.getBounds()));
    EXPECT_TRUE (e.saveMetadataButton.disabled);
    // Other events refresh the file buttons while a write is running; that refresh must not enable
    // the button again, or a second write could start.
    e.updateFileButtons();
    EXPECT_TRUE (e.saveMetadataButton.disabled);
    vbtest::saveSnapshot (e, "launchpad", "sample-editor-saving-metadata");
    ASSERT_TRUE (file.loadFileAsData (now));
    EXPECT_EQ (now, original) << "written before the worker's read ended";
    reads.released.signal();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.savingMetadata; }, 10000));
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened on the message thread";
    EXPECT_FALSE (e.savingWheel.isVisible());
    EXPECT_FALSE (e.saveMetadataButton.disabled);
    EXPECT_TRUE (rig.loader().readSampleInfo (file.getFullPathName()).metadataJson.contains ("\"instrument\""));
    EXPECT_TRUE (rig.alerts.empty());

    // A file that is not audio: the write fails, the alert says so and the file is untouched. (The
    // write's result comes a moment before the loader counts as free again.)
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! rig.loader().busy.load(); }, 10000));
    // From here the loader has to be idle, since a busy one would refuse the job for a different
    // reason than the broken file.
    const auto broken = rig.files / "broken.wav";
    broken.replaceWithText ("not a wave file");
    e.filePath = broken.getFullPathName();
    e.saveMetadataButton.onClick();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.savingMetadata; }, 10000));
    ASSERT_EQ (rig.alerts.size(), 1u);
    EXPECT_EQ (rig.alerts[0].title, "Save Metadata");
    EXPECT_TRUE (rig.alerts[0].message.contains (broken.getFullPathName()));
    EXPECT_EQ (broken.loadFileAsString(), "not a wave file");
    // The folder holds described.wav and broken.wav and nothing else, so the failed write has left
    // no temporary file behind.
    EXPECT_EQ (broken.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 2);
}

// The editor does not clear the box itself; it asks and then hands the answer to onClearBox. The
// counter goes up only for a confirmed call.
TEST (SampleBoxEditor, ClearBoxAsksFirst)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 22050));
    int cleared = 0;
    rig.editor->onClearBox = [&] (bool confirmed) { cleared += confirmed ? 1 : 0; };
    rig.confirmAnswer = false;
    rig.editor->clearBoxButton.onClick();
    EXPECT_EQ (cleared, 0);
    rig.confirmAnswer = true;
    rig.editor->clearBoxButton.onClick();
    EXPECT_EQ (cleared, 1);
    ASSERT_EQ (rig.confirms.size(), 2u);
    EXPECT_EQ (rig.confirms[1].title, "Clear Sample Box");
    EXPECT_EQ (rig.confirms[1].message, "Are you sure you want to clear this sample box?");
    EXPECT_EQ (rig.confirms[1].button, "OK");
}

// The horizontal position of a click sets the starting point, and the vertical position decides
// whether it counts at all. Two pixels from the right edge must therefore start in the last 5 % of
// the sample.
TEST (SampleBoxEditor, ClickOnTheWaveformPlaysFromThatPoint)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;
    vbtest::Mouse mouse (e);
    const auto area = e.getWaveformArea();

    mouse.click ({ (float) area.getX() + 1.0f, 210.0f });
    EXPECT_FALSE (rig.player().isSamplePlaying (1)) << "below the waveform";

    mouse.click ({ (float) area.getRight() - 2.0f, 100.0f });
    ASSERT_TRUE (rig.player().isSamplePlaying (1));
    EXPECT_GT (rig.player().getSamplePosition (1), (int) (0.95 * e.sampleLength));
}

// Saves pictures for both themes and checks single pixels against the theme's colours. While a
// sample plays, the waveform is drawn from a cached image, which must be renewed when the theme
// changes, or it would keep the old colours.
TEST (SampleBoxEditor, SnapshotsInBothThemes)
{
    vbtest::ThemeScope scope;
    for (const auto& themeName : vbtest::themeNames())
    {
        SampleEditorRig rig;
        rig.processor().setTheme (themeName);
        const auto& theme = *rig.processor().currentTheme;

        rig.setBox (1, R"({"type": 5, "id": 2, "name": "No file", "color": 5})");
        rig.show (1);
        auto image = vbtest::saveSnapshot (*rig.editor, "launchpad", "sample-editor-no-file-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (20, 75), theme.colors[44])) << vbtest::colourAt (image, 20, 75);

        rig.showSample (0, rig.writeWav ("a.wav", 44100), R"(, "lpf": 5000, "hpf": 200, "tempoRatio": 0.5, "key": 34, "instrument": 2)");
        // The thumbnail is built in the background, so a picture taken earlier could lack the
        // waveform.
        ASSERT_TRUE (rig.tickUntil ([&] { return rig.editor->thumbnailReady; }));
        image = vbtest::saveSnapshot (*rig.editor, "launchpad", "sample-editor-" + themeName);
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (2, 10), theme.colors[3])) << vbtest::colourAt (image, 2, 10);

        // Playing: the waveform comes from the cache, drawn again after a theme switch.
        rig.editor->playButton.onClick();
        rig.tickUntil ([&] { return rig.editor->playing; });
        vbtest::snapshot (*rig.editor);
        vbtest::snapshot (*rig.editor);
        // Taken after two paints, so the cache is filled by now. The one paint after the theme
        // switch must then add exactly one redraw.
        const auto redraws = rig.editor->waveformCacheRedraws;
        EXPECT_GE (redraws, 1);
        rig.processor().setTheme (themeName == "Dark" ? "Light" : "Dark");
        vbtest::snapshot (*rig.editor);
        EXPECT_EQ (rig.editor->waveformCacheRedraws, redraws + 1);
        vbtest::saveSnapshot (*rig.editor, "launchpad", "sample-editor-playing-" + themeName, 2.0f);
    }
}

// A looping box occupies a slot of its group in the loop player. When the box moves from group 1
// to group 3, that slot has to be told to stop, or it would stay taken by a box that no longer
// belongs to the group.
TEST (SampleBoxEditor, GroupChangeFreesTheLoopPlayerSlotHoldingTheBox)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("loop.wav", 44100), R"(, "group": 1, "length": 1, "loop": true)");
    auto& loops = rig.processor().getLoopPlayer();
    rig.player().playSample (1, 127, 0, 0, 0, false);
    // The running state and the slot are set by hand, which puts the box in the middle of a loop
    // without running the loop player's own timing.
    loops.running = true;
    {
        // The slots are guarded by the timeline lock; the inner scope releases it again before
        // changeGroup runs.
        const juce::ScopedLock sl (rig.context().timelineLock);
        loops.currentSlots[0].state = LoopSlot::start;
        loops.currentSlots[0].boxNo = 1;
    }
    rig.launchpadEvents.clear();
    rig.editor->changeGroup (3);
    loops.running = false;

    EXPECT_EQ ((int) rig.box (0)["group"], 3);
    EXPECT_EQ ((int) rig.sampleTemplate()["group"], 3);
    EXPECT_EQ (loops.pendingSlots[0].state, (int) LoopSlot::stopping) << "the old group's slot is freed";
    ASSERT_FALSE (rig.launchpadEvents.empty());
    EXPECT_EQ (rig.launchpadEvents.back().type, LaunchpadEvent::boxesChanged);
}

// The new values are stored at once, but the rebuild has to wait for its turn. Losing it would
// leave a box that says 200 % and still plays at the old speed.
TEST (SampleBoxEditor, ApplyWhileTheLoaderIsBusyRebuildsOnceItIsIdle)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;
    const auto fullLength = e.sampleLength;

    rig.loader().busy = true; // another job runs
    e.tempoKnob.setSwitchedOff (false, true);
    e.tempoKnob.setValue (200, true);
    e.applyButton.onClick();
    EXPECT_DOUBLE_EQ ((double) rig.box (0)["tempoRatio"], 0.5);
    // Ticks while the loader is busy must keep the request waiting instead of dropping it.
    for (int i = 0; i < 5; ++i)
        e.timerCallback();
    EXPECT_TRUE (e.waitingForLoader);

    rig.loader().busy = false;
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_NEAR (e.sampleLength, fullLength / 2.0, fullLength * 0.02) << "the box sounds as it is stored";
}

// The end of a rebuild hides the spinner only when the rebuild showed it: leaving a box applies its
// pending changes without one, and must not take away the spinner another part of the editor shows.
TEST (SampleBoxEditor, HidesOnlyASpinnerItShowed)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 44100));
    auto& e = *rig.editor;

    e.tempoKnob.setSwitchedOff (false, true);
    e.tempoKnob.setValue (150, true);
    e.applyButton.onClick();
    EXPECT_TRUE (rig.spinnerTitles.contains ("Applying Filters"));
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_EQ (rig.spinnerHides, 1);

    // Reset after the first part, where apply showed a spinner of its own and hid it exactly once.
    rig.spinnerHides = 0;
    e.tempoKnob.setValue (80, true);
    rig.processor().showSpinner ("Converting...", {}); // the panel's own
    e.forgetBox();
    ASSERT_TRUE (rig.waitForLoader());
    // The speed of 80 % is stored as the ratio 1.25, which shows that leaving the box applied the
    // pending change and did not discard it.
    EXPECT_DOUBLE_EQ ((double) rig.box (0)["tempoRatio"], 100.0 / 80.0) << "the change was applied";
    EXPECT_EQ (rig.spinnerHides, 0);
}

// A chosen file that does not load says which file and why, as a project load reports its files;
// the box keeps what it had.
TEST (SampleBoxEditor, AFileThatDoesNotLoadSaysWhichAndWhy)
{
    SampleEditorRig rig;
    vbtest::ChooserScript chooser;
    const auto file = rig.writeWav ("keep.wav", 22050);
    rig.showSample (0, file);
    auto& e = *rig.editor;
    const auto before = juce::JSON::toString (rig.box (0));

    const auto corrupt = rig.files / "Broken kick.wav";
    // The text begins with RIFF, as a WAV file does, so the refusal has to come from reading the
    // content and not from the first four letters or the file name.
    corrupt.replaceWithText ("RIFF not really a wave file at all");
    chooser.answer (corrupt);
    e.openFileButton.onClick();
    ASSERT_TRUE (rig.tickUntil ([&] { return ! e.openingFiles; }));
    ASSERT_FALSE (rig.alerts.empty());
    EXPECT_EQ (rig.alerts.back().title, juce::String ("Error loading files"));
    EXPECT_TRUE (rig.alerts.back().message.contains (corrupt.getFullPathName() + ": it is not an audio file"))
        << rig.alerts.back().message;
    EXPECT_EQ (juce::JSON::toString (rig.box (0)), before);
}

// Box 1's file swapped for a half-second Ogg Vorbis stream inside a WAV file that goes on in 64 GiB
// of zeros (a sparse file): the editor's probes of the file on the message thread (its length, its
// overview, its audio while the loader is idle) read only as far as the stream's pages go, and the
// editor shows the sound at once with its length, where they used to search through the zeros.
TEST (SampleBoxEditor, ProbesAFileEndingInALongRunOfZerosWithinABound)
{
    SampleEditorRig rig;
    const auto ogg = rig.files / "half a second.ogg";
    // 22050 frames at 44100 Hz make the half second of sound.
    ASSERT_TRUE (vbtest::writeAudioFile (ogg, 44100.0, 1, 22050, vbtest::sine (441.0, 44100.0)));
    juce::MemoryBlock stream;
    ASSERT_TRUE (ogg.loadFileAsData (stream));
    const auto wav = vbtest::oggInWav (stream);
    const auto file = rig.files / "zero tail.wav";
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));
    // Extending the file this way writes no data, so it takes little disk space where sparse files
    // are supported. The cast comes before the shift because 64 << 30 does not fit in a 32-bit
    // int.
    if (truncate (file.getFullPathName().toRawUTF8(), (juce::int64) 64 << 30) != 0)
        GTEST_SKIP() << "no sparse files here";

    // The clock starts after the file has been built, so only showing and loading it count towards
    // the limit.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    rig.showSample (0, file);
    ASSERT_TRUE (rig.waitForLoader());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0) << "the probes searched through the zeros";
    EXPECT_FALSE (rig.box (0).hasProperty ("error"));
    // The margin is wide because a length found from a compressed stream need not match the
    // written frame count exactly.
    EXPECT_NEAR (rig.editor->sampleLength, 22050.0, 2048.0);
    file.deleteFile();
}
