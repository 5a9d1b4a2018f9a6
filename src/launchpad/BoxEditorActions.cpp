#include "launchpad/BoxEditorActions.h"

#include "model/Context.h"
#include "model/JsonText.h"

namespace BoxEditorActions
{
void announceBoxesChanged (Context& context)
{
    context.launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
}

void showBoxAsJson (Context& context, const juce::var& box)
{
    context.modalBus.emit (ModalTypes::showExportModal, JsonText::write (box, false));
}
} // namespace BoxEditorActions
