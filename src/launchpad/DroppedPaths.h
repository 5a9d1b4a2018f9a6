#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>

// The audio files a drop on the grid names: dropped files with an accepted extension, and the
// accepted files below dropped folders. Folders are walked on a thread of their own, following
// links but never round a cycle, no deeper than maxDepth and stopping at maxFiles files, so that a
// drop of a huge tree (or of a folder that links to its own parent) never holds up the user
// interface and always ends.
namespace DroppedPaths
{
// Directories deeper than this below a dropped folder are not searched.
constexpr int maxDepth = 16;
// More files than the grid has boxes could never be placed.
constexpr int maxFiles = 512;
// Directory entries looked at per dropped folder at most, accepted or not.
constexpr int maxEntries = 200000;

// An accepted audio file name: ".wav", ".aif", ".aiff", ".mp3", ".ogg", ".oga" or ".caf", in
// any case.
bool isAcceptedFile (const juce::File& file);

// Cheap enough for drag-over: a folder, or a file with an accepted extension; nothing is read.
bool mayHoldAudio (const juce::StringArray& paths);

// The files of the drop in the order of the paths; a folder's files in natural order of their
// paths. shouldStop is asked at every directory entry.
juce::Array<juce::File> expand (const juce::StringArray& paths, const std::function<bool()>& shouldStop);
} // namespace DroppedPaths

// Runs DroppedPaths::expand on its own thread and hands the result to the message thread. One
// expansion at a time: a start while one runs is refused. Destroying the expander stops the walk
// and drops a result not yet delivered.
class DroppedPathExpander : private juce::Thread
{
public:
    DroppedPathExpander();
    ~DroppedPathExpander() override;

    // Message thread. onDone is called on the message thread with the files, unless the expander
    // is destroyed first. False when an expansion is still running.
    bool start (juce::StringArray paths, std::function<void (juce::Array<juce::File>)> onDone);
    bool isExpanding() const noexcept { return running.load(); }

private:
    void run() override;

    juce::StringArray pending;
    std::function<void (juce::Array<juce::File>)> callback;
    std::atomic<bool> running { false };
    // Lets a posted result find out that the expander is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE (DroppedPathExpander)
};
