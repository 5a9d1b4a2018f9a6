#include "ProjectFixture.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/ProjectSignature.h"
#include "project/ProjectArchive.h"
#include "project/ProjectExport.h"
#include "platform/ChildFile.h"
#include "project/SafeFileName.h"
#include "samples/SampleLoader.h"
#include "samples/SampleMetadata.h"
#include "samples/SampleTools.h"

namespace
{
// Counts every change of a tree's properties while it lives.
struct ChangeCounter : juce::ValueTree::Listener
{
    explicit ChangeCounter (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~ChangeCounter() override { tree.removeListener (this); }
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    juce::ValueTree& tree;
    int changes = 0;
};

struct ExportCommand : vbtest::ProjectFixture
{
    ProjectExport exporter { *p };
    vbtest::TempFolder destination;

    ExportCommand()
    {
        context().appSettings.cacheFolder = temp / "cache";
        (temp / "cache").createDirectory();
        settings().setProperty (IDs::relativePaths, false, nullptr);
    }

    // Loads a loop through the loader with the conversion the box asks for.
    void loadConverted (int boxNo, const juce::File& file, std::initializer_list<std::pair<juce::Identifier, juce::var>> conversion)
    {
        file.getParentDirectory().createDirectory();
        if (! file.existsAsFile())
            ASSERT_TRUE (vbtest::writeAudioFile (file, 44100.0, 2, (int) (2 * 4 * 44100 * 60 / 90), vbtest::sine (330.0, 44100.0, 0.4f), 24));
        auto* box = context().getBoxVar (boxNo).getDynamicObject();
        for (const auto& [key, value] : std::initializer_list<std::pair<juce::Identifier, juce::var>> {
                 { IDs::type, 6 }, { IDs::id, boxNo }, { IDs::name, "Groove" }, { IDs::filePath, file.getFullPathName() },
                 { IDs::group, 2 }, { IDs::length, 2 }, { IDs::obpm, 90 }, { IDs::bpm, 120 }, { IDs::loop, true } })
            box->setProperty (key, value);
        for (const auto& [key, value] : conversion)
            box->setProperty (key, value);
        ASSERT_TRUE (p->getSampleLoader().loadFileIntoBox (file.getFullPathName(), boxNo, context().getBoxVar (boxNo), false));
    }

    // The summary comes once the loader wrote the files.
    void exportAs (const juce::String& projectName)
    {
        settings().setProperty (IDs::newProjectName, projectName, nullptr);
        answerNext (destination.get());
        const auto before = alerts.size();
        exporter.exportProject();
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return alerts.size() > before && ! p->getSampleLoader().busy; }, 30000));
        settle();
    }
};

juce::var readExportedDocument (const juce::File& projectFile, juce::String& stateText)
{
    EXPECT_TRUE (ProjectArchive::readStateEntry (projectFile, stateText)) << projectFile.getFullPathName();
    EXPECT_TRUE (verifySignature (loadSigningKey(), stateText));
    stripSignature (stateText);
    auto xml = juce::parseXML (stateText);
    return xml != nullptr ? juce::JSON::parse (xml->getStringAttribute ("data")) : juce::var();
}
} // namespace

// A project with samples of one base name, loops converted in memory and from the converted-sample
// cache, a box marked with an error and one without audio, at master level 50: the files, their
// metadata, the project file, the summary, and the live project untouched. Reopened from the export
// folder, every box plays the same audio at the same tempo and level.
TEST_F (ExportCommand, ExportedProjectPlaysAsTheLiveOne)
{
    loadBox (1, temp / "a/Kick.wav", false, 1, 120, 100.0);
    loadBox (2, temp / "b/Kick.wav", false, 1, 120, 150.0);
    loadConverted (3, temp / "loops/Groove.wav", { { IDs::tempoRatio, 0.75 }, { IDs::transpose, 2.0 } });
    loadConverted (4, temp / "loops/Groove.wav", { { IDs::tempoRatio, 0.75 }, { IDs::transpose, 2.0 }, { IDs::lpf, 5000 } });
    ASSERT_FALSE (p->getSamplePlayer().getBoxSampleBuffer (3).fromCache);
    ASSERT_TRUE (p->getSamplePlayer().getBoxSampleBuffer (4).fromCache);
    loadBox (5, temp / "c/Broken.wav", true, 1, 120, 200.0, { { IDs::error, true } });
    context().getBoxVar (6) = vbtest::box (R"({"type": 5, "id": 6, "name": "Gone"})");
    context().getBoxVar (6).getDynamicObject()->setProperty (IDs::filePath, (temp / "c/Gone.wav").getFullPathName());
    // Edited after its load and not converted yet: its audio carries none of the conversion.
    loadBox (7, temp / "d/Plain.wav", true, 1, 120, 250.0);
    context().getBoxVar (7).getDynamicObject()->setProperty (IDs::tempoRatio, 1.5);
    settings().setProperty (IDs::sampleOverallVol, 50, nullptr);

    const auto documentBefore = juce::JSON::toString (context().project);
    const float masterBefore = context().masterLevel;
    ChangeCounter settingsChanges (settings());
    exportAs ("Live Set");

    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, ProjectExport::chooserTitle);
    EXPECT_EQ (chooser.requests[0].initialLocation, temp.get());
    EXPECT_EQ (chooser.requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories);

    const auto folder = destination / "Live Set";
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, ProjectExport::summaryTitle);
    EXPECT_EQ (alerts[0].second, "Exported 5 file(s) to:\n" + folder.getFullPathName()
                                     + "\n\nLeft out:\nBroken.wav (box 5): its file failed to load\nGone.wav (box 6): no audio is loaded");
    for (const auto* name : { "one-shots/Kick.wav", "one-shots/Kick_2.wav", "loops/Groove.wav", "loops/Groove_2.wav", "Live Set.vbk" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
    EXPECT_EQ (folder.getChildFile ("loops").getNumberOfChildFiles (juce::File::findFiles), 3);

    // The live project, its level and its mirrors are as they were; the settings never moved.
    EXPECT_EQ (juce::JSON::toString (context().project), documentBefore);
    EXPECT_EQ ((int) settings()[IDs::sampleOverallVol], 50);
    EXPECT_EQ (context().masterLevel.load(), masterBefore);
    EXPECT_EQ (settingsChanges.changes, 1) << "only the project name set by the test";

    juce::String text;
    const auto exported = readExportedDocument (folder.getChildFile ("Live Set.vbk"), text);
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("sampleOverallVol"), 100);
    EXPECT_EQ (xml->getStringAttribute ("relativePaths"), "1");
    for (int n : { 3, 4 })
    {
        SCOPED_TRACE (n);
        const auto box = exported["pages"][0][n - 1];
        EXPECT_EQ ((int) box[IDs::obpm], 120);
        EXPECT_EQ ((int) box[IDs::bpm], 120);
        for (const auto* id : { &IDs::tempoRatio, &IDs::transpose, &IDs::lpf, &IDs::stretch, &IDs::hpf })
            EXPECT_FALSE (box.hasProperty (*id)) << id->toString();
    }
    EXPECT_EQ ((double) exported["pages"][0][6][IDs::tempoRatio], 1.5);
    EXPECT_EQ ((int) exported["pages"][0][6][IDs::obpm], 120);
    EXPECT_EQ (exported["pages"][0][0][IDs::filePath].toString(), "one-shots\\Kick.wav");
    EXPECT_EQ (exported["pages"][0][3][IDs::filePath].toString(), "loops\\Groove_2.wav");
    EXPECT_EQ (exported["pages"][0][4][IDs::filePath].toString(), "../../" + temp.get().getFileName() + "/c/Broken.wav")
        << "a box left out keeps its file, relative to the export folder";

    // The loop's metadata carries the tempo of its audio and no conversion.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile ("loops/Groove.wav")));
    ASSERT_NE (reader, nullptr);
    const auto description = parseMetadataJson (readFileMetadata (reader->metadataValues).description);
    EXPECT_EQ ((int) description[IDs::obpm], 120);
    EXPECT_EQ (reader->bitsPerSample, 24u);

    // Reopened: the same audio at master level 100 where the live one plays at 50, at the same tempo.
    vbtest::ProcessorUnderTest reopened;
    reopened->prepareToPlay (44100.0, 512);
    reopened->restoreState (text, folder.getFullPathName());
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return reopened->haveModulesStarted() && ! reopened->getSampleLoader().busy
                                                           && reopened.context().hasSampleVoice (4); }, 20000));
    EXPECT_EQ ((int) reopened.settings()[IDs::sampleOverallVol], 100);
    for (int n : { 1, 2, 3, 4 })
    {
        SCOPED_TRACE (n);
        const auto& live = p->getSamplePlayer().getBoxSampleBuffer (n);
        const auto& back = reopened->getSamplePlayer().getBoxSampleBuffer (n);
        ASSERT_EQ (back.length, live.length);
        EXPECT_EQ ((int) reopened.context().getBoxVar (n)[IDs::bpm], (int) context().getBoxVar (n)[IDs::bpm]);
        float worst = 0.0f;
        for (int ch = 0; ch < live.audio.getNumChannels(); ++ch)
            for (int f = 0; f < (int) live.length; ++f)
                worst = juce::jmax (worst, std::abs (back.audio.getSample (ch, f) - 0.5f * live.audio.getSample (ch, f)));
        EXPECT_LT (worst, 1.0e-5f);
    }

    // A second export into the same folder keeps the first one's files.
    alerts.clear();
    exportAs ("Live Set");
    for (const auto* name : { "one-shots/Kick_3.wav", "one-shots/Kick_4.wav", "loops/Groove_3.wav", "loops/Groove_4.wav" })
        EXPECT_TRUE (folder.getChildFile (name).existsAsFile()) << name;
}

// Names that a host's state can set never leave the chosen folder.
TEST_F (ExportCommand, HostileProjectNamesStayInTheChosenFolder)
{
    loadBox (1, temp / "a/..wav", false);
    struct Case
    {
        const char* projectName;
        const char* folder;
    };
    for (const auto& c : { Case { "../../x", ".._.._x" }, Case { "a/b", "a_b" }, Case { "..", "Export" },
                           Case { "  \x01Tab\tname. . ", "_Tab_name" }, Case { "C:\\Users\\x", "C__Users_x" } })
    {
        SCOPED_TRACE (c.projectName);
        alerts.clear();
        exportAs (c.projectName);
        const auto folder = destination / c.folder;
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_TRUE (folder.getChildFile (juce::String (c.folder) + ".vbk").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("one-shots/Export.wav").existsAsFile()) << "a base name of dots only";
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].second, "Exported 1 file(s) to:\n" + folder.getFullPathName());
    }
    EXPECT_FALSE (destination.get().getParentDirectory().getParentDirectory().getChildFile ("x").exists());
    EXPECT_EQ (destination.get().getNumberOfChildFiles (juce::File::findDirectories), 5);

    // Cancelled: nothing happens.
    alerts.clear();
    answerNext ({});
    exporter.exportProject();
    settle();
    EXPECT_TRUE (alerts.empty());
}

// A name is a name, never a path: a sample "~root.wav" and a project "~beat" (which the framework's
// getChildFile reads as home folders, or as files of the working directory) land in the chosen
// folder under those names, nothing is written anywhere else, the summary counts what the folder
// holds, and it names the boxes left out (a file that failed to load, a box without audio) and why.
TEST_F (ExportCommand, TildeNamesStayNamesInsideTheChosenFolder)
{
    vbtest::WorkingDirectoryScope workingDirectory;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto homeBefore = home.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size();

    loadBox (1, vbtest::literally (temp / "a", "~root.wav"), false);
    loadBox (2, vbtest::literally (temp / "b", "~.wav"), true);
    loadBox (3, temp / "c/Broken.wav", false, 1, 120, 220.0, { { IDs::error, true } });
    context().getBoxVar (4) = vbtest::box (R"({"type": 5, "id": 4, "name": "Gone"})");
    context().getBoxVar (4).getDynamicObject()->setProperty (IDs::filePath, (temp / "c/Gone.wav").getFullPathName());
    exportAs ("~beat");

    EXPECT_TRUE (workingDirectory.contents().isEmpty()) << workingDirectory.contents().joinIntoString (", ");
    EXPECT_EQ (home.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), homeBefore);
    const auto folder = vbtest::literally (destination.get(), "~beat");
    ASSERT_EQ (destination.get().findChildFiles (juce::File::findFilesAndDirectories, false, "*"), juce::Array<juce::File> { folder });

    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].second, "Exported 2 file(s) to:\n" + folder.getFullPathName()
                                     + "\n\nLeft out:\nBroken.wav (box 3): its file failed to load"
                                       "\nGone.wav (box 4): no audio is loaded");
    const auto written = folder.findChildFiles (juce::File::findFiles, true, "*");
    EXPECT_EQ (written.size(), 3) << "two samples and the project file";
    const auto projectFile = vbtest::literally (folder, "~beat.vbk");
    ASSERT_TRUE (projectFile.existsAsFile());

    // Every file the exported project names is there, under the name it names.
    juce::String text;
    const auto exported = readExportedDocument (projectFile, text);
    const std::pair<int, const char*> named[] = { { 1, "one-shots\\~root.wav" }, { 2, "loops\\~.wav" } };
    for (const auto& [n, path] : named)
    {
        SCOPED_TRACE (n);
        EXPECT_EQ (exported["pages"][0][n - 1][IDs::filePath].toString(), path);
        EXPECT_TRUE (vbtest::literally (folder, juce::String (path).replaceCharacter ('\\', '/')).existsAsFile());
    }
}

// A name of 120 characters of four bytes each (480 bytes) is far beyond the file system's 255-byte
// names: the folder, the project file and the samples named after such names are cut to fit, and a
// file that still fails is named in the summary with the system's reason.
TEST_F (ExportCommand, NamesLongInBytesAreCutToWhatTheFileSystemTakes)
{
    const auto emoji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5"), 120);
    const auto cjk = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe9\x9f\xb3"), 70); // a source file name of 214 bytes
    loadBox (1, temp / ("a/" + cjk + ".wav"), false);
    loadBox (2, temp / ("b/" + cjk + ".wav"), false);
    exportAs (emoji);

    const auto name = makeSafeFileName (emoji, "F");
    EXPECT_LT (name.getNumBytesAsUTF8(), 255u - 40u);
    EXPECT_TRUE (emoji.startsWith (name) && name.isNotEmpty());
    const auto folder = destination / name;
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].second, "Exported 2 file(s) to:\n" + folder.getFullPathName() + "\n\n" + nameShortenedNote);
    EXPECT_TRUE (folder.getChildFile (name + ".vbk").existsAsFile());
    const auto sample = makeSafeFileName (cjk, "F");
    for (const auto& file : { sample + ".wav", sample + "_2.wav" })
        EXPECT_TRUE (folder.getChildFile ("one-shots/" + file).existsAsFile()) << file;

    // The subfolder cannot be written to: each file that failed is named, and why.
    alerts.clear();
    const auto blocked = destination / "Blocked";
    ASSERT_TRUE (blocked.createDirectory());
    ASSERT_TRUE (blocked.getChildFile ("one-shots").replaceWithText ("a file where the folder goes"));
    exportAs ("Blocked");
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_TRUE (alerts[0].second.startsWith ("Exported 0 file(s) with 2 error(s) to:\n" + blocked.getFullPathName()
                                              + "\n\nNot written:\none-shots/" + sample + ".wav: Cannot create output file: "))
        << alerts[0].second;
    EXPECT_TRUE (alerts[0].second.contains ("(Not a directory)")) << alerts[0].second;
}

// The files are written by the loader, not the message thread: a busy loader refuses the export,
// the command returns while the job waits for the store (held here), and a job stopped meanwhile
// (a quit, the spinner's cancel) writes no project file and says so.
TEST_F (ExportCommand, TheLoaderWritesTheFilesAndAStoppedExportSaysSo)
{
    loadBox (1, temp / "a/Kick.wav", false);
    auto& loader = p->getSampleLoader();

    loader.busy = true;
    settings().setProperty (IDs::newProjectName, "Busy", nullptr);
    answerNext (destination.get());
    exporter.exportProject();
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! alerts.empty(); }, 10000));
    loader.busy = false;
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0].first, SampleTools::busyTitle);
    EXPECT_FALSE ((destination / "Busy").exists());

    alerts.clear();
    settings().setProperty (IDs::newProjectName, "Stopped", nullptr);
    {
        const juce::ScopedLock held (context().sampleLock);
        answerNext (destination.get());
        exporter.exportProject();
        ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return loader.busy.load(); }, 10000));
        EXPECT_TRUE (alerts.empty());
        loader.requestStop();
    }
    ASSERT_TRUE (vbtest::runMessageLoopUntil ([&] { return ! alerts.empty() && ! loader.busy; }, 30000));
    const auto folder = destination / "Stopped";
    EXPECT_EQ (alerts[0].second, "Exported 0 file(s) to:\n" + folder.getFullPathName()
                                     + "\n\nThe project file was not written: the export was stopped before it ended");
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFiles, true, "*").isEmpty());

    // The next export writes everything.
    alerts.clear();
    exportAs ("Stopped");
    EXPECT_TRUE (folder.getChildFile ("one-shots/Kick.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Stopped.vbk").existsAsFile());
}

TEST (SafeFileName, OnePathComponentOrTheFallback)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Song", "Song" }, { "../../x", ".._.._x" }, { "a/b", "a_b" }, { "..", "F" }, { ".", "F" }, { "", "F" },
        { " . . ", "F" }, { "name...", "name" }, { "a\\b:c", "a_b_c" }, { "\x7f\x1b", "__" }, { ".hidden", ".hidden" },
        { "~root", "~root" }, { "~", "~" }, { "~/x", "~_x" },
    };
    vbtest::TempFolder temp;
    for (const auto& [text, expected] : cases)
    {
        EXPECT_EQ (makeSafeFileName (text, "F"), expected) << text;
        EXPECT_EQ (safeChildOf (temp.get(), text, "F").getParentDirectory(), temp.get()) << text;
        EXPECT_EQ (safeChildOf (temp.get(), text, "F").getFileName(), expected) << text;
    }
    EXPECT_EQ (makeSafeFileName (juce::String::repeatedString ("x", 300), "F").length(), 120);
    // A name that is no single component names no file at all, so a write to it fails where it is.
    for (const auto* name : { "", ".", "..", "a/b", "/" })
        EXPECT_EQ (platform::childFile (temp.get(), name), juce::File()) << name;
    EXPECT_EQ (platform::childFile (temp.get(), "~").getFullPathName(), temp.get().getFullPathName() + "/~");

    // At most 180 bytes, cut between characters (two, three and four bytes each).
    for (const char* character : { "\xc3\xbc", "\xe9\x9f\xb3", "\xf0\x9f\x8e\xb5" })
    {
        const auto one = juce::String (juce::CharPointer_UTF8 (character));
        const auto name = makeSafeFileName (juce::String::repeatedString (one, 120), "F");
        EXPECT_LE (name.getNumBytesAsUTF8(), 180u);
        EXPECT_GT (name.getNumBytesAsUTF8(), 180u - one.getNumBytesAsUTF8());
        EXPECT_EQ (name, juce::String::repeatedString (one, name.length()));
    }
}
