#pragma once

#include "LoadedBox.h"
#include "common/TestSupport.h"
#include "engine/BeatPlayerProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

// A host play head the tests steer.
struct TestPlayHead : juce::AudioPlayHead
{
    bool playing = false;
    double ppq = 0.0;
    double tempo = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setBpm (tempo);
        return info;
    }
};

// The players on one Context, driven block by block the way processBlock drives them: the loop
// player, then the beat player on the loop player's clock, then the mixer. Every rendered
// block is appended to `out` (two channels per output pair), and the MIDI of each block to `midi`
// at its frame in the whole run.
//
// Loop audio written by the tests marks where it is: a spike of 1.0 on its first frame, a spike of
// -(0.25 + 0.15 b) on the first frame of its bar b, and a low body of 0.05 in between, so that the
// frames at which passes and bars start can be read back from the mix.
struct PlayerRig : ::testing::Test
{
    vbtest::TempFolder temp;
    Context context { temp.get() };
    SamplePlayerProcessor samples { context };
    LoopPlayerProcessor loops { context, samples };
    BeatPlayerProcessor beats { context };

    double rate = 44100.0;
    int block = 512;
    int numPairs = 2;
    juce::AudioBuffer<float> out;
    int frames = 0;
    juce::MidiBuffer midi;
    TestPlayHead host;
    bool useHost = false;

    PlayerRig()
    {
        context.masterLevel = 100.0f;
        setSetting (IDs::bpm, 120);
        setSetting (IDs::timeSigNumerator, 4);
    }

    void prepare (double sampleRate, int blockSize, int pairs = 2)
    {
        rate = sampleRate;
        block = blockSize;
        numPairs = pairs;
        samples.prepareToPlay (rate, block, 2 * pairs);
        loops.prepareToPlay (rate, block);
        beats.prepareToPlay (rate, block);
        samples.stopAllSamples(); // nothing of an earlier run sounds on
        midi.clear();
        out.setSize (2 * pairs, 0);
        out.setSize (2 * pairs, (int) (rate * 20), false, true);
        frames = 0;
    }

    // A settings write as the processor carries it out: the tree, and the audio thread's mirrors.
    void setSetting (const juce::Identifier& key, const juce::var& value)
    {
        context.settings.setProperty (key, value, nullptr);
        if (key == IDs::bpm) context.bpm = (double) value;
        if (key == IDs::timeSigNumerator) context.timeSigNumerator = (int) value;
        if (key == IDs::latencyCom) context.latencyCom = (bool) value;
        if (key == IDs::strictMode) context.strictMode = (bool) value;
        if (key == IDs::timelineEndActive) context.timelineEndActive = (bool) value;
        if (key == IDs::timelineEnd) context.timelineEnd = (int) value;
        if (key == IDs::timelineLoop) context.timelineLoop = (bool) value;
        loops.updateTiming();
    }

    static float loopSample (int frame, double samplesPerBar)
    {
        if (frame == 0)
            return 1.0f;
        const auto bar = std::lround (frame / samplesPerBar);
        if (bar >= 1 && frame == (int) std::lround ((double) bar * samplesPerBar))
            return -(0.25f + 0.15f * (float) bar);
        return 0.05f;
    }

    // Writes a loop of `bars` bars at `bpm` as a 32-bit float WAV and loads it as the voice of box n.
    void makeLoop (int boxNo, int group, int bars, int bpm, bool loop = true, int outPair = 0)
    {
        const double samplesPerBar = rate * 60.0 / bpm * context.timeSigNumerator.load();
        const int length = (int) (bars * samplesPerBar);
        const auto file = temp / ("loop" + juce::String (boxNo) + ".wav");
        ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 2, length,
                                             [=] (int, int f) { return loopSample (f, samplesPerBar); }, 32));
        setBox (boxNo, { { IDs::type, 6 }, { IDs::group, group }, { IDs::length, bars }, { IDs::bpm, bpm },
                         { IDs::loop, loop }, { IDs::id, boxNo }, { IDs::out, outPair }, { IDs::name, "Loop" } });
        loadFile (boxNo, file, outPair);
    }

    // A one-shot: a spike of 1.0, then a body of 0.05, `seconds` long.
    void makeSample (int boxNo, double seconds = 0.25, int bpm = 0)
    {
        const auto file = temp / ("sample" + juce::String (boxNo) + ".wav");
        ASSERT_TRUE (vbtest::writeAudioFile (file, rate, 1, (int) (seconds * rate),
                                             [] (int, int f) { return f == 0 ? 1.0f : 0.05f; }, 32));
        setBox (boxNo, { { IDs::type, 5 }, { IDs::id, boxNo }, { IDs::name, "Hit" }, { IDs::bpm, bpm } });
        loadFile (boxNo, file, 0);
    }

    void setBox (int boxNo, std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        auto* box = context.getBoxVar (boxNo).getDynamicObject();
        for (const auto& p : properties)
            box->setProperty (p.first, p.second);
    }

    // Decodes the file into the sample store and gives box n a voice on it, as the loader does.
    void loadFile (int boxNo, const juce::File& file, int outPair) { vbtest::loadFileIntoBox (context, boxNo, file, outPair); }

    // Bars of the arrangement: per bar the eight loop cells and, optionally, sample cells
    // {box, velocity} on the first sample track.
    void setTimeline (const std::vector<std::vector<int>>& loopCells, const std::vector<std::pair<int, int>>& sampleCells = {})
    {
        context.project.getDynamicObject()->setProperty (IDs::timeline, vbtest::timelineBars (loopCells, sampleCells));
        loops.rebuildTimeline();
    }

    BeatClock clock() const
    {
        return { loops.position, loops.beatsPerBlock, loops.samplesPerBeat, loops.beatsPerBar };
    }

    // One block as processBlock runs it, of the prepared size or of `length` frames.
    void runBlock (int length = -1)
    {
        const int n = length < 0 ? block : length;
        juce::AudioBuffer<float> buffer (2 * numPairs, n);
        buffer.clear();
        juce::MidiBuffer blockMidi;
        loops.process (buffer, 0.0, useHost ? &host : nullptr);
        beats.process (buffer, blockMidi, clock());
        samples.renderNextBlock (buffer);
        if (out.getNumSamples() < frames + n)
            out.setSize (out.getNumChannels(), juce::jmax (frames + n, 2 * out.getNumSamples()), true, true, true);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            out.copyFrom (ch, frames, buffer, ch, 0, n);
        midi.addEvents (blockMidi, 0, n, frames);
        frames += n;
        if (useHost && host.playing)
            host.ppq += n * host.tempo / 60.0 / rate;
    }

    void runUntilFrame (int frame)
    {
        while (frames < frame)
            runBlock();
    }

    // Frames of channel `ch` where a pass (value above 0.6) or a bar marker (below -0.2) starts;
    // bar b of the loop shows as b (0 for the pass's first frame).
    std::vector<std::pair<int, int>> marks (int ch = 0, int from = 0) const
    {
        std::vector<std::pair<int, int>> found;
        const float* data = out.getReadPointer (ch);
        for (int f = from; f < frames; ++f)
        {
            if (data[f] > 0.6f)
                found.push_back ({ f, 0 });
            else if (data[f] < -0.2f)
                found.push_back ({ f, (int) std::lround ((-data[f] - 0.25f) / 0.15f) });
        }
        return found;
    }

    // The frames of the passes among marks.
    static std::vector<int> passFrames (const std::vector<std::pair<int, int>>& found)
    {
        std::vector<int> result;
        for (const auto& m : found)
            if (m.second == 0)
                result.push_back (m.first);
        return result;
    }

    double samplesPerBar (int bpm) const { return rate * 60.0 / bpm * context.timeSigNumerator.load(); }

    // Where the own clock puts beat `beat` of a transport started before the first block at a
    // constant tempo: after the lead-in of about 0.01 beats, a whole number of frames, whatever the
    // blocks' sizes.
    int ownClockFrame (double beat, int bpm) const
    {
        const double samplesPerBeat = rate * 60.0 / bpm;
        return (int) std::lround (0.01 * samplesPerBeat) + (int) std::lround (beat * samplesPerBeat);
    }

    bool silentFrom (int from, int ch = 0) const
    {
        return out.getMagnitude (ch, from, frames - from) == 0.0f;
    }
};
