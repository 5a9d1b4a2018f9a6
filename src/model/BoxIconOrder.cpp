/*
 * Fills the table once during static initialisation, moving 264 out of numeric sequence.
 */
#include "model/BoxIconOrder.h"

#include <juce_core/juce_core.h>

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
    // 1 + 86 + 1 + 138 = 226 entries.
    jassert (i == order.size());
    return order;
}();
} // namespace tq
