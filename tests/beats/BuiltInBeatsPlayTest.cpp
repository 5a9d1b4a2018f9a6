#include "beats/BeatFormat.h"
#include "engine/PlayerRig.h"
#include <bitset>

namespace
{
// A non-looping beat box in group 1 on output pair 1.
juce::var oneShotBeatBox (const juce::var& beat)
{
    auto* box = new juce::DynamicObject();
    box->setProperty (IDs::type, 2);
    box->setProperty (IDs::group, 1);
    box->setProperty (IDs::loop, false);
    box->setProperty (IDs::out, 1);
    box->setProperty (IDs::data, beat);
    return box;
}

// The hits one pass of the beat sounds: steps with a velocity on tracks that are heard.
int expectedHits (const juce::var& beat)
{
    const auto settings = BeatFormat::readBeatSettings (beat);
    int hits = 0;
    for (int t = 0; t < beat[IDs::g].size(); ++t)
    {
        const auto track = BeatFormat::readTrackSettings (beat, t, settings);
        const auto row = BeatFormat::decodeSteps (beat[IDs::g][t][IDs::d]);
        for (int k = 0; k < settings.steps; ++k)
            if (BeatFormat::computeStep (track, settings, k, row[(size_t) (2 * k)], row[(size_t) (2 * k + 1)], 0.0f, 0.0f).sounds)
                ++hits;
    }
    return hits;
}
} // namespace

// Every built-in beat, as the load dialog hands it to a beat box, plays one pass through the beat
// transport: each of its hits leaves once as a note-on on the group's channel, and the drum pack
// sounds on the box's output pair.
TEST_F (PlayerRig, EveryBuiltInBeatPlaysThroughTheBeatTransport)
{
    setSetting (IDs::bpm, 240);
    setSetting (IDs::group1ch, 10);
    const auto builtIn = BeatFormat::builtInBeats();
    ASSERT_EQ (builtIn.size(), 102);
    for (const auto& entry : *builtIn.getArray())
    {
        const auto beat = BeatFormat::toCanonical (entry);
        SCOPED_TRACE (juce::JSON::toString (beat, true));
        loops.stop();
        prepare (44100.0, 512, 2);
        beats.launchBeat (oneShotBeatBox (beat), 0, 0);

        // One pass is steps x 16 / q sixteenths; then a bar more for the last notes to end.
        const auto settings = BeatFormat::readBeatSettings (beat);
        const double beatsLong = settings.steps * 16.0 / settings.quantization / 4.0 + 4.0;
        runUntilFrame (ownClockFrame (beatsLong, 240));

        // A note struck again before its note-off is ended once, by the first note-off that follows.
        int noteOns = 0;
        std::bitset<128> sounding;
        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            EXPECT_EQ (m.getChannel(), 10);
            noteOns += m.isNoteOn() ? 1 : 0;
            if (m.isNoteOn())
                sounding.set ((size_t) m.getNoteNumber());
            else if (m.isNoteOff())
                sounding.reset ((size_t) m.getNoteNumber());
        }
        const int hits = expectedHits (beat);
        EXPECT_EQ (noteOns, hits);
        EXPECT_TRUE (sounding.none()) << "every note ends";
        if (hits > 0)
        {
            EXPECT_GT (out.getMagnitude (2, 0, frames), 0.01f) << "the drum pack on output pair 1";
        }
        EXPECT_EQ (out.getMagnitude (0, 0, frames), 0.0f);
    }
}

// Mute, solo, track and beat volume and swing reach the beat transport's notes.
TEST_F (PlayerRig, TheBeatTransportPlaysByTheStepRules)
{
    prepare (44100.0, 512, 2);
    setSetting (IDs::bpm, 120); // sixteenths of 5512.5 frames
    setSetting (IDs::group1ch, 10);
    const auto beat = juce::JSON::parse (R"({"s": 4, "v": 50, "w": 40, "g": [
        {"n": 36, "v": 80, "d": [100, 128, 100]},
        {"n": 38, "mu": true, "d": [100]},
        {"n": 42, "so": true, "d": [100, 128, 100, 128, 100, 128, 100]},
        {"n": 46, "so": true, "d": [120, 20]}]})");
    beats.launchBeat (oneShotBeatBox (beat), 0, 0);
    runUntilFrame (ownClockFrame (3.0, 120));

    std::vector<std::pair<int, int>> ons; // note, frame relative to step 0
    const int start = ownClockFrame (0.0, 120);
    for (const auto meta : midi)
        if (meta.getMessage().isNoteOn())
            ons.push_back ({ meta.getMessage().getNoteNumber(), meta.samplePosition - start });
    std::vector<std::pair<int, int>> velocities;
    for (const auto meta : midi)
        if (meta.getMessage().isNoteOn())
            velocities.push_back ({ meta.getMessage().getNoteNumber(), meta.getMessage().getVelocity() });

    // Only the soloed tracks sound. Swing 40 pulls steps 0 and 2 by 0.2 step and pushes 1 and 3 by
    // 0.2; the hi-hat at half volume (beat v 50); the open hat's offset of 20 adds 0.1 step. The
    // hits pulled before step 0 sound before it, no earlier than the transport's first frame.
    const double step = 5512.5;
    ASSERT_EQ (ons.size(), 5u);
    EXPECT_EQ (ons[0].first + ons[1].first, 42 + 46);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_LT (ons[i].second, 0) << i;
        EXPECT_GE (ons[i].second, -start) << i;
    }
    const double expected[] = { 1.2, 1.8, 3.2 };
    for (size_t i = 2; i < ons.size(); ++i)
    {
        EXPECT_EQ (ons[i].first, 42);
        EXPECT_NEAR (ons[i].second, expected[i - 2] * step, 1.0) << i;
    }
    for (const auto& [note, velocity] : velocities)
        EXPECT_EQ (velocity, note == 42 ? 50 : 60) << note;
}
