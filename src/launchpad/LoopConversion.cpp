/*
 * Rewrites a loop box's tempo properties to follow the project, and leaves the box untouched in
 * the cases where it returns false.
 */
#include "launchpad/LoopConversion.h"
#include "model/Identifiers.h"

namespace LoopConversion
{
bool stretchToProjectTempo (juce::DynamicObject& box, const juce::ValueTree& settings)
{
    if (! (bool) settings.getProperty (IDs::autoConvertTempo, true))
        return false;
    const int projectBpm = settings.getProperty (IDs::bpm, 100);
    const int originalBpm = box.getProperty (IDs::obpm);
    if (originalBpm <= 0 || projectBpm <= 0 || originalBpm == projectBpm)
        return false;
    // A 120 bpm loop in a 100 bpm project gets 1.2.
    box.setProperty (IDs::tempoRatio, (double) originalBpm / (double) projectBpm);
    box.setProperty (IDs::bpm, projectBpm);
    return true;
}
} // namespace LoopConversion
