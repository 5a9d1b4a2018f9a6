#include "platform/FileChoosers.h"

void launchNativeChooser (std::unique_ptr<juce::FileChooser>& holder, const ChooserRequest& request,
                          std::function<void (juce::Array<juce::File>)> onChosen)
{
    holder = std::make_unique<juce::FileChooser> (request.title, request.initialFolder, request.filter, true);
    holder->launchAsync (request.flags,
                         [onChosen = std::move (onChosen)] (const juce::FileChooser& fc) { onChosen (fc.getResults()); });
}
