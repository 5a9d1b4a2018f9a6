/*
 * Builds the default boxes and a preset collection as JSON-like values. Boxes come from parsed
 * literals, with the beat box given its pattern data in code. Presets are computed:
 * olderBeatPresets lists short specs, makeCategory and makePreset expand them, and makeTrack fills
 * one track per note by asking stepPlays which steps sound.
 */
#include "engine/DefaultTemplates.h"
#include "beats/BeatFormat.h"

namespace DefaultTemplates
{
namespace
{
    juce::var parse (const char* json)
    {
        auto value = juce::JSON::parse (juce::String (json));
        // Catches a malformed literal in debug builds only; elsewhere the void value is returned.
        jassert (! value.isVoid());
        return value;
    }

    // Filled by position: { "Rock 1", 8, 8, 80, 120, ... } means 8 steps, quantization 8 and tempo
    // 80 to 120. notes only views a temporary array, so a spec must be used within the call that
    // lists it, not stored.
    struct PresetSpec
    {
        const char* name;
        int steps;
        int quantization;
        int tempoFrom;
        int tempoTo;
        std::initializer_list<int> notes;
    };

    // Where a drum of the General MIDI percussion map plays in a 32-step bar of the preset patterns.
    bool stepPlays (int note, int step)
    {
        // Steps count from 0, so over 16 steps note 36 plays at 0 and 8, and note 38 at 4 and 12.
        switch (note)
        {
            case 35: case 36: return step % 8 == 0;                // kicks on the beats 1 and 3
            case 38: case 40: return step % 8 == 4;                // snares on 2 and 4
            case 42: case 44: return step % 2 == 0;                // closed and pedal hi-hats in eighths
            case 46: return step % 8 == 6;                         // open hi-hat before the snare
            case 49: case 57: return step == 0;                    // crashes at the start
            default: return step % 4 == 0;                         // toms, rides, percussion in quarters
        }
    }

    juce::var makeTrack (int index, int note, int steps)
    {
        juce::Array<juce::var> data;
        // A track has 32 cells whatever its length; those past steps get velocity 0. With 8 steps,
        // note 42 sounds at 0, 2, 4 and 6, and cells 8 to 31 are silent.
        for (int step = 0; step < 32; ++step)
        {
            // Each step needs its own object: copies of a var share the object they hold, so one
            // shared cell would change all 32 steps at once.
            auto* cell = new juce::DynamicObject();
            cell->setProperty ("v", step < steps && stepPlays (note, step) ? 100 : 0);
            cell->setProperty ("s", 0);
            data.add (juce::var (cell));
        }

        auto* track = new juce::DynamicObject();
        track->setProperty ("id", index + 1);
        track->setProperty ("vel", 100);
        track->setProperty ("no", note);
        track->setProperty ("group", 1);
        track->setProperty ("var", 0);
        track->setProperty ("humVel", 0);
        track->setProperty ("humTime", 0);
        track->setProperty ("swing", 0);
        track->setProperty ("shift", 0);
        track->setProperty ("muted", false);
        track->setProperty ("solo", false);
        track->setProperty ("name", juce::MidiMessage::getRhythmInstrumentName (note));
        // Keeps the colour within 1 to 52: index 0 gives 1, 51 gives 52, and 52 starts again at 1.
        track->setProperty ("color", index % 52 + 1);
        track->setProperty ("data", data);
        return juce::var (track);
    }

    juce::var makePreset (const PresetSpec& spec)
    {
        juce::Array<juce::var> grid;
        int index = 0;
        // A note listed twice, as in { 36, 36 }, gives two tracks with the same pattern but
        // different ids, 1 and 2.
        for (int note : spec.notes)
            grid.add (makeTrack (index++, note, spec.steps));

        auto* preset = new juce::DynamicObject();
        preset->setProperty ("type", 1);
        preset->setProperty ("name", spec.name);
        // For the first Pop preset this reads "Rock 1, 80-120 BPM".
        preset->setProperty ("description", juce::String (spec.name) + ", " + juce::String (spec.tempoFrom) + "-"
                                                 + juce::String (spec.tempoTo) + " BPM");
        preset->setProperty ("humVel", 0);
        preset->setProperty ("humTime", 0);
        preset->setProperty ("swing", 0);
        preset->setProperty ("steps", spec.steps);
        preset->setProperty ("quantization", spec.quantization);
        preset->setProperty ("vel", 100);
        preset->setProperty ("tempoFrom", spec.tempoFrom);
        preset->setProperty ("tempoTo", spec.tempoTo);
        preset->setProperty ("grid", grid);
        preset->setProperty ("timeSigNumerator", 4);
        preset->setProperty ("timeSigDenominator", 4);
        return juce::var (preset);
    }

    juce::var makeCategory (const char* name, std::initializer_list<PresetSpec> presets)
    {
        juce::Array<juce::var> data;
        for (const auto& spec : presets)
            data.add (makePreset (spec));

        auto* category = new juce::DynamicObject();
        category->setProperty ("name", name);
        category->setProperty ("data", data);
        return juce::var (category);
    }
} // namespace

juce::var noteBox()
{
    return parse (R"({"type": 1, "color": 14, "preset": 1, "name": "CR 1", "no": 49, "group": 1})");
}

juce::var beatBox()
{
    auto box = parse (R"({"type": 2, "color": 1, "name": "New", "group": 1, "loop": true})");
    // Added after parsing because the pattern comes from code. The literal is an object, so the
    // pointer isn't null, and the change shows in box, which shares that object.
    box.getDynamicObject()->setProperty ("data", BeatFormat::newBeatTemplate());
    return box;
}

juce::var sampleBox()
{
    return parse (R"({"type": 5, "color": 1, "out": 0, "filePath": "", "name": "New", "icon": 0, "vol": 100,
                      "pan": 0, "id": 0, "loop": true, "length": 0})");
}

juce::var loopBox()
{
    return parse (R"({"type": 5, "color": 1, "out": 0, "filePath": "", "name": "New", "icon": 0, "vol": 100,
                      "pan": 0, "id": 56, "group": 1, "loop": true, "length": 1, "enableVel": false, "bpm": 100})");
}

juce::var olderBeatPresets()
{
    // Names aren't unique keys: "Rock 1" stands in both Pop and Rock, with 8 and 16 steps.
    juce::Array<juce::var> categories;
    categories.add (makeCategory ("Pop", { { "Rock 1", 8, 8, 80, 120, { 36, 38, 42 } },
                                           { "Mission Impossible", 10, 16, 90, 120, { 35, 42, 44, 51, 59 } },
                                           { "Hi-Hat", 32, 16, 70, 100, { 42, 46 } },
                                           { "Double Beat", 32, 16, 60, 100, { 36, 36, 38, 42, 51 } },
                                           { "Pop 151", 32, 16, 95, 110, { 36, 38, 42, 42, 46, 46, 61, 62, 66 } } }));
    categories.add (makeCategory ("Rock", { { "Rock 1", 16, 16, 100, 120, { 36, 38 } },
                                            { "Benc Benc", 32, 16, 95, 110, { 60, 61 } },
                                            { "Benc Benc 2", 32, 16, 100, 130, { 36, 61, 60 } },
                                            { "Doubler", 32, 16, 100, 130, { 36, 36 } },
                                            { "Basic Classic", 8, 8, 100, 130, { 36, 38 } },
                                            { "Basic Rock", 32, 16, 80, 120, { 36, 38 } } }));
    // A category without presets still gets its entry, with an empty data array, so the positions
    // of the later ones hold.
    categories.add (makeCategory ("R&B", {}));
    categories.add (makeCategory ("User", { { "Rock Ending 7", 16, 16, 80, 120, { 42, 57, 49, 50, 48, 45, 43 } } }));
    categories.add (makeCategory ("AAA", {}));
    return categories;
}
} // namespace DefaultTemplates
