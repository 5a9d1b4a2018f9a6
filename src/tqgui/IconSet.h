#pragma once

#include "model/BoxIconOrder.h"
#include <juce_core/juce_core.h>
#include <array>
#include <vector>

// One icon of the icon set. The icon's number (what boxes store as "icon" and "iconNo") is its index
// in tq::iconSet; names repeat, so only the number identifies an icon.
struct IconSetEntry
{
    const unsigned char* pathData; // stream for juce::Path::loadPathFromData; an empty block for blanks
    juce::uint64 byteSize;         // bytes of pathData; 0 for blanks
    juce::String name;             // display name
    juce::String keywords;         // lower-case search words separated by single blanks
};

namespace tq
{
// The 326 icons, built during static initialisation and never changed, so any thread may read them
// without a lock. Blank entries (0, 39, 265 to 299) draw nothing. The drawings come from
// IconSetData.cpp, which tools/icons/generate.sh writes.
extern const std::vector<IconSetEntry> iconSet;

// The icon search of the icon grids and pickers: the text is trimmed and lower-cased; an empty text
// matches every icon; otherwise an icon matches when its lower-cased name contains the text or,
// failing that, its lower-cased keywords do. A number outside the set matches nothing.
bool iconMatchesFilter (int iconNumber, const juce::String& filterText);
} // namespace tq
