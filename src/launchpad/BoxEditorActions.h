#pragma once

#include <juce_core/juce_core.h>

class Context;

// What the small box editors (note, stop, tempo) do alike.
namespace BoxEditorActions
{
// Tells the grid and the controller lights that boxes changed (LaunchpadEvent boxesChanged).
void announceBoxesChanged (Context&);

// Opens the export view with the box as multi-line JSON text (ModalTypes showExportModal).
void showBoxAsJson (Context&, const juce::var& box);

// The box's text colour on the editors' labels: white at alpha 0xb0.
inline constexpr juce::uint32 labelColour = 0xb0ffffff;
} // namespace BoxEditorActions
