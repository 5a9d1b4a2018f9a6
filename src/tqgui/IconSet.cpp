#include "tqgui/IconSet.h"

namespace tq
{
const std::array<int, 226> boxIconOrder = [] {
    std::array<int, 226> order {};
    size_t i = 0;
    order[i++] = 0;
    for (int n = 40; n <= 125; ++n)
        order[i++] = n;
    order[i++] = 264;
    for (int n = 126; n <= 263; ++n)
        order[i++] = n;
    jassert (i == order.size());
    return order;
}();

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
