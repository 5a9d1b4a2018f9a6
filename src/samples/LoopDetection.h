#pragma once

#include "samples/EnvelopeFeatures.h"
#include "samples/SampleFile.h"

// The loop or one-shot decision for a sample. Pure functions: safe on any thread.

// Nothing shorter than this is taken for a loop.
constexpr double minLoopSeconds = 1.2;

// How far a length may stray from a whole number of bars, relative to its length in bars, and
// still count as whole bars in the loop decision.
constexpr double loopBarTolerance = 0.005;

// Whether durationSeconds is at least one whole number of 4/4 bars at bpm, within tolerance
// (relative to the length in bars). Only tempos from 40 to 200 are trusted for this; any other
// tempo, and a duration of 0 or less, gives false.
bool fitsWholeBars (double durationSeconds, int bpm, double tolerance);

// True for a loop, false for a one-shot. The file and folder names and the tempo written in the
// name come first, then the tempo (bpm, else metadataBpm) with the length and the envelope:
// - nameMarksLoop, nameBpm: whether the file-name analysis marks the path as a loop, and the
//   tempo it found in the name (0 for none);
// - bpm: the tempo chosen for the sample (0 for none); metadataBpm: the tempo in the file's own
//   metadata (0 for none; 120 is what many tools write by default, so it says nothing);
// - path: Windows or Linux separators alike; a file or folder named "oneshot" or "one-shot" in
//   any case makes a one-shot.
bool classifyLoop (const EnvelopeFeatures& envelope, bool nameMarksLoop, int nameBpm, int bpm, double durationSeconds,
                   const juce::String& path, int metadataBpm);

// Whether a sample just loaded from file.path is a loop: its envelope over audio (the decoded
// sample; kept unchanged by the caller while this runs) classified with the tempo, duration and
// metadata tempo the load found. A record that is not a successful load gives false.
bool detectLoop (const SampleFile& file, const juce::AudioBuffer<float>& audio, bool nameMarksLoop, int nameBpm);
