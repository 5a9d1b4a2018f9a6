#include "common/TestSupport.h"
#include "samples/MediaDatabase.h"

#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <thread>

namespace
{
// Builds "mediadb.bin" bytes by hand, field by field, so that the tests pin the file layout
// independently of the database's own writer.
struct DbBytes
{
    juce::MemoryOutputStream out;

    DbBytes& i32 (int v) { out.writeInt (v); return *this; }
    DbBytes& i64 (juce::int64 v) { out.writeInt64 (v); return *this; }
    DbBytes& u8 (int v) { out.writeByte ((char) v); return *this; }
    DbBytes& raw (const char* bytes, size_t n) { out.write (bytes, n); return *this; }
    DbBytes& text (const char* s) { i32 ((int) std::strlen (s)); return raw (s, std::strlen (s)); }
    DbBytes& header (int version, int count) { raw ("BDBV", 4); i32 (version); return i32 (count); }

    // Record n of a family whose every field differs from the defaults and from record n + 1.
    DbBytes& record (const char* path, int n)
    {
        text (path).i64 (1700000000000LL + n).u8 (1).i32 (20 + n).i32 (n).i32 (90 + n);
        text (n % 2 ? "F#m" : "Bb").i32 (n % 8 + 1).u8 (n % 2);
        out.writeDouble (1.5 * n);
        text (("label " + std::to_string (n)).c_str()).i32 (n + 3);
        for (int i = 0; i < 128; ++i)
            u8 ((i * 7 + n) & 0xff);
        u8 (n % 2 ? 0 : 1);
        return text (n % 2 ? "" : "Unable to read file.");
    }

    void writeTo (const juce::File& file) const { ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize())); }
};

MediaExplorerFileData recordData (int n)
{
    MediaExplorerFileData d;
    d.analysed = true;
    d.icon = 20 + n;
    d.color = n;
    d.bpm = 90 + n;
    d.key = n % 2 ? "F#m" : "Bb";
    d.group = n % 8 + 1;
    d.loop = n % 2 != 0;
    d.duration = 1.5 * n;
    d.label = "label " + juce::String (n);
    d.instrumentClass = n + 3;
    for (int i = 0; i < 128; ++i)
        d.overview[(size_t) i] = (std::uint8_t) ((i * 7 + n) & 0xff);
    d.warning = n % 2 == 0;
    d.warningText = n % 2 ? "" : "Unable to read file.";
    return d;
}

void expectSame (const MediaExplorerFileData& a, const MediaExplorerFileData& b)
{
    EXPECT_EQ (a.analysed, b.analysed);
    EXPECT_EQ (a.icon, b.icon);
    EXPECT_EQ (a.color, b.color);
    EXPECT_EQ (a.bpm, b.bpm);
    EXPECT_EQ (a.key, b.key);
    EXPECT_EQ (a.group, b.group);
    EXPECT_EQ (a.loop, b.loop);
    EXPECT_EQ (a.duration, b.duration);
    EXPECT_EQ (a.label, b.label);
    EXPECT_EQ (a.instrumentClass, b.instrumentClass);
    EXPECT_EQ (a.overview, b.overview);
    EXPECT_EQ (a.warning, b.warning);
    EXPECT_EQ (a.warningText, b.warningText);
}

void expectRecord (const MediaDatabase& db, const juce::String& path, int n)
{
    SCOPED_TRACE (path);
    MediaDatabaseEntry entry;
    ASSERT_TRUE (db.find (path, entry));
    EXPECT_EQ (entry.modifiedMs, 1700000000000LL + n);
    expectSame (entry.data, recordData (n));
}

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::File dbFile (const vbtest::TempFolder& cache) { return cache / MediaDatabase::fileName; }

// Files of the folder other than the database itself (temporary files left behind).
juce::StringArray strayFiles (const vbtest::TempFolder& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.get().findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    names.removeString (MediaDatabase::fileName);
    return names;
}

// A full disk as a write sees it: while it lives, no file can grow (the write fails instead of the
// process getting a signal).
struct FullDisk
{
    FullDisk()
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previous = std::signal (SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 0;
        setrlimit (RLIMIT_FSIZE, &small);
    }
    ~FullDisk()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previous);
    }
    rlimit saved {};
    void (*previous) (int) = nullptr;
};
} // namespace

TEST (MediaDatabase, ReaderAndWriterKeepTheFileLayout)
{
    vbtest::TempFolder cache;
    DbBytes two;
    two.header (1, 2).record ("/music/kick.wav", 1).record (juce::CharPointer_UTF8 ("/m\xc3\xbcsic/\xe2\x99\xaa loop.wav"), 2);
    two.i32 (2).text ("/music").text ("/other");
    two.writeTo (dbFile (cache));

    MediaDatabase db;
    db.load (cache.get());
    EXPECT_EQ (db.getNumRecords(), 2);
    expectRecord (db, "/music/kick.wav", 1);
    expectRecord (db, juce::CharPointer_UTF8 ("/m\xc3\xbcsic/\xe2\x99\xaa loop.wav"), 2);
    EXPECT_TRUE (db.isKnownFile ("/music"));
    EXPECT_TRUE (db.isKnownFile ("/other"));
    EXPECT_FALSE (db.isKnownFile ("/Music"));
    MediaDatabaseEntry entry;
    EXPECT_FALSE (db.find ("/music/Kick.wav", entry));

    // The writer produces exactly these bytes (one record and one path, so no order to differ).
    vbtest::TempFolder other;
    MediaDatabase written;
    written.load (other.get());
    written.put ("/music/kick.wav", recordData (1), 1700000000001LL);
    written.addKnownFile ("/music");
    ASSERT_TRUE (written.save());
    DbBytes one;
    one.header (1, 1).record ("/music/kick.wav", 1).i32 (1).text ("/music");
    EXPECT_EQ (bytesOf (dbFile (other)), one.out.getMemoryBlock());
    EXPECT_TRUE (strayFiles (other).isEmpty()) << strayFiles (other).joinIntoString (", ");

    // And a save after the load reads back the same.
    db.put ("/music/snare.wav", recordData (3), 1700000000003LL);
    ASSERT_TRUE (db.save());
    MediaDatabase again;
    again.load (cache.get());
    EXPECT_EQ (again.getNumRecords(), 3);
    expectRecord (again, "/music/kick.wav", 1);
    expectRecord (again, juce::CharPointer_UTF8 ("/m\xc3\xbcsic/\xe2\x99\xaa loop.wav"), 2);
    expectRecord (again, "/music/snare.wav", 3);
    EXPECT_TRUE (again.isKnownFile ("/other"));
}

TEST (MediaDatabase, DamagedFilesKeepWhatWasReadBeforeTheDamage)
{
    struct Case
    {
        const char* name;
        std::function<void (DbBytes&)> build;
        std::vector<int> records; // which of the records /r1, /r2, /r3 load, by n
        bool knownPath;           // whether "/k" is known afterwards
    };
    auto known = [] (DbBytes& b) { b.i32 (1).text ("/k"); };
    auto full = [known] (DbBytes& b) { b.record ("/r1", 1).record ("/r2", 2).record ("/r3", 3); known (b); };

    const std::vector<Case> cases = {
        { "intact", [&] (DbBytes& b) { b.header (1, 3); full (b); }, { 1, 2, 3 }, true },
        { "version 0 loads", [&] (DbBytes& b) { b.header (0, 3); full (b); }, { 1, 2, 3 }, true },
        { "empty", [] (DbBytes& b) { b.header (1, 0).i32 (0); }, {}, false },
        { "wrong magic", [&] (DbBytes& b) { b.raw ("VBDB", 4).i32 (1).i32 (3); full (b); }, {}, false },
        { "version 2", [&] (DbBytes& b) { b.header (2, 3); full (b); }, {}, false },
        { "over-large count", [&] (DbBytes& b) { b.header (1, 10000001); full (b); }, {}, false },
        { "negative count", [&] (DbBytes& b) { b.header (1, -1); full (b); }, {}, false },
        { "header cut after the version", [] (DbBytes& b) { b.raw ("BDBV", 4).i32 (1); }, {}, false },
        { "magic cut short", [] (DbBytes& b) { b.raw ("BDB", 3); }, {}, false },
        { "known count out of range", [] (DbBytes& b) { b.header (1, 1).record ("/r1", 1).i32 (100000).text ("/k"); }, { 1 }, false },
        { "zero path length ends the records; known paths follow",
          [&] (DbBytes& b) { b.header (1, 3).record ("/r1", 1).i32 (0); known (b); }, { 1 }, true },
        { "path length beyond the limit", [] (DbBytes& b) { b.header (1, 2).record ("/r1", 1).i32 (32769).raw ("/r2", 3); }, { 1 }, false },
        { "label length beyond the limit",
          [] (DbBytes& b)
          {
              b.header (1, 3).record ("/r1", 1).text ("/r2").i64 (0).u8 (1).i32 (1).i32 (1).i32 (1).text ("Am").i32 (1).u8 (1);
              b.out.writeDouble (1.0);
              b.i32 (4096).raw ("x", 1).record ("/r3", 3);
          },
          { 1 }, false },
        { "key length beyond the limit",
          [] (DbBytes& b) { b.header (1, 2).record ("/r1", 1).text ("/r2").i64 (0).u8 (1).i32 (1).i32 (1).i32 (1).i32 (256); },
          { 1 }, false },
        { "cut inside a path", [] (DbBytes& b) { b.header (1, 3).record ("/r1", 1).i32 (10).raw ("/r2", 3); }, { 1 }, false },
        { "count larger than the records", [] (DbBytes& b) { b.header (1, 5).record ("/r1", 1).record ("/r2", 2); }, { 1, 2 }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        vbtest::TempFolder cache;
        DbBytes bytes;
        c.build (bytes);
        bytes.writeTo (dbFile (cache));

        MediaDatabase db;
        db.put ("/before-load", recordData (9), 0); // a load replaces the records, whatever it finds
        db.load (cache.get());
        EXPECT_EQ (db.getNumRecords(), (int) c.records.size());
        for (int n : c.records)
            expectRecord (db, "/r" + juce::String (n), n);
        EXPECT_EQ (db.isKnownFile ("/k"), c.knownPath);
    }
}

// A tempo no analysis gives (a crafted file) reads as none: a stretched preview takes its ratio
// from it. Tempos the program can give keep their value.
TEST (MediaDatabase, TemposOutsideTheBoxRangeReadAsNone)
{
    for (const auto& [stored, read] : std::vector<std::pair<int, int>> { { 2000000000, 0 }, { -7, 0 }, { 1000, 0 }, { 999, 999 }, { 0, 0 }, { 128, 128 } })
    {
        vbtest::TempFolder cache;
        DbBytes b;
        b.header (1, 1).text ("/t").i64 (1).u8 (1).i32 (20).i32 (1).i32 (stored).text ("Am").i32 (1).u8 (1);
        b.out.writeDouble (2.0);
        b.text ("t").i32 (0);
        for (int i = 0; i < 128; ++i)
            b.u8 (0);
        b.u8 (0).text ("").i32 (0);
        b.writeTo (dbFile (cache));
        MediaDatabase db;
        db.load (cache.get());
        MediaDatabaseEntry entry;
        ASSERT_TRUE (db.find ("/t", entry)) << stored;
        EXPECT_EQ (entry.data.bpm, read) << stored;
        EXPECT_EQ (entry.data.key, "Am") << stored; // the fields after it still read in place
    }
}

TEST (MediaDatabase, RecordCutShortKeepsItsPathWithZeroedFields)
{
    vbtest::TempFolder cache;
    DbBytes bytes;
    bytes.header (1, 2).record ("/r1", 1).text ("/r2").i64 (42).u8 (1).i32 (300).i32 (99).i32 (120).text ("Am").i32 (0);
    bytes.writeTo (dbFile (cache));

    MediaDatabase db;
    db.load (cache.get());
    expectRecord (db, "/r1", 1);

    MediaDatabaseEntry cut;
    ASSERT_TRUE (db.find ("/r2", cut));
    EXPECT_EQ (cut.modifiedMs, 42);
    EXPECT_TRUE (cut.data.analysed);
    EXPECT_EQ (cut.data.icon, 300);
    EXPECT_EQ (cut.data.color, 17);    // a palette index beyond the palette shows the default
    EXPECT_EQ (cut.data.bpm, 120);
    EXPECT_EQ (cut.data.key, "Am");
    EXPECT_EQ (cut.data.group, 1);     // group 0 is no group
    EXPECT_FALSE (cut.data.loop);      // missing flags read as false, not as the defaults
    EXPECT_EQ (cut.data.duration, 0.0);
    EXPECT_EQ (cut.data.label, "");
    EXPECT_EQ (cut.data.overview, (std::array<std::uint8_t, 128> {}));
}

TEST (MediaDatabase, SaveWritesOnlyWhatItsReaderAccepts)
{
    vbtest::TempFolder cache;
    {
        MediaDatabase db;
        db.load (cache.get());
        db.put ("", recordData (1), 1);
        db.put (juce::String::repeatedString ("a", 32769), recordData (2), 2);
        db.addKnownFile ("");
        ASSERT_TRUE (db.save());
        // Nothing the reader would refuse: an empty database's 16 bytes.
        DbBytes empty;
        empty.header (1, 0).i32 (0);
        EXPECT_EQ (bytesOf (dbFile (cache)), empty.out.getMemoryBlock());
    }

    // Texts longer than the reader takes are cut at a character boundary, and the records after
    // them still load.
    const auto longLabel = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 3000); // 6000 bytes
    {
        MediaDatabase db;
        db.load (cache.get());
        for (int n = 1; n <= 20; ++n)
        {
            auto d = recordData (n);
            if (n == 7)
            {
                d.label = longLabel;
                d.key = juce::String::repeatedString ("k", 300);
                d.warningText = juce::String::repeatedString ("w", 5000);
            }
            db.put ("/r" + juce::String (n), d, 1700000000000LL + n);
        }
        ASSERT_TRUE (db.save());
    }

    MediaDatabase db;
    db.load (cache.get());
    EXPECT_EQ (db.getNumRecords(), 20);
    for (int n = 1; n <= 20; ++n)
        if (n != 7)
            expectRecord (db, "/r" + juce::String (n), n);

    MediaDatabaseEntry cut;
    ASSERT_TRUE (db.find ("/r7", cut));
    EXPECT_EQ (cut.data.label.getNumBytesAsUTF8(), 4094u);
    EXPECT_TRUE (longLabel.startsWith (cut.data.label));
    EXPECT_EQ (cut.data.key, juce::String::repeatedString ("k", 255));
    EXPECT_EQ (cut.data.warningText.length(), 4095);
}

TEST (MediaDatabase, FailedSaveKeepsTheOldFileAndThePendingChanges)
{
    vbtest::TempFolder cache;
    MediaDatabase db;
    EXPECT_TRUE (db.save()); // nothing changed: nothing to do
    db.put ("/r1", recordData (1), 1700000000001LL);
    EXPECT_FALSE (db.save()); // no load has said where the file is
    EXPECT_FALSE (dbFile (cache).exists());

    db.load (cache.get());
    db.put ("/r1", recordData (1), 1700000000001LL);
    ASSERT_TRUE (db.save());
    const auto saved = bytesOf (dbFile (cache));

    // The disk fills up while the new file is written: the old file stays, and so does nothing else.
    db.put ("/r2", recordData (2), 1700000000002LL);
    {
        const FullDisk full;
        EXPECT_FALSE (db.save());
    }
    EXPECT_EQ (bytesOf (dbFile (cache)), saved);
    EXPECT_TRUE (strayFiles (cache).isEmpty()) << strayFiles (cache).joinIntoString (", ");

    // The new file cannot take the old one's place (a folder that is not empty is there).
    ASSERT_TRUE (dbFile (cache).deleteFile());
    ASSERT_TRUE (dbFile (cache).getChildFile ("keep").create());
    EXPECT_FALSE (db.save());
    ASSERT_TRUE (dbFile (cache).deleteRecursively());
    ASSERT_TRUE (saved.getSize() > 0 && dbFile (cache).replaceWithData (saved.getData(), saved.getSize()));

    // A file under the name a temporary file once had (one left by a crash, or another program's
    // save in progress) is not this save's: it is neither written through nor taken. The changes
    // that failed to save before are still there to save.
    const auto other = cache / "mediadb.bin.tmp";
    ASSERT_TRUE (juce::File ("/dev/full").createSymbolicLink (other, true));
    ASSERT_TRUE (db.save());
    EXPECT_TRUE (other.isSymbolicLink());
    ASSERT_TRUE (other.deleteFile());
    MediaDatabase reloaded;
    reloaded.load (cache.get());
    EXPECT_EQ (reloaded.getNumRecords(), 2);
    expectRecord (reloaded, "/r2", 2);

    // Unchanged since: saving touches nothing.
    ASSERT_TRUE (dbFile (cache).deleteFile());
    EXPECT_TRUE (db.save());
    EXPECT_FALSE (dbFile (cache).exists());
}

// Two programs on one home folder save the same database at the same moments: each save writes a
// file of its own, so the database is always one of them whole.
TEST (MediaDatabase, ConcurrentSavesOfTwoProgramsLeaveOneWholeFile)
{
    vbtest::TempFolder cache;
    MediaDatabase first, second;
    first.load (cache.get());
    second.load (cache.get());
    std::atomic<bool> allSaved { true };
    auto saveMany = [&allSaved] (MediaDatabase& db, int base)
    {
        for (int round = 0; round < 60; ++round)
        {
            // Enough records that a write takes several blocks, so interleaved writes would show.
            for (int r = 0; r < 20; ++r)
                db.put ("/music/" + juce::String (base + r) + ".wav", recordData (base + r), 1700000000000LL + base + r);
            allSaved = db.save() && allSaved;
        }
    };
    std::thread a (saveMany, std::ref (first), 0);
    std::thread b (saveMany, std::ref (second), 20);
    a.join();
    b.join();
    EXPECT_TRUE (allSaved);

    MediaDatabase reloaded;
    reloaded.load (cache.get());
    ASSERT_EQ (reloaded.getNumRecords(), 20);
    MediaDatabaseEntry entry;
    const int base = reloaded.find ("/music/0.wav", entry) ? 0 : 20;
    for (int r = 0; r < 20; ++r)
        expectRecord (reloaded, "/music/" + juce::String (base + r) + ".wav", base + r);
    EXPECT_TRUE (strayFiles (cache).isEmpty()) << strayFiles (cache).joinIntoString (", ");
}

TEST (MediaDatabase, FindManyReanalysesNewAndChangedFiles)
{
    vbtest::TempFolder media;
    std::vector<juce::String> paths;
    for (auto name : { "a.wav", "b.wav", "new.wav", "c.wav" })
    {
        ASSERT_TRUE (vbtest::writeAudioFile (media / name, 44100.0, 1, 441, vbtest::sine (440.0, 44100.0)));
        paths.push_back ((media / name).getFullPathName());
    }

    MediaDatabase db;
    for (int i : { 0, 1, 3 })
        db.put (paths[(size_t) i], recordData (i + 1), juce::File (paths[(size_t) i]).getLastModificationTime().toMilliseconds());

    // b.wav changes after it was analysed.
    const juce::File b (paths[1]);
    ASSERT_TRUE (b.setLastModificationTime (b.getLastModificationTime() + juce::RelativeTime::seconds (5)));

    std::vector<MediaExplorerFileData> results (7);
    EXPECT_EQ (db.findMany (paths, results), (std::vector<int> { 1, 2 }));
    ASSERT_EQ (results.size(), 4u);
    expectSame (results[0], recordData (1));
    expectSame (results[3], recordData (4));
    expectSame (results[1], MediaExplorerFileData());
    expectSame (results[2], MediaExplorerFileData());

    // A stored file that has gone is analysed again too.
    ASSERT_TRUE (juce::File (paths[0]).deleteFile());
    EXPECT_EQ (db.findMany (paths, results), (std::vector<int> { 0, 1, 2 }));
    EXPECT_TRUE (db.findMany ({}, results).empty());
    EXPECT_TRUE (results.empty());
}

TEST (MediaDatabase, CountsStoredFilesPerFolderLevel)
{
    MediaDatabase db;
    for (auto path : { "/D/a.wav", "/D/x/b.wav", "/D/x/y/c.wav", "/DOld/d.wav", "/E/e.wav", "/E/f/g.wav", "/D",
                       "C:\\Samples\\Drums\\Kick.wav", "C:\\Kits\\a.wav" })
        db.put (path, recordData (1), 0);

    using Counts = std::map<juce::String, int>;
    EXPECT_EQ (db.getFilesInFolders ({ "/D" }), (Counts { { "/D", 3 }, { "/D/x", 2 }, { "/D/x/y", 1 } }));
    EXPECT_EQ (db.getFilesInFolders ({ "/D/" }), (Counts { { "/D", 3 }, { "/D/x", 2 }, { "/D/x/y", 1 } }));
    EXPECT_EQ (db.getFilesInFolders ({ "/D/x", "/D" }), (Counts { { "/D", 1 }, { "/D/x", 2 }, { "/D/x/y", 1 } }));
    EXPECT_EQ (db.getFilesInFolders ({ "/E", "/nowhere" }), (Counts { { "/E", 2 }, { "/E/f", 1 } }));
    EXPECT_EQ (db.getFilesInFolders ({ "/" }), (Counts { { "/", 7 }, { "/D", 3 }, { "/D/x", 2 }, { "/D/x/y", 1 },
                                                         { "/DOld", 1 }, { "/E", 2 }, { "/E/f", 1 } }));
    // Windows-made paths count the same way; a drive root counts as the drive.
    EXPECT_EQ (db.getFilesInFolders ({ "C:\\Samples", "C:\\" }),
               (Counts { { "C:", 1 }, { "C:\\Kits", 1 }, { "C:\\Samples", 1 }, { "C:\\Samples\\Drums", 1 } }));
    EXPECT_TRUE (db.getFilesInFolders ({}).empty());
}

TEST (MediaDatabase, LoadsOnItsOwnThreadAndStopsWhenAsked)
{
    vbtest::TempFolder cache;
    {
        MediaDatabase db;
        db.load (cache.get());
        for (int n = 0; n < 20000; ++n)
            db.put ("/samples/file" + juce::String (n) + ".wav", recordData (n % 50), n);
        db.addKnownFile ("/samples");
        ASSERT_TRUE (db.save());
    }
    const auto saved = bytesOf (dbFile (cache));

    {
        MediaDatabase db;
        std::atomic<bool> loaded { false };
        EXPECT_TRUE (db.startLoad (cache.get(), [&] { loaded = true; }));
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return loaded.load(); }, 10000));
        EXPECT_EQ (db.getNumRecords(), 20000);
        EXPECT_TRUE (db.isKnownFile ("/samples"));
    }

    // Destroyed while loading: the thread is joined, never left behind.
    for (int i = 0; i < 20; ++i)
    {
        MediaDatabase db;
        db.startLoad (cache.get(), {});
    }

    // A load stopped early holds only part of the file, so it never writes over the whole one.
    {
        MediaDatabase db;
        struct Stopped : juce::Thread
        {
            Stopped (MediaDatabase& d, const juce::File& f) : juce::Thread ("stopped load"), db (d), folder (f) {}
            void run() override
            {
                signalThreadShouldExit();
                db.load (folder);
            }
            MediaDatabase& db;
            juce::File folder;
        } thread (db, cache.get());
        thread.startThread();
        ASSERT_TRUE (thread.waitForThreadToExit (10000));

        db.put ("/new.wav", recordData (1), 1);
        EXPECT_FALSE (db.save());
        EXPECT_EQ (bytesOf (dbFile (cache)), saved);
    }

    // No cache folder: no thread, loaded at once, and nothing will ever be written.
    {
        MediaDatabase db;
        bool loaded = false;
        EXPECT_FALSE (db.startLoad (cache / "missing", [&] { loaded = true; }));
        EXPECT_TRUE (loaded);
        db.put ("/new.wav", recordData (1), 1);
        EXPECT_FALSE (db.save());
        EXPECT_FALSE ((cache / "missing").exists());
    }
}

TEST (MediaDatabase, ClearDeletesTheFileAndForgetsEverything)
{
    vbtest::TempFolder cache;
    MediaDatabase db;
    db.load (cache.get());
    db.put ("/r1", recordData (1), 1);
    db.addKnownFile ("/music");
    ASSERT_TRUE (db.save());
    db.put ("/r2", recordData (2), 2);

    db.clear (cache.get());
    EXPECT_FALSE (dbFile (cache).exists());
    EXPECT_EQ (db.getNumRecords(), 0);
    EXPECT_FALSE (db.isKnownFile ("/music"));
    EXPECT_TRUE (db.save()); // nothing changed since: the file is not written back
    EXPECT_FALSE (dbFile (cache).exists());
}
