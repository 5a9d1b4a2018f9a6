#pragma once

#include "common/TestSupport.h"
#include "model/Context.h"
#include "model/TimelineBuilder.h"
#include <gtest/gtest.h>

// A Context with a timeline builder publishing into rows and events of its own, boxes made through
// the live document, and audio put into the sample store the way the loader leaves it.
struct TimelineFixture : ::testing::Test
{
    vbtest::TempFolder temp;
    Context context { temp.get() };
    juce::Array<TimelineRow> timelineRows;
    juce::Array<TimelineSampleEvent> timelineSampleEvents;
    TimelineBuilder builder { context, timelineRows, timelineSampleEvents };

    // Replaces the document's timeline with the JSON text.
    void setTimeline (const juce::String& json)
    {
        context.project.getDynamicObject()->setProperty (IDs::timeline, juce::JSON::parse (json));
    }

    // A timeline of bars whose loop cells in `group` are the given values (other groups 0).
    void setLoopCells (int group, std::initializer_list<int> cells)
    {
        juce::Array<juce::var> bars;
        for (int cell : cells)
        {
            juce::Array<juce::var> row { 0, 0, 0, 0, 0, 0, 0, 0 };
            row.set (group, cell);
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, row);
            bars.add (bar);
        }
        context.project.getDynamicObject()->setProperty (IDs::timeline, bars);
    }

    // The group's loop cells as the document holds them now.
    std::vector<int> loopCells (int group)
    {
        std::vector<int> cells;
        for (const auto& bar : *context.project[IDs::timeline].getArray())
            cells.push_back ((int) bar[IDs::l][group]);
        return cells;
    }

    void setBox (int boxNo, std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        auto* box = context.getBoxVar (boxNo).getDynamicObject();
        for (const auto& p : properties)
            box->setProperty (p.first, p.second);
    }

    // A loop box of the group, with a voice holding audio.
    void makeLoop (int boxNo, int group, const juce::String& name = "Loop", int lengthBars = 2)
    {
        setBox (boxNo, { { IDs::type, 6 }, { IDs::group, group }, { IDs::name, name }, { IDs::length, lengthBars },
                         { IDs::color, 12 }, { IDs::icon, 40 }, { IDs::id, boxNo }, { IDs::bpm, 120 } });
        loadAudio (boxNo);
    }

    // A one-shot sample box with a voice holding `frames` frames at `sampleRate`.
    void makeSample (int boxNo, const juce::String& name = "Kick", int frames = 44100, double sampleRate = 44100.0)
    {
        setBox (boxNo, { { IDs::type, 5 }, { IDs::name, name }, { IDs::color, 7 }, { IDs::icon, 50 }, { IDs::id, boxNo } });
        loadAudio (boxNo, frames, sampleRate);
    }

    // What the loader leaves for a box: a store entry of decoded audio and a voice naming it.
    void loadAudio (int boxNo, int frames = 88200, double sampleRate = 44100.0)
    {
        const juce::ScopedLock sl (context.sampleLock);
        SampleBuffer buffer;
        buffer.audio.setSize (2, frames);
        buffer.audio.clear();
        buffer.sampleRate = sampleRate;
        buffer.length = (juce::uint32) frames;
        buffer.duration = frames / sampleRate;
        buffer.filePath = "/samples/" + juce::String (boxNo) + ".wav";
        context.sampleStore.push_back (std::move (buffer));

        SampleVoice voice;
        voice.boxNo = boxNo;
        voice.bufferIndex = (int) context.sampleStore.size() - 1;
        voice.end = frames;
        voice.output = 3;
        context.voices.push_back (voice);
    }

    const TimelineClip& clip (int bar, int track) const
    {
        return timelineRows.getReference (bar).getReference (track);
    }
};
