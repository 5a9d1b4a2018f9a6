#pragma once

#include "engine/SettingsWriteQueue.h"
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>

// The settings the controller path reads on the audio thread, mirrored into atomics: the audio
// thread never reads or writes the settings tree. The message thread keeps the mirrors in step
// through a tree listener; the one value the audio thread changes (the keyboard part, switched by a
// key of the controller) is stored in its mirror at once and written into the tree later, on the
// message thread, through the settings write queue.
class ControllerSettingsMirror : private juce::ValueTree::Listener
{
public:
    static constexpr int numGroups = 8;

    explicit ControllerSettingsMirror (juce::ValueTree& settings);
    ~ControllerSettingsMirror() override;

    // message-write, any-read
    std::atomic<int> launchpadType { 1 };
    std::atomic<int> kbdPartNo { 0 };
    std::atomic<bool> boxEdited { false };
    std::atomic<bool> notePreview { false };
    std::array<std::atomic<int>, numGroups> groupChannels {}; // group1ch ... group8ch

    // Audio thread: switches the keyboard part; the tree follows on the message thread (its
    // listeners hear of it only when the value changed there).
    void postKbdPartNo (int part) noexcept;

    // Message thread: writes what the audio thread posted into the tree now (a timer does it too).
    void applyPostedWrites() { writes.drain(); }
    // The owner's timer calls applyPostedWrites instead of the queue's own (see SettingsWriteQueue).
    void drainedByOwner (platform::MessageThreadWake* wake) { writes.drainedByOwner (wake); }

private:
    void readAll();
    void read (const juce::Identifier& key);
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::ValueTree& settings;
    SettingsWriteQueue writes;
};
