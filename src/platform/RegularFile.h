#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// Whether the path names a regular file, or a link that leads to one. Named pipes, devices and
// sockets are not: opening a pipe for reading waits until something writes to it, which may be
// never, and a device may deliver data without end. Files from outside are opened only after this.
bool isRegularFile (const juce::File& file);
} // namespace platform
