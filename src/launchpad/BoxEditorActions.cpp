/*
 * Carries the steps the small box editors share out to the context: it emits on the launchpad and
 * modal buses and refreshes the box state table from the page the document holds now.
 */
#include "launchpad/BoxEditorActions.h"

#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/JsonText.h"
#include "tqgui/themes/Theme.h"

namespace BoxEditorActions
{
void announceBoxesChanged (Context& context)
{
    context.launchpadBus.emit (LaunchpadEvent { LaunchpadEvent::boxesChanged, 0, 0, 0 });
}

void rebuildShownPage (Context& context, const juce::var& page)
{
    const auto shown = context.project[IDs::pages][juce::jlimit (0, 7, (int) context.settings[IDs::pageNo])];
    // The arrays are compared by address, not by content, so an equal page from a replaced
    // document fails the test.
    if (shown.getArray() != nullptr && shown.getArray() == page.getArray())
        context.boxStateTable.updatePage (shown);
}

juce::Colour labelColour (const tq::Theme& theme)
{
    return theme.textColor();
}

void showBoxAsJson (Context& context, const juce::var& box)
{
    context.modalBus.emit (ModalTypes::showExportModal, JsonText::write (box, false));
}
} // namespace BoxEditorActions
