/*
 * Resolves a path with the C library's realpath into a fixed buffer, turning every failure into an
 * empty string.
 */
#include "platform/RealPath.h"

#include <climits>
#include <cstdlib>

namespace platform
{
juce::String realPath (const juce::String& path)
{
    if (path.isEmpty())
        return {};
    char resolved[PATH_MAX];
    if (::realpath (path.toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::String::fromUTF8 (resolved);
}
} // namespace platform
