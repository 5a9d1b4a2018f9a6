/*
 * Shows a ChooserRequest as an asynchronous dialog and hands its results to the caller's callback.
 */
#include "platform/FileChooserSeam.h"

void launchNativeChooser (std::unique_ptr<juce::FileChooser>& holder, const ChooserRequest& request, ChooserAnswer onChosen)
{
    // Assignment alone would build the new chooser while the old one still exists.
    holder.reset();
    holder = std::make_unique<juce::FileChooser> (request.title, request.initialFolder, request.filter, true);
    holder->launchAsync (request.flags,
                         [onChosen = std::move (onChosen)] (const juce::FileChooser& fc) { onChosen (fc.getResults()); });
}

ChooserLauncher makeNativeChooserLauncher (std::unique_ptr<juce::FileChooser>& holder)
{
    // Captured by reference: the holder must outlive every copy of this launcher.
    return [&holder] (const ChooserRequest& request, ChooserAnswer onChosen)
    { launchNativeChooser (holder, request, std::move (onChosen)); };
}
