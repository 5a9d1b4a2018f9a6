#include "mediaexplorer/StretchLoader.h"

#include "engine/SamplePlayerProcessor.h"

#include <juce_events/juce_events.h>

StretchLoader::StretchLoader() : juce::Thread ("PreviewStretchLoader") {}

StretchLoader::~StretchLoader()
{
    stop();
}

void StretchLoader::startLoad (SamplePlayerProcessor* newEngine, const juce::String& newPath, const juce::var& box,
                               int newRequestId, std::function<void (bool, int)> callback)
{
    stop();
    engine = newEngine;
    path = newPath;
    boxNo = previewBox;
    boxVar = box;
    requestId = newRequestId;
    onLoaded = std::move (callback);
    startThread();
}

void StretchLoader::stop()
{
    // Never a time-out: the load may hold the context's sample lock or the message manager's lock,
    // and a thread killed there would leave them held. The loader ends at its next stop test.
    stopThread (-1);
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
