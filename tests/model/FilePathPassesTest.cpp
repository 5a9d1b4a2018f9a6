/*
 * Checks how sample paths stored in boxes are classified, made relative to the project folder,
 * made absolute again and resolved to files. Most tests put docFolder into a Context's settings,
 * plant boxes with setBox, run the relative or absolute pass and read the result back with pathOf.
 * Both passes take docFolder as their base, so it has to be set before they run. The expected
 * values assume a system where paths start with a slash and a backslash may be part of a file
 * name.
 */
#include "common/TestSupport.h"
#include "model/Context.h"
#include <gtest/gtest.h>

using namespace LaunchpadData;

namespace
{
void setBox (Context& context, int boxNo, const juce::String& json)
{
    // Assigning through the reference replaces the whole box. The text is not normalised on the
    // way, so the passes meet exactly the keys and types a test wrote.
    context.getBoxVar (boxNo) = juce::JSON::parse (json);
}

juce::String pathOf (Context& context, int boxNo)
{
    // A box without a filePath also reads as an empty string here, so this cannot tell a missing
    // key from an empty path.
    return context.getBoxVar (boxNo)[IDs::filePath].toString();
}
} // namespace

TEST (FilePaths, WhichStoredPathsCountAsAbsolute)
{
    struct Case { const char* path; bool absolute; };
    // A drive prefix counts only as one letter, a colon and a separator: "C:\x\a.wav" is absolute,
    // while "D:a.wav" has no separator and "1:/a.wav" no letter. Without that rule a take named
    // "12:30 take.wav" would be mistaken for a drive path. A leading slash, "~/" and a double
    // backslash also count as absolute.
    const Case cases[] = {
        { "./a.wav", false }, { "a.wav", false }, { "..\\a.wav", false }, { "sub/a.wav", false },
        { "/a.wav", true },   { "D:a.wav", false }, { "C:\\x\\a.wav", true }, { ".:odd", false },
        { "c:/x/a.wav", true }, { "~/a.wav", true }, { "\\\\server\\a.wav", true },
        { "12:30 take.wav", false }, { "sub/12:30 take.wav", false }, { "1:/a.wav", false }, { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isAbsoluteFilePath (c.path), c.absolute) << c.path;
}

TEST (FilePaths, RelativeAndAbsolutePassesRoundTripAgainstTheProjectFolder)
{
    vbtest::TempFolder temp;
    const auto folder = temp / "project";
    ASSERT_TRUE (folder.createDirectory());

    Context context (temp.get());
    // The project folder differs from the folder given to the Context, which shows which one is
    // the base: a.wav must become "../a.wav", not "a.wav".
    context.settings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);

    // Neither file is created, so this round trip has to work from the path text alone.
    const auto beside = (temp / "a.wav").getFullPathName();
    const auto below = folder.getChildFile ("loops/b.wav").getFullPathName();
    setBox (context, 1, "{\"type\": 5, \"filePath\": \"" + beside + "\"}");
    setBox (context, 2, "{\"type\": 6, \"filePath\": \"" + below + "\"}");
    setBox (context, 3, R"({"type": 6, "filePath": "C:\\x\\c.wav"})"); // Windows drive path: left alone
    setBox (context, 4, R"({"type": 5, "filePath": ""})");
    // Type 1 is not a kind of box the passes rewrite, even when it holds an absolute path. It is
    // compared as whole JSON below, so an added, lost or reordered key would show as well.
    setBox (context, 5, R"({"type": 1, "name": "Note", "no": 60, "filePath": "/n.wav"})");
    // The last box number, to catch a pass that stops short of the final page.
    setBox (context, 512, "{\"type\": 5, \"filePath\": \"" + beside + "\"}");

    ASSERT_TRUE (context.makeFilePathsRelative());
    EXPECT_EQ (pathOf (context, 1), "../a.wav");
    EXPECT_EQ (pathOf (context, 2), "loops/b.wav");
    EXPECT_EQ (pathOf (context, 3), "C:\\x\\c.wav");
    EXPECT_EQ (pathOf (context, 4), "");
    EXPECT_EQ (juce::JSON::toString (context.getBoxVar (5), true),
               R"({"type": 1, "name": "Note", "no": 60, "filePath": "/n.wav"})");
    EXPECT_EQ (pathOf (context, 512), "../a.wav");

    // A second relative pass changes nothing.
    ASSERT_TRUE (context.makeFilePathsRelative());
    EXPECT_EQ (pathOf (context, 1), "../a.wav");

    ASSERT_TRUE (context.makeFilePathsAbsolute());
    // The ".." must be folded away: the result is compared as text with the original path, so
    // "project/../a.wav" would fail.
    EXPECT_EQ (pathOf (context, 1), beside);
    EXPECT_EQ (pathOf (context, 2), below);
    EXPECT_EQ (pathOf (context, 3), "C:\\x\\c.wav");
    EXPECT_EQ (pathOf (context, 4), "");
    EXPECT_EQ (pathOf (context, 5), "/n.wav");
    EXPECT_EQ (pathOf (context, 512), beside);
}

TEST (FilePaths, WindowsMadeRelativePathsResolveToTheRealFiles)
{
    vbtest::TempFolder temp;
    const auto folder = temp / "project";
    // Real files are needed here because the test also checks that the resolved path leads to an
    // existing file.
    ASSERT_TRUE (folder.getChildFile ("one-shots").createDirectory());
    const auto beside = temp / "a.wav";
    const auto below = folder.getChildFile ("one-shots/hit.wav");
    for (const auto& file : { beside, below })
        ASSERT_TRUE (vbtest::writeAudioFile (file, 44100.0, 1, 441, vbtest::sine (440.0, 44100.0)));

    Context context (temp.get());
    context.settings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);
    setBox (context, 7, R"({"type": 5, "filePath": "..\\a.wav"})");
    setBox (context, 8, R"({"type": 5, "filePath": ".\\one-shots\\hit.wav"})");
    setBox (context, 9, R"({"type": 6, "filePath": "one-shots/hit.wav"})");

    // The relative pass leaves relative paths as they are, whichever separator they use.
    ASSERT_TRUE (context.makeFilePathsRelative());
    EXPECT_EQ (pathOf (context, 7), "..\\a.wav");

    ASSERT_TRUE (context.makeFilePathsAbsolute());
    EXPECT_EQ (juce::File (pathOf (context, 7)), beside);
    EXPECT_EQ (juce::File (pathOf (context, 8)), below);
    EXPECT_EQ (juce::File (pathOf (context, 9)), below);
    EXPECT_TRUE (juce::File (pathOf (context, 7)).existsAsFile());
    EXPECT_EQ (resolveFilePath ("..\\a.wav", folder.getFullPathName()), beside.getFullPathName());
}

TEST (FilePaths, PassesRefuseAFolderTheyCannotUse)
{
    vbtest::TempFolder temp;
    // No folder, a Windows drive folder and a relative folder all give no usable base on this
    // system. Box 1 holds an absolute path and box 2 a relative one, so each pass would have
    // something to rewrite if it did not refuse first.
    for (const auto* docFolder : { "", "C:\\x\\proj", "relative/folder" })
    {
        SCOPED_TRACE (docFolder);
        Context context (temp.get());
        context.settings.setProperty (IDs::docFolder, docFolder, nullptr);
        setBox (context, 1, R"({"type": 5, "filePath": "/x/a.wav"})");
        setBox (context, 2, R"({"type": 5, "filePath": "..\\b.wav"})");

        EXPECT_FALSE (context.makeFilePathsRelative());
        EXPECT_FALSE (context.makeFilePathsAbsolute());
        EXPECT_EQ (pathOf (context, 1), "/x/a.wav");
        EXPECT_EQ (pathOf (context, 2), "..\\b.wav");
    }
}

TEST (FilePaths, ANameWithAColonStaysRelativeToTheProjectFolder)
{
    vbtest::TempFolder temp;
    const auto folder = temp / "project";
    // The part before the colon has two digits and follows a folder name, so it is no drive.
    // Taking it for one would make the absolute pass leave the path unresolved.
    const auto take = folder.getChildFile ("takes/12:30 take.wav");
    ASSERT_TRUE (take.getParentDirectory().createDirectory());

    Context context (temp.get());
    context.settings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);
    setBox (context, 1, R"({"type": 5, "filePath": "takes/12:30 take.wav"})");

    ASSERT_TRUE (context.makeFilePathsAbsolute());
    EXPECT_EQ (pathOf (context, 1), take.getFullPathName());
    ASSERT_TRUE (context.makeFilePathsRelative());
    EXPECT_EQ (pathOf (context, 1), "takes/12:30 take.wav");
    EXPECT_EQ (resolveFilePath ("takes/12:30 take.wav", folder.getFullPathName()), take.getFullPathName());
}

// A backslash is an ordinary character of a file name here: a path that names an existing file as
// written is used as written, absolute or relative, through both passes; a path that names nothing
// as written is a Windows-made one, its backslashes separators.
TEST (FilePaths, ABackslashInAnExistingFilesNameIsKept)
{
    vbtest::TempFolder temp;
    const auto folder = temp / "project";
    const auto literal = folder.getChildFile ("back\\slash.wav");
    const auto windowsMade = folder.getChildFile ("back/slash.wav");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (literal.replaceWithText ("x"));
    // Proves that the backslash stayed inside the file name. Had it been split, the parent would
    // be project/back and the checks below would not test a literal backslash.
    ASSERT_EQ (literal.getParentDirectory(), folder);

    EXPECT_EQ (localFilePath (literal.getFullPathName()), literal.getFullPathName());
    // Nothing is called "\other.wav" here, so the backslash is read as a separator, unlike in the
    // line above where the file exists.
    EXPECT_EQ (localFilePath (folder.getFullPathName() + "\\other.wav"), folder.getFullPathName() + "/other.wav");
    EXPECT_EQ (localFilePath ("C:\\s\\a.wav"), "C:/s/a.wav");
    // Converting twice must equal converting once, or a path that passes through several callers
    // would change on the way.
    EXPECT_EQ (localFilePath (localFilePath (literal.getFullPathName())), literal.getFullPathName());
    EXPECT_EQ (resolveFilePath ("back\\slash.wav", folder.getFullPathName()), literal.getFullPathName());
    EXPECT_EQ (resolveFilePath ("back\\other.wav", folder.getFullPathName()), folder.getFullPathName() + "/back/other.wav");

    Context context (temp.get());
    context.settings.setProperty (IDs::docFolder, folder.getFullPathName(), nullptr);
    // JSON::toString adds the quotes and escapes the backslash; pasted in raw, "\s" would not be a
    // valid JSON escape.
    context.getBoxVar (1) = juce::JSON::parse ("{\"type\": 5, \"filePath\": " + juce::JSON::toString (literal.getFullPathName()) + "}");
    ASSERT_TRUE (context.makeFilePathsRelative());
    EXPECT_EQ (pathOf (context, 1), "back\\slash.wav");
    ASSERT_TRUE (context.makeFilePathsAbsolute());
    EXPECT_EQ (pathOf (context, 1), literal.getFullPathName());

    // Once a file of the Windows-made reading exists too, the name as written still wins.
    ASSERT_TRUE (windowsMade.create());
    EXPECT_EQ (resolveFilePath ("back\\slash.wav", folder.getFullPathName()), literal.getFullPathName());
}
