#pragma once

#include "beats/BeatEncoder.h"
#include "widgets/Shapes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <vector>

class KrAudioProcessor;

// The small read-only picture of a beat in the beat load dialog: a row per track, a column per step,
// each struck step in the track's colour at an opacity that follows its velocity, muted tracks grey,
// and while the preview player plays, a cursor at its play position. There are always 32 row slots,
// so a beat of more tracks draws rows below the bottom edge.
//
// Message thread only, except the play-position handler, which the preview player calls on the audio
// thread and which only stores the position for the 50 ms timer.
class BeatPreview : public juce::Component,
                    public juce::Timer,
                    public BeatEncoder,
                    public Shapes
{
public:
    explicit BeatPreview (KrAudioProcessor*);
    ~BeatPreview() override;

    // Shows `beat` (a copy is kept), starts the cursor timer and follows the play position.
    void setBeat (juce::var beat);
    void subscribeEvents();
    // The load dialog hides: no more positions, the cursor back at the start, the timer stopped.
    void unsubscribeEvents();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

    static constexpr int timerMs = 50;
    static constexpr juce::uint32 gridColour = 0xff424d53, backgroundColour = 0x11000000, cursorColour = 0xffffa500;
    static constexpr int cursorDivisor = 16;

    float cursorX = -1.0f;
    std::atomic<float> position { 0.0f }; // audio-write, message-read
    float lastPosition = 0.0f;
    int posInfoSubscription = -1;
    bool dirty = false;
    float width = 0.0f, height = 0.0f, rowHeight = 0.0f, usedHeight = 0.0f, columnWidth = 0.0f;
    int trackCount = 0;
    int steps = 0;
    juce::var tracks;
    // The load dialog's note order: which palette colour a track without its own colour takes.
    std::vector<int> noteOrder;

private:
    KrAudioProcessor* processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BeatPreview)
};
