#include "launchpad/SampleEditorRig.h"
#include "samples/SampleMetadata.h"
#include "tqgui/themes/Themes.h"
#include <gtest/gtest.h>

using vbtest::SampleEditorRig;

namespace
{
juce::String chokeText (const juce::var& box)
{
    juce::StringArray parts;
    if (const auto* list = box["choke"].getArray())
        for (const auto& n : *list)
            parts.add (n.toString());
    return parts.joinIntoString (",");
}
} // namespace

TEST (SampleBoxEditor, ShowsGeneratedFilesOfEveryShape)
{
    const struct { int channels; double rate; bool metadata; } cases[] = {
        { 1, 44100.0, false }, { 2, 44100.0, false }, { 1, 48000.0, true }, { 2, 48000.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch " + juce::String (c.rate) + (c.metadata ? " with metadata" : ""));
        SampleEditorRig rig;
        juce::StringPairArray metadata;
        if (c.metadata)
            metadata = makeWavMetadata (juce::JSON::parse (R"({"type": 5, "name": "Meta", "instrument": 2, "key": 34})"), false, "");
        const auto frames = (int) c.rate; // one second
        const auto file = rig.writeWav ("tone.wav", frames, c.channels, c.rate, metadata);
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
        EXPECT_NEAR (e.sampleLength, rig.player().getSampleLength (5), 0.5);
        EXPECT_GT (e.sampleLength, 40000.0);
        EXPECT_TRUE (e.filtersChart.hasSpectrumLine());
        EXPECT_FALSE (e.convertButton.disabled);
        EXPECT_FALSE (e.openExternalButton.disabled);
        EXPECT_FALSE (e.saveMetadataButton.disabled);

        // Without conversion keys every knob is off, the low-pass at the top of its range.
        EXPECT_EQ (e.lowPassKnob.value, 20000);
        EXPECT_TRUE (e.lowPassKnob.switchedOff);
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
        EXPECT_FALSE (t.hasProperty ("lpf"));
    }
}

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

TEST (SampleBoxEditor, EveryControlWritesTheBoxAndTheTemplate)
{
    SampleEditorRig rig;
    rig.showSample (0, rig.writeWav ("a.wav", 22050));
    auto& e = *rig.editor;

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
        rig.events.clear();
        c.act();
        EXPECT_EQ (rig.box (0)[c.key].toString(), c.value.toString());
        EXPECT_EQ (rig.sampleTemplate()[c.key].toString(), c.value.toString());
        EXPECT_EQ (! rig.events.empty() && rig.events.back().type == LaunchpadEvent::boxesChanged, c.notifies);
    }
    EXPECT_EQ (e.nameField.getText(), "Sixteen lett");
    EXPECT_EQ (rig.context().boxStateTable.records[0].sample.name, "Sixteen lett");

    // The voice follows volume, pan and output at once.
    const auto& voice = rig.context().getSampleVoice (1);
    EXPECT_EQ (voice.output, 1);

    // Choosing the key "-" removes it from both.
    e.keySelect.onChange (0, {});
    EXPECT_FALSE (rig.box (0).hasProperty ("key"));
    EXPECT_FALSE (rig.sampleTemplate().hasProperty ("key"));
}
