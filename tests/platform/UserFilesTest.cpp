#include "beats/BeatLibrary.h"
#include "common/TestSupport.h"
#include "model/Context.h"
#include "platform/RegularFile.h"
#include "samples/MediaDatabase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What may stand under the name of a per-user file instead of the file the program wrote.
enum class Shape { pipe, deviceLink, oversize };

const char* nameOf (Shape shape)
{
    return shape == Shape::pipe ? "a named pipe" : shape == Shape::deviceLink ? "a link to /dev/zero" : "a file too large";
}

// The oversize file is sparse: its size costs no disk.
void make (const juce::File& file, Shape shape, juce::int64 oversizeBytes)
{
    file.getParentDirectory().createDirectory();
    const auto path = file.getFullPathName().toRawUTF8();
    if (shape == Shape::pipe)
        ASSERT_EQ (::mkfifo (path, 0600), 0) << path;
    else if (shape == Shape::deviceLink)
        ASSERT_EQ (::symlink ("/dev/zero", path), 0) << path;
    else
        ASSERT_TRUE (file.create() && ::truncate (path, oversizeBytes) == 0) << path;
}

// Whether the thing made by make() now stands as "<name>.damaged", and nothing under the name but
// what the program wrote since.
void expectSetAside (const juce::File& file, Shape shape)
{
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged");
    struct stat info {};
    ASSERT_EQ (::lstat (aside.getFullPathName().toRawUTF8(), &info), 0) << aside.getFullPathName();
    if (shape == Shape::pipe)
        EXPECT_TRUE (S_ISFIFO (info.st_mode));
    else if (shape == Shape::deviceLink)
        EXPECT_TRUE (S_ISLNK (info.st_mode));
    else
        EXPECT_TRUE (S_ISREG (info.st_mode) && info.st_size > 1024 * 1024);
    EXPECT_TRUE (! file.exists() || platform::isRegularFile (file)) << file.getFullPathName();
}

bool waitFor (const std::atomic<bool>& flag, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! flag.load() && juce::Time::getMillisecondCounter() < end)
        juce::Thread::sleep (5);
    return flag.load();
}
} // namespace

// config.ini, the user's beats and the media database, each a pipe (whose open or read would wait for
// a writer for good), a link to an endless device or a file larger than the program ever writes: the
// processor's parts start at once on their defaults, each file is set aside by a rename and named in
// the log, and config.ini is written anew.
TEST (UserFiles, PerUserFilesThatAreNoSaneFilesAreSetAsideAndTheStartGoesOnWithDefaults)
{
    for (const auto shape : { Shape::pipe, Shape::deviceLink, Shape::oversize })
    {
        SCOPED_TRACE (nameOf (shape));
        vbtest::TempFolder home;
        const auto folder = home / "Velbrook";
        const auto ini = folder.getChildFile ("config.ini");
        const auto beats = folder.getChildFile (BeatLibrary::userFileName);
        const auto database = folder.getChildFile ("cache").getChildFile (MediaDatabase::fileName);
        make (ini, shape, 2 * 1024 * 1024);
        make (beats, shape, 40 * 1024 * 1024);
        make (database, shape, (juce::int64) 5 << 30);

        auto context = std::make_unique<Context> (home.get());
        EXPECT_TRUE (context->appSettings.iniOk);
        EXPECT_EQ (context->appSettings.windowScale, 10000);
        EXPECT_EQ (context->appSettings.cacheFolder, folder.getChildFile ("cache"));
        expectSetAside (ini, shape);
        EXPECT_TRUE (ini.loadFileAsString().startsWith ("cacheFolder=")) << "written anew";
        EXPECT_TRUE (context->log.joinIntoString ("\n").contains (ini.getFullPathName()));

        const BeatLibrary library (*context);
        expectSetAside (beats, shape);
        EXPECT_TRUE (library.getLoadError().contains (beats.getFullPathName())) << library.getLoadError();
        EXPECT_TRUE (context->log.joinIntoString ("\n").contains (beats.getFullPathName()));

        // The database's own thread: ends by itself, with nothing read.
        ASSERT_TRUE (waitFor (context->mediaDatabaseLoaded, 5000));
        expectSetAside (database, shape);
        context.reset();
        EXPECT_FALSE (database.exists());
    }
}

// A per-user file may be a link to a regular file elsewhere (a folder of dotfiles): it is read.
TEST (UserFiles, ALinkToARegularFileIsRead)
{
    vbtest::TempFolder home;
    const auto kept = home / "dotfiles/velbrook.ini";
    kept.getParentDirectory().createDirectory();
    ASSERT_TRUE (kept.replaceWithText ("theme=Dark\r\nwindowScale=15000"));
    (home / "Velbrook").createDirectory();
    ASSERT_TRUE (kept.createSymbolicLink (home / "Velbrook/config.ini", false));

    AppSettings settings (home.get());
    EXPECT_EQ (settings.theme, "Dark");
    EXPECT_EQ (settings.windowScale, 15000);
    EXPECT_FALSE ((home / "Velbrook/config.ini.damaged").exists());
}

// The reader itself: a file is read as it was when opened, no further, and a name where nothing is
// (or a link that leads nowhere) is a missing file, not a damaged one.
TEST (UserFiles, OpenReadsOnlyWhatWasCheckedAndTakesDanglingLinksAsMissing)
{
    vbtest::TempFolder temp;
    const auto file = temp / "grows.bin";
    ASSERT_TRUE (file.replaceWithText ("0123456789"));
    auto opened = platform::openUserFile (file, 10);
    ASSERT_NE (opened.stream, nullptr);
    ASSERT_TRUE (file.appendText ("more text that came later"));
    juce::MemoryBlock bytes;
    opened.stream->readIntoMemoryBlock (bytes);
    EXPECT_EQ (bytes.toString(), "0123456789");
    EXPECT_TRUE (opened.stream->setPosition (4));
    char two[2] {};
    EXPECT_EQ (opened.stream->read (two, 2), 2);
    EXPECT_EQ (juce::String (two, 2), "45");

    juce::String problem;
    EXPECT_FALSE (platform::readUserFile (temp / "missing", 10, bytes, problem));
    EXPECT_TRUE (problem.isEmpty());
    ASSERT_TRUE ((temp / "nowhere").createSymbolicLink (temp / "dangling", false));
    EXPECT_FALSE (platform::readUserFile (temp / "dangling", 10, bytes, problem));
    EXPECT_TRUE (problem.isEmpty());
    EXPECT_FALSE ((temp / "dangling.damaged").exists());

    ASSERT_TRUE (file.replaceWithText ("eleven byte"));
    EXPECT_FALSE (platform::readUserFile (file, 10, bytes, problem));
    EXPECT_TRUE (problem.contains (file.getFullPathName()) && problem.contains ("larger than 10 bytes")) << problem;
    EXPECT_EQ ((temp / "grows.bin.damaged").loadFileAsString(), "eleven byte");
}
