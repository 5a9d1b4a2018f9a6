#include "common/ChildProcess.h"
#include "common/GuiHarness.h"
#include "common/SlowAudioFormat.h"
#include "editor/KrAudioProcessorEditor.h"
#include "editor/MainMenu.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/FolderScanner.h"
#include "mediaexplorer/MediaExplorer.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/MediaFolders.h"
#include "mediaexplorer/ScriptedAudioFormat.h"
#include "mediaexplorer/WorkerStop.h"
#include "model/AppSettings.h"
#include "model/Context.h"
#include "model/Identifiers.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The media explorer inside the real editor, with the test's own media folders.
struct ExplorerRig
{
    vbtest::EditorHarness h;
    KrAudioProcessorEditor& editor;
    ControllerPanelEditor& panel;
    MediaExplorer& explorer;
    vbtest::TempFolder media;
    TransportView transport;

    ExplorerRig()
        : editor (*dynamic_cast<KrAudioProcessorEditor*> (&h.editor())),
          panel (editor.controllerPanel),
          explorer (panel.mediaExplorer)
    {
        h.waitForStartupLoad();
        // The editor's own start-up step (it reopens an explorer left open, toggling a shown one)
        // comes on its next tick after the load.
        vbtest::pumpMessages (400);
        for (const auto& f : juce::StringArray (explorer.folderList.getFolders()))
            explorer.folderList.removeFolder (f);
        explorer.readTransport = [this] { return transport; };
        context().settings.setProperty (IDs::bpm, 120, nullptr);
    }

    ~ExplorerRig() { vbtest::pumpMessages (20); }

    Context& context() { return h.context(); }

    juce::File wav (const juce::String& relative, double seconds, double rate = 8000.0)
    {
        const auto file = media / relative;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (vbtest::writeAudioFile (file, rate, 1, (int) std::lround (seconds * rate), vbtest::sine (220.0, rate)));
        return file;
    }

    // Selects a folder as the tree does and waits for the scan and the analysis to end.
    bool selectAndSettle (const juce::String& key)
    {
        explorer.refreshFileList (key);
        return settle();
    }

    bool settle (int timeoutMs = 30000)
    {
        return vbtest::pumpUntil ([this] { return ! explorer.getScanner().running && ! explorer.getParser().running
                                                  && ! explorer.getScanner().done && ! explorer.isTimerActive(); },
                                  timeoutMs);
    }

    juce::StringArray listedNames()
    {
        juce::StringArray names;
        for (const auto& f : explorer.fileList.getFiles())
            names.add (f.getFileName());
        return names;
    }

    int rowOf (const juce::String& name)
    {
        for (int row = 0; row < (int) explorer.fileList.getVisibleRows().size(); ++row)
            if (explorer.fileList.getFiles()[explorer.fileList.getVisibleRows()[(size_t) row]].getFileName() == name)
                return row;
        return -1;
    }

    // Waits for the preview's worker to load the file the last click asked for.
    bool previewLoaded() { return vbtest::pumpUntil ([this] { return ! explorer.previewLoading; }, 30000); }

    bool previewVoice (bool& playing, bool& repeat, int& bufferLength)
    {
        auto& c = context();
        const juce::ScopedLock sl (c.sampleLock);
        if (! c.hasSampleVoice (MediaExplorer::previewBox))
            return false;
        const auto& v = c.getSampleVoice (MediaExplorer::previewBox);
        playing = v.playing || v.releasing;
        repeat = v.repeat;
        bufferLength = v.bufferIndex >= 0 && v.bufferIndex < (int) c.sampleStore.size()
                           ? (int) c.sampleStore[(size_t) v.bufferIndex].length
                           : 0;
        return true;
    }
};

int buttonHeight (tq::Button& b)
{
    b.updateStyle();
    return juce::roundToInt (b.getStyle().height + 2.0f * b.getStyle().marginY);
}
} // namespace

//==============================================================================
// Layout: the four tool buttons in a row, the folders header, the tree and the file list sharing
// the free height by the divider's ratio, the minimum sizes, hidden sections, the expanded filter
// and the divider drag with its limits. Pictures of the panel in both themes.
TEST (MediaExplorerPanel, LayoutSectionsDividerAndPictures)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 300, 700);
    e.setVisible (true);

    const int bh = buttonHeight (e.addFolderBtn);
    const int bw = e.addFolderBtn.getWidth();
    EXPECT_EQ (e.addFolderBtn.getBounds(), juce::Rectangle<int> (0, 8, bw, bh));
    EXPECT_EQ (e.deleteFolderBtn.getPosition(), juce::Point<int> (bw + 4, 8));
    EXPECT_EQ (e.stopParseBtn.getPosition(), juce::Point<int> (2 * bw + 8, 8));
    EXPECT_EQ (e.hoverPreviewBtn.getPosition(), juce::Point<int> (3 * bw + 12, 8));
    EXPECT_FALSE (e.rescanBtn.isVisible());
    EXPECT_FALSE (e.parseBtn.isVisible());

    const int rowH = juce::jmax (16, buttonHeight (e.toggleFoldersBtn));
    const int hdrH = juce::jmax (24, rowH);
    const int freeH = 700 - 46 - hdrH - rowH - 72;
    EXPECT_EQ (e.foldersHeaderY, 46);
    EXPECT_EQ (e.folderList.getBounds(), juce::Rectangle<int> (6, 46 + rowH + 4, 288, juce::roundToInt (freeH * 0.33f)));
    EXPECT_EQ (e.filesHeaderY, e.folderList.getBottom() + 4);
    EXPECT_EQ (e.fileList.getBounds(), juce::Rectangle<int> (6, e.filesHeaderY + hdrH + 4, 288, freeH - e.folderListHeight));
    EXPECT_EQ (e.player.getBounds(), juce::Rectangle<int> (0, 653, 300, 29));
    if (rowH == 26)
    {
        EXPECT_EQ (e.folderListHeight, 175); // 530 x 0.33
    }

    for (const auto& theme : vbtest::themeNames())
    {
        vbtest::ThemeScope scope (theme);
        vbtest::saveSnapshot (e, "mediaexplorer", "panel-empty-" + theme);
    }

    // The divider: dragged far down and far up, the ratio stops at its limits.
    vbtest::Mouse mouse (e);
    const float dividerY = (float) e.filesHeaderY - 2.0f;
    mouse.press ({ 150.0f, dividerY });
    EXPECT_TRUE (e.draggingDivider);
    mouse.dragTo ({ 150.0f, dividerY + 2000.0f });
    EXPECT_FLOAT_EQ (e.splitRatio, 0.85f);
    mouse.dragTo ({ 150.0f, dividerY - 2000.0f });
    EXPECT_FLOAT_EQ (e.splitRatio, 0.15f);
    mouse.release();
    EXPECT_FALSE (e.draggingDivider);
    e.splitRatio = 0.33f;
    e.resized();

    // The expanded filter moves the list 34 pixels down and makes it 30 shorter.
    const auto listBefore = e.fileList.getBounds();
    e.filter.detailsButton.onClick();
    ASSERT_TRUE (e.filter.isExpanded());
    EXPECT_EQ (e.fileList.getY(), listBefore.getY() + 34);
    EXPECT_EQ (e.fileList.getHeight(), listBefore.getHeight() - 30);
    e.filter.detailsButton.onClick();

    // Folders hidden: the files header moves up and the list takes the whole free height.
    e.toggleFoldersBtn.onClick();
    EXPECT_FALSE (e.folderList.isVisible());
    EXPECT_EQ (e.filesHeaderY, 46 + rowH + 4);
    EXPECT_EQ (e.fileList.getHeight(), freeH);
    e.toggleFoldersBtn.onClick();

    // Files hidden: the tree takes the whole free height.
    e.toggleFilesBtn.onClick();
    EXPECT_FALSE (e.fileList.isVisible());
    EXPECT_FALSE (e.filter.isVisible());
    EXPECT_EQ (e.folderListHeight, freeH);
    e.toggleFilesBtn.onClick();

    // Too small for its contents: the tree keeps 60 and the list 40 pixels.
    e.setSize (300, 150);
    EXPECT_EQ (e.folderListHeight, 60);
    EXPECT_EQ (e.fileList.getHeight(), 40);
}

//==============================================================================
// Folders: a first run under a fake HOME lists the default folders that exist, in order, and
// writes them; a folder is listed once however often it is added; names with ";" survive the
// settings file, and the old form is still read.
TEST (MediaExplorerPanel, FoldersPersistWithoutDuplicatesAndWithTheDefaultsOfAFakeHome)
{
    struct Case { juce::StringArray folders; const char* text; };
    const Case cases[] = {
        { { "/a/b", "/c d" }, "/a/b;/c d" },
        { {}, "" },
        { { "/x;y", "/z" }, "[\"/x;y\", \"/z\"]" },
        { { "/trailing " }, "[\"/trailing \"]" },
    };
    for (const auto& c : cases)
    {
        const auto text = mediafolders::encode (c.folders);
        EXPECT_EQ (text.removeCharacters (" "), juce::String (c.text).removeCharacters (" ")) << c.text;
        EXPECT_EQ (mediafolders::decode (text), c.folders) << c.text;
    }
    EXPECT_EQ (mediafolders::decode (" /a ;;/b;"), juce::StringArray ({ "/a", "/b" })) << "the old form, empty pieces left out";
    EXPECT_EQ (mediafolders::decode ("[\"/a\", 3, \"\""), juce::StringArray()) << "a damaged array gives nothing";

    vbtest::TempFolder home;
    const auto oldHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    ::setenv ("HOME", home.get().getFullPathName().toRawUTF8(), 1);
    (home / "Music").createDirectory();
    (home / "Documents/Splice").createDirectory();
    (home / "Loopcloud/Sounds").createDirectory(); // not below Documents: only the profile's counts
    const juce::StringArray expected = [&]
    {
        juce::StringArray list { (home / "Music").getFullPathName(), (home / "Documents/Splice").getFullPathName(),
                                 (home / "Loopcloud/Sounds").getFullPathName() };
        if (juce::File ("/usr/share/sounds").isDirectory())
            list.add ("/usr/share/sounds");
        return list;
    }();

    vbtest::ProcessorUnderTest p;
    // What the next start of the program reads from the settings file.
    const auto restart = [&p]
    {
        const AppSettings fromFile (p.home.get());
        p.context().appSettings.mediaExplorerFolders = fromFile.mediaExplorerFolders;
        p.context().appSettings.mediaExplorerFoldersSet = fromFile.mediaExplorerFoldersSet;
    };
    {
        p.context().appSettings.mediaExplorerFoldersSet = false;
        MediaExplorer explorer (*p);
        EXPECT_EQ (explorer.folderList.getFolders(), expected);
        EXPECT_TRUE (p.context().appSettings.iniFile.loadFileAsString().contains ("mediaExplorerFolders=" + expected.joinIntoString (";")));
        EXPECT_EQ (explorer.folderList.root.getSubItem (0)->getUniqueName(), "__ALL_FOLDERS__");

        // Adding: twice the same folder, once with a trailing separator, and a name with ";".
        const auto odd = home / "kits;808 ";
        ASSERT_TRUE (odd.createDirectory());
        vbtest::ChooserScript chooser;
        chooser.answer (home / "Music");
        chooser.answer (juce::File ((home / "Documents/Splice").getFullPathName() + "/"));
        chooser.answer (odd);
        chooser.cancelNext();
        for (int i = 0; i < 4; ++i)
        {
            explorer.addFolderBtn.onClick();
            vbtest::pumpMessages (10);
        }
        ASSERT_EQ (chooser.requests.size(), 4u);
        EXPECT_EQ (chooser.requests[0].title, "Select a folder containing media files...");
        EXPECT_EQ (chooser.requests[1].initialLocation, home.get()) << "the parent of the folder added last";
        EXPECT_EQ (explorer.folderList.getFolders().size(), expected.size() + 1);
        EXPECT_EQ (explorer.folderList.getFolders()[expected.size()], odd.getFullPathName());
        EXPECT_EQ (explorer.folderList.getSelectedKey(), odd.getFullPathName()) << "the added folder is selected";
        explorer.stopWorkers();
    }
    {
        // The next start reads them back, the one with ";" whole.
        restart();
        MediaExplorer explorer (*p);
        auto all = expected;
        all.add ((home / "kits;808 ").getFullPathName());
        EXPECT_EQ (explorer.folderList.getFolders().joinIntoString ("|"), all.joinIntoString ("|"))
            << p.context().appSettings.iniFile.loadFileAsString();

        // Removing the selected top-level folder.
        explorer.folderList.selectKey ((home / "Music").getFullPathName());
        explorer.updateButtonStates();
        EXPECT_FALSE (explorer.deleteFolderBtn.disabled);
        explorer.removeSelectedFolder();
        EXPECT_FALSE (explorer.folderList.getFolders().contains ((home / "Music").getFullPathName()));
        explorer.stopWorkers();
    }
    {
        // A stored list of the old form, with a folder twice and one that is gone.
        auto& settings = p.context().appSettings;
        settings.mediaExplorerFolders = (home / "Music").getFullPathName() + ";" + (home / "gone").getFullPathName() + "; "
                                        + (home / "Music").getFullPathName() + ";";
        settings.mediaExplorerFoldersSet = true;
        MediaExplorer explorer (*p);
        EXPECT_EQ (explorer.folderList.getFolders(), juce::StringArray ((home / "Music").getFullPathName()));
        EXPECT_EQ (explorer.folderList.root.getNumSubItems(), 1);
    }
    ::setenv ("HOME", oldHome.toRawUTF8(), 1);
}

//==============================================================================
// Scan and analysis of a generated tree: the rows show tempo, key and type; the records reach the
// media database in one batch; the second selection is served from the cache and the database
// without a scan or an analysis; a subfolder is served from its parent's scan, without the
// sibling whose name begins the same; "*ALL*" merges cached folders. The records are the same on
// one thread and on every core.
TEST (MediaExplorerPanel, ScanAnalysisCachedAndSubfolderRefreshes)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 464, 677);
    rig.wav ("lib/Drums/Kick Hard.wav", 0.3);
    rig.wav ("lib/Drums/sub/Snare Tight.wav", 0.25);
    rig.wav ("lib/DrumsAlt/Clap.wav", 0.2);
    rig.wav ("lib/Bass Loop 90bpm Am.wav", 8 * 60.0 / 90.0);
    (rig.media / "lib/notes.txt").replaceWithText ("not audio");
    rig.wav ("other/Pad C.wav", 0.5);
    const auto lib = (rig.media / "lib").getFullPathName();
    const auto other = (rig.media / "other").getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (lib));
    ASSERT_TRUE (e.addMediaFolder (other));
    EXPECT_FALSE (e.addMediaFolder (lib + "/")) << "listed already";

    e.getParser().workerLimit = 1;
    e.refreshFileList (lib);
    EXPECT_TRUE (e.getScanner().running || e.getScanner().done);
    EXPECT_EQ (e.getTimerRate(), 100);
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.listedNames(), juce::StringArray ({ "Bass Loop 90bpm Am.wav", "Clap.wav", "Kick Hard.wav", "Snare Tight.wav" }));
    EXPECT_EQ (e.filesHeaderText, "FILES (4)");
    EXPECT_EQ (e.folderList.getCounts().at (lib), 4);
    EXPECT_EQ (e.folderList.getCounts().at (lib + "/Drums"), 2);

    const auto loop = e.fileList.getFileData (rig.rowOf ("Bass Loop 90bpm Am.wav"));
    EXPECT_TRUE (loop.analysed);
    EXPECT_EQ (loop.bpm, 90);
    EXPECT_EQ (loop.key, "Am");
    EXPECT_TRUE (loop.loop);
    const auto kick = e.fileList.getFileData (rig.rowOf ("Kick Hard.wav"));
    EXPECT_TRUE (kick.analysed);
    EXPECT_FALSE (kick.loop);
    EXPECT_NE (kick.instrumentClass, 0);
    EXPECT_FALSE (e.parseBtn.disabled);
    EXPECT_TRUE (e.stopParseBtn.disabled);

    MediaDatabaseEntry stored;
    ASSERT_TRUE (rig.context().mediaDatabase.find ((rig.media / "lib/Bass Loop 90bpm Am.wav").getFullPathName(), stored));
    EXPECT_EQ (stored.data.bpm, 90);
    EXPECT_TRUE (rig.context().mediaDatabase.isKnownFile (lib));

    // A subfolder: from the cache, without "DrumsAlt".
    e.refreshFileList (lib + "/Drums");
    EXPECT_FALSE (e.getScanner().running);
    EXPECT_FALSE (e.getParser().running) << "every record is known";
    EXPECT_EQ (rig.listedNames(), juce::StringArray ({ "Kick Hard.wav", "Snare Tight.wav" }));
    EXPECT_TRUE (e.fileList.getFileData (0).analysed) << "the records come from the database at once";
    EXPECT_FALSE (e.isTimerActive());

    // All folders: "other" is not cached yet, so all are scanned; then both are cached.
    ASSERT_TRUE (rig.selectAndSettle (MediaExplorer::allKey));
    EXPECT_EQ (rig.listedNames().size(), 5);
    EXPECT_EQ (e.folderList.getCounts().at (MediaExplorer::allKey), 5);
    EXPECT_TRUE (e.allFoldersCached());
    e.refreshFileList (MediaExplorer::allKey);
    EXPECT_FALSE (e.getScanner().running);
    EXPECT_EQ (rig.listedNames().size(), 5);

    // The database forgotten: the same files analysed again on every core give the same records.
    std::vector<MediaExplorerFileData> oneThread;
    for (int r = 0; r < 5; ++r)
        oneThread.push_back (e.fileList.getFileData (r));
    rig.context().mediaDatabase.clear (rig.context().appSettings.cacheFolder);
    e.getParser().workerLimit = 0;
    e.startParsing();
    EXPECT_TRUE (e.getParser().running);
    ASSERT_TRUE (rig.settle());
    for (int r = 0; r < 5; ++r)
    {
        const auto many = e.fileList.getFileData (r);
        EXPECT_EQ (many.bpm, oneThread[(size_t) r].bpm) << r;
        EXPECT_EQ (many.key, oneThread[(size_t) r].key) << r;
        EXPECT_EQ (many.loop, oneThread[(size_t) r].loop) << r;
        EXPECT_EQ (many.overview, oneThread[(size_t) r].overview) << r;
    }
    vbtest::saveSnapshot (e, "mediaexplorer", "panel-listed");
}

//==============================================================================
// The timer runs only while something is active, and hiding the panel stops the workers in
// bounded time, even an analysis stuck in a reader deaf to the stop: that one is handed off to end
// by itself and a new worker takes its place.
TEST (MediaExplorerPanel, TheTimerRunsOnlyWhileActiveAndHidingNeverWaitsForAStuckWorker)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    EXPECT_FALSE (e.isTimerActive());
    rig.context().modalBus.emit (ModalTypes::showMediaExplorer, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return e.isVisible(); }, 2000));
    EXPECT_FALSE (e.isTimerActive());

    // A scan that has ended before the panel sets its timer (a small folder on a busy machine) is
    // still taken in.
    rig.wav ("quick/Hit.wav", 0.1);
    const auto quick = (rig.media / "quick").getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (quick));
    e.refreshFileList (quick);
    while (! e.getScanner().done.load())
        juce::Thread::yield();
    e.setTimerRate();
    EXPECT_TRUE (e.isTimerActive());
    ASSERT_TRUE (rig.settle());
    EXPECT_EQ (rig.listedNames(), juce::StringArray ({ "Hit.wav" }));

    auto* script = new juce::DynamicObject();
    script->setProperty ("rate", 8000.0);
    script->setProperty ("length", 800);
    script->setProperty ("channels", 1);
    script->setProperty ("openMs", 3000);
    const auto slow = rig.media / "slow/slow.scripted.wav";
    slow.getParentDirectory().createDirectory();
    ASSERT_TRUE (vbtest::ScriptedAudioFormat::write (slow, juce::var (script)));
    e.getParser().addFormats = [] (juce::AudioFormatManager& f) { f.registerFormat (new vbtest::ScriptedAudioFormat(), true); };
    e.parserStopMs = 300;
    ASSERT_TRUE (e.addMediaFolder (slow.getParentDirectory().getFullPathName()));
    e.refreshFileList (slow.getParentDirectory().getFullPathName());
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return e.getParser().running.load(); }, 10000));
    EXPECT_EQ (e.getTimerRate(), 100);
    EXPECT_FALSE (e.stopParseBtn.disabled);
    juce::Thread::sleep (100); // the reader is opening

    auto* stuck = &e.getParser();
    const auto before = juce::Time::getMillisecondCounter();
    rig.context().modalBus.emit (ModalTypes::hideMediaExplorer, {});
    vbtest::pumpUntil ([&] { return ! e.isVisible(); }, 2000);
    EXPECT_LT (juce::Time::getMillisecondCounter() - before, 1500u);
    EXPECT_FALSE (e.isVisible());
    EXPECT_FALSE (rig.context().settings[IDs::mediaExplorerActive]);
    EXPECT_FALSE (e.isTimerActive());
    EXPECT_NE (&e.getParser(), stuck) << "a new worker took the stuck one's place";
    EXPECT_EQ (WorkerStop::numHandedOff(), 1);
    EXPECT_EQ (rig.listedNames(), juce::StringArray ({ "slow.scripted.wav" })) << "hiding keeps the list";

    // The stuck one ends by itself and is let go; the panel works on.
    EXPECT_TRUE (vbtest::pumpUntil ([] { return WorkerStop::numHandedOff() == 0; }, 10000));
    e.getParser().addFormats = [] (juce::AudioFormatManager& f) { f.registerFormat (new vbtest::ScriptedAudioFormat(), true); };
    e.startParsing();
    EXPECT_TRUE (rig.settle (15000));
    EXPECT_TRUE (e.fileList.getFileData (0).analysed);
}

//==============================================================================
// A folder dragged from the tree carries its audio files, sorted by name, in the form the grid
// takes; dropped on a box, they load into it and the boxes after it.
TEST (MediaExplorerPanel, AFolderDraggedOntoTheGridLoadsItsFiles)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    rig.wav ("kit/b snare.wav", 0.2);
    rig.wav ("kit/sub/a kick.wav", 0.2);
    rig.wav ("kit/c hat.aiff", 0.2);
    (rig.media / "kit/readme.txt").replaceWithText ("no");
    const auto kit = (rig.media / "kit").getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (kit));

    juce::var dragged;
    juce::Image image;
    e.dragStarter = [&] (juce::DragAndDropContainer&, const juce::var& description, const juce::Image& picture)
    {
        dragged = description;
        image = picture;
    };
    e.startFolderDrag (kit); // not scanned: walked
    ASSERT_TRUE (dragged.isArray());
    ASSERT_EQ (dragged.size(), 3);
    EXPECT_TRUE (dragged[0].toString().endsWith ("/a kick.wav"));
    EXPECT_TRUE (dragged[2].toString().endsWith ("/c hat.aiff"));
    EXPECT_TRUE (image.isValid());

    ASSERT_TRUE (rig.selectAndSettle (kit));
    dragged = juce::var();
    e.startFolderDrag (kit + "/sub"); // from the cache
    ASSERT_EQ (dragged.size(), 1);

    e.startFolderDrag (kit);
    rig.h.processor().getSampleLoader().prepared = true;
    auto& grid = rig.panel.launchpadEditor;
    juce::DragAndDropTarget::SourceDetails details (dragged, &e.folderList, { 8 + 30, 74 + 30 });
    ASSERT_TRUE (grid.isInterestedInDragSource (details));
    grid.itemDropped (details);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return rig.context().getBoxVar (3)[IDs::filePath].toString().isNotEmpty(); }, 30000));
    EXPECT_TRUE (rig.context().getBoxVar (1)[IDs::filePath].toString().endsWith ("a kick.wav"));
    EXPECT_TRUE (rig.context().getBoxVar (3)[IDs::filePath].toString().endsWith ("c hat.aiff"));
}

//==============================================================================
// A folder dragged before any scan covered it is walked as the scanner walks: each regular audio
// file once, however many links lead back up the tree (one such link listed a file dozens of
// times, two kept the walk going for minutes), without pipes or links to nothing; "All Folders"
// the same, a media folder inside another adding none of its files twice.
TEST (MediaExplorerPanel, AFolderDraggedBeforeAnyScanListsEachRegularFileOnce)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    juce::var dragged;
    e.dragStarter = [&] (juce::DragAndDropContainer&, const juce::var& description, const juce::Image&) { dragged = description; };

    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // link inside the kit, its target
        bool allFolders;                                         // "kit" and "kit/sub" both listed
    };
    const std::vector<Case> cases {
        { "one link back up", { { "sub/up", ".." } }, false },
        { "two links back up", { { "sub/up", ".." }, { "sub/top", "../.." } }, false },
        { "all folders, nested", { { "sub/up", ".." }, { "again", "." } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const auto& f : juce::StringArray (e.folderList.getFolders()))
            e.folderList.removeFolder (f);
        const auto kit = rig.media / (juce::String (c.name) + "/kit");
        rig.wav (juce::String (c.name) + "/kit/a kick.wav", 0.1);
        rig.wav (juce::String (c.name) + "/kit/sub/b snare.wav", 0.1);
        ASSERT_EQ (::mkfifo (kit.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);
        ASSERT_EQ (::symlink ("gone.wav", kit.getChildFile ("dead.wav").getFullPathName().toRawUTF8()), 0);
        for (const auto& [at, target] : c.links)
            ASSERT_EQ (::symlink (target, kit.getChildFile (at).getFullPathName().toRawUTF8()), 0) << at;
        ASSERT_TRUE (e.addMediaFolder (kit.getFullPathName()));
        if (c.allFolders)
            ASSERT_TRUE (e.addMediaFolder (kit.getChildFile ("sub").getFullPathName()));
        ASSERT_FALSE (e.allFoldersCached());

        dragged = juce::var();
        e.startFolderDrag (c.allFolders ? juce::String (MediaExplorer::allKey) : kit.getFullPathName());
        ASSERT_TRUE (dragged.isArray());
        juce::StringArray paths;
        for (const auto& path : *dragged.getArray())
            paths.add (path.toString());
        EXPECT_EQ (paths, juce::StringArray (kit.getChildFile ("a kick.wav").getFullPathName(), kit.getChildFile ("sub/b snare.wav").getFullPathName()));
    }
}

//==============================================================================
// A media folder removed while another listed folder lies inside it: the inner one keeps its scan
// (its count from the database shows, and it is not taken for a folder never scanned).
TEST (MediaExplorerPanel, RemovingAFolderKeepsTheScanOfAListedFolderInsideIt)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    rig.wav ("lib/Kick.wav", 0.1);
    rig.wav ("lib/inner/Snare.wav", 0.1);
    rig.wav ("lib/inner/deeper/Hat.wav", 0.1);
    const auto lib = (rig.media / "lib").getFullPathName(), inner = (rig.media / "lib/inner").getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (lib));
    ASSERT_TRUE (e.addMediaFolder (inner));
    ASSERT_TRUE (rig.selectAndSettle (MediaExplorer::allKey));
    EXPECT_EQ (e.folderList.getCounts().at (MediaExplorer::allKey), 3) << "each file once";
    auto& db = rig.context().mediaDatabase;
    ASSERT_TRUE (db.isKnownFile (lib));
    ASSERT_TRUE (db.isKnownFile (inner));

    ASSERT_TRUE (e.folderList.selectKey (lib));
    e.removeSelectedFolder();
    EXPECT_EQ (e.folderList.getFolders(), juce::StringArray (inner));
    EXPECT_FALSE (db.isKnownFile (lib));
    EXPECT_TRUE (db.isKnownFile (inner));
    ASSERT_EQ (e.folderList.getCounts().count (inner), 1u);
    EXPECT_EQ (e.folderList.getCounts().at (inner), 2);
}

//==============================================================================
// A file no reader could open at its first analysis (its permissions, a share away) is analysed
// again at the next listing once it can be read, though its modification time stayed the same:
// the failure is shown but never stored as the file's record.
TEST (MediaExplorerPanel, AFileUnreadableAtItsFirstAnalysisIsAnalysedAgainOnceReadable)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    const auto flaky = rig.media / "f/flaky.scripted.wav";
    flaky.getParentDirectory().createDirectory();
    ASSERT_TRUE (flaky.replaceWithText ("not yet readable"));
    const auto stamp = flaky.getLastModificationTime();
    rig.wav ("f/Kick.wav", 0.1);
    const auto folder = flaky.getParentDirectory().getFullPathName();
    e.getParser().addFormats = [] (juce::AudioFormatManager& f) { f.registerFormat (new vbtest::ScriptedAudioFormat(), true); };
    ASSERT_TRUE (e.addMediaFolder (folder));

    // The list settles once its analysis has run: a refresh may start that work a moment later on a
    // loaded machine, so each check waits for the record it reads to be analysed (or to change).
    const auto settledRecord = [&] (const char* name, std::function<bool (const MediaExplorerFileData&)> done)
    {
        vbtest::pumpUntil ([&]
                           {
                               const int row = rig.rowOf (name);
                               return row >= 0 && done (e.fileList.getFileData (row)) && ! e.getScanner().running
                                      && ! e.getParser().running && ! e.getScanner().done && ! e.isTimerActive();
                           },
                           30000);
        return e.fileList.getFileData (rig.rowOf (name));
    };
    const auto analysed = [] (const MediaExplorerFileData& r) { return r.analysed; };

    ASSERT_TRUE (rig.selectAndSettle (folder));
    auto record = settledRecord ("flaky.scripted.wav", analysed);
    EXPECT_TRUE (record.warning);
    EXPECT_EQ (record.warningText, MediaExplorerParser::unreadableWarning);
    MediaDatabaseEntry stored;
    EXPECT_FALSE (rig.context().mediaDatabase.find (flaky.getFullPathName(), stored));
    EXPECT_TRUE (rig.context().mediaDatabase.find ((rig.media / "f/Kick.wav").getFullPathName(), stored));

    // Readable now, with the time stamp it had.
    auto* script = new juce::DynamicObject();
    script->setProperty ("rate", 8000.0);
    script->setProperty ("length", 8000);
    script->setProperty ("channels", 1);
    ASSERT_TRUE (vbtest::ScriptedAudioFormat::write (flaky, juce::var (script)));
    ASSERT_TRUE (flaky.setLastModificationTime (stamp));

    e.refreshFileList ({});
    ASSERT_TRUE (rig.selectAndSettle (folder));
    record = settledRecord ("flaky.scripted.wav", [] (const MediaExplorerFileData& r) { return r.analysed && ! r.warning; });
    EXPECT_TRUE (record.analysed);
    EXPECT_FALSE (record.warning) << record.warningText;
    EXPECT_NEAR (record.duration, 1.0, 1.0e-9);
    EXPECT_TRUE (rig.context().mediaDatabase.find (flaky.getFullPathName(), stored));

    // A database written before such failures were kept back may hold one: it is tried again too.
    const auto kick = (rig.media / "f/Kick.wav").getFullPathName();
    MediaExplorerFileData failed;
    failed.analysed = failed.warning = true;
    failed.warningText = MediaExplorerParser::unreadableWarning;
    rig.context().mediaDatabase.put (kick, failed, MediaDatabase::fileStamp (kick));
    e.refreshFileList ({});
    ASSERT_TRUE (rig.selectAndSettle (folder));
    record = settledRecord ("Kick.wav", [] (const MediaExplorerFileData& r) { return r.analysed && ! r.warning; });
    EXPECT_FALSE (record.warning) << record.warningText;
    EXPECT_GT (record.duration, 0.0);
}

//==============================================================================
// File Info of a file that could not be opened when its folder was listed and has been made readable
// since (its date unchanged, so no listing would look at it again): the file is analysed again, its
// row loses the warning sign and gets its overview and play icon, and the File Info asked for gives
// the details. The other way, a file made unreadable says so at once. The test runs as root, whom no
// permission denies: root's override is put aside for it and the workers it starts.
TEST (MediaExplorerPanel, FileInfoAfterChmodShowsTheDetails)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 464, 677);
    e.setVisible (true);
    juce::StringArray alerts;
    rig.h.processor().alert = [&] (juce::String title, juce::String text) { alerts.add (title + "|" + text); };
    const vbtest::PermissionsHoldRoot permissions;
    ASSERT_TRUE (permissions.holding());

    const auto file = rig.wav ("p/changing.wav", 0.5);
    const auto path = file.getFullPathName();
    ASSERT_EQ (chmod (path.toRawUTF8(), 0), 0);
    const auto folder = file.getParentDirectory().getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (folder));
    ASSERT_TRUE (rig.selectAndSettle (folder));
    ASSERT_EQ (rig.rowOf ("changing.wav"), 0);
    const auto denied = MediaExplorerParser::openFailureWarning ("Permission denied");
    ASSERT_NE (e.fileList.getRowComponent (0), nullptr);
    EXPECT_EQ (e.fileList.getRowComponent (0)->record.warningText, denied);

    // Clicks the row's info icon and waits for the File Info.
    vbtest::Mouse mouse (e);
    const auto fileInfo = [&]
    {
        const int before = alerts.size();
        mouse.click ({ (float) e.fileList.getRight() - 14.0f, (float) e.fileList.getY() + 15.0f });
        return vbtest::pumpUntil ([&] { return alerts.size() > before; }, 20000) ? alerts[before] : juce::String();
    };
    const auto head = "File Info|Path: " + path + "\nSize: " + juce::String (file.getSize() / 1024) + " KB\n";

    ASSERT_EQ (chmod (path.toRawUTF8(), 0644), 0);
    EXPECT_EQ (fileInfo(), head + "Type: One-shot\nDuration: 0.50 s\n");
    ASSERT_TRUE (rig.settle());
    ASSERT_NE (e.fileList.getRowComponent (0), nullptr);
    const auto shown = e.fileList.getRowComponent (0)->record;
    EXPECT_TRUE (shown.analysed);
    EXPECT_FALSE (shown.warning) << shown.warningText;
    EXPECT_DOUBLE_EQ (shown.duration, 0.5);
    EXPECT_NE (shown.overview, MediaExplorerFileData().overview);
    MediaDatabaseEntry stored;
    EXPECT_TRUE (rig.context().mediaDatabase.find (path, stored));

    ASSERT_EQ (chmod (path.toRawUTF8(), 0), 0);
    EXPECT_EQ (fileInfo(), head + "\nWarning: " + denied + "\n");
}

//==============================================================================
// A looped preview asked for while the transport runs begins on the frame of the next bar line,
// exactly where a loop launched in that bar begins: the audio thread starts it there. (A 30 ms
// timer on the message thread started it, 15 to 38 ms after the line.)
TEST (MediaExplorerPanel, ABarSyncedPreviewStartsOnTheBarLineFrame)
{
    constexpr int block = vbtest::EditorHarness::blockSize;
    constexpr int barFrames = 88200; // 4/4 at 120 bpm, 44.1 kHz
    constexpr int leadIn = 221;      // the own clock's lead-in at 120 bpm, in frames

    ExplorerRig rig;
    auto& e = rig.explorer;
    auto& loops = rig.h.processor().getLoopPlayer();
    e.readTransport = [&loops] { return TransportView::of (loops); };
    rig.context().settings.setProperty (IDs::panelType, 1, nullptr);
    ASSERT_EQ (rig.context().panelType.load(), 1);

    // A one-bar loop at the project tempo whose every frame sounds.
    const auto loopFile = rig.media / "bar/Pad Loop 120bpm.wav";
    loopFile.getParentDirectory().createDirectory();
    ASSERT_TRUE (vbtest::writeAudioFile (loopFile, 44100.0, 1, barFrames, [] (int, int) { return 0.5f; }));
    const auto folder = loopFile.getParentDirectory().getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (folder));
    ASSERT_TRUE (rig.selectAndSettle (folder));
    auto records = std::vector<MediaExplorerFileData> { e.fileList.getFileData (0) };
    records[0].analysed = true;
    records[0].loop = true;
    records[0].bpm = 120;
    records[0].warning = false;
    e.fileList.setFileData (records);

    std::vector<float> heard;
    const auto render = [&] (bool pump)
    {
        juce::AudioBuffer<float> buffer (rig.h.processor().getTotalNumOutputChannels(), block);
        juce::MidiBuffer midi;
        rig.h.processor().processBlock (buffer, midi);
        heard.insert (heard.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        if (pump)
            vbtest::pumpMessages (12); // about a block's time: the panel's timer runs as it would
    };

    for (const double armedAt : { 1.7, 2.95 }) // bars from the transport's start
    {
        SCOPED_TRACE (armedAt);
        e.stopPreview();
        loops.stop();
        render (false);
        loops.play (120);
        heard.clear();
        while ((double) heard.size() < armedAt * barFrames)
            render (false);

        ASSERT_TRUE (e.handlePreviewToggle (0, loopFile.getFullPathName(), true));
        ASSERT_TRUE (rig.previewLoaded());
        ASSERT_TRUE (e.pendingStart);
        const int bar = (int) e.lastBar + 1;
        const int line = leadIn + bar * barFrames;
        while ((int) heard.size() < line + 4 * block)
            render (true);

        const auto first = std::find_if (heard.begin(), heard.end(), [] (float v) { return v != 0.0f; });
        ASSERT_NE (first, heard.end());
        EXPECT_EQ ((int) (first - heard.begin()), line);
        EXPECT_NEAR (heard[(size_t) line], 0.5f, 0.01f);
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.pendingStart; }, 2000));
        EXPECT_EQ (e.previewRow, 0);
        bool playing = false, repeat = false;
        int length = 0;
        ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
        EXPECT_TRUE (playing);
        EXPECT_TRUE (repeat);
    }
    e.stopPreview();
    loops.stop();
}

//==============================================================================
// The player bar's stop stops a preview of a file the filter hides, which no row follows: every
// press used to start it again.
TEST (MediaExplorerPanel, ThePlayerBarStopsAPreviewOfAFileTheFilterHides)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 464, 677);
    e.setVisible (true);
    const auto loopFile = rig.wav ("h/Drum Loop 90bpm.wav", 8 * 60.0 / 90.0, 44100.0);
    rig.wav ("h/Kick.wav", 0.1, 44100.0);
    const auto folder = loopFile.getParentDirectory().getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (folder));
    ASSERT_TRUE (rig.selectAndSettle (folder));
    const int loopRow = rig.rowOf ("Drum Loop 90bpm.wav");
    ASSERT_TRUE (e.fileList.getFileData (loopRow).loop);

    vbtest::Mouse mouse (e);
    bool playing = false, repeat = false;
    int length = 0;
    ASSERT_TRUE (e.handlePreviewToggle (loopRow, loopFile.getFullPathName(), true));
    ASSERT_TRUE (rig.previewLoaded());
    ASSERT_TRUE (e.player.stopButton.isVisible());
    mouse.clickOn (e.player.stopButton);
    EXPECT_FALSE (rig.previewVoice (playing, repeat, length) && playing);

    // The filter hides the loop; the player still shows it and plays it again, looped.
    for (auto c : juce::String ("kick"))
    {
        e.filter.searchField.editor.insertTextAtCaret (juce::String::charToString (c));
        vbtest::pumpMessages (5);
    }
    ASSERT_EQ (e.fileList.indexOfFile (loopFile), -1);
    ASSERT_TRUE (e.player.playButton.isVisible());
    mouse.clickOn (e.player.playButton);
    ASSERT_TRUE (rig.previewLoaded());
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_TRUE (playing);
    EXPECT_TRUE (repeat);
    vbtest::saveSnapshot (e, "mediaexplorer", "panel-hidden-file-previewing");

    ASSERT_TRUE (e.player.stopButton.isVisible());
    mouse.clickOn (e.player.stopButton);
    EXPECT_FALSE (rig.previewVoice (playing, repeat, length) && playing) << "the press stopped it";
    EXPECT_TRUE (e.player.playButton.isVisible());
    EXPECT_FALSE (e.player.stopButton.isVisible());
    mouse.clickOn (e.player.playButton);
    ASSERT_TRUE (rig.previewLoaded());
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_TRUE (playing) << "and the next press starts it again";
    e.stopPreview();
}

//==============================================================================
// Every preview transition with the real sample loader, stretch loader and sample engine: a
// one-shot plays at once and its end clears the row; a loop at another tempo than the project's is
// stretched while the transport runs, waits for the next bar and starts on it, looped; clicking
// the waiting row cancels, clicking the playing row stops; the position bar restarts the voice;
// the file information text.
TEST (MediaExplorerPanel, PreviewTransitionsWithTheRealPlayers)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 464, 677);
    rig.wav ("p/Kick.wav", 0.1, 44100.0);
    const double loopSeconds = 8 * 60.0 / 90.0;
    const auto loopFile = rig.wav ("p/Drum Loop 90bpm.wav", loopSeconds, 44100.0);
    rig.wav ("p/Snare.wav", 0.2, 44100.0);
    const auto folder = (rig.media / "p").getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (folder));
    ASSERT_TRUE (rig.selectAndSettle (folder));
    const int kickRow = rig.rowOf ("Kick.wav"), loopRow = rig.rowOf ("Drum Loop 90bpm.wav"), snareRow = rig.rowOf ("Snare.wav");
    ASSERT_TRUE (e.fileList.getFileData (loopRow).loop);
    ASSERT_EQ (e.fileList.getFileData (loopRow).bpm, 90);

    bool playing = false, repeat = false;
    int length = 0;

    // A one-shot with the transport stopped: as soon as it has loaded; its end is seen by the timer.
    ASSERT_TRUE (e.handlePreviewToggle (kickRow, e.fileList.getFiles()[kickRow].getFullPathName(), false));
    EXPECT_EQ (e.fileList.getPendingRow(), kickRow) << "the row shows that it loads";
    ASSERT_TRUE (rig.previewLoaded());
    EXPECT_EQ (e.previewRow, kickRow);
    EXPECT_EQ (e.fileList.getPlayingRow(), kickRow);
    EXPECT_EQ (e.getTimerRate(), 30);
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_TRUE (playing);
    EXPECT_FALSE (repeat);
    for (int i = 0; i < 30; ++i)
        rig.h.renderBlock();
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return e.previewRow == -1; }, 2000));
    EXPECT_EQ (e.fileList.getPlayingRow(), -1);
    EXPECT_FALSE (e.isTimerActive());
    EXPECT_FALSE (rig.previewVoice (playing, repeat, length));

    // Another row while one plays: the first stops, the second starts.
    ASSERT_TRUE (e.handlePreviewToggle (kickRow, e.fileList.getFiles()[kickRow].getFullPathName(), false));
    ASSERT_TRUE (rig.previewLoaded());
    ASSERT_TRUE (e.handlePreviewToggle (snareRow, e.fileList.getFiles()[snareRow].getFullPathName(), false));
    ASSERT_TRUE (rig.previewLoaded());
    EXPECT_EQ (e.previewRow, snareRow);
    // The position bar at one half restarts the voice in its middle.
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    e.seekPreview (0.5f);
    {
        const juce::ScopedLock sl (rig.context().sampleLock);
        EXPECT_EQ (rig.context().getSampleVoice (MediaExplorer::previewBox).position, (int) std::llround (length * 0.5));
    }
    // The playing row clicked again stops it.
    EXPECT_TRUE (e.handlePreviewToggle (snareRow, e.fileList.getFiles()[snareRow].getFullPathName(), false));
    EXPECT_EQ (e.previewRow, -1);
    EXPECT_FALSE (rig.previewVoice (playing, repeat, length));

    // The loop at 90 while the transport runs at 120: stretched, then the next bar.
    rig.transport.running = true;
    rig.transport.beatPosition = 1.0;
    const auto loopPath = loopFile.getFullPathName();
    ASSERT_TRUE (e.handlePreviewToggle (loopRow, loopPath, true));
    EXPECT_TRUE (e.previewLoading);
    EXPECT_EQ (e.fileList.getPendingRow(), loopRow);
    // Clicking the waiting row cancels it.
    EXPECT_TRUE (e.handlePreviewToggle (loopRow, loopPath, true));
    EXPECT_FALSE (e.previewLoading);
    EXPECT_EQ (e.fileList.getPendingRow(), -1);
    EXPECT_FALSE (e.isTimerActive());

    ASSERT_TRUE (e.handlePreviewToggle (loopRow, loopPath, true));
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.previewLoading; }, 30000));
    EXPECT_TRUE (e.pendingStart) << "loaded, waiting for the next bar";
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_FALSE (playing);
    // 90 to 120 bpm: three quarters of the length, at the device's rate.
    EXPECT_NEAR (length, loopSeconds * 44100.0 * 0.75, loopSeconds * 44100.0 * 0.01);
    vbtest::pumpMessages (100);
    EXPECT_TRUE (e.pendingStart) << "still in the same bar";
    // The bar line is the audio thread's (ABarSyncedPreviewStartsOnTheBarLineFrame); a transport
    // that stops before it comes lets the timer start the sound at once.
    rig.transport.running = false;
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! e.pendingStart; }, 2000));
    rig.transport.running = true;
    EXPECT_EQ (e.previewRow, loopRow);
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_TRUE (playing);
    EXPECT_TRUE (repeat);
    vbtest::saveSnapshot (e, "mediaexplorer", "panel-previewing");

    // Hiding the panel stops the preview.
    e.stopWorkers();
    EXPECT_EQ (e.previewRow, -1);
    EXPECT_FALSE (rig.previewVoice (playing, repeat, length));
    EXPECT_FALSE (e.isTimerActive());

    // A loop at the project tempo is not stretched and waits for the bar; a one-shot plays once loaded.
    rig.context().settings.setProperty (IDs::bpm, 90, nullptr);
    ASSERT_TRUE (e.handlePreviewToggle (loopRow, loopPath, true));
    EXPECT_FALSE (e.stretchLoader.boxVar.hasProperty ("tempoRatio"));
    ASSERT_TRUE (rig.previewLoaded());
    EXPECT_TRUE (e.pendingStart);
    e.stopPreview();
    ASSERT_TRUE (e.handlePreviewToggle (kickRow, e.fileList.getFiles()[kickRow].getFullPathName(), false));
    ASSERT_TRUE (rig.previewLoaded());
    EXPECT_EQ (e.previewRow, kickRow);
    e.stopPreview();

    // A tempo from a crafted file or database (any int) stretches no further than a box may.
    for (const int crafted : { 2000000000, 1 })
    {
        std::vector<MediaExplorerFileData> records ((size_t) e.fileList.getFiles().size());
        const auto& rows = e.fileList.getVisibleRows();
        for (size_t r = 0; r < rows.size(); ++r)
            records[(size_t) rows[r]] = e.fileList.getFileData ((int) r);
        records[(size_t) rows[(size_t) loopRow]].bpm = crafted;
        e.fileList.setFileData (records);
        ASSERT_TRUE (e.handlePreviewToggle (loopRow, loopPath, true));
        ASSERT_TRUE (e.previewLoading) << crafted;
        const double ratio = e.stretchLoader.boxVar["tempoRatio"];
        EXPECT_GE (ratio, 0.1) << crafted;
        EXPECT_LE (ratio, 10.0) << crafted;
        e.stopPreview();
    }

    // The file information.
    MediaExplorerFileData rec;
    rec.analysed = true;
    rec.loop = false;
    rec.key = "F#m";
    rec.duration = 1.5;
    const auto small = rig.media / "info.wav";
    small.replaceWithData (std::string (1000, 'x').data(), 1000);
    EXPECT_EQ (MediaExplorer::fileInfoText (small, rec),
               "Path: " + small.getFullPathName() + "\nSize: 0 KB\nType: One-shot\nKey: F#m\nDuration: 1.50 s\n");
    rec.warning = true;
    rec.warningText = "File has an invalid sample rate.";
    EXPECT_TRUE (MediaExplorer::fileInfoText (small, rec).endsWith ("\n\nWarning: File has an invalid sample rate.\n"));
}

//==============================================================================
// A click on a row's play button neither opens nor reads the file on the message thread (a file
// slow to read held the window for as long): the preview's worker loads it while the row and the
// player bar show that it loads, and the preview plays once it is in.
TEST (MediaExplorerPanel, APreviewClickLoadsTheFileOnTheWorker)
{
    ExplorerRig rig;
    auto& e = rig.explorer;
    e.setBounds (0, 0, 464, 677);
    e.setVisible (true);
    const auto kick = rig.wav ("slow/Kick.wav", 0.3, 44100.0);
    const auto folder = kick.getParentDirectory().getFullPathName();
    ASSERT_TRUE (e.addMediaFolder (folder));
    ASSERT_TRUE (rig.selectAndSettle (folder));
    ASSERT_FALSE (e.fileList.getFileData (0).loop);
    vbtest::SlowReads reads;
    vbtest::readSlowly (rig.h.processor().getSampleLoader().formatManager, reads, ".wav");

    vbtest::Mouse mouse (e);
    mouse.click (e.fileList.getPosition().toFloat() + juce::Point<float> (15.0f, 15.0f)); // the first row's play icon
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return reads.held.load(); }, 10000)) << "the preview's worker never read the file";
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_TRUE (e.previewLoading);
    EXPECT_EQ (e.fileList.getPendingRow(), 0);
    EXPECT_TRUE (e.player.isPending());
    vbtest::saveSnapshot (e, "mediaexplorer", "panel-preview-loading");

    reads.released.signal();
    ASSERT_TRUE (rig.previewLoaded());
    EXPECT_EQ (reads.onMessageThread.load(), 0) << "the file was opened or read on the message thread";
    EXPECT_EQ (e.previewRow, 0);
    EXPECT_EQ (e.fileList.getPendingRow(), -1);
    EXPECT_FALSE (e.player.isPending());
    bool playing = false, repeat = false;
    int length = 0;
    ASSERT_TRUE (rig.previewVoice (playing, repeat, length));
    EXPECT_TRUE (playing);
    EXPECT_FALSE (repeat);
    EXPECT_EQ (length, 13230);
    e.stopPreview();
}

//==============================================================================
// An explorer the user opens while the project still loads stays open when the editor ends its
// start-up (which reopens an explorer left open in the project).
TEST (MediaExplorerPanel, OpenedDuringTheLoadItStaysOpen)
{
    vbtest::EditorHarness h;
    auto& panel = dynamic_cast<KrAudioProcessorEditor&> (h.editor()).controllerPanel;
    h.waitForStartupLoad();
    h.context().modalBus.emit (ModalTypes::showMediaExplorer, {});
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return panel.mediaExplorer.isVisible(); }, 2000));
    vbtest::pumpMessages (500);
    EXPECT_TRUE (panel.mediaExplorer.isVisible());
    EXPECT_TRUE ((bool) h.settings()[IDs::mediaExplorerActive]);
}

//==============================================================================
// The standalone window opens narrow; opening the explorer widens it to the right. On a display
// large enough for the wide window, the whole explorer (its right edge and section toggles) is on
// screen, at every zoom whose window fits, wherever the narrow window stood.
TEST (MediaExplorerPanel, TheWholeExplorerShowsWhenItWidensTheStandaloneWindow)
{
    vbtest::EditorHarness h (juce::AudioProcessor::wrapperType_Standalone);
    auto& editor = dynamic_cast<KrAudioProcessorEditor&> (h.editor());
    auto& explorer = editor.controllerPanel.mediaExplorer;
    h.waitForStartupLoad();
    vbtest::pumpMessages (400);

    // As the standalone window's content does: it holds the editor and takes the editor's size at
    // its zoom whenever the editor moves or resizes.
    struct Holder : juce::Component, juce::ComponentListener
    {
        explicit Holder (juce::Component& e) : editor (e)
        {
            addAndMakeVisible (editor);
            editor.addComponentListener (this);
            componentMovedOrResized (editor, false, true);
        }
        ~Holder() override
        {
            editor.removeComponentListener (this);
            removeChildComponent (&editor);
        }
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            const auto r = getLocalArea (&editor, editor.getLocalBounds());
            setSize (r.getWidth(), r.getHeight());
        }
        juce::Component& editor;
    } holder (editor);
    vbtest::tolerateBareXServer();
    juce::DocumentWindow window ("Velbrook", juce::Colours::black, 0, false);
    window.setUsingNativeTitleBar (false);
    window.setContentNonOwned (&holder, true);
    vbtest::tolerateBareXServer();
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (vbtest::pumpUntil ([&] { return editor.isShowing(); }, 2000));
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (window.getScreenBounds());
    ASSERT_NE (display, nullptr);
    const auto area = display->userArea;
    const int fits = MainMenu::largestFittingZoomStep (area, { editor.controllerPanel.fullWidth, editor.controllerPanel.fullHeight },
                                                       { 0, window.getTitleBarHeight() });
    ASSERT_GT (fits, 2) << "a display too small for this test: " << area.toString();

    struct Case
    {
        int step;
        bool nearRightEdge; // else centred, as the program opens a first window
    };
    for (const auto c : { Case { 2, true }, Case { fits, false }, Case { fits, true } })
    {
        h.settings().setProperty (IDs::windowScale, MainMenu::zoomSteps[(size_t) c.step], nullptr);
        vbtest::pumpMessages (50);
        ASSERT_FALSE (explorer.isVisible());
        const int narrow = window.getWidth();
        window.setTopLeftPosition (c.nearRightEdge ? area.getRight() - narrow - 10 : area.getCentreX() - narrow / 2, area.getY() + 40);

        h.context().modalBus.emit (ModalTypes::showMediaExplorer, {});
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return explorer.isShowing() && window.getWidth() > narrow; }, 2000)) << c.step;
        vbtest::pumpMessages (50);
        // The explorer's bounds reach below the editor's, which clips them: what the editor shows of it.
        const auto shown = explorer.getScreenBounds().getIntersection (editor.getScreenBounds());
        EXPECT_EQ (shown.getWidth(), explorer.getScreenBounds().getWidth()) << c.step;
        EXPECT_TRUE (area.contains (window.getScreenBounds())) << c.step << " " << window.getScreenBounds().toString();
        EXPECT_TRUE (area.contains (shown)) << c.step << " " << shown.toString() << " in " << area.toString();
        EXPECT_TRUE (area.contains (explorer.toggleFilesBtn.getScreenBounds())) << c.step;

        h.context().modalBus.emit (ModalTypes::hideMediaExplorer, {});
        ASSERT_TRUE (vbtest::pumpUntil ([&] { return ! explorer.isVisible() && window.getWidth() < shown.getRight(); }, 2000));
        vbtest::pumpMessages (50);
    }
    h.settings().setProperty (IDs::windowScale, 10000, nullptr);
    vbtest::pumpMessages (50);
    window.clearContentComponent();
    window.removeFromDesktop();
}
