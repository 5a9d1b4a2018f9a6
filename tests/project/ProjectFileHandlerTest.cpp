/*
 * Drives the project file handler the way the File menu does, by sending commands over the modal
 * bus, and checks what it leaves behind: dialogs asked, events sent, settings, playback and bytes
 * on disk. A test scripts the file chooser's answer first, then sends the command, lets the
 * message loop settle and reads what the rig recorded. Where the handler asks a question, the flow
 * stops until the test replies. Opening goes on to load audio after the file is read, so those
 * tests also wait for the loader before looking at voices.
 */
#include "ProjectFileRig.h"
#include "ProjectFixture.h"
#include "project/ProjectExport.h"
#include "project/ProjectRender.h"
#include "editor/KrAudioProcessorEditor.h"
#include "model/LaunchpadData.h"
#include <algorithm>
#include <sys/stat.h>

using namespace vbtest;

namespace
{
// The load error names the file and the reason.
void expectLoadError (const juce::StringArray& alerts, const juce::File& file)
{
    // A fatal assertion leaves this helper alone, not the calling test; it keeps alerts[0] from
    // being read when there is none.
    ASSERT_EQ (alerts.size(), 1) << alerts.joinIntoString ("\n");
    // The rig records an alert as title and message joined by a bar.
    const auto start = "File Loading Error|Apologies! We encountered an error while loading the file '" + file.getFileName() + "': ";
    EXPECT_TRUE (alerts[0].startsWith (start)) << alerts[0];
    // At least six characters must follow the fixed text, so an empty or token reason fails.
    EXPECT_GT (alerts[0].length(), start.length() + 5) << "a reason follows: " << alerts[0];
}

// Writes a tenth of a second of mono sound (4410 frames at 44100 Hz) and returns the same file, so
// that the call can stand inside an expression. The check is an EXPECT because ASSERT needs a
// function returning void.
juce::File makeSine (const juce::File& file)
{
    // Callers may name a file in a folder that does not exist yet, as the Windows test does with
    // "loops".
    file.getParentDirectory().createDirectory();
    EXPECT_TRUE (writeAudioFile (file, 44100.0, 1, 4410, sine (110.0, 44100.0)));
    return file;
}

// A project folder holding kick.wav, and a rig whose box 1 plays it, saved there as Song.vbk
// through the File menu's Save (which falls back to Save As for a project never saved).
struct SavedProject
{
    // The optional callback runs after the box and folder are set and before the save, so whatever
    // it changes ends up in Song.vbk.
    explicit SavedProject (std::function<void (ProjectFileRig&)> prepare = {})
    {
        wav = makeSine (folder / "kick.wav");
        rig.context().getBoxVar (1) = sampleBox (1, wav.getFullPathName());
        rig.settings().setProperty (IDs::docFolder, folder.get().getFullPathName(), nullptr);
        // The default argument is an empty std::function, which would throw if called.
        if (prepare)
            prepare (rig);
        // The answer has to be queued before the command that opens the chooser.
        rig.choosers.answer (folder / "Song"); // typed without the extension
        rig.command (ModalTypes::saveProject);
        rig.settle();
        file = folder / "Song.vbk";
        // Fatal assertions cannot be used in a constructor, so a failed save is reported here and
        // the test goes on.
        EXPECT_TRUE (file.existsAsFile());
    }

    // Declared before the rig, so it is destroyed after it: the rig's processor is gone before its
    // folder is.
    TempFolder folder;
    ProjectFileRig rig;
    juce::File wav, file;
};

// Returns the entry's full text, signature included. A failed read marks the test as failed, but
// the caller still goes on with whatever the text holds.
juce::String entryOf (const juce::File& archive)
{
    juce::String text;
    EXPECT_TRUE (ProjectArchive::readStateEntry (archive, text).wasOk()) << archive.getFullPathName();
    return text;
}

// A file that cannot be read gives an empty block rather than a failure.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

// Takes an index into the recorded events, usually their number noted earlier. With six events, 4
// gives the last two; an index past the end is clamped and gives an empty list.
std::vector<ModalTypes> typesSince (const ProjectFileRig& rig, size_t from)
{
    const auto all = rig.modal.types();
    return std::vector<ModalTypes> (all.begin() + (long) juce::jmin (from, all.size()), all.end());
}

bool contains (const std::vector<ModalTypes>& types, ModalTypes t)
{
    return std::find (types.begin(), types.end(), t) != types.end();
}

// Opens the file through the File menu's Open and waits for its audio.
void openThroughMenu (ProjectFileRig& rig, const juce::File& file)
{
    // Also used with files that are refused, so the wait below has to succeed when no load was
    // started.
    rig.choosers.answer (file);
    rig.command (ModalTypes::openProject);
    rig.settle();
    ASSERT_TRUE (rig.waitForLoad());
}

// The rig's box 1 holds a sound and plays it; its document and name are the "current project", as
// it was saved.
void startPlaying (ProjectFileRig& rig)
{
    // No such file is needed: the voice is started directly below, without the loader. The path
    // serves to recognise the old project later.
    rig.context().getBoxVar (1) = sampleBox (1, "/current/kick.wav");
    rig.settings().setProperty (IDs::fileName, "Current.vbk", nullptr);
    startConstantVoice (*rig.p, 1, 0);
    // Has to come last. The box and the name set above would otherwise count as unsaved changes,
    // and the tests would meet a discard question.
    rig.context().markProjectSaved();
}

// A voice in the list is not enough: the processor also renders, and the first value must exceed
// 0.1, so a voice that has fallen silent counts as not playing.
bool isPlaying (ProjectFileRig& rig)
{
    juce::MidiBuffer midi;
    return rig.context().hasSampleVoice (1) && renderPairs (*rig.p, midi)[0] > 0.1f;
}
} // namespace

// Follows one project through both directions: the archive is first read by a reader separate from
// the project's own code, then opened in a second rig that already plays something else, to show
// that the old project is fully replaced.
TEST (ProjectFileHandler, SavedProjectIsAOneEntryZipThatOpensWithItsAudio)
{
    // Stored as true so that opening the file has to end by showing the arranger, checked at the
    // end.
    SavedProject saved ([] (ProjectFileRig& rig) { rig.settings().setProperty (IDs::timelineActive, true, nullptr); });
    auto& rig = saved.rig;

    ASSERT_EQ (rig.choosers.requests.size(), 1u); // never saved: Save As
    EXPECT_EQ (rig.choosers.requests[0].title, "Save project as");
    EXPECT_EQ (rig.choosers.requests[0].filePatterns, "*.vbk");
    // The proposal joins the docFolder setting and the default name of a project without a file.
    EXPECT_EQ (rig.choosers.requests[0].initialLocation, saved.folder / "New Project.vbk");
    EXPECT_EQ (rig.choosers.requests[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_EQ (rig.spinnerTitles(), "Saving the file...,hide");
    EXPECT_TRUE (rig.alerts.isEmpty());
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
    EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), saved.folder.get().getFullPathName());
    EXPECT_EQ (rig.context().projectFilePath, saved.file.getFullPathName());

    // Read independently of ProjectArchive, so a mistake made alike in its writer and reader would
    // still show.
    const auto py = readWithPython (saved.file);
    ASSERT_TRUE (py.isObject());
    EXPECT_EQ ((int) py["count"], 1);
    EXPECT_EQ (py["name"].toString(), "velbrook.file");
    // Method 8 is deflate in the zip format.
    EXPECT_EQ ((int) py["method"], 8);
    EXPECT_TRUE ((bool) py["crcOk"]);
    EXPECT_TRUE ((bool) py["crlfOnly"]);
    EXPECT_EQ ((int) py["length"], (int) py["size"]);
    const auto entry = entryOf (saved.file);
    // Sizes in the archive are in bytes, so the text is measured as UTF-8 and not in characters.
    EXPECT_EQ ((int) py["size"], (int) entry.getNumBytesAsUTF8());
    EXPECT_TRUE (verifySignature (rig.context().signingKey, entry));
    EXPECT_FALSE (entry.contains ("windowScale"));

    ProjectFileRig other;
    startPlaying (other);
    openThroughMenu (other, saved.file);
    // Opening stops playback once, not again when the audio load begins.
    EXPECT_EQ (other.playbackStops, 1);
    ASSERT_EQ (other.choosers.requests.size(), 1u);
    EXPECT_EQ (other.choosers.requests[0].title, "Open file");
    EXPECT_EQ (other.choosers.requests[0].filePatterns, "*.vbk");
    EXPECT_EQ (other.choosers.requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_TRUE (other.questions.empty()); // the signature matched
    EXPECT_TRUE (other.alerts.isEmpty()) << other.alerts.joinIntoString ("\n");
    // The spinner is shown twice, first for reading the file and then for loading its audio. Only
    // the beginning is compared, because further loader titles may follow.
    EXPECT_TRUE (other.spinnerTitles().startsWith ("Loading the file...,hide,Loading data...")) << other.spinnerTitles();
    EXPECT_TRUE (other.spinnerHidden());
    EXPECT_EQ (other.modal.types().back(), ModalTypes::showArranger); // the loaded timelineActive
    EXPECT_EQ (other.settings()[IDs::fileName].toString(), "Song.vbk");
    EXPECT_EQ (other.context().projectFilePath, saved.file.getFullPathName());
    EXPECT_EQ (other.context().getBoxVar (1)[IDs::filePath].toString(), saved.wav.getFullPathName());
    EXPECT_TRUE (other.context().hasSampleVoice (1));
    EXPECT_EQ (other.context().sampleStore.size(), 1u); // the old project's audio is gone
}

// The first half saves in place without a dialog; the second deletes the file behind the project's
// back, so the remembered path is no longer enough and Save has to ask.
TEST (ProjectFileHandler, SaveWritesOverTheProjectFileAndFallsBackToSaveAsWhenItIsGone)
{
    SavedProject saved;
    auto& rig = saved.rig;
    // Drops what the fixture's own Save As recorded, so that the counts below belong to the saves
    // made here.
    rig.choosers.requests.clear();
    rig.modal.events.clear();

    rig.settings().setProperty (IDs::bpm, 133, nullptr);
    rig.command (ModalTypes::saveProject);
    rig.settle();
    EXPECT_TRUE (rig.choosers.requests.empty());
    EXPECT_TRUE (rig.questions.empty());
    EXPECT_EQ (rig.spinnerTitles(), "Saving the file...,hide");
    EXPECT_FALSE (contains (rig.modal.types(), ModalTypes::refreshViews));
    // Settings are stored as attributes of the state's XML, so a changed tempo can be found as
    // plain text.
    EXPECT_TRUE (entryOf (saved.file).contains ("bpm=\"133\""));

    saved.file.deleteFile();
    // Without a file chosen, the missing project file must not be created again.
    rig.choosers.cancelNext();
    rig.command (ModalTypes::saveProject);
    rig.settle();
    ASSERT_EQ (rig.choosers.requests.size(), 1u);
    EXPECT_EQ (rig.choosers.requests[0].title, "Save project as");
    EXPECT_FALSE (saved.file.exists()); // cancelled: nothing written
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
}

// A restored state (a host's session, a preset, the standalone program's settings file) names the
// project's file; Save writes over it without asking only when it is a project archive.
TEST (ProjectFileHandler, SaveNeverWritesOverAFileARestoredStateNames)
{
    TempFolder victims;
    (victims / "notes.txt").replaceWithText ("my notes, not a project");
    (victims / "notes.vbk").replaceWithText ("notes under a project's name");
    // A valid zip with the right extension: only looking for the project entry inside tells it
    // from a project.
    writeZip (victims / "photos.vbk", { { "a.jpg", utf8 ("not a project either") } });

    // The flag decides whether the state names the file by its full path in projectFile, or only
    // through its folder and name. Neither route may lead to an overwrite.
    struct Case { const char* name; const char* fileName; bool withProjectFile; };
    const Case cases[] = {
        { "its own file a text file", "notes.txt", true },
        { "its folder and name a text file", "notes.txt", false },
        { "a text file with the project extension", "notes.vbk", true },
        { "a zip archive of something else", "photos.vbk", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto victim = victims / c.fileName;
        // The later comparison is by content, so a rewrite of the same length would show too.
        const auto before = bytesOf (victim);
        juce::ValueTree state ("saveData");
        state.setProperty (IDs::data, R"({"pages": [[{"type": 1, "no": 60, "name": "Note"}]]})", nullptr);
        state.setProperty (IDs::fileName, c.fileName, nullptr);
        state.setProperty (IDs::docFolder, victims.get().getFullPathName(), nullptr);
        if (c.withProjectFile)
            state.setProperty (IDs::projectFile, victim.getFullPathName(), nullptr);

        ProjectFileRig rig;
        rig.p->restoreSavedState (state.toXmlString(), {});
        // With the chooser cancelled there is no legitimate way to write, so a change to the
        // victim could only come from saving straight over it.
        rig.choosers.cancelNext();
        rig.command (ModalTypes::saveProject);
        rig.settle();
        ASSERT_EQ (rig.choosers.requests.size(), 1u);
        EXPECT_EQ (rig.choosers.requests[0].title, "Save project as");
        EXPECT_EQ (bytesOf (victim), before);
        EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("\n");
    }

    // A real project named the same way is still saved in place, as after a restart.
    SavedProject saved;
    // The counterpart to the cases above, to show that the check does not simply refuse each
    // restored path: the saved rig's state goes into a fresh processor, which then saves without a
    // chooser.
    juce::String text;
    saved.rig.p->serializeState (text, false);
    ProjectFileRig restarted;
    restarted.p->restoreSavedState (text, {});
    restarted.settings().setProperty (IDs::bpm, 141, nullptr);
    restarted.command (ModalTypes::saveProject);
    restarted.settle();
    EXPECT_TRUE (restarted.choosers.requests.empty());
    EXPECT_TRUE (entryOf (saved.file).contains ("bpm=\"141\""));
}

// A project named with 120 emoji (484 bytes with the extension, beyond the file system's 255) is
// proposed under a name cut to fit, which saves; a name with a leading '~' typed without the
// extension is saved under that name in the chosen folder, nothing in the working directory.
TEST (ProjectFileHandler, SaveAsProposesANameThatFitsAndTakesNamesLiterally)
{
    // Entered before anything is saved, so that a name resolved against the working directory
    // would leave a file that the last check finds.
    WorkingDirectoryScope workingDirectory;
    TempFolder folder;
    const auto emoji = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xf0\x9f\x8e\xb5"), 120);
    ProjectFileRig rig;
    rig.context().getBoxVar (1) = sampleBox (1, makeSine (folder / "kick.wav").getFullPathName());
    rig.settings().setProperty (IDs::docFolder, folder.get().getFullPathName(), nullptr);
    rig.settings().setProperty (IDs::fileName, emoji + ".vbk", nullptr);

    // This first Save is cancelled; it is made just to read the proposed location, which the
    // second one then accepts.
    rig.choosers.cancelNext();
    rig.command (ModalTypes::saveProject);
    rig.settle();
    ASSERT_EQ (rig.choosers.requests.size(), 1u);
    const auto proposed = rig.choosers.requests[0].initialLocation;
    EXPECT_EQ (proposed.getParentDirectory(), folder.get());
    const auto name = proposed.getFileName();
    // Dropping ".vbk" must leave a beginning of the original name, which shows that no character
    // was split. An empty name would pass that too, hence the length: more than 40 characters
    // means at least 37 emoji survive, while the 200 bytes below leave room for 49 (49 * 4 + 4).
    EXPECT_TRUE (name.endsWith (".vbk") && emoji.startsWith (name.dropLastCharacters (4)) && name.length() > 40) << name;
    EXPECT_LE (name.getNumBytesAsUTF8(), 200u);

    rig.choosers.answer (proposed);
    rig.command (ModalTypes::saveProject);
    rig.settle();
    EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("\n");
    EXPECT_TRUE (proposed.existsAsFile());
    EXPECT_TRUE (entryOf (proposed).contains ("kick.wav"));
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), name);

    // Built literally, because the framework's getChildFile gives a leading '~' a meaning of its
    // own.
    rig.choosers.answer (literally (folder.get(), "~beat"));
    // Save As is needed here: the project has a file by now, so a plain Save would write over it
    // without asking.
    rig.command (ModalTypes::saveProjectAs);
    rig.settle();
    EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("\n");
    const auto tilde = literally (folder.get(), "~beat.vbk");
    EXPECT_TRUE (tilde.existsAsFile());
    EXPECT_EQ (rig.context().projectFilePath, tilde.getFullPathName());
    // A plain Save has to find the file again from the stored path, so the '~' must survive that
    // way round as well.
    rig.settings().setProperty (IDs::bpm, 97, nullptr);
    rig.command (ModalTypes::saveProject);
    rig.settle();
    EXPECT_TRUE (entryOf (tilde).contains ("bpm=\"97\""));
    EXPECT_TRUE (workingDirectory.contents().isEmpty()) << workingDirectory.contents().joinIntoString (", ");
}

// The copy still carries the original's folder inside it. Save, Reload and Save As must all go by
// the path the file was opened from, otherwise they would touch or propose the original's folder.
TEST (ProjectFileHandler, AProjectOpenedFromACopiedFolderSavesAndReloadsWhereItWasOpened)
{
    SavedProject saved; // relativePaths off: the file stores its folder and full sample paths
    // Taken before the copy is opened, to prove later that the original was not rewritten.
    const auto original = bytesOf (saved.file);
    TempFolder elsewhere;
    const auto copy = elsewhere / "Copy.vbk";
    ASSERT_TRUE (saved.file.copyFileTo (copy));

    ProjectFileRig rig;
    openThroughMenu (rig, copy);
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Copy.vbk");
    EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), saved.folder.get().getFullPathName()); // as stored
    EXPECT_TRUE (rig.context().hasSampleVoice (1));

    rig.settings().setProperty (IDs::bpm, 141, nullptr);
    rig.command (ModalTypes::saveProject);
    rig.settle();
    EXPECT_TRUE (rig.alerts.isEmpty());
    EXPECT_TRUE (entryOf (copy).contains ("bpm=\"141\""));
    EXPECT_EQ (bytesOf (saved.file), original); // the folder inside the file decides nothing
    // This is where a save built from the stored folder and the new name would have landed.
    EXPECT_FALSE ((saved.folder / "Copy.vbk").exists());

    rig.command (ModalTypes::reloadProject);
    // Reload asks even though the project was just saved.
    rig.reply (true);
    ASSERT_TRUE (rig.waitForLoad());
    EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("\n");
    // 141 was written to the copy alone, so reading it back shows which file was reloaded.
    EXPECT_EQ ((int) rig.settings()[IDs::bpm], 141);

    rig.choosers.requests.clear();
    rig.command (ModalTypes::saveProjectAs);
    rig.settle();
    ASSERT_EQ (rig.choosers.requests.size(), 1u);
    EXPECT_EQ (rig.choosers.requests[0].initialLocation, copy);
}

// Runs with relative and with full paths. A relative path can be followed on this system once its
// backslashes are understood; a full "C:\" path cannot, so there only the stored folder and saving
// in place are checked.
TEST (ProjectFileHandler, ProjectsMadeOnWindowsOpenAndSaveWhereTheyAre)
{
    for (const bool relative : { true, false })
    {
        SCOPED_TRACE (relative ? "relative paths" : "full paths");
        TempFolder folder;
        const auto wav = makeSine ((folder / "loops").getChildFile ("kick.wav"));

        // The state text a Windows copy wrote: backslash paths everywhere.
        juce::String text;
        {
            // The writing processor lives in its own scope and is gone before the file is opened;
            // only the text passes from one to the other.
            ProcessorUnderTest windows;
            auto& s = windows.settings();
            s.setProperty (IDs::docFolder, "C:\\Users\\me\\Music\\Set", nullptr);
            s.setProperty (IDs::fileName, "Live Set.vbk", nullptr);
            s.setProperty (IDs::relativePaths, relative, nullptr);
            windows.context().getBoxVar (1) = sampleBox (1, relative ? "loops\\kick.wav" : "C:\\Users\\me\\Music\\Set\\loops\\kick.wav");
            windows->serializeState (text, true);
        }
        const auto file = folder / "Live Set.vbk";
        // Signed with the real key, so that opening does not stop at the signature question.
        ASSERT_TRUE (ProjectArchive::writeProjectFile (file, ProjectArchive::makeEntryText (text, loadSigningKey())).wasOk());

        ProjectFileRig rig;
        openThroughMenu (rig, file);
        EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Live Set.vbk");
        if (relative)
        {
            // With relative paths the folder setting follows the place the file was opened from.
            EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), folder.get().getFullPathName());
            EXPECT_TRUE (rig.context().hasSampleVoice (1)); // "loops\kick.wav" found beside the file
        }
        else
        {
            // With full paths the folder stays as stored, although it means nothing here; the save
            // below must not depend on it.
            EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), "C:\\Users\\me\\Music\\Set");
        }

        rig.settings().setProperty (IDs::bpm, 97, nullptr);
        rig.command (ModalTypes::saveProject);
        rig.settle();
        // The single request is the one made by Open, so Save added none.
        EXPECT_TRUE (rig.choosers.requests.size() == 1u) << "Save asked for a file";
        EXPECT_TRUE (rig.alerts.isEmpty()) << rig.alerts.joinIntoString ("\n");
        EXPECT_TRUE (entryOf (file).contains ("bpm=\"97\""));
    }
}

// Each case writes a file that is broken in one way and opens it over a playing project. The
// refusal must come with an error that gives a reason, and before anything of the current project
// is touched.
TEST (ProjectFileHandler, RefusedArchivesLeaveTheCurrentProjectPlaying)
{
    TempFolder folder;
    // Correctly signed, so that a case is refused for its own defect and not for its signature.
    const auto goodEntry = ProjectArchive::makeEntryText ("<saveData version=\"1\"/>", loadSigningKey());
    // Builds a sound archive and then overwrites the uncompressed size it declares. The text
    // itself stays small, so a refusal has to come from the declared number.
    auto archiveWithDeclaredSize = [&] (juce::uint32 size)
    {
        auto b = ProjectArchive::buildArchive (goodEntry, juce::Time::getCurrentTime());
        auto* d = static_cast<char*> (b.getData());
        // Zip fields are little-endian whatever the machine.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian (size);
        // The local header holds the size at offset 22. The central one is found from the end: 22
        // bytes of end record, 46 of fixed header and 13 of name, then 24 into that header. In a
        // 300-byte archive it starts at 219 and the field is at 243. This holds only for one entry
        // without comment or extra fields.
        for (size_t at : { (size_t) 22, b.getSize() - 22 - 46 - 13 + 24 }) // local and central header
            std::memcpy (d + at, &littleEndian, 4);
        return b;
    };

    // A case writes its own file, because some need raw bytes and one is no regular file at all.
    struct Case { const char* name; std::function<void (const juce::File&)> make; };
    const std::vector<Case> cases = {
        { "damaged archive", [&] (const juce::File& f)
          { auto b = ProjectArchive::buildArchive (goodEntry, juce::Time::getCurrentTime());
            // The compressed data starts after the 30-byte local header and the 13-byte name. A
            // first byte of 0xff announces block type 3, which deflate reserves, so inflating
            // fails at once.
            std::memset (static_cast<char*> (b.getData()) + 43, 0xff, 8);
            f.replaceWithData (b.getData(), b.getSize()); } },
        { "entry name in another case", [&] (const juce::File& f) { writeZip (f, { { "Velbrook.File", utf8 (goodEntry) } }); } },
        { "entry in a subfolder", [&] (const juce::File& f) { writeZip (f, { { "project/velbrook.file", utf8 (goodEntry) } }); } },
        { "plain XML renamed", [&] (const juce::File& f) { f.replaceWithText (goodEntry); } },
        { "oversized entry", [&] (const juce::File& f)
          { auto b = archiveWithDeclaredSize ((juce::uint32) ProjectArchive::maxEntryBytes + 1); f.replaceWithData (b.getData(), b.getSize()); } },
        { "no saved state inside", [&] (const juce::File& f)
          { ProjectArchive::writeProjectFile (f, ProjectArchive::makeEntryText ("just text", loadSigningKey())); } },
        { "a document the normaliser refuses", [&] (const juce::File& f)
          { ProjectArchive::writeProjectFile (f, ProjectArchive::makeEntryText ("<saveData data=\"[1, 2]\" version=\"1\"/>", loadSigningKey())); } },
        // A stored entry changed by one byte inflates to the right length: only its CRC-32 tells,
        // and it must not reach the signature question as if edited by hand.
        { "a changed byte under the CRC-32", [&] (const juce::File& f)
          { writeZip (f, { { "velbrook.file", utf8 (goodEntry) } }, 0);
            // The entry is stored uncompressed, so its text can be found and changed in the file's
            // raw bytes.
            juce::MemoryBlock b;
            f.loadFileAsData (b);
            auto* d = static_cast<char*> (b.getData());
            auto* at = std::search (d, d + b.getSize(), "version", "version" + 7);
            // Without a hit the file would stay valid and the case would test nothing.
            ASSERT_NE (at, d + b.getSize());
            *at = 'V';
            f.replaceWithData (b.getData(), b.getSize()); } },
        { "two entries named velbrook.file", [&] (const juce::File& f)
          { writeZip (f, { { "velbrook.file", utf8 (goodEntry) }, { "velbrook.file", utf8 (goodEntry) } }); } },
        // Opening a pipe for reading would wait for a writer for ever.
        { "a named pipe", [&] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); } },
        // 16 MB of entities outside the document: the framework's reader would take minutes over them.
        { "a state whose notes are 1,600,000 entities", [&] (const juce::File& f)
          { ProjectArchive::writeProjectFile (f, ProjectArchive::makeEntryText (
                "<saveData version='1' projectNotes='" + juce::String::repeatedString ("&#x10FFFF;", 1600000) + "'/>", loadSigningKey()));
            // 1,600,000 entities of ten characters make 16 MB of text, yet the file stays below
            // 100 kB, so its size on disk gives no warning.
            EXPECT_LT (f.getSize(), 100000); } },
        // A few hundred bytes that inflate to text nested 300,000 levels deep: the readers recurse
        // once per level and would run out of stack.
        { "a document nested 300,000 levels deep", [&] (const juce::File& f)
          { ProjectArchive::writeProjectFile (f, ProjectArchive::makeEntryText (
                "<saveData data=\"" + juce::String::repeatedString ("[", 300000) + "\" version=\"1\"/>", loadSigningKey()));
            // The 300,000 brackets repeat so well that they deflate to less than 1 kB.
            EXPECT_LT (f.getSize(), 1000); } },
        { "XML nested 300,000 elements deep", [&] (const juce::File& f)
          { ProjectArchive::writeProjectFile (f, ProjectArchive::makeEntryText (
                "<saveData version=\"1\">" + juce::String::repeatedString ("<a>", 300000), loadSigningKey()));
            // The same for 900,000 characters of opening tags, none of them closed.
            EXPECT_LT (f.getSize(), 2000); } },
    };

    // One rig serves all the cases, so a refusal that left something behind would also upset the
    // next one.
    ProjectFileRig rig;
    startPlaying (rig);
    const auto document = juce::JSON::toString (rig.context().project);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder / (juce::String (c.name).replaceCharacter (' ', '_') + ".vbk");
        c.make (file);
        // The check below wants exactly one alert, so those of the previous case have to go.
        rig.alerts.clear();
        openThroughMenu (rig, file);
        expectLoadError (rig.alerts, file);
        // The refusal comes before the signature is questioned; a broken file must not be offered
        // for opening.
        EXPECT_TRUE (rig.questions.empty());
        EXPECT_TRUE (rig.spinnerHidden());
        EXPECT_FALSE (rig.handler->isTimerRunning());
        // Compared as text with the snapshot taken before the loop, so a partly applied document
        // would show.
        EXPECT_EQ (juce::JSON::toString (rig.context().project), document);
        EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Current.vbk");
        EXPECT_TRUE (isPlaying (rig));
    }
}

// The text is changed but its signature is not, which leaves a sound archive with a mismatch. The
// user decides: declining keeps the current project playing, and confirming loads the edited text.
TEST (ProjectFileHandler, AFileEditedOutsideAsksAndOnlyOKOpensIt)
{
    SavedProject saved;
    auto entry = entryOf (saved.file);
    // The replacement is case-sensitive: the box's name changes while the path to kick.wav stays,
    // so the audio can still be found afterwards.
    const auto edited = entry.replace ("Kick", "Kack"); // the signature stays the old text's
    // Guards the test itself: if nothing was replaced, the signature would still match.
    ASSERT_NE (edited, entry);
    ASSERT_TRUE (ProjectArchive::writeProjectFile (saved.file, edited).wasOk());

    ProjectFileRig rig;
    startPlaying (rig);
    rig.choosers.answer (saved.file); // twice: declined, then opened
    rig.choosers.answer (saved.file);
    rig.command (ModalTypes::openProject);
    rig.settle();
    ASSERT_EQ (rig.questions.size(), 1u);
    EXPECT_EQ (rig.questions[0].title, "File signature error");
    EXPECT_EQ (rig.questions[0].message, "The file 'Song.vbk' seem to be corrupted. Are you sure you want to open this file?");
    EXPECT_EQ (rig.questions[0].confirmText, "OK");
    EXPECT_TRUE (rig.spinnerHidden());

    rig.reply (false);
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Current.vbk");
    EXPECT_EQ (rig.context().getBoxVar (1)[IDs::filePath].toString(), "/current/kick.wav");
    EXPECT_TRUE (isPlaying (rig));

    rig.command (ModalTypes::openProject);
    rig.settle();
    rig.reply (true);
    ASSERT_TRUE (rig.waitForLoad());
    // The edited name shows that the text from the file was loaded as it stands.
    EXPECT_EQ (rig.context().getBoxVar (1)[IDs::name].toString(), "Kack");
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
    EXPECT_TRUE (rig.context().hasSampleVoice (1));
}

// The spinner appears while the chooser is open and has to go when it is cancelled. No audio load
// follows, so there is no second title.
TEST (ProjectFileHandler, CancelledOpenOnlyShowsAndHidesTheSpinner)
{
    ProjectFileRig rig;
    startPlaying (rig);
    // Set after the project was marked as saved, yet it does not count as a change: it closes the
    // page editor without causing a question.
    rig.settings().setProperty (IDs::pageEdited, true, nullptr);
    rig.choosers.cancelNext();
    rig.command (ModalTypes::openProject);
    EXPECT_TRUE (rig.questions.empty()); // nothing changed: no discard question
    rig.settle();
    EXPECT_EQ (rig.spinnerTitles(), "Loading the file...,hide");
    EXPECT_TRUE (contains (rig.modal.types(), ModalTypes::hidePageEditor));
    EXPECT_TRUE (rig.alerts.isEmpty());
    EXPECT_TRUE (isPlaying (rig));
}

// Playback stops as soon as the command arrives, before the question is answered. Cancelling then
// leaves the document and its loaded voice alone and sends no further event.
TEST (ProjectFileHandler, NewOpenAndReloadAskWhileChangedAndCancelOnlyStopsPlayback)
{
    for (const auto command : { ModalTypes::newProject, ModalTypes::openProject, ModalTypes::reloadProject })
    {
        ProjectFileRig rig;
        startPlaying (rig);
        // Has to follow startPlaying, which marks the project as saved at its end.
        rig.settings().setProperty (IDs::bpm, 133, nullptr); // changed since
        const auto document = juce::JSON::toString (rig.context().project);
        rig.command (command);
        EXPECT_EQ (rig.playbackStops, 1);
        ASSERT_EQ (rig.questions.size(), 1u);
        EXPECT_EQ (rig.questions[0].title, "Warning");
        EXPECT_EQ (rig.questions[0].message, "Are you sure you want to discard your changes?");
        EXPECT_EQ (rig.questions[0].confirmText, "OK");
        // Taken with the question already open, so that only events caused by the reply are
        // counted.
        const auto before = rig.modal.events.size();
        rig.reply (false);
        rig.settle();
        EXPECT_TRUE (typesSince (rig, before).empty());
        EXPECT_EQ (juce::JSON::toString (rig.context().project), document);
        EXPECT_TRUE (rig.context().hasSampleVoice (1));
    }

    // Unchanged: New and Open go ahead without asking; Reload, a discard by its nature, asks.
    ProjectFileRig rig;
    // A fresh rig counts as unchanged, although it was never saved.
    rig.choosers.cancelNext();
    rig.command (ModalTypes::openProject);
    rig.settle();
    EXPECT_TRUE (rig.questions.empty());
    EXPECT_EQ (rig.choosers.requests.size(), 1u);
    rig.command (ModalTypes::newProject);
    EXPECT_TRUE (rig.questions.empty());
    rig.command (ModalTypes::reloadProject);
    EXPECT_EQ (rig.questions.size(), 1u);
}

TEST (ProjectFileHandler, ReloadWithoutItsFileSaysSo)
{
    ProjectFileRig rig;
    TempFolder folder;
    // An empty folder, so that the default name certainly leads to no file.
    rig.settings().setProperty (IDs::docFolder, folder.get().getFullPathName(), nullptr);
    rig.command (ModalTypes::reloadProject); // after New: "New Project.vbk", never saved
    // The question comes first here too; the missing file is told after the confirmation.
    rig.reply (true);
    EXPECT_EQ (rig.alerts.joinIntoString ("\n"), "File Not Found|The file 'New Project.vbk' could not be found.");
}

// Sets values that New must reset beside values it must keep, then compares the events in their
// exact order.
TEST (ProjectFileHandler, NewProjectReplacesTheProjectInOrderAndKeepsTheRest)
{
    ProjectFileRig rig;
    TempFolder folder;
    startPlaying (rig);
    auto& s = rig.settings();
    for (const auto* key : { &IDs::timelineActive, &IDs::boxEdited, &IDs::timelineStartActive, &IDs::timelineEndActive })
        s.setProperty (*key, true, nullptr);
    // The page falls back to 0, while the tempo and the folder set below outlast the new project.
    s.setProperty (IDs::pageNo, 3, nullptr);
    s.setProperty (IDs::bpm, 133, nullptr);
    s.setProperty (IDs::docFolder, folder.get().getFullPathName(), nullptr);
    s.setProperty (IDs::newProjectName, "Old Name", nullptr);
    std::vector<int> launchpadEvents;
    const int sub = rig.context().launchpadBus.subscribe ([&] (const LaunchpadEvent& e) { launchpadEvents.push_back (e.type); });

    rig.command (ModalTypes::newProject);
    // Noted between the question and its answer, so the list below starts with the first event of
    // the replacement.
    const auto before = rig.modal.events.size();
    rig.reply (true);
    // The callback writes to a local vector that is destroyed before the rig, so it must not stay
    // subscribed.
    rig.context().launchpadBus.unsubscribe (sub);

    const std::vector<ModalTypes> expected { ModalTypes::hideArranger, ModalTypes::hideBoxEditor,
                                             ModalTypes::projectNameChanged, ModalTypes::refreshViews };
    EXPECT_EQ (typesSince (rig, before), expected);
    // The third event, projectNameChanged, carries the new name as its value.
    EXPECT_EQ (rig.modal.events[before + 2].second.toString(), "New Project");
    EXPECT_EQ (launchpadEvents, std::vector<int> { LaunchpadEvent::refreshDevice });
    EXPECT_FALSE ((bool) s[IDs::timelineStartActive]);
    EXPECT_FALSE ((bool) s[IDs::timelineEndActive]);
    EXPECT_EQ ((int) s[IDs::pageNo], 0);
    EXPECT_EQ (s[IDs::fileName].toString(), "New Project.vbk");
    EXPECT_EQ (s[IDs::newProjectName].toString(), "New Project");
    EXPECT_EQ ((int) s[IDs::bpm], 133);
    EXPECT_EQ (s[IDs::docFolder].toString(), folder.get().getFullPathName());
    // Compared as JSON, because two juce::var objects are equal only when they refer to the same
    // object.
    EXPECT_EQ (juce::JSON::toString (rig.context().project), juce::JSON::toString (LaunchpadData::createDefault()));
    EXPECT_TRUE (rig.context().voices.empty());
    EXPECT_TRUE (rig.context().sampleStore.empty());

    // The project has lost its file, so Save asks again and proposes the kept folder with the
    // default name.
    rig.command (ModalTypes::saveProject); // never saved
    rig.settle();
    ASSERT_EQ (rig.choosers.requests.size(), 1u);
    EXPECT_EQ (rig.choosers.requests[0].initialLocation, folder / "New Project.vbk");
}

// The same Save As runs twice, first declined and then confirmed. The state is checked while the
// question is open, so the second round also proves that declining changed nothing.
TEST (ProjectFileHandler, SaveAsChangesNothingUntilTheOverwriteIsConfirmed)
{
    // With relative paths a save into another folder has to rewrite the box's path, or it would no
    // longer lead to the sound.
    SavedProject saved ([] (ProjectFileRig& rig) { rig.settings().setProperty (IDs::relativePaths, true, nullptr); });
    auto& rig = saved.rig;
    const auto storedPath = rig.context().getBoxVar (1)[IDs::filePath].toString();
    EXPECT_EQ (storedPath, "kick.wav");

    TempFolder other;
    const auto target = other / "Other.vbk";
    target.replaceWithText ("someone else's file");
    for (const bool confirmed : { false, true })
    {
        rig.choosers.answer (target);
        rig.command (ModalTypes::saveProjectAs);
        rig.settle();
        // One in both rounds, since a reply takes the question off the list.
        ASSERT_EQ (rig.questions.size(), 1u);
        EXPECT_EQ (rig.questions[0].title, "Warning");
        EXPECT_EQ (rig.questions[0].message, "The file 'Other.vbk' already Exists. \nAre you sure you want to overwrite it?");
        EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), saved.folder.get().getFullPathName());
        EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
        EXPECT_EQ (rig.context().getBoxVar (1)[IDs::filePath].toString(), storedPath);
        rig.reply (confirmed);
    }
    EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), other.get().getFullPathName());
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Other.vbk");
    EXPECT_EQ (rig.context().projectFilePath, target.getFullPathName());

    // The stored path leads from the new folder to the same sound.
    ProjectFileRig reader;
    openThroughMenu (reader, target);
    const auto moved = reader.context().getBoxVar (1)[IDs::filePath].toString();
    EXPECT_NE (moved, "kick.wav");
    // Resolved against the new file's folder, the rewritten path must arrive at the original
    // sound, which was not copied.
    EXPECT_EQ (other.get().getChildFile (moved), saved.wav);
    EXPECT_TRUE (reader.context().hasSampleVoice (1));
}

// Lets the write itself fail, once over the project's own file and once to a new name. Neither may
// damage the old file, leave a partial one or move the project to the new path.
TEST (ProjectFileHandler, AFailedSaveShowsSaveErrorAndKeepsTheOldFile)
{
    SavedProject saved;
    auto& rig = saved.rig;
    const auto original = bytesOf (saved.file);
    // Ignores the file it is given. On Linux /dev/full can be opened but refuses writes for lack
    // of space, and with a 32768-byte buffer a small archive meets that error only when it is
    // flushed.
    rig.handler->openArchiveStream = [] (const juce::File&)
    { return std::make_unique<juce::FileOutputStream> (juce::File ("/dev/full"), 32768); };

    rig.settings().setProperty (IDs::bpm, 150, nullptr);
    rig.command (ModalTypes::saveProject);
    rig.settle();
    ASSERT_EQ (rig.alerts.size(), 1);
    EXPECT_TRUE (rig.alerts[0].startsWith ("Save Error|The project could not be saved to 'Song.vbk': the file could not be written"))
        << rig.alerts[0];
    EXPECT_TRUE (rig.spinnerHidden());
    EXPECT_EQ (bytesOf (saved.file), original);

    TempFolder other;
    rig.alerts.clear();
    rig.choosers.answer (other / "Moved.vbk");
    rig.command (ModalTypes::saveProjectAs);
    rig.settle();
    ASSERT_EQ (rig.alerts.size(), 1);
    EXPECT_TRUE (rig.alerts[0].startsWith ("Save Error|The project could not be saved to 'Moved.vbk': ")) << rig.alerts[0];
    EXPECT_FALSE ((other / "Moved.vbk").exists());
    // Two counts, because the first skips hidden files and a temporary file might have a name
    // beginning with a dot.
    EXPECT_EQ (other.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
                   + other.get().getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
    EXPECT_EQ (rig.settings()[IDs::docFolder].toString(), saved.folder.get().getFullPathName());
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
    EXPECT_EQ (rig.context().projectFilePath, saved.file.getFullPathName());
    EXPECT_TRUE (rig.spinnerHidden());
}

// First come paths that must be dropped silently, then a valid one declined and accepted, and at
// last one that needs no question because nothing has changed since.
TEST (ProjectFileHandler, APendingProjectAsksFirstWhenThereAreUnsavedChanges)
{
    SavedProject saved;
    const auto upper = saved.folder / "Upper.VBK";
    ASSERT_TRUE (saved.file.copyFileTo (upper));
    // A real project under another extension, so it is the name that rules it out and not the
    // content.
    const auto wav = saved.folder / "Song.wav";
    ASSERT_TRUE (saved.file.copyFileTo (wav));

    ProjectFileRig rig;
    startPlaying (rig);
    rig.context().getBoxVar (1).getDynamicObject()->setProperty (IDs::vol, 50); // an edit since the last save
    // In order: no path, a missing file, a wrong extension, a relative path and a folder.
    for (const auto& ignored : { juce::String(), (saved.folder / "gone.vbk").getFullPathName(), wav.getFullPathName(),
                                 juce::String ("relative/Song.vbk"), saved.folder.get().getFullPathName() })
    {
        rig.context().pendingProjectPath = ignored;
        rig.command (ModalTypes::openPendingProject);
        // The path is used up even when it is ignored, so a later command cannot open it
        // unexpectedly.
        EXPECT_TRUE (rig.context().pendingProjectPath.isEmpty());
        EXPECT_EQ (rig.playbackStops, 0) << ignored;
        EXPECT_TRUE (rig.questions.empty()) << ignored;
    }

    EXPECT_TRUE (rig.context().isProjectChanged());
    rig.context().pendingProjectPath = saved.file.getFullPathName();
    rig.command (ModalTypes::openPendingProject);
    ASSERT_EQ (rig.questions.size(), 1u);
    EXPECT_EQ (rig.questions[0].message, "Are you sure you want to discard your changes?");
    rig.reply (false);
    // Unlike New, Open and Reload, this command leaves playback alone until the question is
    // confirmed.
    EXPECT_EQ (rig.playbackStops, 0);
    EXPECT_TRUE (isPlaying (rig));

    // Has to be set again, because the declined command has already taken it.
    rig.context().pendingProjectPath = saved.file.getFullPathName();
    rig.command (ModalTypes::openPendingProject);
    rig.reply (true);
    ASSERT_TRUE (rig.waitForLoad());
    EXPECT_EQ (rig.playbackStops, 1);
    EXPECT_TRUE (rig.spinnerTitles().contains ("Loading the file...,hide,Loading data..."));
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Song.vbk");
    EXPECT_FALSE (rig.context().isProjectChanged());

    // Nothing changed since: the next one opens without a question, its extension in any case.
    rig.context().pendingProjectPath = upper.getFullPathName();
    rig.command (ModalTypes::openPendingProject);
    EXPECT_TRUE (rig.questions.empty());
    ASSERT_TRUE (rig.waitForLoad());
    // Counted over the whole test: one stop for each of the two projects that were really opened.
    EXPECT_EQ (rig.playbackStops, 2);
    EXPECT_EQ (rig.settings()[IDs::fileName].toString(), "Upper.VBK");
    EXPECT_EQ (rig.context().projectFilePath, upper.getFullPathName());
}

TEST (ProjectFileHandler, TheSpinnerCutsLongNamesAndAPlugInAdoptsTheHostTempo)
{
    // The cut keeps 50 characters and adds three dots, 53 in all, so a name of 53 gains nothing
    // from it and stays whole; 54 is the first length to be cut.
    EXPECT_EQ (ProjectFileHandler::spinnerFileName (juce::String::repeatedString ("a", 53)), juce::String::repeatedString ("a", 53));
    EXPECT_EQ (ProjectFileHandler::spinnerFileName (juce::String::repeatedString ("a", 54)), juce::String::repeatedString ("a", 50) + "...");
    // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would see 106
    // and cut the name.
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("é"), 53); // characters, not bytes
    EXPECT_EQ (ProjectFileHandler::spinnerFileName (accented), accented);

    SavedProject saved ([] (ProjectFileRig& rig) { rig.settings().setProperty (IDs::bpm, 120, nullptr); });
    struct Case { juce::AudioProcessor::WrapperType type; double host; int expected; };
    // The project is saved at 120. As a plug-in, a host at 119.5 ends at the same whole number,
    // 201.2 is not taken over and 130.4 becomes 130; the standalone program ignores the host's
    // tempo.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST3, 119.5, 120 },
        { juce::AudioProcessor::wrapperType_VST3, 201.2, 120 },
        { juce::AudioProcessor::wrapperType_VST3, 130.4, 130 },
        { juce::AudioProcessor::wrapperType_Standalone, 130.4, 120 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.host) + (c.type == juce::AudioProcessor::wrapperType_Standalone ? " standalone" : " plug-in"));
        ProjectFileRig rig (c.type);
        // Set before the file is opened, since the tempo is adopted as part of opening.
        rig.p->hostBpm = c.host;
        openThroughMenu (rig, saved.file);
        EXPECT_EQ ((int) rig.settings()[IDs::bpm], c.expected);
        bool converted = false;
        // Looks through all events, since others surround the command; its code is read only from
        // events of the matching type.
        for (const auto& e : rig.modal.events)
            converted = converted || (e.first == ModalTypes::launchpadCommand && getLaunchpadCommandCode (e.second) == 11);
        // The command goes out exactly when the tempo really changed, so a host already at 120
        // causes none.
        EXPECT_EQ (converted, c.expected != 120);
        EXPECT_TRUE (rig.spinnerHidden());
    }
}

TEST (ProjectFileHandler, OnlyTheTableCommandsAreHandled)
{
    ProjectFileRig rig;
    int renders = 0, exports = 0;
    // Replacing the two callbacks shows that the commands are passed on, without starting a real
    // render or export.
    rig.handler->renderProject = [&] { ++renders; };
    rig.handler->exportProject = [&] { ++exports; };
    rig.command (ModalTypes::renderAudio);
    rig.command (ModalTypes::exportProject);
    // These travel on the same bus but are not the handler's to answer. It sends refreshViews
    // itself, so reacting to that could feed back.
    for (const auto other : { ModalTypes::refreshViews, ModalTypes::showSpinner, ModalTypes::launchpadCommand, ModalTypes::hideMediaExplorer })
        rig.command (other);
    rig.settle();
    EXPECT_EQ (renders, 1);
    EXPECT_EQ (exports, 1);
    EXPECT_TRUE (rig.choosers.requests.empty());
    EXPECT_TRUE (rig.questions.empty());
    EXPECT_TRUE (rig.alerts.isEmpty());
    EXPECT_EQ (rig.playbackStops, 0);
}

TEST (ProjectFileHandler, TheEditorOwnsOneHandlerAndItsFileMenuSendsTheCommands)
{
    ProcessorUnderTest p;
    // Counted before the editor exists, as the number to return to once it is gone.
    const int subscribers = p.context().modalBus.getNumSubscribers();
    std::unique_ptr<juce::AudioProcessorEditor> base (p->createEditor());
    auto* editor = dynamic_cast<KrAudioProcessorEditor*> (base.get());
    ASSERT_NE (editor, nullptr);

    // The File menu's project items reach the handler: Save As asks where to save.
    ChooserScript choosers;
    auto fileMenu = editor->controllerPanel.menu.getMenuForIndex (0, "File");
    auto* saveAs = findMenuItem (fileMenu, "Save As");
    ASSERT_NE (saveAs, nullptr);
    // Calling an empty std::function would throw, so a menu item without an action fails here
    // instead.
    ASSERT_TRUE (saveAs->action);
    saveAs->action();
    ASSERT_EQ (choosers.requests.size(), 1u);
    EXPECT_EQ (choosers.requests[0].title, "Save project as");
    // The condition is never true, so the loop simply runs for its 20 ms.
    runMessageLoopUntil ([] { return false; }, 20); // the cancel arrives

    // The processor has to be told before its editor is deleted, or it would keep a pointer to it.
    p->editorBeingDeleted (base.get());
    base.reset();
    EXPECT_EQ (p.context().modalBus.getNumSubscribers(), subscribers) << "the editor, its panel and its handler all unsubscribed";
}

// The handler's own render and export commands answer 40 and 46: an empty arrangement is told, the
// export asks for its folder.
TEST (ProjectFileHandler, RenderAndExportAreTheHandlersOwn)
{
    // The callbacks are left as the handler made them. The single alert comes from the render and
    // the single chooser from the export, so an empty arrangement is reported before a file is
    // asked for.
    ProjectFileRig rig;
    rig.command (ModalTypes::renderAudio);
    rig.command (ModalTypes::exportProject);
    rig.settle();
    ASSERT_EQ (rig.alerts.size(), 1);
    EXPECT_EQ (rig.alerts[0], juce::String (ProjectRender::noContentTitle) + "|" + ProjectRender::noContentMessage);
    ASSERT_EQ (rig.choosers.requests.size(), 1u);
    EXPECT_EQ (rig.choosers.requests[0].title, ProjectExport::chooserTitle);
}
