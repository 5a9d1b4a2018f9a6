#include "common/TestSupport.h"
#include "mediaexplorer/FolderScanner.h"

#include <gtest/gtest.h>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Scanner = MediaExplorer::FolderScanner;

juce::File touch (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (file.replaceWithText ("x"));
    return file;
}

void link (const juce::File& link, const juce::String& target)
{
    ASSERT_EQ (::symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
}

bool waitUntilDone (Scanner& scanner)
{
    return vbtest::runMessageLoopUntil ([&] { return scanner.done.load(); }, 20000);
}

juce::StringArray relativeTo (const juce::File& root, const juce::StringArray& paths)
{
    juce::StringArray out;
    for (const auto& p : paths)
        out.add (juce::File (p).getRelativePathFrom (root));
    return out;
}
} // namespace

TEST (FolderScanner, FindsEveryAudioFileOnceInOneSortedWalk)
{
    vbtest::TempFolder temp;
    const auto& root = temp.get();
    touch (root.getChildFile ("a.wav"));
    touch (root.getChildFile ("sub/B.WAV"));
    touch (root.getChildFile ("c.aiff"));         // found once: ".aif" is not a prefix match
    touch (root.getChildFile ("kit/d.Ogg"));
    touch (root.getChildFile ("kits/e.AIF"));     // a sibling whose name starts like another's
    touch (root.getChildFile ("kits/deeper/f.caf"));
    touch (root.getChildFile (".hidden/.g.wav")); // hidden folders and files are listed
    touch (root.getChildFile ("notes.txt"));
    touch (root.getChildFile ("wav"));
    touch (root.getChildFile ("h.wav.bak"));
    root.getChildFile ("empty").createDirectory();
    root.getChildFile ("folder.wav").createDirectory(); // a folder is never listed as a file
    link (root.getChildFile ("sub/back"), "..");          // a cycle through a relative link
    link (root.getChildFile ("kit/again"), root.getFullPathName());
    link (root.getChildFile ("top"), "/");                // would walk the whole file system
    link (root.getChildFile ("kitlink"), "kits");         // the same folder twice: walked once
    touch (root.getChildFile ("i.oga"));                  // Ogg Vorbis by its audio-only name
    // Only regular files, reached directly or through links: a pipe, a link to one and a link to
    // nothing are no audio files (opening the pipe would wait for a writer for ever).
    ASSERT_EQ (::mkfifo (root.getChildFile ("x.wav").getFullPathName().toRawUTF8(), 0600), 0);
    link (root.getChildFile ("y.wav"), "a.wav");
    link (root.getChildFile ("z.wav"), "x.wav");
    link (root.getChildFile ("dead.wav"), "gone.wav");

    Scanner scanner;
    scanner.scanFolder (root.getFullPathName());
    ASSERT_TRUE (waitUntilDone (scanner));
    EXPECT_FALSE (scanner.running);

    const auto results = scanner.getResults();
    EXPECT_EQ (scanner.filesFound, results.size());
    EXPECT_EQ (relativeTo (root, results),
               juce::StringArray ({ ".hidden/.g.wav", "a.wav", "sub/B.WAV", "c.aiff", "kit/d.Ogg", "kits/e.AIF",
                                    "kits/deeper/f.caf", "i.oga", "y.wav" }))
        << results.joinIntoString ("\n");
}

TEST (FolderScanner, ScansSeveralFoldersAndPassesOverMissingOnes)
{
    vbtest::TempFolder temp;
    touch (temp / "one/z.wav");
    touch (temp / "two/Y.wav");
    touch (temp / "file.wav");

    Scanner scanner;
    scanner.scanFolders ({ (temp / "one").getFullPathName(), (temp / "gone").getFullPathName(),
                           (temp / "file.wav").getFullPathName(), (temp / "two").getFullPathName(), "relative/x" });
    ASSERT_TRUE (waitUntilDone (scanner));
    EXPECT_EQ (relativeTo (temp.get(), scanner.getResults()), juce::StringArray ({ "two/Y.wav", "one/z.wav" }));
}

TEST (FolderScanner, FileOrderComparesNamesAfterTheSeparatorAsUpperCase)
{
    EXPECT_TRUE (compareFileNames ("/z/a.wav", "/a/B.wav"));
    EXPECT_FALSE (compareFileNames ("/a/B.wav", "/z/a.wav"));
    // A backslash belongs to the name: "back\a.wav" sorts by its whole name, after "b.wav".
    EXPECT_FALSE (compareFileNames ("/z/back\\a.wav", "/a/b.wav"));
    EXPECT_TRUE (compareFileNames ("a.wav", "/x/b.wav"));
    EXPECT_FALSE (compareFileNames ("/x/a.wav", "/y/A.WAV"));
    // Upper case puts '_' after the letters, where lower case would put it before them.
    EXPECT_TRUE (compareFileNames ("/x/ab.wav", "/x/a_b.wav"));

    juce::StringArray paths { "/q/c.wav", "/x/B.wav", "/a.wav", "/r/_.wav", "/x/a\\d.wav" };
    sortByFileName (paths);
    EXPECT_EQ (paths, juce::StringArray ({ "/a.wav", "/x/a\\d.wav", "/x/B.wav", "/q/c.wav", "/r/_.wav" }));
}

TEST (FolderScanner, ADeepTreeIsWalkedOnlyToTheDepthCap)
{
    vbtest::TempFolder temp;
    auto folder = temp.get();
    for (int depth = 1; depth <= Scanner::maxDepth + 2; ++depth)
    {
        folder = folder.getChildFile ("d");
        touch (folder.getChildFile ("at" + juce::String (depth) + ".wav"));
    }

    Scanner scanner;
    scanner.scanFolder (temp.get().getFullPathName());
    ASSERT_TRUE (waitUntilDone (scanner));
    EXPECT_EQ (scanner.getResults().size(), Scanner::maxDepth);
}

TEST (FolderScanner, ANewScanReplacesTheRunningOneAndOnlyItsResultIsPublished)
{
    vbtest::TempFolder temp;
    touch (temp / "first/one.wav");
    touch (temp / "second/two.wav");

    Scanner scanner;
    // A large tree that is still being walked when the second scan starts.
    scanner.scanFolder ("/usr");
    scanner.scanFolder ((temp / "second").getFullPathName());
    // Not checked at once: the one-file scan may already have published (a slow machine, a
    // sanitizer); what counts is that only its result is published, never the replaced scan's.
    ASSERT_TRUE (waitUntilDone (scanner));
    EXPECT_EQ (relativeTo (temp.get(), scanner.getResults()), juce::StringArray ({ "second/two.wav" }));

    scanner.done = false; // collected
    scanner.scanFolder ((temp / "first").getFullPathName());
    ASSERT_TRUE (waitUntilDone (scanner));
    EXPECT_EQ (relativeTo (temp.get(), scanner.getResults()), juce::StringArray ({ "first/one.wav" }));
}

TEST (FolderScanner, AStopDuringALargeScanEndsAtOnceWithoutAResult)
{
    Scanner scanner;
    scanner.scanFolder ("/usr"); // hundreds of thousands of entries: seconds to walk
    juce::Thread::sleep (20);
    if (scanner.done)
        GTEST_SKIP() << "/usr was scanned before it could be stopped";

    const auto before = std::chrono::steady_clock::now();
    scanner.stop();
    const auto waited = std::chrono::steady_clock::now() - before;

    EXPECT_LT (waited, std::chrono::milliseconds (100));
    EXPECT_TRUE (scanner.done);
    EXPECT_FALSE (scanner.running);
    EXPECT_EQ (scanner.getResults().size(), 0);
}
