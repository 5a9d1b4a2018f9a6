#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{
// A regular file read through a descriptor of its own, no further than its size when it was
// opened: a file that grows meanwhile cannot make a reader hold more than was checked.
class RegularFileStream final : public juce::InputStream
{
public:
    RegularFileStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
    ~RegularFileStream() override { ::close (fd); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // As a file stream: any position may be set; reading past the end gives nothing.
        position = juce::jmax ((juce::int64) 0, newPosition);
        return true;
    }

    int read (void* destination, int maxBytes) override
    {
        auto* out = static_cast<char*> (destination);
        const auto wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) juce::jmax (0, maxBytes), length - position);
        int done = 0;
        while (done < wanted)
        {
            const auto n = ::pread (fd, out + done, (size_t) (wanted - done), (off_t) (position + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += (int) n;
        }
        position += done;
        return done;
    }

private:
    const int fd;
    const juce::int64 length;
    juce::int64 position = 0;
};

juce::String notOpened (const juce::String& path, int error)
{
    const auto line = "The file " + path + " could not be opened (" + juce::String (std::strerror (error)) + ").";
    juce::Logger::writeToLog (line);
    return line;
}

juce::String sizeText (juce::int64 bytes)
{
    return bytes >= 1024 * 1024 ? juce::String (bytes / (1024 * 1024)) + " MB" : juce::String (bytes) + " bytes";
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

juce::String setUserFileAside (const juce::File& file, const juce::String& why)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    // rename() and nothing else: the framework's move falls back to copying when a rename fails.
    const bool moved = ::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) == 0;
    const int error = errno;
    const auto line = "The file " + file.getFullPathName() + " was not read (" + why + "); "
                      + (moved ? "it was set aside as " + aside.getFileName()
                               : "it could not be set aside (" + juce::String (std::strerror (error)) + ")")
                      + " and the program goes on without it.";
    juce::Logger::writeToLog (line);
    return line;
}

UserFile openUserFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    // Checked before anything opens it: opening some devices does something by itself.
    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
    {
        // Nothing there, or a link that leads nowhere: a missing file.
        const int error = errno;
        struct stat link {};
        if (error == ENOENT || ::lstat (path.toRawUTF8(), &link) != 0 || S_ISLNK (link.st_mode))
            return {};
        return { nullptr, notOpened (path, error) };
    }
    if (! S_ISREG (info.st_mode))
        return { nullptr, setUserFileAside (file, "it is no regular file") };
    if (info.st_size > maxBytes)
        return { nullptr, setUserFileAside (file, "it is larger than " + sizeText (maxBytes)) };

    // O_NONBLOCK: a pipe put in its place since the check is opened without waiting, and refused.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
    {
        return { nullptr, notOpened (path, errno) };
    }
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
    {
        ::close (fd);
        return { nullptr, setUserFileAside (file, "it changed while it was opened") };
    }
    return { std::make_unique<RegularFileStream> (fd, (juce::int64) info.st_size), {} };
}

bool readUserFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes, juce::String& problem)
{
    bytes.reset();
    auto opened = openUserFile (file, maxBytes);
    problem = opened.problem;
    if (opened.stream == nullptr)
        return false;
    const auto size = opened.stream->getTotalLength();
    if (opened.stream->readIntoMemoryBlock (bytes, (ssize_t) size) != (size_t) size)
    {
        problem = "The file " + file.getFullPathName() + " could not be read whole.";
        juce::Logger::writeToLog (problem);
        bytes.reset();
        return false;
    }
    return true;
}
} // namespace platform
