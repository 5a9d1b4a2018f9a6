/*
 * Checks the project file format from both ends: the bytes of the built archive, the text signed
 * inside it, and what reading and writing do when something is wrong. Most tests make an entry
 * text signed with one shared key, then build or write an archive from it and read it back.
 * Damaged, oversized or foreign files must be refused without touching the caller's text, and a
 * failed write must leave the old file and its folder as they were. Small helpers read header
 * fields, list a folder, make sparse files and measure peak memory.
 */
#include "ProjectFileRig.h"
#include <sys/resource.h>
#include <unistd.h>

using namespace vbtest;

namespace
{
// Signing and verifying must use the same key, so the tests share this one.
const juce::String key = "Velbrook-vbk-sig-2024";

// Reads a little-endian field at byte offset `at`, which need not be aligned; the caller keeps at
// + 4 within the block.
juce::uint32 read32 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (b.getData()) + at);
}

juce::uint16 read16 (const juce::MemoryBlock& b, size_t at)
{
    return juce::ByteOrder::littleEndianShort (static_cast<const char*> (b.getData()) + at);
}

// Every file in the folder, so a test can see that nothing was left behind.
juce::StringArray namesIn (const juce::File& folder)
{
    // Two searches, neither going into subfolders: the first takes visible files and folders, the
    // second names starting with a dot, so a hidden temporary file shows up too. The sort gives a
    // fixed order to compare with.
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false, "*"))
        names.add (f.getFileName());
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*"))
        names.addIfNotAlreadyThere (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (ProjectArchive, LayoutIsTheFixedOneEntryZip)
{
    const auto entry = ProjectArchive::makeEntryText ("<saveData a=\"1\"/>\r\n", key);
    // juce::Time counts months from 0, so 11 here is the 12 in the date field below.
    const auto archive = ProjectArchive::buildArchive (entry, juce::Time (2026, 11, 14, 13, 45, 31));
    // What remains after the fixed parts is the compressed data: a local header of 30 bytes, a
    // directory header of 46, an end record of 22, and the 13-byte name stored twice. An extra
    // field or data descriptor would make c too large and fail the size check at offset 18.
    const size_t n = 13, c = archive.getSize() - 30 - 46 - 22 - 2 * n;

    EXPECT_EQ (read32 (archive, 0), 0x04034b50u);
    EXPECT_EQ (read16 (archive, 4), 10);
    // In order: version needed 1.0, the flag for a UTF-8 name, and method 8, deflate.
    EXPECT_EQ (read16 (archive, 6), 0x0800);
    EXPECT_EQ (read16 (archive, 8), 8);
    // DOS time packs hours from bit 11, minutes from bit 5 and seconds in steps of two, so 31
    // seconds are stored as 15.
    EXPECT_EQ (read16 (archive, 10), 13 * 2048 + 45 * 32 + 15);  // 13:45:31
    EXPECT_EQ (read16 (archive, 12), (2026 - 1980) * 512 + 12 * 32 + 14); // 14 December 2026
    EXPECT_EQ (read32 (archive, 18), (juce::uint32) c);
    EXPECT_EQ (read32 (archive, 22), (juce::uint32) entry.getNumBytesAsUTF8());
    EXPECT_EQ (read16 (archive, 26), n);
    EXPECT_EQ (read16 (archive, 28), 0);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (archive.getData()) + 30, (int) n), "velbrook.file");

    // The directory follows the data directly, and its fields must repeat those of the local
    // header.
    const size_t central = 30 + n + c;
    EXPECT_EQ (read32 (archive, central), 0x02014b50u);
    EXPECT_EQ (read16 (archive, central + 4), 0x0014);
    EXPECT_EQ (read16 (archive, central + 6), 10);
    EXPECT_EQ (read32 (archive, central + 16), read32 (archive, 14)); // the same CRC
    // The offset of the local header: the entry starts the file.
    EXPECT_EQ (read32 (archive, central + 42), 0u);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (archive.getData()) + central + 46, (int) n), "velbrook.file");

    const size_t end = central + 46 + n;
    EXPECT_EQ (read32 (archive, end), 0x06054b50u);
    EXPECT_EQ (read16 (archive, end + 8), 1);
    EXPECT_EQ (read16 (archive, end + 10), 1);
    EXPECT_EQ (read32 (archive, end + 12), (juce::uint32) (46 + n));
    EXPECT_EQ (read32 (archive, end + 16), (juce::uint32) central);
    // The end record is the last thing in the file, with no archive comment behind it.
    EXPECT_EQ (end + 22, archive.getSize());
}

TEST (ProjectArchive, EntryTextIsSignedAsStoredWithCrLfLineEnds)
{
    // A lone LF gains a CR, an existing CR LF is not doubled, and a lone CR stays as it is. Empty
    // text is signed too.
    struct Case { const char* state; const char* stored; };
    const Case cases[] = {
        { "a\r\nb\r\n", "a\r\nb\r\n" },   // CR LF only: byte for byte
        { "a\nb\r\nc\n", "a\r\nb\r\nc\r\n" },
        { "x\r\r\ny", "x\r\r\ny" },
        { "", "" },
        { "Grüße ♪\n", "Grüße ♪\r\n" },
    };
    for (const auto& c : cases)
    {
        const auto state = juce::String::fromUTF8 (c.state);
        const auto entry = ProjectArchive::makeEntryText (state, key);
        // The signature is the last 20 characters, so dropping them leaves the text as stored.
        EXPECT_EQ (entry.dropLastCharacters (20), juce::String::fromUTF8 (c.stored)) << c.state;
        EXPECT_TRUE (verifySignature (key, entry)) << c.state;
    }
}

TEST (ProjectArchive, WrittenFileReadsBackByPythonAndByOurReader)
{
    TempFolder folder;
    const auto file = folder / "Song.vbk";
    const auto entry = ProjectArchive::makeEntryText ("<?xml version=\"1.0\"?>\r\n<saveData data=\"Grüße\"/>\r\n", key);
    ASSERT_TRUE (ProjectArchive::writeProjectFile (file, entry).wasOk());
    ASSERT_TRUE (ProjectArchive::writeProjectFile (file, entry).wasOk()); // twice: still one entry

    const auto py = readWithPython (file);
    ASSERT_TRUE (py.isObject()) << "python3 could not read the archive";
    EXPECT_EQ ((int) py["count"], 1);
    EXPECT_EQ (py["name"].toString(), "velbrook.file");
    EXPECT_EQ ((int) py["method"], 8);
    EXPECT_EQ ((int) py["flags"], 0x0800);
    // Sizes count UTF-8 bytes, not characters: "Grüße" is 5 characters but 7 bytes.
    EXPECT_EQ ((int) py["size"], (int) entry.getNumBytesAsUTF8());
    EXPECT_EQ ((int) py["length"], (int) entry.getNumBytesAsUTF8());
    EXPECT_TRUE ((bool) py["crcOk"]);
    EXPECT_TRUE (py["testzip"].isVoid()); // no bad entry
    EXPECT_EQ (py["tail"].toString(), entry.getLastCharacters (20));

    juce::String text;
    ASSERT_TRUE (ProjectArchive::readStateEntry (file, text).wasOk());
    EXPECT_EQ (text, entry);
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "Song.vbk" })); // no temporary file left
}

TEST (ProjectArchive, ReaderRefusesWhatIsNoSoundProjectArchive)
{
    TempFolder folder;
    const auto entry = ProjectArchive::makeEntryText ("<saveData/>", key);
    const auto good = ProjectArchive::buildArchive (entry, juce::Time::getCurrentTime());
    // The compressed data starts behind the 30-byte local header and the 13-byte name.
    const size_t dataStart = 30 + 13;

    // Changes a copy, so `good` stays intact for the other cases.
    auto patched = [&] (std::function<void (char*)> change)
    {
        juce::MemoryBlock b (good);
        change (static_cast<char*> (b.getData()));
        return b;
    };
    // Rewrites the declared uncompressed size in both places, offset 22 of the local header and 24
    // of the directory header, lowest byte first. Both copies agree, so a refusal comes from the
    // size itself and not from a mismatch between them.
    auto setSize = [&] (juce::uint32 size)
    {
        return patched ([&, size] (char* d)
        {
            // Counted back from the end of the file: the end record, then the one directory header
            // with its name.
            const size_t central = good.getSize() - 22 - 46 - 13;
            for (size_t at : { (size_t) 22, central + 24 })
                for (int i = 0; i < 4; ++i)
                    d[at + (size_t) i] = (char) ((size >> (8 * i)) & 0xff);
        });
    };

    struct Case { const char* name; std::function<void (const juce::File&)> make; };
    // Each case spoils one thing. Six 0xff bytes at the start of the data give deflate a reserved
    // block type, so inflating fails at once. The CRC case flips one bit in the directory only.
    // Declaring 4 bytes for an entry of 31 characters tests that the declared size also limits the
    // inflating.
    const std::vector<Case> cases = {
        { "missing", [] (const juce::File&) {} },
        { "empty", [] (const juce::File& f) { f.replaceWithText (""); } },
        { "plain XML renamed", [&] (const juce::File& f) { f.replaceWithText (entry); } },
        { "entry name in capitals", [&] (const juce::File& f) { writeZip (f, { { "Velbrook.file", utf8 (entry) } }); } },
        { "entry in a subfolder", [&] (const juce::File& f) { writeZip (f, { { "sub/velbrook.file", utf8 (entry) } }); } },
        { "another entry", [&] (const juce::File& f) { writeZip (f, { { "project.xml", utf8 (entry) } }); } },
        { "damaged data", [&] (const juce::File& f)
          { f.replaceWithData (patched ([&] (char* d) { for (size_t i = dataStart; i < dataStart + 6; ++i) d[i] = (char) 0xff; }).getData(), good.getSize()); } },
        { "cut short", [&] (const juce::File& f) { f.replaceWithData (good.getData(), good.getSize() / 2); } },
        { "CRC-32 in the directory changed", [&] (const juce::File& f)
          { f.replaceWithData (patched ([&] (char* d) { d[good.getSize() - 22 - 46 - 13 + 16] ^= 0x01; }).getData(), good.getSize()); } },
        { "two entries of the name", [&] (const juce::File& f)
          { writeZip (f, { { "velbrook.file", utf8 (entry) }, { "velbrook.file", utf8 (entry) } }); } },
        { "declares more than the limit", [&] (const juce::File& f)
          { auto b = setSize ((juce::uint32) ProjectArchive::maxEntryBytes + 1); f.replaceWithData (b.getData(), b.getSize()); } },
        { "inflates to more than it declares", [&] (const juce::File& f)
          { auto b = setSize (4); f.replaceWithData (b.getData(), b.getSize()); } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder / "case.vbk";
        // Removes the previous case's file, which "missing" depends on.
        file.deleteFile();
        c.make (file);
        // A refusal must leave the caller's text alone, so it starts with a value that would show
        // any change.
        juce::String text = "untouched";
        EXPECT_TRUE (ProjectArchive::readStateEntry (file, text).failed()) << c.name;
        EXPECT_EQ (text, "untouched") << c.name;
    }

    // Other zip writers store small entries uncompressed: such an entry reads, its CRC-32 checked.
    const auto stored = folder / "stored.vbk";
    // An entry of another name beside the project's is accepted; only a second one of the same
    // name is refused above.
    writeZip (stored, { { "velbrook.file", utf8 (entry) }, { "notes.txt", utf8 ("x") } }, 0);
    juce::String text;
    EXPECT_TRUE (ProjectArchive::readStateEntry (stored, text).wasOk());
    EXPECT_EQ (text, entry);
}

TEST (ProjectArchive, TheWriterNeverMakesWhatTheReaderRefuses)
{
    TempFolder folder;
    // One byte over the limit. A run of one letter deflates to a tiny part of that, so the refusal
    // has to come from the uncompressed size.
    const auto big = juce::String::repeatedString ("a", (int) ProjectArchive::maxEntryBytes + 1);
    EXPECT_TRUE (ProjectArchive::writeProjectFile (folder / "big.vbk", big).failed());
    EXPECT_FALSE ((folder / "big.vbk").exists());
}

TEST (ProjectArchive, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind)
{
    TempFolder folder;
    const auto file = folder / "Song.vbk";
    const auto oldEntry = ProjectArchive::makeEntryText ("<saveData old=\"1\"/>", key);
    ASSERT_TRUE (ProjectArchive::writeProjectFile (file, oldEntry).wasOk());
    // The file's bytes before the failures, compared with those after them.
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    const auto newEntry = ProjectArchive::makeEntryText ("<saveData new=\"1\"/>", key);

    // A full disk: the kernel's /dev/full refuses every write with "No space left on device".
    const auto full = ProjectArchive::writeProjectFile (file, newEntry, [] (const juce::File&)
    { return std::make_unique<juce::FileOutputStream> (juce::File ("/dev/full"), 32768); });
    // The archive is far smaller than the stream's 32768-byte buffer, so the disk's refusal
    // appears only when the buffer is flushed, and the writer has to notice it there.
    EXPECT_TRUE (full.getErrorMessage().startsWith ("the file could not be written")) << full.getErrorMessage();

    // A stream that stops taking bytes half-way.
    struct HalfStream : juce::MemoryOutputStream
    {
        // Stores the first half of the bytes, then reports failure: the base call runs first, and
        // `&& false` makes the result false whatever it returned.
        bool write (const void* d, size_t n) override { return juce::MemoryOutputStream::write (d, n / 2) && false; }
    };
    EXPECT_TRUE (ProjectArchive::writeProjectFile (file, newEntry, [] (const juce::File&) { return std::make_unique<HalfStream>(); }).failed());

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    // The list includes dot files, so a hidden temporary file would fail this too.
    EXPECT_EQ (namesIn (folder.get()), juce::StringArray ({ "Song.vbk" }));

    // A folder in the way, a folder that does not exist.
    ASSERT_TRUE ((folder / "Taken.vbk").createDirectory().wasOk());
    // The target's name belongs to a folder, which must neither be replaced nor removed.
    EXPECT_TRUE (ProjectArchive::writeProjectFile (folder / "Taken.vbk", newEntry).failed());
    EXPECT_TRUE ((folder / "Taken.vbk").isDirectory());
    EXPECT_TRUE (ProjectArchive::writeProjectFile ((folder / "nowhere").getChildFile ("Song.vbk"), newEntry).failed());
}

TEST (ProjectArchive, AReadOnlyFolderKeepsItsFile)
{
    TempFolder folder;
    const auto locked = folder / "locked";
    ASSERT_TRUE (locked.createDirectory().wasOk());
    const auto file = locked.getChildFile ("Song.vbk");
    const auto oldEntry = ProjectArchive::makeEntryText ("<saveData old=\"1\"/>", key);
    ASSERT_TRUE (ProjectArchive::writeProjectFile (file, oldEntry).wasOk());
    // Not recursive: only the folder is locked, the file in it stays writable.
    ASSERT_TRUE (locked.setReadOnly (true, false));
    if (::access (locked.getFullPathName().toRawUTF8(), W_OK) == 0)
    {
        // Unlocked before skipping, as the skip leaves the test here and the temporary folder
        // still has to be deleted.
        locked.setReadOnly (false, false);
        GTEST_SKIP() << "permissions do not bind this user (root)";
    }

    EXPECT_TRUE (ProjectArchive::writeProjectFile (file, ProjectArchive::makeEntryText ("<saveData/>", key)).failed());
    // Unlocked before the next ASSERT, which could end the test early.
    locked.setReadOnly (false, false);
    juce::String text;
    ASSERT_TRUE (ProjectArchive::readStateEntry (file, text).wasOk());
    EXPECT_EQ (text, oldEntry);
}

namespace
{
// A file of `size` bytes that takes no disk space but the pages written: `head` at its start and
// `tail` at its end, holes between. False where the file system has no holes.
bool writeSparse (const juce::File& file, juce::int64 size, const juce::MemoryBlock& head, const juce::MemoryBlock& tail)
{
    file.deleteFile();
    // Lengthening the empty file with truncate writes no data; the gap reads as zeros.
    if (! file.create() || ::truncate (file.getFullPathName().toRawUTF8(), (off_t) size) != 0)
        return false;
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // JUCE opens an existing file with the position at its end, so the start has to be set
    // explicitly.
    out.setPosition (0);
    out.write (head.getData(), head.getSize());
    // Places the tail so that its last byte is the file's last.
    out.setPosition (size - (juce::int64) tail.getSize());
    out.write (tail.getData(), tail.getSize());
    out.flush();
    return out.getStatus().wasOk() && file.getSize() == size;
}

// An end-of-directory record: `entries` entries, a directory of `directorySize` bytes at `offset`.
juce::MemoryBlock endRecord (int entries, juce::uint32 directorySize, juce::uint32 offset)
{
    // 22 bytes, written little-endian: signature, two disk numbers, the entry count twice,
    // directory size and offset, and a comment length of 0. The cast to short keeps the low 16
    // bits, so 65535 is stored as ff ff.
    juce::MemoryOutputStream out;
    out.writeInt (0x06054b50);
    out.writeShort (0);
    out.writeShort (0);
    out.writeShort ((short) entries);
    out.writeShort ((short) entries);
    out.writeInt ((int) directorySize);
    out.writeInt ((int) offset);
    out.writeShort (0);
    return out.getMemoryBlock();
}

// The highest resident size the process has reached so far, in kilobytes on Linux. It never falls,
// so a difference shows only growth beyond the earlier peak.
long peakResidentKilobytes()
{
    struct rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

// A large file named ".vbk" is judged by its last megabyte: the directory the framework's zip
// reader would take whole (from the offset its end record gives, or from the start of a file that
// has none) is checked for its size before a byte of it is read.
TEST (ProjectArchive, HugeFilesAreRefusedFromTheirDirectoryAlone)
{
    TempFolder folder;
    const auto entry = ProjectArchive::makeEntryText ("<saveData/>", key);
    const auto good = ProjectArchive::buildArchive (entry, juce::Time::getCurrentTime());
    // A 64-bit type, since 6 * gib does not fit in 32 bits.
    const juce::int64 gib = 1024 * 1024 * 1024;
    juce::MemoryBlock videoHead;
    // The start of an MP4 file. The literal is split so that the "f" is not read as a further
    // digit of \x20, and the length is given because the bytes begin with zeros.
    videoHead.append ("\0\0\0\x20" "ftypisom", 12);

    struct Case
    {
        const char* name;
        juce::int64 size;
        juce::MemoryBlock head, tail;
    };
    // The third directory, 48 MiB from offset 1024, would fit in its 64 MiB file, so only its size
    // speaks against it. The fourth has a plausible size and lies right before the end record, so
    // only the count of 65535 is out of line.
    const std::vector<Case> cases = {
        { "6 GiB whose end record puts the directory at offset 0", 6 * gib, good, endRecord (1, 46 + 13, 0) },
        { "a 4 GB video renamed", 4 * gib, videoHead, videoHead },
        { "a directory declared larger than any project's", 64 * 1024 * 1024, good, endRecord (1, 48 * 1024 * 1024, 1024) },
        { "more entries than a project holds", 64 * 1024 * 1024, good, endRecord (65535, 46 + 13, (juce::uint32) (64 * 1024 * 1024 - 22 - 59)) },
    };

    const auto peakBefore = peakResidentKilobytes();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder / "Huge.vbk";
        if (! writeSparse (file, c.size, c.head, c.tail))
            GTEST_SKIP() << "no sparse files here";
        juce::String text = "untouched";
        const auto result = ProjectArchive::readStateEntry (file, text);
        EXPECT_TRUE (result.failed());
        // The message has to name the archive's structure, so a failure for some other reason does
        // not pass; "director" matches both "directory" and "directories".
        EXPECT_TRUE (result.getErrorMessage().contains ("zip") || result.getErrorMessage().contains ("director")
                     || result.getErrorMessage().contains ("entries"))
            << result.getErrorMessage();
        EXPECT_EQ (text, "untouched");
        EXPECT_FALSE (ProjectArchive::isProjectArchive (file));
        file.deleteFile();
    }
    // 256 MiB, far below the 4 and 6 GiB of the largest files.
    EXPECT_LT (peakResidentKilobytes() - peakBefore, 256 * 1024) << "nothing near the files' size was held";

    // A project archive with other tools' entries around it, and one a few bytes of comment
    // behind its end record, still read.
    const auto withComment = folder / "commented.vbk";
    juce::MemoryBlock commented (good);
    // The low byte of the comment length, the record's last field. It is set before the append
    // moves the end, and must equal the 5 bytes added.
    commented[commented.getSize() - 2] = 5;
    commented.append ("hello", 5);
    withComment.replaceWithData (commented.getData(), commented.getSize());
    juce::String text;
    EXPECT_TRUE (ProjectArchive::readStateEntry (withComment, text).wasOk());
    EXPECT_EQ (text, entry);
    EXPECT_TRUE (ProjectArchive::isProjectArchive (withComment));
}

// Save writes in place only over what this tells is a project archive.
TEST (ProjectArchive, OnlyAProjectArchiveCountsAsOne)
{
    TempFolder folder;
    const auto entry = ProjectArchive::makeEntryText ("<saveData/>", key);
    ASSERT_TRUE (ProjectArchive::writeProjectFile (folder / "Song.vbk", entry).wasOk());
    (folder / "notes.txt").replaceWithText ("my notes");
    (folder / "notes.vbk").replaceWithText ("my notes");
    writeZip (folder / "photos.vbk", { { "a.jpg", utf8 ("x") } });
    // The same bytes under another extension: the name has to fit as well as the content.
    ASSERT_TRUE ((folder / "Song.vbk").copyFileTo (folder / "Song.zip"));
    (folder / "folder.vbk").createDirectory();

    EXPECT_TRUE (ProjectArchive::isProjectArchive (folder / "Song.vbk"));
    for (const char* name : { "notes.txt", "notes.vbk", "photos.vbk", "Song.zip", "folder.vbk", "missing.vbk" })
        EXPECT_FALSE (ProjectArchive::isProjectArchive (folder / name)) << name;
}
