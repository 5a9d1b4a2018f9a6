#include "project/ProjectArchive.h"
#include "model/OutsideText.h"
#include "model/ProjectSignature.h"
#include "platform/ChildFile.h"
#include "platform/RegularFile.h"

#include <zlib.h>
#include <cstring>
#include <vector>

namespace ProjectArchive
{
namespace
{
constexpr int localHeaderSize = 30;
constexpr int centralHeaderSize = 46;

juce::uint16 dosTime (juce::Time t)
{
    return (juce::uint16) (t.getHours() * 2048 + t.getMinutes() * 32 + t.getSeconds() / 2);
}

juce::uint16 dosDate (juce::Time t)
{
    return (juce::uint16) ((juce::jmax (1980, t.getYear()) - 1980) * 512 + (t.getMonth() + 1) * 32 + t.getDayOfMonth());
}

// The fields the local and the central header share, from "version needed" to the name length.
void writeSharedFields (juce::OutputStream& out, juce::Time modified, juce::uint32 crc, size_t compressedSize,
                        size_t size, int nameLength)
{
    out.writeShort (10);     // version needed to extract
    out.writeShort (0x0800); // the name is UTF-8; no data descriptor, no encryption
    out.writeShort (8);      // deflate
    out.writeShort ((short) dosTime (modified));
    out.writeShort ((short) dosDate (modified));
    out.writeInt ((int) crc);
    out.writeInt ((int) compressedSize);
    out.writeInt ((int) size);
    out.writeShort ((short) nameLength);
    out.writeShort (0); // no extra field
}

juce::uint32 readLE32 (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

juce::uint16 readLE16 (const juce::uint8* p)
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}

// The end-of-directory record as the framework's zip reader finds it (searched for from the end of
// the file back through its last megabyte, 22 bytes at a time), with its repair of an offset that
// points just past the first header's signature. The directory's offset, or 0 when there is no
// record: the framework's reader then takes the whole file for its directory.
juce::int64 frameworkDirectoryOffset (juce::InputStream& input, int& numEntries, juce::int64& recordStart, juce::int64& declaredSize)
{
    juce::BufferedInputStream in (input, 8192);
    in.setPosition (in.getTotalLength());
    auto pos = in.getPosition();
    const auto lowestPos = juce::jmax ((juce::int64) 0, pos - 1048576);
    juce::uint8 buffer[32] = {};

    while (pos > lowestPos)
    {
        in.setPosition (pos - 22);
        pos = in.getPosition();
        std::memcpy (buffer + 22, buffer, 4);
        if (in.read (buffer, 22) != 22)
            return 0;

        for (int i = 0; i < 22; ++i)
        {
            if (readLE32 (buffer + i) != 0x06054b50)
                continue;
            recordStart = pos + i;
            in.setPosition (recordStart);
            in.read (buffer, 22);
            numEntries = readLE16 (buffer + 10);
            declaredSize = readLE32 (buffer + 12);
            auto offset = (juce::int64) readLE32 (buffer + 16);
            if (offset >= 4)
            {
                in.setPosition (offset);
                if ((juce::uint32) in.readInt() != 0x02014b50)
                {
                    in.setPosition (offset - 4);
                    if ((juce::uint32) in.readInt() == 0x02014b50)
                        offset -= 4;
                }
            }
            return offset;
        }
    }
    return 0;
}

// The directory as the framework's zip reader will read it (from its offset to the end of the file),
// checked before anything is read into memory: a project archive holds one entry (another zip
// tool may add a few), so its directory is small and sits just before its end record. A renamed
// video or a damaged record naming offset 0 of a large file would have the framework read the whole
// file into one block.
juce::Result readCentralDirectory (juce::InputStream& in, juce::MemoryBlock& directory, int& numEntries)
{
    const auto total = in.getTotalLength();
    juce::int64 recordStart = -1, declaredSize = 0;
    numEntries = 0;
    const auto offset = frameworkDirectoryOffset (in, numEntries, recordStart, declaredSize);
    if (recordStart < 0)
        return juce::Result::fail ("the file is no zip archive");
    if (numEntries > maxArchiveEntries)
        return juce::Result::fail ("the archive holds " + juce::String (numEntries) + " entries: too many for a project");
    if (declaredSize > maxDirectoryBytes || offset < 0 || offset >= total
        || recordStart - offset > declaredSize + maxDirectoryGap)
        return juce::Result::fail ("the archive's directory is damaged");

    in.setPosition (offset);
    directory.reset();
    if (in.readIntoMemoryBlock (directory, (ssize_t) (total - offset)) != (size_t) (total - offset))
        return juce::Result::fail ("the archive's directory cannot be read");
    return juce::Result::ok();
}

// The CRC-32 values the directory gives the entries named `name`, read the way the framework's zip
// reader reads its entries.
std::vector<juce::uint32> centralDirectoryCrcs (const juce::MemoryBlock& directory, int numEntries, const juce::String& name)
{
    std::vector<juce::uint32> crcs;
    const auto* d = static_cast<const juce::uint8*> (directory.getData());
    const size_t size = directory.getSize();
    size_t pos = 0;
    for (int i = 0; i < numEntries && pos + centralHeaderSize <= size; ++i)
    {
        const size_t nameLength = readLE16 (d + pos + 28);
        if (pos + centralHeaderSize + nameLength > size)
            break;
        if (juce::String::fromUTF8 (reinterpret_cast<const char*> (d + pos + centralHeaderSize), (int) nameLength) == name)
            crcs.push_back (readLE32 (d + pos + 16));
        pos += centralHeaderSize + nameLength + readLE16 (d + pos + 30) + readLE16 (d + pos + 32);
    }
    return crcs;
}
} // namespace

bool isProjectFile (const juce::File& file)
{
    return file.existsAsFile() && file.getFileExtension().equalsIgnoreCase (extension);
}

bool isProjectArchive (const juce::File& file)
{
    if (! isProjectFile (file) || ! platform::isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    juce::MemoryBlock directory;
    int numEntries = 0;
    return in.openedOk() && readCentralDirectory (in, directory, numEntries).wasOk()
           && centralDirectoryCrcs (directory, numEntries, stateEntryName).size() == 1;
}

juce::Result readStateEntry (const juce::File& archive, juce::String& text)
{
    if (archive.isDirectory())
        return juce::Result::fail ("it is a folder, not a project file");
    if (! archive.existsAsFile())
        return juce::Result::fail ("the file does not exist");
    if (! platform::isRegularFile (archive))
        return juce::Result::fail ("the file is no regular file");

    // One open file for the checks and the reading, its length fixed at what was checked.
    juce::FileInputStream file (archive);
    if (! file.openedOk())
        return juce::Result::fail ("the file cannot be opened: " + file.getStatus().getErrorMessage());
    juce::SubregionStream in (&file, 0, file.getTotalLength(), false);

    juce::MemoryBlock directory;
    int numEntries = 0;
    const auto directoryRead = readCentralDirectory (in, directory, numEntries);
    if (directoryRead.failed())
        return directoryRead;

    juce::ZipFile zip (in);
    int index = -1, named = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (zip.getEntry (i)->filename == stateEntryName && named++ == 0)
            index = i;
    if (index < 0)
        return juce::Result::fail ("the file is no project archive: it has no \"" + stateEntryName + "\" entry");
    // Zip readers disagree on which of two entries of one name counts (the first or the last): a
    // file that other tools would open as another project is no project of ours.
    if (named > 1)
        return juce::Result::fail ("the archive holds " + juce::String (named) + " entries named \"" + stateEntryName + "\"");
    const auto crcs = centralDirectoryCrcs (directory, numEntries, stateEntryName);
    if (crcs.size() != 1)
        return juce::Result::fail ("the archive's directory is damaged");

    const auto declared = zip.getEntry (index)->uncompressedSize;
    if (declared < 0 || declared > maxEntryBytes)
        return juce::Result::fail ("the project entry is larger than " + juce::String (maxEntryBytes / (1024 * 1024)) + " MB");

    std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (index));
    if (stream == nullptr)
        return juce::Result::fail ("the project entry cannot be read");

    // One byte more than declared tells an entry that inflates larger than it says. The memory grows
    // with what really inflates, not with the size a few damaged header bytes may claim.
    // (MemoryOutputStream::writeFromInputStream would reserve the declared size up front.)
    juce::MemoryOutputStream data;
    const auto wanted = (size_t) declared + 1;
    juce::HeapBlock<char> chunk (65536);
    while (data.getDataSize() < wanted)
    {
        const int n = stream->read (chunk.get(), (int) juce::jmin ((size_t) 65536, wanted - data.getDataSize()));
        if (n <= 0)
            break;
        data.write (chunk.get(), (size_t) n);
    }
    if (data.getDataSize() != (size_t) declared)
        return juce::Result::fail ("the project entry is damaged");
    // A changed byte inflates to text of the right length that is not what was stored.
    const auto crc = (juce::uint32) crc32 (crc32 (0L, nullptr, 0), static_cast<const Bytef*> (data.getData()), (uInt) data.getDataSize());
    if (crc != crcs.front())
        return juce::Result::fail ("the project entry is damaged: its CRC-32 does not match");

    text = OutsideText::fromUtf8 (data.getData(), data.getDataSize());
    return juce::Result::ok();
}

juce::String loadErrorMessage (const juce::String& fileName, const juce::String& reason)
{
    return "Apologies! We encountered an error while loading the file '" + fileName + "': " + reason + ".";
}

juce::File findProjectArgument (const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        const auto unquoted = argument.unquoted();
        if (unquoted.isEmpty())
            continue;
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (unquoted);
        if (file.exists() && file.getFileExtension().equalsIgnoreCase (extension))
            return file;
    }
    return {};
}

//==============================================================================
juce::String makeEntryText (const juce::String& stateText, const juce::String& key)
{
    // Collapsing CR LF first leaves every line feed alone, so each then gets exactly one CR.
    const auto text = stateText.containsChar ('\n') ? stateText.replace ("\r\n", "\n").replace ("\n", "\r\n") : stateText;
    return text + computeSignature (key, text);
}

juce::MemoryBlock buildArchive (const juce::String& entryText, juce::Time modified)
{
    const auto* bytes = entryText.toRawUTF8();
    const size_t size = entryText.getNumBytesAsUTF8();
    const auto crc = (juce::uint32) crc32 (crc32 (0L, Z_NULL, 0), reinterpret_cast<const Bytef*> (bytes), (uInt) size);

    juce::MemoryBlock deflated;
    {
        juce::MemoryOutputStream sink (deflated, false);
        sink.preallocate (size / 4 + 64);
        juce::GZIPCompressorOutputStream deflater (sink, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
        deflater.write (bytes, size);
        deflater.flush();
    }

    const auto name = stateEntryName.toRawUTF8();
    const int nameLength = (int) stateEntryName.getNumBytesAsUTF8();

    juce::MemoryBlock archive;
    juce::MemoryOutputStream out (archive, false);
    out.preallocate (deflated.getSize() + 2 * (size_t) nameLength + 128);

    out.writeInt (0x04034b50);
    writeSharedFields (out, modified, crc, deflated.getSize(), size, nameLength);
    out.write (name, (size_t) nameLength);
    out << deflated;

    const auto centralOffset = out.getPosition();
    out.writeInt (0x02014b50);
    out.writeShort (0x0014); // version made by
    writeSharedFields (out, modified, crc, deflated.getSize(), size, nameLength);
    out.writeShort (0); // no comment
    out.writeShort (0); // disk number start
    out.writeShort (0); // internal attributes
    out.writeInt (0);   // external attributes
    out.writeInt (0);   // the local header's offset
    out.write (name, (size_t) nameLength);

    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (centralHeaderSize + nameLength);
    out.writeInt ((int) centralOffset);
    out.writeShort (0);
    out.flush();

    jassert ((size_t) centralOffset == (size_t) localHeaderSize + (size_t) nameLength + deflated.getSize());
    return archive;
}

juce::Result writeProjectFile (const juce::File& target, const juce::String& entryText, const StreamOpener& openStream)
{
    const auto folder = target.getParentDirectory();
    if (target.isDirectory())
        return juce::Result::fail ("a folder named '" + target.getFileName() + "' is in the way");
    if (! folder.isDirectory())
        return juce::Result::fail ("the folder '" + folder.getFullPathName() + "' does not exist");
    if ((juce::int64) entryText.getNumBytesAsUTF8() > maxEntryBytes)
        return juce::Result::fail ("the project is larger than " + juce::String (maxEntryBytes / (1024 * 1024)) + " MB");

    const auto archive = buildArchive (entryText, juce::Time::getCurrentTime());

    // Hidden and random, so nobody can guess it or mistake it for a project.
    const auto temporary = platform::childFile (folder, "." + target.getFileName() + "." + juce::Uuid().toString() + ".tmp");
    auto fail = [&temporary] (const juce::String& reason)
    {
        temporary.deleteFile();
        return juce::Result::fail (reason);
    };

    {
        std::unique_ptr<juce::OutputStream> out;
        if (openStream)
            out = openStream (temporary);
        else
            out = std::make_unique<juce::FileOutputStream> (temporary, 32768);

        auto* file = dynamic_cast<juce::FileOutputStream*> (out.get());
        if (out == nullptr || (file != nullptr && file->failedToOpen()))
            return fail ("no file can be written in '" + folder.getFullPathName() + "'"
                         + (file != nullptr ? ": " + file->getStatus().getErrorMessage() : juce::String()));

        // The file stream's flush also has the system put it on the disk. Its first error is the one
        // to report: a later step may replace it with a vaguer one.
        auto failedWith = [file]
        { return file != nullptr && file->getStatus().failed() ? ": " + file->getStatus().getErrorMessage() : juce::String(); };
        if (! out->write (archive.getData(), archive.getSize()) || (file != nullptr && file->getStatus().failed()))
            return fail ("the file could not be written" + failedWith());
        out->flush();
        if (file != nullptr && file->getStatus().failed())
            return fail ("the file could not be written" + failedWith());
    }

    juce::String readBack;
    if (readStateEntry (temporary, readBack).failed() || readBack != entryText)
        return fail ("the written file did not read back as it was written");

    if (! temporary.replaceFileIn (target))
        return fail ("'" + target.getFullPathName() + "' could not be replaced");

    return juce::Result::ok();
}
} // namespace ProjectArchive
