#include "samples/MediaDatabase.h"

#include "model/LaunchpadData.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstring>

namespace
{
// File layout, little-endian throughout: magic, version, record count, the records, known-path
// count, the known paths. Texts are an int32 byte count followed by that many UTF-8 bytes.
// The magic is 'VBDB' as a multi-character constant, so the file starts "BDBV".
constexpr std::uint32_t magic = ('V' << 24) | ('B' << 16) | ('D' << 8) | 'B';
constexpr std::uint32_t version = 1;

// What the reader accepts; the writer keeps within it so that everything it writes reads back.
constexpr std::uint32_t maxRecords = 10000000;
constexpr std::int32_t maxKnownPaths = 99999;
constexpr std::int32_t maxPathBytes = 32768;
constexpr std::int32_t maxKeyBytes = 255;
constexpr std::int32_t maxTextBytes = 4095;
constexpr int minRecordBytes = 184; // a one-byte path and empty texts
// Room for the most records the reader takes, at the size usual paths and texts give them.
constexpr juce::int64 maxFileBytes = (juce::int64) 4 << 30;

constexpr int numIcons = 326;
constexpr int numPaletteColours = 53;

// An icon or palette index that the table does not have is no nearer to any of its entries:
// it shows the default.
int indexOrDefault (int value, int tableSize, int defaultIndex)
{
    return juce::isPositiveAndBelow (value, tableSize) ? value : defaultIndex;
}

//==============================================================================
bool readWholeInt32 (juce::InputStream& in, std::int32_t& value)
{
    char bytes[4];
    if (in.read (bytes, 4) != 4)
        return false;
    value = (std::int32_t) juce::ByteOrder::littleEndianInt (bytes);
    return true;
}

bool isValidUtf8 (const char* data, int size)
{
    return std::memchr (data, 0, (size_t) size) == nullptr && juce::CharPointer_UTF8::isValidString (data, size);
}

// Reads a path of 1 to maxPathBytes bytes; false when its length is out of range, the file ends
// inside it or its bytes are not UTF-8 (our writer only stores juce::String paths).
bool readPath (juce::InputStream& in, std::string& path)
{
    std::int32_t length = 0;
    if (! readWholeInt32 (in, length) || length < 1 || length > maxPathBytes)
        return false;
    path.resize ((size_t) length);
    return in.read (path.data(), length) == length && isValidUtf8 (path.data(), length);
}

// Reads a text of at most maxBytes bytes. A text cut short by the end of the file keeps its whole
// characters; one that is not UTF-8 reads as empty. False only when the length is out of range:
// what follows can no longer be found.
bool readText (juce::InputStream& in, std::int32_t maxBytes, juce::String& text)
{
    text = {};
    std::int32_t length = 0;
    if (! readWholeInt32 (in, length))
        return true;
    if (length < 0 || length > maxBytes)
        return false;
    if (length == 0)
        return true;

    char buffer[maxTextBytes];
    const int got = juce::jmax (0, in.read (buffer, length));
    for (int size = got; size > 0 && size > got - 4; --size)
    {
        if (isValidUtf8 (buffer, size))
        {
            text = juce::String::fromUTF8 (buffer, size);
            break;
        }
    }
    return true;
}

void writeBytes (juce::OutputStream& out, const char* data, int size)
{
    out.writeInt (size);
    out.write (data, (size_t) size);
}

// Writes at most maxBytes bytes of the text, cut before a character that would not fit whole.
void writeText (juce::OutputStream& out, const juce::String& text, int maxBytes)
{
    const char* utf8 = text.toRawUTF8();
    int size = (int) std::strlen (utf8);
    if (size > maxBytes)
    {
        size = maxBytes;
        while (size > 0 && (((unsigned char) utf8[size]) & 0xc0) == 0x80)
            --size;
    }
    writeBytes (out, utf8, size);
}

bool isWritablePath (const std::string& path)
{
    return ! path.empty() && path.size() <= (size_t) maxPathBytes;
}

juce::int64 modificationTimeOf (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return 0;
    return juce::File (path).getLastModificationTime().toMilliseconds();
}

//==============================================================================
bool isSeparator (juce::juce_wchar c)
{
    return c == '/' || c == '\\';
}

// The folder that contains a path: the text before its last separator ("/a" gives "/"), or ""
// when there is none.
juce::String parentOf (const juce::String& path)
{
    const int i = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    if (i < 0)
        return {};
    return path.substring (0, juce::jmax (1, i));
}

// A folder without its trailing separators, unless it is nothing but one ("/").
juce::String withoutTrailingSeparator (juce::String folder)
{
    while (folder.length() > 1 && isSeparator (folder.getLastCharacter()))
        folder = folder.dropLastCharacters (1);
    return folder;
}

// Whether path is folder itself or lies below it.
bool isAtOrBelow (const juce::String& path, const juce::String& folder)
{
    if (path == folder)
        return true;
    if (! path.startsWith (folder))
        return false;
    return isSeparator (folder.getLastCharacter()) || isSeparator (path[folder.length()]);
}
} // namespace

//==============================================================================
class MediaDatabase::LoadThread : public juce::Thread
{
public:
    LoadThread (MediaDatabase& db, const juce::File& folder, std::function<void()> done)
        : juce::Thread ("MediaDatabase load"), database (db), cacheFolder (folder), onLoaded (std::move (done))
    {
    }

    void run() override
    {
        database.load (cacheFolder);
        if (onLoaded)
            onLoaded();
    }

private:
    MediaDatabase& database;
    const juce::File cacheFolder;
    const std::function<void()> onLoaded;
};

//==============================================================================
MediaDatabase::MediaDatabase() = default;

MediaDatabase::~MediaDatabase()
{
    stopLoad();
}

bool MediaDatabase::startLoad (const juce::File& cacheFolder, std::function<void()> onLoaded)
{
    stopLoad();
    if (! cacheFolder.isDirectory())
    {
        if (onLoaded)
            onLoaded();
        return false;
    }
    loadThread = std::make_unique<LoadThread> (*this, cacheFolder, std::move (onLoaded));
    loadThread->startThread();
    return true;
}

void MediaDatabase::stopLoad()
{
    if (loadThread == nullptr)
        return;
    // The load checks for the stop request between records, so this returns promptly; it is
    // waited for, never killed.
    loadThread->signalThreadShouldExit();
    loadThread->waitForThreadToExit (-1);
    loadThread.reset();
}

void MediaDatabase::load (const juce::File& cacheFolder)
{
    if (! cacheFolder.isDirectory())
        return;

    const auto file = cacheFolder.getChildFile (fileName);
    // Opened before the lock is taken, and never a pipe or a device: whatever the open does, the
    // message thread's readers do not wait on it.
    auto opened = platform::openUserFile (file, maxFileBytes);
    const juce::ScopedLock sl (lock);
    filePath = file.getFullPathName();
    loadStopped = false;

    if (opened.stream == nullptr)
        return;
    juce::BufferedInputStream in (*opened.stream, 1 << 16);
    const auto fileSize = opened.stream->getTotalLength();
    auto atEnd = [&] { return in.getPosition() >= fileSize; };

    records.clear();

    std::int32_t value = 0;
    if (! readWholeInt32 (in, value) || (std::uint32_t) value != magic)
        return;
    // A version cut short by the end of the file does not stop the load; the count then reads 0.
    if (readWholeInt32 (in, value) && (std::uint32_t) value > version)
        return;
    std::int32_t count = 0;
    readWholeInt32 (in, count);
    if ((std::uint32_t) count > maxRecords)
        return;
    // Room for the records the file can hold, whatever a damaged count claims.
    records.reserve ((size_t) juce::jmin ((juce::int64) count, fileSize / minRecordBytes));

    // Reading stops at the end of the file or at the first damaged length; the records read
    // before it are kept, and the known paths are read from where it stopped.
    for (std::uint32_t i = 0; i < (std::uint32_t) count; ++i)
    {
        if ((i & 1023) == 0 && juce::Thread::currentThreadShouldExit())
        {
            loadStopped = true;
            return;
        }
        std::string path;
        if (atEnd() || ! readPath (in, path))
            break;

        // Numbers and flags that the file does not hold whole read as 0 or false.
        MediaDatabaseEntry entry;
        auto& d = entry.data;
        entry.modifiedMs = in.readInt64();
        d.analysed = in.readByte() != 0;
        d.icon = indexOrDefault (in.readInt(), numIcons, MediaExplorerFileData().icon);
        d.color = indexOrDefault (in.readInt(), numPaletteColours, MediaExplorerFileData().color);
        // A tempo no analysis gives reads as none (a stretched preview would take it as its ratio).
        if (const int bpm = in.readInt(); bpm >= 0 && bpm <= (int) LaunchpadData::maxBoxTempo)
            d.bpm = bpm;
        if (! readText (in, maxKeyBytes, d.key))
            break;
        d.group = juce::jlimit (1, 8, in.readInt());
        d.loop = in.readByte() != 0;
        d.duration = in.readDouble();
        if (! readText (in, maxTextBytes, d.label))
            break;
        d.instrumentClass = in.readInt();
        in.read (d.overview.data(), (int) d.overview.size());
        d.warning = in.readByte() != 0;
        if (! readText (in, maxTextBytes, d.warningText))
            break;

        records[std::move (path)] = std::move (entry);
    }

    std::int32_t numKnown = 0;
    if (readWholeInt32 (in, numKnown) && numKnown >= 1 && numKnown <= maxKnownPaths)
    {
        for (std::int32_t i = 0; i < numKnown; ++i)
        {
            std::string path;
            if (atEnd() || ! readPath (in, path))
                break;
            knownPaths.insert (std::move (path));
        }
    }

    dirty = false;
}

bool MediaDatabase::save()
{
    if (! dirty)
        return true;

    // The lock is held until the new file has taken the old one's place, so no change can fall
    // between the writing and the clearing of dirty.
    const juce::ScopedLock sl (lock);
    if (filePath.isEmpty() || loadStopped)
        return false;

    const juce::File target (filePath);
    // A temporary file of this save's own (a new random name beside the target): two programs on
    // one home folder saving at once each write their own file, and the later rename wins whole.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;

        size_t numRecords = 0;
        for (const auto& r : records)
            if (isWritablePath (r.first))
                ++numRecords;
        numRecords = juce::jmin (numRecords, (size_t) maxRecords);

        out.writeInt ((int) magic);
        out.writeInt ((int) version);
        out.writeInt ((int) numRecords);
        for (const auto& [path, entry] : records)
        {
            if (numRecords == 0)
                break;
            if (! isWritablePath (path))
                continue;
            --numRecords;

            const auto& d = entry.data;
            writeBytes (out, path.data(), (int) path.size());
            out.writeInt64 (entry.modifiedMs);
            out.writeByte (d.analysed ? 1 : 0);
            out.writeInt (d.icon);
            out.writeInt (d.color);
            out.writeInt (d.bpm);
            writeText (out, d.key, maxKeyBytes);
            out.writeInt (d.group);
            out.writeByte (d.loop ? 1 : 0);
            out.writeDouble (d.duration);
            writeText (out, d.label, maxTextBytes);
            out.writeInt (d.instrumentClass);
            out.write (d.overview.data(), d.overview.size());
            out.writeByte (d.warning ? 1 : 0);
            writeText (out, d.warningText, maxTextBytes);
        }

        size_t numKnown = 0;
        for (const auto& path : knownPaths)
            if (isWritablePath (path))
                ++numKnown;
        numKnown = juce::jmin (numKnown, (size_t) maxKnownPaths);

        out.writeInt ((int) numKnown);
        for (const auto& path : knownPaths)
        {
            if (numKnown == 0)
                break;
            if (! isWritablePath (path))
                continue;
            --numKnown;
            writeBytes (out, path.data(), (int) path.size());
        }

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return false;

    dirty = false;
    return true;
}

bool MediaDatabase::find (const juce::String& path, MediaDatabaseEntry& out) const
{
    const juce::ScopedLock sl (lock);
    const auto it = records.find (path.toStdString());
    if (it == records.end())
        return false;
    out = it->second;
    return true;
}

std::vector<int> MediaDatabase::findMany (const std::vector<juce::String>& paths,
                                          std::vector<MediaExplorerFileData>& results) const
{
    results.assign (paths.size(), {});
    std::vector<int> toAnalyse;

    for (size_t i = 0; i < paths.size(); ++i)
    {
        MediaDatabaseEntry entry;
        if (! find (paths[i], entry))
        {
            toAnalyse.push_back ((int) i);
            continue;
        }
        // Outside the lock: the file system is never touched while it is held.
        if (modificationTimeOf (paths[i]) == entry.modifiedMs)
            results[i] = entry.data;
        else
            toAnalyse.push_back ((int) i);
    }
    return toAnalyse;
}

void MediaDatabase::put (const juce::String& path, const MediaExplorerFileData& data, juce::int64 modifiedMs)
{
    const juce::ScopedLock sl (lock);
    records[path.toStdString()] = { data, modifiedMs };
    dirty = true;
}

juce::int64 MediaDatabase::fileStamp (const juce::String& path)
{
    return modificationTimeOf (path);
}

void MediaDatabase::putMany (const std::vector<juce::String>& paths, const std::vector<MediaExplorerFileData>& data,
                             const std::vector<juce::int64>& modifiedMs)
{
    jassert (paths.size() == data.size() && paths.size() == modifiedMs.size());
    const auto n = std::min ({ paths.size(), data.size(), modifiedMs.size() });
    if (n == 0)
        return;
    const juce::ScopedLock sl (lock);
    for (size_t i = 0; i < n; ++i)
        records[paths[i].toStdString()] = { data[i], modifiedMs[i] };
    dirty = true;
}

void MediaDatabase::forgetKnownFolder (const juce::String& folder, const std::vector<juce::String>& stillListed)
{
    const auto coveredByListed = [&stillListed] (const juce::String& p)
    {
        return std::any_of (stillListed.begin(), stillListed.end(), [&p] (const juce::String& f) { return isAtOrBelow (p, f); });
    };

    const juce::ScopedLock sl (lock);
    for (auto it = knownPaths.begin(); it != knownPaths.end();)
    {
        const auto p = juce::String::fromUTF8 (it->data(), (int) it->size());
        if (isAtOrBelow (p, folder) && ! coveredByListed (p))
        {
            it = knownPaths.erase (it);
            dirty = true;
        }
        else
            ++it;
    }
}

void MediaDatabase::addKnownFile (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    knownPaths.insert (path.toStdString());
    dirty = true;
}

bool MediaDatabase::isKnownFile (const juce::String& path) const
{
    const juce::ScopedLock sl (lock);
    return knownPaths.count (path.toStdString()) > 0;
}

std::map<juce::String, int> MediaDatabase::getFilesInFolders (const std::vector<juce::String>& folders) const
{
    std::vector<juce::String> bases;
    for (const auto& f : folders)
        bases.push_back (withoutTrailingSeparator (f));

    std::map<juce::String, int> counts;
    const juce::ScopedLock sl (lock);
    for (const auto& record : records)
    {
        const auto path = juce::String::fromUTF8 (record.first.data(), (int) record.first.size());
        const auto base = std::find_if (bases.begin(), bases.end(),
                                        [&] (const juce::String& b) { return isAtOrBelow (path, b); });
        if (base == bases.end())
            continue;

        // From the file's folder up to the matched folder, never above it.
        for (auto folder = parentOf (path); folder.isNotEmpty() && isAtOrBelow (folder, *base);)
        {
            ++counts[folder];
            const auto up = parentOf (folder);
            if (folder == *base || up == folder)
                break;
            folder = up;
        }
    }
    return counts;
}

void MediaDatabase::clear (const juce::File& cacheFolder)
{
    if (cacheFolder.isDirectory())
    {
        const auto file = cacheFolder.getChildFile (fileName);
        if (file.existsAsFile())
            file.deleteFile();
    }

    const juce::ScopedLock sl (lock);
    records.clear();
    knownPaths.clear();
    loadStopped = false;
    dirty = false;
}

int MediaDatabase::getNumRecords() const
{
    const juce::ScopedLock sl (lock);
    return (int) records.size();
}
