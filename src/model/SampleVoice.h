#pragma once

// The playback voice of one box: every sample box, loop box, timeline alias and the media
// explorer's preview plays through one. A voice has a playing part and a releasing part (a fading
// copy of what played before), so that a restart crossfades instead of clicking.
//
// A plain record, copied by value. Voices live in the Context's `voices` list and are read and
// changed only under its sampleLock; the players give the playback fields their meaning.
struct SampleVoice
{
    int bufferIndex = -1;          // entry of the Context's sampleStore; -1 = no audio
    bool playing = false;
    bool releasing = false;        // a release fade runs
    float gain = 1.0f;             // velocity / 127 of the current start
    float releaseGain = 1.0f;      // gain when the release began
    int position = 0;              // next frame to play
    int releasePosition = 0;       // frame of the fading copy
    int end = 0;                   // end frame (exclusive) of the current play range
    int releaseEnd = 0;            // end frame of the release fade
    int boxNo = 0;                 // owner: box 1-512, timeline alias above 512, preview 4608; 0 = none
    int output = 0;                // output pair
    float leftGain = 1.0f;         // pan gains
    float rightGain = 1.0f;
    bool velocitySensitive = true; // velocity scales the gain
    int blockOffset = 0;           // frame offset inside the next block at which playback starts; used once
    double tailRamp = 1.0;         // gain ramp of the end fade
    double releaseRamp = 1.0;      // gain ramp of the release fade
    int releaseHold = 0;           // frames the releasing part keeps its level before its fade begins
    double releaseStep = 0.0;      // fall of releaseRamp per frame; 0: over the mixer's release fade length
    int tailFade = 0;              // length of the end fade in frames
    int fadeMode = 0;              // fade the loop player asked for when it stopped the voice
    bool releaseRampEnabled = false;
    bool repeat = false;           // the range repeats
};
