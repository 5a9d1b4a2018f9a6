/*
 * Decides whether an icon passes a search; a number outside the set is rejected first, even when
 * the search text is empty.
 */
#include "tqgui/IconSet.h"

namespace tq
{
bool iconMatchesFilter (int iconNumber, const juce::String& filterText)
{
    if (! juce::isPositiveAndBelow (iconNumber, (int) iconSet.size()))
        return false;

    auto text = filterText.trim().toLowerCase();
    if (text.isEmpty())
        return true;

    auto& entry = iconSet[(size_t) iconNumber];
    return entry.name.toLowerCase().contains (text) || entry.keywords.toLowerCase().contains (text);
}
} // namespace tq
