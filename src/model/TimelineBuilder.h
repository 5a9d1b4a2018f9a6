#pragma once

#include "model/LaunchpadData.h"
#include "model/TimelineClip.h"
#include "model/TimelineModel.h"
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>
#include <bitset>
#include <vector>

class Context;

// Turns the arrangement of the project document into validated clips: for every bar, which box
// plays on each of the 8 loop groups and 4 sample tracks, how long each loop clip runs, and whether
// a clip is valid or carries an error with a message and a short label. From the same pass come the
// sample events in play order, and the alias voices are made to match the clips.
//
// rebuild publishes into the owner's timeline rows and sample events (and its sampleEventCount). It
// builds under the Context's arrangementLock alone, into rows and events of its own, and takes
// timelineLock only to swap them in and bring the alias voices in line, so the loop player (which
// takes timelineLock in every audio block) never waits for a rebuild, only for the swap. The
// arrays it swaps out stay here and are reused or freed by the next rebuild, never on the audio
// thread. It may run on the message thread or the loader's thread: the settings it needs are
// mirrored into atomics here (written by the settings tree's listener callbacks), and the voices
// and the sample store are read in one short pass under the sample lock. The rows, the events and
// the wrapped labels keep their storage from one rebuild to the next, so rebuilding an unchanged
// arrangement allocates nothing; a first rebuild, a longer timeline or a renamed box does.
class TimelineBuilder : public TimelineModel,
                        private juce::ValueTree::Listener
{
public:
    TimelineBuilder (Context& context, juce::Array<TimelineRow>& timelineRows,
                     juce::Array<TimelineSampleEvent>& timelineSampleEvents);
    ~TimelineBuilder() override;

    void rebuild();

    // The caption of a clip: words of up to four letters together are joined on one line, words
    // longer than five letters are broken after the fifth ("Box empty" -> "Box\nempty").
    static juce::String wrapLabel (const juce::String& text);

    // The tempo the last rebuild measured sample clips at: the project's, or that of the first loop
    // clip from the start marker on while the timeline plays; -1 before the first rebuild (under
    // arrangementLock).
    double tempo = -1.0;

private:
    // What the rebuild needs of one voice number: its first voice's buffer and that buffer's size.
    struct VoiceInfo
    {
        bool exists = false;
        int bufferIndex = -1;
        juce::uint32 length = 0;
        double sampleRate = 0.0;
    };

    void readSettings();
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeRedirected (juce::ValueTree&) override;

    const juce::String& labelOf (int boxNo, const juce::String& name);
    void snapshotVoices();
    const VoiceInfo& voiceOf (int boxNo) const;
    int startTempo (int fallback) const;

    void buildLoopRow (const juce::var& bar, int b, TimelineRow& row);
    TimelineClip startLoopClip (int boxId, int bar, int group);
    TimelineClip continueClip (const TimelineClip& current, int bar, int track) const;
    void endClip (int bar, int group);
    void buildSampleRow (const juce::var& bar, int b, TimelineRow& row);
    TimelineClip buildSampleClip (const juce::var& cell, int bar, int track);
    static TimelineClip makeErrorClip (int bar, int track, const juce::String& message, const juce::String& label,
                                       int boxId);
    void buildSampleEvents();
    void collectAliases();
    void publish();

    Context& context;
    juce::Array<TimelineRow>& timelineRows;
    juce::Array<TimelineSampleEvent>& timelineSampleEvents;

    // Everything below is under the Context's arrangementLock.
    juce::Array<TimelineRow> rows;            // the rows being built; the last rebuild's rows after it
    juce::Array<TimelineSampleEvent> events;  // the same for the sample events
    std::array<TimelineClip, 8> currentClips; // per loop group, the clip running while the bars are walked

    std::vector<VoiceInfo> voiceInfo; // by voice number 0-4608

    // Per grid box, the last name wrapped and its label: names rarely change between rebuilds.
    struct CachedLabel
    {
        juce::String name, label;
    };
    std::vector<CachedLabel> labels;
    std::bitset<(size_t) LaunchpadData::previewBoxNo + 1> usedAliases; // alias numbers the clips play

    // Settings mirrors (any-thread write through the tree's listener, rebuild-read).
    std::atomic<int> projectBpm { 100 };
    std::atomic<bool> timelineActive { false };
    std::atomic<bool> timelineStartActive { false };
    std::atomic<int> timelineStart { 0 };
    std::atomic<int> minTimelineLen { 16 };
    std::atomic<bool> strictMode { false };
    std::atomic<int> timeSigNumerator { 4 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineBuilder)
};
