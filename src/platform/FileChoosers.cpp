#include "platform/FileChoosers.h"

#include <list>
#include <memory>

namespace platform
{
namespace
{
FileChooserHandler& handlerSlot()
{
    static FileChooserHandler handler;
    return handler;
}

// The choosers that have not answered yet: a juce::FileChooser must outlive its asynchronous dialog.
std::list<std::unique_ptr<juce::FileChooser>>& openChoosers()
{
    static std::list<std::unique_ptr<juce::FileChooser>> choosers;
    return choosers;
}
} // namespace

void launchFileChooser (const FileChooserRequest& request, FileChooserResult done)
{
    if (auto& handler = handlerSlot())
    {
        handler (request, std::move (done));
        return;
    }

    auto& choosers = openChoosers();
    choosers.push_back (std::make_unique<juce::FileChooser> (request.title, request.initialLocation, request.filePatterns));
    choosers.back()->launchAsync (request.flags, [done = std::move (done)] (const juce::FileChooser& answered)
    {
        const auto chosen = answered.getResults();
        auto& open = openChoosers();
        // Keep the chooser alive until this call returns, then let it go.
        std::unique_ptr<juce::FileChooser> finished;
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it->get() == &answered)
            {
                finished = std::move (*it);
                open.erase (it);
                break;
            }
        if (done)
            done (chosen);
        if (finished != nullptr)
            juce::MessageManager::callAsync ([keep = std::shared_ptr<juce::FileChooser> (std::move (finished))] {});
    });
}

void setFileChooserHandler (FileChooserHandler handler)
{
    handlerSlot() = std::move (handler);
}
} // namespace platform
