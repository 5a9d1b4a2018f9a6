/*
 * Decodes icon entries into paths and hands out copies of them, so callers may transform what they
 * get. Default-constructed objects hold the same lazily decoded set, while the others decode their
 * own. Lookup, scaling and drawing all read through that pointer.
 */
#include "tqgui/Icons.h"

namespace tq
{
std::atomic<int> Icons::DecodedSet::numAlive { 0 };

Icons::DecodedSet::DecodedSet (const std::vector<IconSetEntry>& entries)
{
    paths.resize (entries.size());
    // A blank entry keeps its empty path, so indexes still match icon numbers.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].byteSize > 0)
            paths[i].loadPathFromData (entries[i].pathData, (size_t) entries[i].byteSize);
    // Counted last: if decoding throws, no destructor runs to take the count back.
    ++numAlive;
}

Icons::DecodedSet::~DecodedSet()
{
    --numAlive;
}

namespace
{
const std::shared_ptr<const Icons::DecodedSet>& sharedDecodedSet()
{
    // The first call must come after iconSet has been built, because the result is kept and never
    // decoded again.
    static const auto set = std::make_shared<const Icons::DecodedSet> (iconSet);
    return set;
}

// An empty set has no icon 0 to fall back on: it gives empty paths.
const juce::Path* findIcon (const std::vector<juce::Path>& paths, int iconNumber)
{
    if (juce::isPositiveAndBelow (iconNumber, (int) paths.size()))
        return &paths[(size_t) iconNumber];
    return paths.empty() ? nullptr : &paths.front();
}
} // namespace

Icons::Icons() : decoded (sharedDecodedSet()) {}

Icons::Icons (const std::vector<IconSetEntry>& entries)
    : decoded (std::make_shared<const DecodedSet> (entries))
{
}

Icons& Icons::getShared()
{
    static Icons shared;
    return shared;
}

juce::Path Icons::getIcon (int iconNumber) const
{
    auto* path = findIcon (decoded->getPaths(), iconNumber);
    return path != nullptr ? *path : juce::Path();
}

juce::Path Icons::getScaledIcon (int iconNumber, float x, float y, float w, float h) const
{
    auto& paths = decoded->getPaths();
    if (! juce::isPositiveAndBelow (iconNumber, (int) paths.size()))
        return getIcon (iconNumber);

    auto path = paths[(size_t) iconNumber];
    path.applyTransform (path.getTransformToScaleToFit (x, y, w, h, true, juce::Justification::centred));
    return path;
}

void Icons::drawIcon (juce::Graphics& g, int iconNumber, float x, float y, float w, float h) const
{
    g.fillPath (getScaledIcon (iconNumber, x, y, w, h));
}
} // namespace tq
