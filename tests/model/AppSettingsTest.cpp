/*
 * Checks how AppSettings reads, repairs and rewrites its ini file, with every test working in a
 * temporary home folder. A test puts a config.ini in place or leaves it out, then constructs
 * AppSettings, which reads the file and writes it back in standard form at once, so both the
 * public fields and the text on disk can be compared. Other tests change fields, call save() and
 * construct a second object on the same folder to see what survived. Where the folder or the file
 * cannot be used, the fields must stay at their defaults and the disk must stay as it was.
 */
#include "common/TestSupport.h"
#include "model/AppSettings.h"

#include <gtest/gtest.h>

namespace
{
juce::File iniOf (const vbtest::TempFolder& home) { return home / "Velbrook/config.ini"; }

// A failed ASSERT leaves only this helper, so the calling test carries on after it.
void writeIni (const vbtest::TempFolder& home, const juce::String& text)
{
    iniOf (home).getParentDirectory().createDirectory();
    // Writes UTF-8 without a byte-order mark. The null line ending keeps \r, \n and \r\n as given;
    // the default would turn line breaks into CR LF, and the rows with mixed line ends would lose
    // their point.
    ASSERT_TRUE (iniOf (home).replaceWithText (text, false, false, nullptr));
}

// The expected file, key by key in the order AppSettings writes them. Both last-folder values are
// fixed as empty, so this suits only tests that leave those two alone.
juce::String standardText (const juce::File& cache, const juce::String& theme, int scale, bool autoTempo,
                           int delay, const juce::String& folders)
{
    return "cacheFolder=" + cache.getFullPathName() + "\r\ntheme=" + theme + "\r\nlastLoopFolder=\r\nlastSampleFolder="
           + "\r\nwindowScale=" + juce::String (scale) + "\r\nautoConvertTempo=" + (autoTempo ? "1" : "0")
           + "\r\nautoConvertDelay=" + juce::String (delay) + "\r\nmediaExplorerFolders=" + folders;
}
} // namespace

TEST (AppSettings, FirstStartCreatesFolderFileAndCacheInStandardForm)
{
    vbtest::TempFolder home;
    AppSettings s (home.get());

    EXPECT_TRUE (s.iniOk);
    EXPECT_TRUE (s.cacheFolderOk);
    EXPECT_EQ (s.errorText, "");
    EXPECT_EQ (s.appDataFolder, home / "Velbrook");
    EXPECT_EQ (s.cacheFolder, home / "Velbrook/cache");
    EXPECT_TRUE (s.cacheFolder.isDirectory());
    // The flag tells whether the key stood in the file that was read, not whether it has a value.
    // The file just written does hold an empty mediaExplorerFolders, so the next start would
    // report true.
    EXPECT_FALSE (s.mediaExplorerFoldersSet);

    // UTF-8 without byte-order mark, CR LF between the eight lines, nothing after the last.
    juce::MemoryBlock bytes;
    // Raw bytes are compared because loadFileAsString would drop a byte-order mark and hide it.
    ASSERT_TRUE (iniOf (home).loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), standardText (s.cacheFolder, "", 10000, true, 5, ""));
}

// Each row is a config.ini as someone may have left it, and what it reads as.
TEST (AppSettings, ParsesEveryLineRule)
{
    struct Case
    {
        const char* text;
        const char* theme;
        int windowScale;
        bool autoConvertTempo;
        int autoConvertDelay;
        const char* folders;
        bool foldersSet;
    };
    // A missing delay gives 5, but one that is present is read by its leading number and held to 1
    // to 60: "12 seconds" gives 12, "abc" gives 1 and 500 gives 60. Keys match by exact case, so
    // "Theme=Dark" is ignored, as are lines with no key or no equals sign. The value starts after
    // the first equals sign, which is why "theme=a=b" reads as "a=b". White space around key and
    // value goes, then a pair of quotes; a lone CR ends a line too.
    const Case cases[] = {
        { "", "", 10000, true, 5, "", false },
        { "autoConvertTempo=TRUE", "", 10000, true, 5, "", false },
        { "autoConvertTempo=yes", "", 10000, false, 5, "", false },
        { "autoConvertTempo=0\nautoConvertTempo=1", "", 10000, true, 5, "", false }, // the later line wins
        { "autoConvertDelay=0", "", 10000, true, 1, "", false },
        { "autoConvertDelay=-3", "", 10000, true, 1, "", false },
        { "autoConvertDelay=500", "", 10000, true, 60, "", false },
        { "autoConvertDelay=abc", "", 10000, true, 1, "", false },
        { "autoConvertDelay=12 seconds", "", 10000, true, 12, "", false },
        // The scale is one of the zoom steps the menu offers: the nearest one, 100 % for a broken number.
        { "windowScale=-250x", "", 10000, true, 5, "", false },
        { "windowScale=abc", "", 10000, true, 5, "", false },
        { "windowScale=99999999999999", "", 50000, true, 5, "", false },
        { "windowScale=1000000", "", 50000, true, 5, "", false },
        { "windowScale=12345", "", 12500, true, 5, "", false },
        { "windowScale=1", "", 7500, true, 5, "", false },
        { "  theme =  \"Light\"  ", "Light", 10000, true, 5, "", false },
        { "theme=\"", "", 10000, true, 5, "", false },
        { "theme=\"\"", "", 10000, true, 5, "", false },
        { "=theme=Dark\nthemeDark\nTheme=Dark\nunknown=1", "", 10000, true, 5, "", false },
        { "theme=Dark\rwindowScale=15000\r\nautoConvertDelay=7", "Dark", 15000, true, 7, "", false },
        { "mediaExplorerFolders=", "", 10000, true, 5, "", true },
        { "mediaExplorerFolders= /a ; /b c ", "", 10000, true, 5, "/a ; /b c", true },
        { "theme=a=b", "a=b", 10000, true, 5, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Each row needs a fresh home, since the constructor rewrites the file and the previous
        // row's values would otherwise still be there.
        vbtest::TempFolder home;
        writeIni (home, c.text);

        AppSettings s (home.get());
        EXPECT_EQ (s.theme, c.theme);
        EXPECT_EQ (s.windowScale, c.windowScale);
        EXPECT_EQ (s.autoConvertTempo, c.autoConvertTempo);
        EXPECT_EQ (s.autoConvertDelay, c.autoConvertDelay);
        EXPECT_EQ (s.mediaExplorerFolders, c.folders);
        EXPECT_EQ (s.mediaExplorerFoldersSet, c.foldersSet);

        // The start rewrote the file in its standard form, holding the values in force.
        EXPECT_EQ (iniOf (home).loadFileAsString(),
                   standardText (s.cacheFolder, c.theme, c.windowScale, c.autoConvertTempo, c.autoConvertDelay, c.folders));
    }
}

TEST (AppSettings, CacheFolderMustBeAnExistingAbsoluteFolder)
{
    vbtest::TempFolder home;
    const auto own = home / "elsewhere";
    own.createDirectory();

    // An existing absolute folder, an absolute one that is missing, a relative path and an empty
    // value; only the first may be kept.
    const juce::String values[] = { own.getFullPathName(), (home / "gone").getFullPathName(), "relative/cache", "" };
    for (const auto& value : values)
    {
        SCOPED_TRACE (value);
        writeIni (home, "cacheFolder=" + value);
        AppSettings s (home.get());

        const auto expected = value == own.getFullPathName() ? own : home / "Velbrook/cache";
        EXPECT_EQ (s.cacheFolder, expected);
        // True for the rejected values as well, because the flag describes the folder in force,
        // and the standard cache folder is usable.
        EXPECT_TRUE (s.cacheFolderOk);
        EXPECT_TRUE (iniOf (home).loadFileAsString().startsWith ("cacheFolder=" + expected.getFullPathName() + "\r\n"));
    }
    // Falling back must not create the missing folder that the file named.
    EXPECT_FALSE ((home / "gone").exists());
}

TEST (AppSettings, ReadsUtf16WithByteOrderMark)
{
    for (bool bigEndian : { false, true })
    {
        vbtest::TempFolder home;
        iniOf (home).getParentDirectory().createDirectory();
        {
            // The stream lives only in this block, so its destructor has flushed and closed the
            // file before AppSettings reads it.
            juce::FileOutputStream out (iniOf (home));
            const juce::String text (juce::CharPointer_UTF8 ("theme=Light\r\nlastLoopFolder=/home/zo\xc3\xab/Loops\r\nwindowScale=12500"));
            // The mark is FF FE for little-endian and FE FF for big-endian text.
            out.writeByte ((char) (bigEndian ? 0xfe : 0xff));
            out.writeByte ((char) (bigEndian ? 0xff : 0xfe));
            // Walks the UTF-16 units up to the terminator, which is not written. writeShort is
            // little-endian on every host, so the units always match the mark above.
            for (auto p = text.toUTF16(); ! p.isEmpty(); ++p)
                bigEndian ? out.writeShortBigEndian ((short) *p) : out.writeShort ((short) *p);
        }

        AppSettings s (home.get());
        EXPECT_EQ (s.theme, "Light");
        EXPECT_EQ (s.lastLoopFolder, juce::CharPointer_UTF8 ("/home/zo\xc3\xab/Loops"));
        EXPECT_EQ (s.windowScale, 12500);

        // Rewritten as UTF-8 without byte-order mark.
        juce::MemoryBlock bytes;
        iniOf (home).loadFileAsData (bytes);
        // The file starts with the "c" of cacheFolder; a byte-order mark would stand before it.
        EXPECT_EQ (bytes[0], 'c');
        EXPECT_TRUE (bytes.toString().contains (juce::CharPointer_UTF8 ("lastLoopFolder=/home/zo\xc3\xab/Loops\r\n")));
    }
}

// A new account has no ~/.config: the folders below the home are made, and the first run's
// settings are kept.
TEST (AppSettings, MissingPerUserFoldersAreCreated)
{
    vbtest::TempFolder home;
    const auto config = home / ".config";
    ASSERT_FALSE (config.exists());
    {
        AppSettings s (config);
        ASSERT_TRUE (s.iniOk) << s.errorText;
        EXPECT_TRUE (s.cacheFolderOk);
        s.theme = "Dark";
        EXPECT_TRUE (s.save());
    }
    EXPECT_TRUE ((config.getChildFile ("Velbrook/config.ini")).existsAsFile());
    EXPECT_TRUE ((config.getChildFile ("Velbrook/cache")).isDirectory());
    // A new object reads the file again, so this proves that the theme reached the disk.
    EXPECT_EQ (AppSettings (config).theme, "Dark");
}

TEST (AppSettings, UnusableFolderOrFileKeepsDefaultsAndWritesNothing)
{
    {
        // A per-user folder that cannot be made (a file stands where its parent should be).
        vbtest::TempFolder home;
        // With a plain file named "config" in the way, "config/sub" cannot be created even by a
        // process with full rights.
        ASSERT_TRUE ((home / "config").replaceWithText ("not a folder"));
        const auto missing = home / "config/sub";
        AppSettings s (missing);
        EXPECT_FALSE (s.iniOk);
        EXPECT_EQ (s.errorText, "App data folder does not exists: " + missing.getFullPathName());
        EXPECT_EQ (s.cacheFolder, juce::File());
        EXPECT_FALSE (s.cacheFolderOk);
        EXPECT_FALSE (s.save());
        EXPECT_FALSE (missing.exists());
    }
    {
        vbtest::TempFolder home;
        (home / "Velbrook/config.ini").createDirectory(); // a folder where the file should be
        AppSettings s (home.get());
        EXPECT_FALSE (s.iniOk);
        EXPECT_EQ (s.errorText, "Could not create ini file: " + iniOf (home).getFullPathName());
    }
    {
        vbtest::TempFolder home;
        const juce::String text = "theme=Dark\nwindowScale=8000";
        writeIni (home, text);
        ASSERT_TRUE (iniOf (home).setReadOnly (true));

        AppSettings s (home.get());
        EXPECT_FALSE (s.iniOk);
        EXPECT_EQ (s.errorText, "No write access to ini file: " + iniOf (home).getFullPathName());
        // The file can be read here, yet its theme and its scale of 8000 are not taken over:
        // without write access the defaults stay in force.
        EXPECT_EQ (s.theme, "");
        EXPECT_EQ (s.windowScale, 10000);
        EXPECT_FALSE ((home / "Velbrook/cache").exists());

        s.theme = "Light";
        // After a failed start save() must refuse, or the values in memory would replace settings
        // that were never read.
        EXPECT_FALSE (s.save());
        EXPECT_EQ (iniOf (home).loadFileAsString(), text);
        // Windows refuses to delete a read-only file, so the flag is lifted before the temporary
        // folder goes out of scope.
        iniOf (home).setReadOnly (false);
    }
}

TEST (AppSettings, SaveRoundTripsAndReportsAFailedWrite)
{
    vbtest::TempFolder home;
    {
        AppSettings s (home.get());
        s.theme = "Dark";
        s.lastSampleFolder = juce::CharPointer_UTF8 ("/m\xc3\xbcsic/one shots");
        // A line break in a value must not let the rest of it read as another key.
        s.lastLoopFolder = "/loops\ncacheFolder=/";
        s.windowScale = 7500;
        s.autoConvertTempo = false;
        s.autoConvertDelay = 30;
        s.mediaExplorerFolders = "/a;/b";
        EXPECT_TRUE (s.save());
        // Saving goes through a temporary file, and after a success none may be left behind.
        EXPECT_EQ (home.get().findChildFiles (juce::File::findFilesAndDirectories, true, "*temp*").size(), 0);
    }

    AppSettings s (home.get());
    EXPECT_EQ (s.theme, "Dark");
    EXPECT_EQ (s.lastSampleFolder, juce::CharPointer_UTF8 ("/m\xc3\xbcsic/one shots"));
    // Only the line break is dropped and the rest stays part of the value, so the cache folder
    // checked next is still the standard one.
    EXPECT_EQ (s.lastLoopFolder, "/loopscacheFolder=/");
    EXPECT_EQ (s.cacheFolder, home / "Velbrook/cache");
    EXPECT_EQ (s.windowScale, 7500);
    EXPECT_FALSE (s.autoConvertTempo);
    EXPECT_EQ (s.autoConvertDelay, 30);
    EXPECT_EQ (s.mediaExplorerFolders, "/a;/b");
    EXPECT_TRUE (s.mediaExplorerFoldersSet);

    // Values the reader would change if written bare (white space around them, quotes at both ends)
    // come back as they were.
    for (const juce::String value : { " padded ", "\fight", "\"quoted\"", "\"", "\"\"", "a\"b\"" })
    {
        // "\fight" is a form feed followed by "ight", so it starts with white space that trimming
        // would remove. The last value ends in a quote but does not start with one.
        SCOPED_TRACE (value.toStdString());
        s.theme = value;
        ASSERT_TRUE (s.save());
        EXPECT_EQ (AppSettings (home.get()).theme, value);
    }

    // The new file cannot take the old one's place (a folder that is not empty is there): the
    // failure is reported, not hidden.
    ASSERT_TRUE (iniOf (home).deleteFile());
    // create() also makes the missing parent, so config.ini is now a folder with a file in it.
    ASSERT_TRUE (iniOf (home).getChildFile ("keep").create());
    EXPECT_FALSE (s.save());
    EXPECT_EQ (s.errorText, "Could not write ini file: " + iniOf (home).getFullPathName());
    EXPECT_TRUE (iniOf (home).isDirectory());

    // The temporary file cannot even be written.
    s.errorText = {};
    // save() does not make the Velbrook folder again, so the temporary file has nowhere to go.
    ASSERT_TRUE ((home / "Velbrook").deleteRecursively());
    EXPECT_FALSE (s.save());
    EXPECT_EQ (s.errorText, "Could not write ini file: " + iniOf (home).getFullPathName());
}
