#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// The path with every link, "." and ".." resolved and doubled separators gone, as the file system
// itself finds the file or folder; empty when it cannot be resolved (missing, or a link loop).
juce::String realPath (const juce::String& path);
} // namespace platform
