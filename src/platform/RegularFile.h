#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace platform
{
// Whether the path names a regular file, or a link that leads to one. Named pipes, devices and
// sockets are not: opening a pipe for reading waits until something writes to it, which may be
// never, and a device may deliver data without end. Files from outside are opened only after this.
bool isRegularFile (const juce::File& file);

// Every file the program reads from its per-user folder (config.ini, the standalone program's
// settings, the user's beats, the media database, converted-sample copies) is opened here, and only
// when it is a regular file (or a link to one) of at most maxBytes. Whatever else stands under the
// name (a pipe, a device or a link to one, a file larger than the program ever writes) is set aside:
// renamed to "<name>.damaged" beside it, never copied (copying a pipe waits for a writer as well),
// with a line in the log, so the program starts on its defaults and its next save writes a new file.
// The open itself never waits: a pipe put in place after the check is refused all the same.
struct UserFile
{
    std::unique_ptr<juce::InputStream> stream; // reads the file as it was when opened; null when not opened
    juce::String problem;                      // why a file that is there was not opened, naming it; empty otherwise
};
UserFile openUserFile (const juce::File& file, juce::int64 maxBytes);

// The whole of a per-user file, through openUserFile. False when it is missing (problem empty) or
// was not read (problem says why).
bool readUserFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, juce::String& problem);

// Sets a per-user file aside as "<name>.damaged" (the last one set aside is replaced) because of
// why, and logs it; returns the log line. For files whose content the reader refuses.
juce::String setUserFileAside (const juce::File& file, const juce::String& why);
} // namespace platform
