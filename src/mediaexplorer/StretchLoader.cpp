#include "mediaexplorer/StretchLoader.h"
#include "mediaexplorer/WorkerStop.h"

#include "engine/SamplePlayerProcessor.h"

#include <juce_events/juce_events.h>

StretchLoader::StretchLoader() : juce::Thread ("PreviewStretchLoader") {}

StretchLoader::~StretchLoader()
{
    WorkerStop::stopBeforeDestruction (*this, destructorTimeoutMs);
}

bool StretchLoader::startLoad (SamplePlayerProcessor* newEngine, const juce::String& newPath, const juce::var& box,
                               int newRequestId, std::function<void (bool, int)> callback)
{
    if (! stop())
        return false; // the old load still reads the members
    engine = newEngine;
    path = newPath;
    boxNo = previewBox;
    boxVar = box;
    requestId = newRequestId;
    onLoaded = std::move (callback);
    startThread();
    return true;
}

bool StretchLoader::stop (int timeoutMs)
{
    // Never killed: the load may hold the context's sample lock or the message manager's lock.
    // The loader ends at its next stop test.
    return WorkerStop::stopWithin (*this, timeoutMs);
}

void StretchLoader::run()
{
    // A copy: the description is a shared object, and the loader may keep a reference to it.
    const auto box = boxVar.clone();
    bool success = false;
    if (engine != nullptr)
    {
        auto& loader = engine->loader;
        success = loader.loadFileIntoBox (path, boxNo, box, false);
        // The load set them for the busy indicator; this worker is no loader job that would clear them.
        loader.setStatusText ({});
        loader.setCurrentFileName ({});
    }

    juce::MessageManager::callAsync ([weak = self, callback = onLoaded, success, id = requestId]
                                     {
                                         // A newer request has replaced this one, or the loader is gone.
                                         auto* owner = weak.get();
                                         if (owner == nullptr || owner->requestId != id)
                                             return;
                                         if (callback)
                                             callback (success, id);
                                     });
}
