/*
 * Turns dropped paths into a flat list of loadable audio files, walking folders recursively within
 * limits on entries, files and depth. The expander runs that walk on its own thread and posts the
 * result to the message thread. The running flag admits one run at a time, and the shared alive
 * flag keeps a late result from reaching a destroyed expander.
 */
#include "launchpad/DroppedPaths.h"

#include "samples/SampleLoader.h"
#include <juce_events/juce_events.h>

namespace DroppedPaths
{
bool isAcceptedFile (const juce::File& file)
{
    return SampleLoader::isLoadableAudioFile (file);
}

bool mayHoldAudio (const juce::StringArray& paths)
{
    for (const auto& path : paths)
    {
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        // A folder counts without being opened, so true can still lead to an empty expansion.
        if (isAcceptedFile (file) || file.isDirectory())
            return true;
    }
    return false;
}

namespace
{
int depthBelow (const juce::File& file, const juce::File& root)
{
    const auto relative = file.getRelativePathFrom (root);
    // With root /a, the file /a/b/c.wav is relative b/c.wav: one separator, depth 1.
    int separators = 0;
    for (auto c : relative)
        if (c == juce::File::getSeparatorChar())
            ++separators;
    return separators; // a file directly inside the root is at depth 0
}

void addFolder (const juce::File& folder, juce::Array<juce::File>& files, const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> found;
    int entries = 0;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        // Every file visited counts as an entry, accepted or not, so a huge folder without audio
        // also ends the walk. What was found until then is kept.
        if (shouldStop() || ++entries > maxEntries || files.size() + found.size() >= maxFiles)
            break;
        const auto file = entry.getFile();
        if (isAcceptedFile (file) && depthBelow (file, folder) <= maxDepth)
            found.add (file);
    }
    // Natural order puts kick2 before kick10. Sorting per folder leaves the order of the dropped
    // paths intact.
    std::sort (found.begin(), found.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });
    files.addArray (found);
}
} // namespace

juce::Array<juce::File> expand (const juce::StringArray& paths, const std::function<bool()>& shouldStop)
{
    juce::Array<juce::File> files;
    for (const auto& path : paths)
    {
        if (shouldStop() || files.size() >= maxFiles)
            break;
        if (! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        if (file.isDirectory())
            addFolder (file, files, shouldStop);
        else if (isAcceptedFile (file))
            files.add (file);
    }
    return files;
}
} // namespace DroppedPaths

//==============================================================================
DroppedPathExpander::DroppedPathExpander() : juce::Thread ("DroppedPaths") {}

DroppedPathExpander::~DroppedPathExpander()
{
    *alive = false;
    stopThread (-1); // the walk tests for the request at every entry
}

bool DroppedPathExpander::start (juce::StringArray paths, std::function<void (juce::Array<juce::File>)> onDone)
{
    if (running.load())
        return false;
    // The posted result can clear running before run() has returned, so the old thread must be
    // gone before pending is replaced and the thread restarted.
    waitForThreadToExit (-1); // the last run has posted its result and is returning
    pending = std::move (paths);
    callback = std::move (onDone);
    running = true;
    if (! startThread())
    {
        running = false;
        return false;
    }
    return true;
}

void DroppedPathExpander::run()
{
    auto files = DroppedPaths::expand (pending, [this] { return threadShouldExit(); });
    // A stopped walk may be partial, so it is dropped without calling back.
    if (threadShouldExit())
    {
        running = false;
        return;
    }
    juce::MessageManager::callAsync ([flag = alive, done = callback, files, this]
                                     {
                                         if (! flag->load())
                                             return;
                                         // Cleared before the callback, so that the callback can
                                         // start another run.
                                         running = false;
                                         if (done)
                                             done (files);
                                     });
}
