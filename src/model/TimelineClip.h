#pragma once

#include <juce_core/juce_core.h>

// What plays on one track in one bar of the arrangement, validated. A plain value record: every bar
// of a loop clip carries the whole clip, so the player and the editor find what plays in bar b on
// track t by indexing, never by walking the timeline.
struct TimelineClip
{
    int kind = 0;              // 6 a clip on a loop group, 5 a clip on a sample track, 0 none
    int boxType = 0;           // the box's type as read
    bool active = false;       // a clip occupies this bar
    int icon = 0;
    int color = 0;             // palette index; 0 on any error
    juce::String name;         // the box's name, or the error's name
    juce::String label;        // short, line-wrapped caption drawn on the clip
    int boxId = 0;             // the box number, or the timeline alias the clip plays through
    bool loop = true;
    int velocity = 100;        // the sample cell's "v"
    float shift = 0.0f;        // the sample cell's "s", in bars
    int bar = 0;               // the bar the clip was started in
    int startBar = 0;          // first bar of the clip
    int endBar = 0;            // last bar of the clip
    int group = 0;             // the box's group; the timeline's group (1-8) for a clip moved there;
                               // track + 1 for a sample track's error clip
    int track = 0;             // 0-7 loop group, 8-11 sample track
    bool error = false;        // invalid: drawn with its message, never played
    juce::String errorText;
    int lengthBars = 0;        // the box's length in bars (loop clips)
    int bpm = 0;               // the box's tempo (loop clips); 0 or less when it states none
    float sampleLength = 0.0f; // the sample's audio in frames (sample clips)
    double lengthInBars = 0.0; // the sample's duration in bars at the builder's tempo (sample clips)
    bool noteOff = false;      // the box's "off" flag (sample clips)

    // Nothing plays on the track in the bar.
    static TimelineClip empty (int bar, int track)
    {
        TimelineClip clip;
        clip.bar = clip.startBar = clip.endBar = bar;
        clip.track = track;
        return clip;
    }
};

// One bar: 12 clips, index = track (0-7 loop groups, 8-11 sample tracks).
using TimelineRow = juce::Array<TimelineClip>;

// A sample-track trigger in play order.
struct TimelineSampleEvent
{
    double position = 0.0;    // in beats from the start of the timeline
    int boxId = 0;
    juce::uint8 velocity = 0; // 1-127 starts the box; 0 is the note-off of a box that asks for one
};
