#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tq
{
class Theme;
}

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

// The colour of the small editors' labels: the theme's text colour, readable on its background in
// the Dark and the Light theme alike (a fixed near-white vanishes on the Light theme's grey).
juce::Colour labelColour (const tq::Theme& theme);
} // namespace BoxEditorActions
