#pragma once

#include "common/GuiHarness.h"
#include "engine/LoadedBox.h"
#include "engine/KrAudioProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "timeline/TimelineDnD.h"
#include <gtest/gtest.h>

namespace vbtest
{
// The arrangement's part of a real processor's project document, as a test writes and reads it: bars,
// boxes with audio (a real audio file decoded as the loader leaves it) and cells.
struct TimelineDocument
{
    virtual ~TimelineDocument() = default;
    virtual Context& context() = 0;
    virtual juce::File homeFolder() = 0;
    // Rebuilds the clips from the document, as the grid does after an edit.
    virtual void validate() = 0;

    // An empty timeline of n bars.
    void setBars (int n)
    {
        juce::Array<juce::var> bars;
        for (int b = 0; b < n; ++b)
        {
            auto* bar = new juce::DynamicObject();
            bar->setProperty (IDs::l, juce::Array<juce::var> { 0, 0, 0, 0, 0, 0, 0, 0 });
            bar->setProperty (IDs::s, juce::Array<juce::var> { juce::var (new juce::DynamicObject()), juce::var (new juce::DynamicObject()),
                                                                juce::var (new juce::DynamicObject()), juce::var (new juce::DynamicObject()) });
            bars.add (bar);
        }
        context().project.getDynamicObject()->setProperty (IDs::timeline, bars);
    }

    void setBox (int boxNo, std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
    {
        auto* box = context().getBoxVar (boxNo).getDynamicObject();
        for (const auto& p : properties)
            box->setProperty (p.first, p.second);
    }

    // A loop box with audio, as the loader leaves it.
    void makeLoop (int boxNo, int group, int bpm = 120, int lengthBars = 2, bool loop = true, int colour = 12,
                   int icon = 40, const juce::String& name = "Loop")
    {
        setBox (boxNo, { { IDs::type, 6 }, { IDs::group, group }, { IDs::name, name }, { IDs::length, lengthBars },
                         { IDs::color, colour }, { IDs::icon, icon }, { IDs::id, boxNo }, { IDs::bpm, bpm },
                         { IDs::loop, loop } });
        loadAudio (boxNo);
    }

    void makeSample (int boxNo, int colour = 7, int icon = 50, const juce::String& name = "Kick")
    {
        setBox (boxNo, { { IDs::type, 5 }, { IDs::name, name }, { IDs::color, colour }, { IDs::icon, icon }, { IDs::id, boxNo } });
        loadAudio (boxNo);
    }

    // Two seconds of a real audio file, decoded into the sample store as the loader leaves a box.
    void loadAudio (int boxNo)
    {
        const auto file = homeFolder().getChildFile ("loop.wav");
        if (! file.existsAsFile())
            writeAudioFile (file, 44100.0, 2, 88200, sine (220.0, 44100.0));
        loadFileIntoBox (context(), boxNo, file, 0);
    }

    void setLoopCell (int bar, int group, int value)
    {
        context().project[IDs::timeline][bar][IDs::l].getArray()->set (group, value);
    }

    void setSampleCell (int bar, int track, int boxNo)
    {
        auto* cell = new juce::DynamicObject();
        cell->setProperty (IDs::i, boxNo);
        context().project[IDs::timeline][bar][IDs::s].getArray()->set (track - 8, juce::var (cell));
    }

    int loopCell (int bar, int group) { return context().project[IDs::timeline][bar][IDs::l][group]; }
    int sampleCell (int bar, int track) { return context().project[IDs::timeline][bar][IDs::s][track - 8][IDs::i]; }

    // The loop cells of a group, bar by bar, for the first n bars.
    std::vector<int> loopCells (int group, int n = 8)
    {
        std::vector<int> cells;
        for (int b = 0; b < n; ++b)
            cells.push_back (loopCell (b, group));
        return cells;
    }


    // Loop box 1 of group 1 playing from the first bar to the end.
    void loopFromFirstBar (int lengthBars)
    {
        makeLoop (1, 1, 120, lengthBars);
        setLoopCell (0, 0, 1);
        validate();
    }

    // Loops 1 (group 1, bars 0-1) and 2 (group 2, bars 3-5), a sample of box 3 in bar 2 on track 8.
    void threeClips()
    {
        makeLoop (1, 1, 120, 2);
        makeLoop (2, 2, 120, 4);
        makeSample (3);
        setLoopCell (0, 0, 1);
        setLoopCell (2, 0, -1);
        setLoopCell (3, 1, 2);
        setLoopCell (6, 1, -1);
        setSampleCell (2, 8, 3);
        validate();
    }
};

// A real processor, prepared as a device would, with the arrangement grid on it at its design size,
// re-initialised as the view opens it. The transport it sees is a plain record the test sets; the
// modal bus's projectEdited notices are counted.
struct TimelineRig : TimelineDocument
{
    TimelineRig()
    {
        processor->prepareToPlay (44100.0, 512);
        settings().setProperty (IDs::timelineActive, true, nullptr);
        settings().setProperty (IDs::bpm, 120, nullptr);
        grid = std::make_unique<TimelineDnD> (*processor);
        grid->setBounds (0, 0, TimelineDnD::designWidth, TimelineDnD::designHeight);
        grid->setVisible (true);
        grid->transport = [this] { return transport; };
        edits = context().modalBus.subscribe ([this] (ModalTypes type, juce::var)
        {
            if (type == ModalTypes::projectEdited)
                ++projectEdits;
        });
        setBars (16);
        grid->reinitialise();
        mouse = std::make_unique<Mouse> (*grid);
    }

    ~TimelineRig()
    {
        context().modalBus.unsubscribe (edits);
        mouse.reset();
        grid.reset();
        processor->releaseResources();
    }

    Context& context() override { return processor.context(); }
    juce::File homeFolder() override { return processor.home.get(); }
    juce::ValueTree& settings() { return processor.settings(); }

    void validate() override { grid->validateTempos (true); }

    // The centre of the cell of a visible row and a column, and a point inside it.
    static juce::Point<float> cell (int row, int column, float dx = 15.0f, float dy = 15.0f)
    {
        return { 33.0f * (float) column + 8.0f + dx, 33.0f * (float) row + 1.0f + dy };
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        mouse->moveTo (p);
        mouse->press (p, mods);
        mouse->release (p);
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        mouse->moveTo (from);
        mouse->press (from);
        mouse->dragTo ((from + to) / 2.0f);
        mouse->dragTo (to);
        mouse->release (to);
    }

    ProcessorUnderTest processor;
    std::unique_ptr<TimelineDnD> grid;
    std::unique_ptr<Mouse> mouse;
    TransportView transport;
    int projectEdits = 0;
    int edits = -1;
};
} // namespace vbtest
