#pragma once

#include <juce_core/juce_core.h>

class Context;

// What the small box editors (note, stop, tempo) do alike.
namespace BoxEditorActions
{
// Tells the grid and the controller lights that boxes changed (LaunchpadEvent boxesChanged).
void announceBoxesChanged (Context&);

// Rebuilds the box states after an edit of a box of `page` (a page's 64-box array), when that page is
// the document's page the grid shows: a page left behind by a replaced document, or another page than
// the shown one, would put the wrong boxes on the grid.
void rebuildShownPage (Context&, const juce::var& page);

// Opens the export view with the box as multi-line JSON text (ModalTypes showExportModal).
void showBoxAsJson (Context&, const juce::var& box);

// The box's text colour on the editors' labels: white at alpha 0xb0.
inline constexpr juce::uint32 labelColour = 0xb0ffffff;
} // namespace BoxEditorActions
