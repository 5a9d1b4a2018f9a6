/*
 * Holds rebuild requests and feeds them to the loader one at a time. A request joins the list or
 * merges into its box's waiting entry, then poll() starts the front one if the loader is idle.
 */
#include "launchpad/BoxRebuildQueue.h"
#include "samples/SampleLoader.h"

#include <algorithm>

BoxRebuildQueue::BoxRebuildQueue (SampleLoader& l) : loader (l) {}

void BoxRebuildQueue::request (int boxNo, const juce::var& box, bool forceReload)
{
    if (box.getDynamicObject() == nullptr)
        return;
    const auto same = std::find_if (waiting.begin(), waiting.end(), [boxNo] (const Request& r) { return r.boxNo == boxNo; });
    if (same != waiting.end())
    {
        same->box = box;
        // Once forced stays forced: true followed by false still reloads.
        same->forceReload = same->forceReload || forceReload;
    }
    else
    {
        waiting.push_back ({ boxNo, box, forceReload });
    }
    poll();
}

void BoxRebuildQueue::poll()
{
    if (loader.busy.load())
        return;
    // An idle loader means the job started here has ended.
    running = 0;
    if (waiting.empty())
        return;
    const auto next = waiting.front();
    if (! loader.loadBoxAsync (next.box, next.forceReload))
        return; // another start took the loader in between: the next poll tries again
    waiting.erase (waiting.begin());
    running = next.boxNo;
}

bool BoxRebuildQueue::isPending (int boxNo) const
{
    return running == boxNo
           || std::any_of (waiting.begin(), waiting.end(), [boxNo] (const Request& r) { return r.boxNo == boxNo; });
}
