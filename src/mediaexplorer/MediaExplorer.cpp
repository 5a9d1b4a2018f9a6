/*
 * Runs the media explorer panel: it lists the audio files of a chosen folder, has unknown ones
 * analysed and previews a row through one sample voice. A selection goes through refreshFileList
 * to showList and startParsing, at once when the folder is cached, otherwise when the timer
 * collects the finished scan. One timer, its rate set by setTimerRate, collects worker results,
 * drives the blinking and follows the preview. Previews load on a worker, and previewGeneration
 * ties each answer to its request. Voice state shared with the audio thread is read under
 * context.sampleLock.
 */
#include "mediaexplorer/MediaExplorer.h"

#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "mediaexplorer/FolderScanner.h"
#include "mediaexplorer/MediaExplorerParser.h"
#include "mediaexplorer/MediaFolders.h"
#include "mediaexplorer/WorkerStop.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "platform/FileChoosers.h"
#include "samples/AudioFormats.h"
#include "tqgui/themes/Themes.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace
{
constexpr int previewTimerMs = 30;
constexpr int workerTimerMs = 100;
// The longest time cancelPendingPreview lets the message thread wait for a load to end.
constexpr int stretchStopMs = 5000;
// Pixels on either side of the divider line that still grab it, so the band is 9 pixels high.
constexpr int dividerBand = 4;

const juce::String separator = juce::File::getSeparatorString();

juce::String withSeparator (const juce::String& folder)
{
    // The closing separator makes the text usable as a prefix: "/a/b/" does not match
    // "/a/bc/x.wav", which "/a/b" would. The root already ends with one and is left alone.
    return folder.endsWith (separator) ? folder : folder + separator;
}

// The path equals the folder or lies below it.
bool isAtOrBelow (const juce::String& path, const juce::String& folder)
{
    return path == folder || path.startsWith (withSeparator (folder));
}

juce::Array<juce::File> toFiles (const juce::StringArray& paths)
{
    juce::Array<juce::File> files;
    files.ensureStorageAllocated (paths.size());
    for (const auto& p : paths)
        files.add (juce::File (p));
    return files;
}

std::vector<juce::String> pathsOf (const juce::Array<juce::File>& files)
{
    // The order is kept, because the parser's records and its pending indices refer to positions
    // in this list.
    std::vector<juce::String> paths;
    paths.reserve ((size_t) files.size());
    for (const auto& f : files)
        paths.push_back (f.getFullPathName());
    return paths;
}

// The files of every cached folder, each once: a media folder inside another shares its files.
juce::StringArray allCachedFiles (const std::map<juce::String, juce::StringArray>& folderFiles)
{
    std::set<juce::String> seen;
    juce::StringArray files;
    for (const auto& [folder, list] : folderFiles)
        for (const auto& f : list)
            if (seen.insert (f).second)
                files.add (f);
    return files;
}

int contentHeight (tq::Button& b)
{
    b.updateStyle();
    const auto& style = b.getStyle();
    // marginY counts above and below: a height of 20 with a marginY of 4 gives 28.
    return juce::roundToInt (style.height + 2.0f * style.marginY);
}

int contentWidth (tq::Button& b)
{
    b.updateStyle();
    return juce::roundToInt (b.getContentWidth());
}
} // namespace

//==============================================================================
MediaExplorer::MediaExplorer (KrAudioProcessor& p)
    : processor (p),
      context (p.getContext()),
      fileList (&p),
      player (&p),
      parser (std::make_unique<MediaExplorerParser>()),
      scanner (std::make_unique<FolderScanner>())
{
    // The lambda holds the loop player by reference, so the processor must outlive this panel.
    readTransport = [&loopPlayer = p.getLoopPlayer()] { return TransportView::of (loopPlayer); };
    dragStarter = [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image)
    {
        container.startDragging (description, &folderList, juce::ScaledImage (image, 1.0), false, nullptr, nullptr);
    };
    setOpaque (true);

    initAddFolderBtn();
    initDeleteFolderBtn();
    initRescanBtn();
    initParseBtn();
    initStopParseBtn();
    initHoverPreviewBtn();
    initToggleFoldersBtn();
    initToggleFilesBtn();

    addAndMakeVisible (folderList);
    folderList.onFolderSelected = [this] (const juce::String& key) { refreshFileList (key); };
    folderList.onFolderDrag = [this] (const juce::String& key) { startFolderDrag (key); };

    addAndMakeVisible (fileList);
    fileList.onPreview = [this] (int row, const juce::File& file, bool, bool isLoop)
    {
        // A click takes the preview over from the hover: with hoverRow cleared, onRowHover no
        // longer stops the sound when the mouse leaves the row.
        hoverRow = -1;
        return handlePreviewToggle (row, file.getFullPathName(), isLoop);
    };
    fileList.onShowInfo = [this] (const juce::File& file, const MediaExplorerFileData& rec) { showFileInfo (file, rec); };
    fileList.onHover = [this] (int row, const juce::File& file, bool entered) { onRowHover (row, file, entered); };

    addAndMakeVisible (filter);
    // The strip lets clicks through to this panel while its own children still get theirs. Its top
    // rows lie inside the band onDivider tests, so the divider could not be grabbed there
    // otherwise.
    filter.setInterceptsMouseClicks (false, true);
    filter.onFilterChanged = [this] (const MediaExplorerFilterState& state)
    {
        fileList.applyFilter (state);
        updateFileCountText();
    };
    filter.onLayoutChanged = [this]
    {
        // The filter is 24 or 54 pixels high depending on whether it is expanded, and the file
        // list moves with it.
        resized();
        repaint();
    };

    addChildComponent (player);
    initPreviewPlayer();
    parser->onFinished = [this] { onParserFinished(); };

    // The folders come first: loadCachedFolderCounts looks up counts only for folders that are
    // already listed.
    loadFolders();
    loadCachedFolderCounts();
}

MediaExplorer::~MediaExplorer()
{
    // Comes before stopTimer, because stopPreview ends in setTimerRate, which can start the timer
    // again.
    stopPreview();
    player.clear();
    stopTimer();
    stopScanner();
    stopParser();
    // Cleared after stopParser, which may have put a new parser with a fresh onFinished in place.
    parser->onFinished = nullptr;
    folderList.onFolderSelected = nullptr;
}

//==============================================================================
void MediaExplorer::setUpButton (tq::Button& button, const char* tooltip, int icon, int activeIcon, int inactiveIcon,
                                 std::function<void()> action)
{
    button.setTooltip (tooltip);
    button.hasIcon = true;
    // A plain button passes one icon and 0 for the other two; a toggle passes 0 here and a pair
    // for its two states. The numbers must be set before updateIconPaths runs.
    button.iconNo = icon;
    button.activeIconNo = activeIcon;
    button.inactiveIconNo = inactiveIcon;
    button.updateIconPaths();
    button.onClick = std::move (action);
    addAndMakeVisible (button);
}

void MediaExplorer::initAddFolderBtn()
{
    setUpButton (addFolderBtn, "Add media folder", 319, 0, 0, [this] { openAddFolderDialog(); });
}

void MediaExplorer::initDeleteFolderBtn()
{
    // Stays off until updateButtonStates finds a top-level folder selected.
    deleteFolderBtn.setDisabled (true);
    setUpButton (deleteFolderBtn, "Remove selected folder", 320, 0, 0, [this] { removeSelectedFolder(); });
}

void MediaExplorer::initRescanBtn()
{
    rescanBtn.setDisabled (true);
    setUpButton (rescanBtn, "Rescan selected folder", 313, 0, 0, [this] { rescanSelectedFolder(); });
}

void MediaExplorer::initParseBtn()
{
    parseBtn.setDisabled (true);
    setUpButton (parseBtn, "Parse files (detect BPM, key, type)", 31, 0, 0, [this] { startParsing(); });
}

void MediaExplorer::initStopParseBtn()
{
    stopParseBtn.setDisabled (true);
    setUpButton (stopParseBtn, "Stop parsing", 321, 0, 0, [this] { stopParsing(); });
}

void MediaExplorer::initHoverPreviewBtn()
{
    hoverPreviewBtn.setActive (false);
    setUpButton (hoverPreviewBtn, "Auto preview one-shots on hover", 0, 324, 325, [this]
                 {
                     // Toggled first, so the file list is given the new state and not the old one.
                     hoverPreviewBtn.toggle();
                     hoverPreviewBtn.updateIconPaths();
                     fileList.setHoverPreviewEnabled (hoverPreviewBtn.active);
                 });
}

// The two section toggles show "Up" while their section is shown.
void MediaExplorer::initToggleFoldersBtn()
{
    toggleFoldersBtn.setActive (true);
    setUpButton (toggleFoldersBtn, "Show/hide folders panel", 0, 317, 318, [this] { toggleSection (toggleFoldersBtn); });
}

void MediaExplorer::initToggleFilesBtn()
{
    toggleFilesBtn.setActive (true);
    setUpButton (toggleFilesBtn, "Show/hide files panel", 0, 317, 318, [this] { toggleSection (toggleFilesBtn); });
}

void MediaExplorer::toggleSection (tq::Button& toggle)
{
    // resized reads the active flags of both toggles to decide which section gets space, so the
    // flag has to change before the layout is done.
    toggle.toggle();
    toggle.updateIconPaths();
    resized();
    repaint();
}

void MediaExplorer::initPreviewPlayer()
{
    player.onPlay = [this] { togglePlayerPreview(); };
    player.onSeek = [this] (float fraction) { seekPreview (fraction); };
}

//==============================================================================
// Workers

void MediaExplorer::stopScanner()
{
    if (! scanner->stop (scannerStopMs))
    {
        // A walk deaf to the request (a file system that hangs): it ends by itself, unobserved.
        WorkerStop::handOff (std::move (scanner));
        // The move above left the pointer null, and the timer, paint and button code use scanner
        // without testing it.
        scanner = std::make_unique<FolderScanner>();
    }
    // A stopped scan is never merged.
    scanner->done = false;
}

void MediaExplorer::stopParser()
{
    // Read before the stop, since afterwards the thread has ended and the answer would be false in
    // every case that gets that far.
    const bool wasRunning = parser->isThreadRunning();
    if (! parser->stop (parserStopMs))
    {
        parser->onFinished = nullptr; // it names this panel
        WorkerStop::handOff (std::move (parser));
        parser = std::make_unique<MediaExplorerParser>();
        parser->onFinished = [this] { onParserFinished(); };
        // Results of a run that was handed off are not stored here; only a run that ended in time
        // goes on to storeParserResults.
        return;
    }
    // What the stopped run analysed is kept even when a newer run starts before its completion
    // arrives (that completion is then ignored).
    if (wasRunning)
        storeParserResults();
}

void MediaExplorer::stopWorkers()
{
    // The file information asked for belongs to an analysis that is about to be stopped.
    infoWaiting = juce::File();
    stopPreview();
    player.clear();
    // After stopPreview, whose call of setTimerRate may have left the timer running for a busy
    // worker.
    stopTimer();
    stopScanner();
    stopParser();
    filter.setBusy (false);
    updateButtonStates();
    repaint();
}

void MediaExplorer::setTimerRate()
{
    const bool previewActive = pendingStart || previewLoading || previewRow != -1;
    // A finished scan waits for the timer to take its results in, even one that could not start.
    const bool workersBusy = scanner->running || scanner->done || parser->running;
    // The preview's rate wins: a scan that runs while a preview loads is also polled every 30 ms.
    const int rate = previewActive ? previewTimerMs : (workersBusy ? workerTimerMs : 0);
    // startTimer begins a fresh interval each time, so a timer already at the right rate is left
    // alone; otherwise frequent calls would keep pushing the next tick back.
    if (rate == 0)
        stopTimer();
    else if (! isTimerRunning() || getTimerInterval() != rate)
        startTimer (rate);
}

void MediaExplorer::timerCallback()
{
    bool needsRepaint = false;

    if (scanner->running)
    {
        ++spinnerTick;
        needsRepaint = true;
    }

    // The exchange reads and clears the flag in one step, so a finished scan is merged once.
    if (scanner->done.exchange (false))
    {
        mergeScanResult();
        needsRepaint = true;
    }

    if (parser->running)
    {
        // The records are copied on every tenth tick only: about once a second at the 100 ms rate,
        // and about every 300 ms while a preview speeds the timer up.
        if (++spinnerTick >= 10)
        {
            spinnerTick = 0;
            std::vector<MediaExplorerFileData> records;
            parser->getResults (records);
            fileList.setFileData (std::move (records));
            // With false, the waiting information appears as soon as its own file is analysed,
            // without waiting for the rest of the run.
            showWaitingInfo (false);
            needsRepaint = true;
        }
    }

    if (pendingStart)
    {
        // The audio thread starts the sound on the bar line's frame; the timer only follows it, and
        // starts the sound itself when no bar line will come.
        using BarStart = LoopPlayerProcessor::BarStart;
        const auto state = processor.getLoopPlayer().getBarStart();
        if (state == BarStart::started || state == BarStart::failed)
        {
            completePendingStart (state == BarStart::started);
        }
        else if (! readTransport().playing() || std::isnan (currentBar()))
        {
            // With the transport stopped, or a beat position that is not a number, no bar line can
            // be expected any more.
            startPendingPreview();
        }
        else if (++blinkCount >= 3)
        {
            // Three ticks at 30 ms: the blink changes about every 90 ms.
            blinkCount = 0;
            blinkOn = ! blinkOn;
            fileList.setBlink (blinkOn);
        }
        needsRepaint = true;
    }

    if (previewLoading)
    {
        if (++blinkCount >= 3)
        {
            blinkCount = 0;
            blinkOn = ! blinkOn;
            fileList.setBlink (blinkOn);
        }
        needsRepaint = true;
    }

    if (previewRow != -1)
    {
        if (! isPreviewVoicePlaying())
        {
            {
                // The voice came to its end by itself; it is removed so that the preview slot is
                // free for the next sound.
                const juce::ScopedLock sl (context.sampleLock);
                if (context.hasSampleVoice (previewBox))
                    context.removeSampleVoice (previewBox);
            }
            // Must be reset before setTimerRate below, which keeps the fast rate as long as a row
            // counts as playing.
            previewRow = -1;
            fileList.setPlayingRow (-1);
            player.stopDisplay();
            setTimerRate();
            needsRepaint = true;
        }
        // Tested again because the block above may just have ended the preview.
        if (previewRow != -1 && player.hasShownFile() && player.getBoxNo() >= 0)
        {
            // The two values are copied under the lock and used after it, so no component work
            // holds up the audio thread.
            bool playing = false;
            juce::uint32 position = 0;
            {
                // Briefly: the audio thread takes this lock in every block.
                const juce::ScopedLock sl (context.sampleLock);
                if (context.hasSampleVoice (player.getBoxNo()))
                {
                    const auto& voice = context.getSampleVoice (player.getBoxNo());
                    playing = voice.playing || voice.releasing;
                    position = (juce::uint32) juce::jmax (0, voice.position);
                }
            }
            if (playing != player.playing)
            {
                player.playing = playing;
                if (! playing)
                    player.position = 0;
                player.setPlaying (playing);
            }
            if (player.playing)
                player.position = position;
            player.repaint();
        }
    }

    // The player bar gets the same blinkOn as the row, so both blink in step.
    if (pendingStart || previewLoading)
        player.setPending (true, blinkOn);

    if (needsRepaint)
        repaint();
}

void MediaExplorer::mergeScanResult()
{
    // A copy taken under the scanner's lock, so what follows does not depend on a later scan.
    const auto results = scanner->getResults();
    const int n = results.size();
    auto& db = context.mediaDatabase;
    const auto& folders = folderList.getFolders();

    if (scanKey == allKey)
    {
        // The scan of all folders gives one flat list, which is split here by path prefix. With
        // "/a" and "/a/b" both listed, "/a/b/x.wav" goes into both entries, while n counts it
        // once.
        folderFiles.clear();
        for (const auto& f : folders)
        {
            const auto prefix = withSeparator (f);
            juce::StringArray mine;
            for (const auto& r : results)
                if (r.startsWith (prefix))
                    mine.add (r);
            folderFiles[f] = std::move (mine);
            // The folder itself is entered as known; that is how loadCachedFolderCounts later
            // tells a folder scanned before from one never scanned.
            db.addKnownFile (f);
        }
        folderList.setAllFoldersCount (n);
    }
    else
    {
        folderFiles[scanKey] = results;
        db.addKnownFile (scanKey);
        folderList.setFolderCount (scanKey, n);

        // The total adds the lists cached in this session and, for folders only known from
        // earlier, the database's counts. With 10 files cached in one folder and 5 recorded for
        // another, the total is 15; a folder never scanned adds nothing.
        int total = 0;
        bool known = false;
        std::vector<juce::String> ask;
        for (const auto& f : folders)
        {
            if (const auto found = folderFiles.find (f); found != folderFiles.end())
            {
                total += found->second.size();
                known = true;
            }
            else if (db.isKnownFile (f))
            {
                ask.push_back (f);
                known = true;
            }
        }
        if (! ask.empty())
        {
            const auto dbCounts = db.getFilesInFolders (ask);
            for (const auto& f : ask)
                if (const auto c = dbCounts.find (f); c != dbCounts.end())
                    total += c->second;
        }
        // scanKey may be a folder inside a listed one, so it can happen that no listed folder has
        // a known count. The total on show is then left as it was.
        if (known)
            folderList.setAllFoldersCount (total);
    }

    // Every folder between a file and its media folder counts the file.
    const juce::StringArray tops = scanKey == allKey ? folders : juce::StringArray (scanKey);
    // With "/m" scanned, "/m/a/b/x.wav" adds one each to "/m/a/b", "/m/a" and "/m", where the
    // climb ends.
    std::map<juce::String, int> tally;
    for (const auto& path : results)
    {
        auto d = juce::File (path).getParentDirectory();
        for (;;)
        {
            const auto dp = d.getFullPathName();
            tally[dp] += 1;
            // The tests for the root and for a parent equal to the folder itself end the climb
            // even when a path lies below none of the scanned folders.
            if (tops.contains (dp) || dp == separator || dp.isEmpty())
                break;
            const auto parent = d.getParentDirectory();
            if (parent == d)
                break;
            d = parent;
        }
    }
    for (const auto& [folder, count] : tally)
        folderList.setFolderCount (folder, count);

    filter.setBusy (false);
    showList (results);
}

void MediaExplorer::showList (juce::StringArray list)
{
    fileList.setFiles (toFiles (list));
    // A new list knows nothing of the filter's settings, so the current ones are applied before
    // the rows are counted.
    fileList.applyFilter (filter.getState());
    updateFileCountText();
    updateButtonStates();
    repaint();
    // Comes after setFiles, whose list it reads, and after updateButtonStates, so that the button
    // states of a starting run are the ones that remain.
    startParsing();
    // startParsing returns early for an empty list without setting the rate, so it is set here as
    // well.
    setTimerRate();
}

//==============================================================================
// The file list and the analysis

void MediaExplorer::refreshFileList (const juce::String& key)
{
    infoWaiting = juce::File(); // it was asked of the list shown before
    // Has to happen before fileList.clear below: storeParserResults keeps results only while the
    // list still shows the parser's files, so clearing first would throw away what the run has
    // analysed.
    if (parser->running)
        stopParser();
    if (scanner->running)
        stopScanner();
    stopPreview();
    player.clear();

    fileList.clear();
    fileList.setPlayingRow (-1);
    filter.setBusy (false);
    updateButtonStates();
    updateFileCountText();

    if (key.isEmpty())
    {
        // Nothing is selected: the list stays empty, and the timer may stop now that the workers
        // have.
        setTimerRate();
        return;
    }

    if (key != allKey && isInCachedFolder (key))
    {
        // A folder inside a cached one needs no scan of its own. For "/m/a" with "/m" cached, the
        // entries of "/m" that begin with "/m/a/" are taken.
        const auto prefix = withSeparator (key);
        const juce::StringArray* entry = nullptr;
        for (const auto& [k, files] : folderFiles)
            if (isAtOrBelow (key, k))
            {
                entry = &files;
                break;
            }
        juce::StringArray list;
        if (entry != nullptr)
            for (const auto& f : *entry)
                if (f.startsWith (prefix))
                    list.add (f);
        sortByFileName (list);
        folderList.setFolderCount (key, list.size());
        showList (std::move (list));
        return;
    }

    if (key == allKey && allFoldersCached())
    {
        auto list = allCachedFiles (folderFiles);
        sortByFileName (list);
        // Files shared by nested media folders are counted once here, as allCachedFiles drops
        // repeats.
        folderList.setAllFoldersCount (list.size());
        showList (std::move (list));
        return;
    }

    // Set before the scan starts, because mergeScanResult uses it to decide where the results
    // belong. The list stays empty until the timer finds the scan done.
    scanKey = key;
    spinnerTick = 0;
    if (key == allKey)
        scanner->scanFolders (folderList.getFolders());
    else
        scanner->scanFolder (key);
    filter.setBusy (true);
    updateButtonStates();
    setTimerRate();
    repaint();
}

void MediaExplorer::startFolderDrag (const juce::String& key)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || key.isEmpty())
        return;

    // What no scan has covered is walked here with the scanner's own walk.
    const auto walk = [] (const juce::StringArray& roots, juce::StringArray& out) { MediaFolderWalk().walk (roots, out); };

    juce::StringArray files;
    if (key != allKey && isInCachedFolder (key))
    {
        for (const auto& [k, list] : folderFiles)
            if (isAtOrBelow (key, k))
            {
                // The entry's own list is taken whole; for a folder further down, only the files
                // below that folder are copied.
                if (k == key)
                    files = list;
                else
                    for (const auto& f : list)
                        if (f.startsWith (withSeparator (key)))
                            files.add (f);
                break;
            }
    }
    else if (key != allKey)
    {
        walk (juce::StringArray (key), files);
    }
    else if (allFoldersCached())
    {
        files = allCachedFiles (folderFiles);
    }
    else
    {
        walk (folderList.getFolders(), files);
    }

    if (files.isEmpty())
        return;
    // Sorted before files[0] is read, so the picture made for the drag describes the first file by
    // name.
    sortByFileName (files);

    // The dragged folder need not be the one on show: a first file without a row gets an empty
    // record for the drag image.
    const int row = fileList.indexOfFile (juce::File (files[0]));
    const auto first = row >= 0 ? fileList.getFileData (row) : MediaExplorerFileData();
    const auto image = MediaExplorerFileList::makeDragImage (files.size(), &first);
    if (dragStarter)
        dragStarter (*container, MediaExplorerFileList::makeDragDescription (toFiles (files)), image);
}

int MediaExplorer::projectBpm() const
{
    const auto bpm = context.settings[IDs::bpm];
    // 100 stands in when the project settings hold no tempo.
    return bpm.isVoid() ? 100 : (int) bpm;
}

void MediaExplorer::startParsing()
{
    // One run at a time; a caller that wants a new one while the old still works has to stop it
    // first.
    if (parser->running || fileList.getFiles().isEmpty())
        return;

    // Position i means the same file in paths and in records, which is why the loop below can push
    // i as an index into the paths.
    auto paths = pathsOf (fileList.getFiles());
    std::vector<MediaExplorerFileData> records;
    auto missing = context.mediaDatabase.findMany (paths, records);
    // A file that could not be read is tried again (a database written before such failures were
    // kept back may still hold one).
    for (size_t i = 0; i < records.size(); ++i)
        if (MediaExplorerParser::isReadFailure (records[i]))
            missing.push_back ((int) i);
    // The retried files were appended at the end; sorting brings them back into list order.
    // Missing files 1 and 4 with an unreadable 2 give 1, 2, 4.
    std::sort (missing.begin(), missing.end());
    if (! records.empty())
    {
        // What the database already knows is shown at once, before the rest is analysed. The
        // filter is applied again because the rows now carry new data.
        fileList.setFileData (records);
        fileList.applyFilter (filter.getState());
        updateFileCountText();
        repaint();
    }

    if (missing.empty())
    {
        // Everything is known, so no run starts and the buttons are put into their idle state
        // here.
        parseBtn.setDisabled (false);
        stopParseBtn.setDisabled (true);
        filter.setBusy (false);
        setTimerRate();
        return;
    }
    runParser (std::move (paths), std::move (records), std::move (missing));
}

void MediaExplorer::runParser (std::vector<juce::String> paths, std::vector<MediaExplorerFileData> records,
                               std::vector<int> pending)
{
    filter.setBusy (true);
    // The first attempt passes the arguments without moving them, because they are needed a second
    // time when the parser refuses to start.
    if (! parser->start (paths, projectBpm(), records, pending))
    {
        stopParser(); // the old run did not end: handed off, a new parser takes this one
        parser->start (std::move (paths), projectBpm(), std::move (records), std::move (pending));
    }
    spinnerTick = 0;
    parseBtn.setDisabled (true);
    stopParseBtn.setDisabled (false);
    setTimerRate();
    repaint();
}

void MediaExplorer::stopParsing()
{
    // Only asks the run to end and returns at once, unlike stopParser, which waits for the thread
    // and then stores its results.
    parser->signalThreadShouldExit();
    stopParseBtn.setDisabled (true);
    filter.setBusy (false);
}

bool MediaExplorer::listShowsParserFiles() const
{
    // Not just the number of files but each path and its place must match, since records are
    // assigned to rows by index.
    const auto& listed = fileList.getFiles();
    const auto& runFiles = parser->files;
    if ((size_t) listed.size() != runFiles.size())
        return false;
    for (size_t i = 0; i < runFiles.size(); ++i)
        if (listed.getReference ((int) i).getFullPathName() != runFiles[i])
            return false;
    return true;
}

void MediaExplorer::storeParserResults()
{
    std::vector<MediaExplorerFileData> records;
    parser->getResults (records);
    // Results for a list no longer shown are dropped: written by index, they would land on the
    // wrong rows.
    if (! listShowsParserFiles() || records.size() != parser->files.size())
        return;

    const auto& runFiles = parser->files;
    // The three vectors are filled together, so entry i of each belongs to the same file. Files
    // not yet analysed and files that could not be read are left out, which lets a later listing
    // try them again.
    std::vector<juce::String> paths;
    std::vector<MediaExplorerFileData> analysed;
    std::vector<juce::int64> stamps;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].analysed && ! MediaExplorerParser::isReadFailure (records[i]))
        {
            paths.push_back (runFiles[i]);
            analysed.push_back (records[i]);
            stamps.push_back (MediaDatabase::fileStamp (runFiles[i]));
        }
    context.mediaDatabase.putMany (paths, analysed, stamps);

    // Moved only now, after the loop above has copied what the database needs.
    fileList.setFileData (std::move (records));
    fileList.applyFilter (filter.getState());
}

void MediaExplorer::onParserFinished()
{
    // Stored before the save, so the file on disk includes this run.
    storeParserResults();
    context.mediaDatabase.save();

    parseBtn.setDisabled (fileList.getFiles().isEmpty());
    stopParseBtn.setDisabled (true);
    filter.setBusy (false);
    updateFileCountText();
    setTimerRate();
    repaint();
    // With true, the waiting information is shown even if the run ended before reaching its file.
    showWaitingInfo (true);
}

bool MediaExplorer::analyseAgain (const juce::File& file)
{
    const int index = fileList.getFiles().indexOf (file);
    // The caller then shows the information it already has.
    if (index < 0)
        return false;

    // A run under way is stopped and goes on after this file with what it had not reached; one the
    // user stopped stays stopped.
    const bool resume = parser->running && ! parser->threadShouldExit();
    if (parser->running)
        stopParser();
    // The latest run's own records while the list shows its files: its completion, which brings them
    // to the list, may still be on its way (it is then ignored, and this run stores them).
    std::vector<MediaExplorerFileData> records;
    if (listShowsParserFiles())
        parser->getResults (records);
    // Records of a run over another list do not line up with these rows, so the list's own are
    // used.
    if (records.size() != (size_t) fileList.getFiles().size())
        records = fileList.getRecords();

    // An empty record counts as not analysed, which also keeps showWaitingInfo waiting until the
    // new result is there.
    records[(size_t) index] = {};
    // The asked-for file goes first, so its answer does not wait for the others. With index 5 and
    // files 3 and 8 still open, a resumed run gets 5, 3, 8.
    std::vector<int> pending { index };
    if (resume)
        for (int i = 0; i < (int) records.size(); ++i)
            if (i != index && ! records[(size_t) i].analysed)
                pending.push_back (i);
    // Set before the run starts, so the timer and the completion both find it.
    infoWaiting = file;
    fileList.setFileData (records); // its row no longer says it cannot be opened
    runParser (pathsOf (fileList.getFiles()), std::move (records), std::move (pending));
    return true;
}

void MediaExplorer::showWaitingInfo (bool done)
{
    if (infoWaiting == juce::File())
        return;
    const int index = fileList.getFiles().indexOf (infoWaiting);
    const auto& records = fileList.getRecords();
    if (index < 0 || (size_t) index >= records.size())
    {
        infoWaiting = juce::File(); // its list is gone
        return;
    }
    if (! done && ! records[(size_t) index].analysed)
        return;
    // Cleared before the alert is raised, so a further call, even one made while the alert is up,
    // finds nothing waiting and the information appears once.
    const auto file = std::exchange (infoWaiting, juce::File());
    if (processor.alert)
        processor.alert ("File Info", fileInfoText (file, records[(size_t) index]));
}

//==============================================================================
// Media folders

juce::StringArray MediaExplorer::defaultFolderCandidates()
{
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // These are only suggestions; getDefaultFolders adds the ones that exist as directories.
    return { music.getFullPathName(),
             documents.getChildFile ("Splice").getFullPathName(),
             documents.getChildFile ("Native Instruments").getFullPathName(),
             documents.getChildFile ("Ableton/Factory Packs").getFullPathName(),
             home.getChildFile ("Loopcloud/Sounds").getFullPathName(),
             // What the public documents folder is on other systems: the sounds every user shares.
             "/usr/share/sounds" };
}

bool MediaExplorer::addMediaFolder (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    // One writing per folder: "/a/b/" and "/a/b" are one folder.
    return folderList.addFolder (juce::File (path).getFullPathName());
}

void MediaExplorer::loadFolders()
{
    auto& settings = context.appSettings;
    // The flag tells "never saved" from "saved as empty": a user who removed every folder gets an
    // empty list at the next start and not the defaults again.
    if (! settings.mediaExplorerFoldersSet)
    {
        getDefaultFolders();
        saveFolders();
        return;
    }
    bool dropped = false;
    // addMediaFolder stands to the left of the ||, so it runs for each saved folder even after one
    // was refused.
    for (const auto& piece : mediafolders::decode (settings.mediaExplorerFolders))
        dropped = ! addMediaFolder (piece) || dropped;
    juce::ignoreUnused (dropped);
}

void MediaExplorer::getDefaultFolders()
{
    for (const auto& candidate : defaultFolderCandidates())
        if (juce::File (candidate).isDirectory())
            addMediaFolder (candidate);
}

void MediaExplorer::saveFolders()
{
    auto& settings = context.appSettings;
    settings.mediaExplorerFolders = mediafolders::encode (folderList.getFolders());
    settings.mediaExplorerFoldersSet = true;
    settings.save();
}

void MediaExplorer::loadCachedFolderCounts()
{
    auto& db = context.mediaDatabase;
    const auto& folders = folderList.getFolders();
    std::vector<juce::String> known;
    for (const auto& f : folders)
        if (db.isKnownFile (f))
            known.push_back (f);
    if (known.empty())
        return;

    auto counts = db.getFilesInFolders (known);
    // emplace leaves existing counts alone and gives 0 to a known folder the database returned no
    // files for; such a folder was scanned and found empty.
    for (const auto& f : known)
        counts.emplace (f, 0);
    for (const auto& [folder, number] : counts)
        folderList.setFolderCount (folder, number);

    // A total is shown only if each listed folder has been scanned before. With two of three
    // known, the sum would pass for a complete count.
    if ((int) known.size() == folders.size())
    {
        int total = 0;
        for (const auto& f : folders)
            total += counts[f];
        folderList.setAllFoldersCount (total);
    }
}

void MediaExplorer::openAddFolderDialog()
{
    platform::FileChooserRequest request;
    request.title = "Select a folder containing media files...";
    // Opens where the last folder was added, as long as that place still exists, and otherwise in
    // the user's music directory.
    request.initialLocation = lastAddFolderParent.isNotEmpty() && juce::File::isAbsolutePath (lastAddFolderParent)
                                      && juce::File (lastAddFolderParent).exists()
                                  ? juce::File (lastAddFolderParent)
                                  : juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    request.filePatterns = "*";
    request.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    // The answer may come after this panel is gone; the safe pointer is then null and the choice
    // is ignored.
    platform::launchFileChooser (request, [safe = juce::Component::SafePointer<MediaExplorer> (this)] (const juce::Array<juce::File>& chosen)
                                 {
                                     if (safe != nullptr && ! chosen.isEmpty())
                                         safe->handleAddFolder (chosen.getFirst());
                                 });
}

void MediaExplorer::handleAddFolder (const juce::File& chosen)
{
    if (! chosen.isDirectory())
        return;
    const auto path = chosen.getFullPathName();
    // The parent is remembered, so the next dialog opens where the chosen folder's neighbours are.
    lastAddFolderParent = chosen.getParentDirectory().getFullPathName();

    // A folder listed already is only selected again: a second entry would list and count its
    // files twice.
    if (addMediaFolder (path))
        saveFolders();
    folderList.selectKey (path);
}

void MediaExplorer::removeSelectedFolder()
{
    juce::TreeViewItem* item = folderList.view.getSelectedItem (0);
    // Climbs from a selected subfolder to the entry directly below the root, because only whole
    // media folders can be removed.
    while (item != nullptr && item->getParentItem() != nullptr && item->getParentItem() != &folderList.root)
        item = item->getParentItem();
    const auto* top = dynamic_cast<MediaExplorerFolderList::FolderTreeItem*> (item);
    // A copy, so it stays valid once the item has left the tree. For an item that is not a folder
    // entry it is empty, and no folder is removed.
    const juce::String path = top != nullptr ? top->path : juce::String();

    stopPreview();
    if (path.isNotEmpty())
    {
        folderList.removeFolder (path);
        // An empty key makes refreshFileList stop the workers and clear the list, so no scan or
        // analysis goes on for the removed folder.
        if (folderList.onFolderSelected)
            folderList.onFolderSelected ({});
    }
    fileList.clear();
    fileList.setPlayingRow (-1);

    if (path.isNotEmpty())
    {
        folderFiles.erase (path);
        // A listed folder inside the removed one keeps its scan.
        const auto& listed = folderList.getFolders();
        context.mediaDatabase.forgetKnownFolder (path, std::vector<juce::String> (listed.begin(), listed.end()));
    }
    // Counts are wiped and built up again, because the total over all folders has changed and may
    // now be complete, or no longer be.
    folderList.clearCounts();
    loadCachedFolderCounts();
    updateButtonStates();
    updateFileCountText();
    saveFolders();
}

void MediaExplorer::rescanSelectedFolder()
{
    const auto key = folderList.getSelectedKey();
    if (key.isEmpty())
        return;

    stopPreview();
    // As in refreshFileList, the parser is stopped while the list still shows its files; otherwise
    // its results would not be stored.
    if (parser->running)
        stopParser();
    if (scanner->running)
        stopScanner();
    fileList.clear();
    fileList.setPlayingRow (-1);

    // The old list is dropped before the scan and not after it: should the scan be cancelled,
    // selecting the folder again scans it instead of showing outdated files.
    if (key == allKey)
        folderFiles.clear();
    else
        folderFiles.erase (key);
    folderList.clearCounts();

    scanKey = key;
    spinnerTick = 0;
    if (key == allKey)
        scanner->scanFolders (folderList.getFolders());
    else
        scanner->scanFolder (key);
    filter.setBusy (true);
    updateButtonStates();
    setTimerRate();
    repaint();
}

bool MediaExplorer::isInCachedFolder (const juce::String& path) const
{
    for (const auto& entry : folderFiles)
        if (isAtOrBelow (path, entry.first))
            return true;
    return false;
}

bool MediaExplorer::allFoldersCached() const
{
    const auto& folders = folderList.getFolders();
    // Without this test an empty folder list would pass the loop below and count as fully cached.
    if (folders.isEmpty())
        return false;
    for (const auto& f : folders)
        if (folderFiles.find (f) == folderFiles.end())
            return false;
    return true;
}

//==============================================================================
// The preview

double MediaExplorer::currentBar() const
{
    const auto t = readTransport();
    // At least 1, so the division below cannot be by zero. Beat 9.5 with 4 beats per bar is 2.375,
    // hence bar 2. A position that is not a number stays one, and timerCallback tests for that.
    const double beatsPerBar = juce::jmax (1.0, processor.getLoopPlayer().beatsPerBar);
    return std::floor (t.beatPosition / beatsPerBar);
}

bool MediaExplorer::transportRunning() const
{
    return readTransport().playing();
}

bool MediaExplorer::isPreviewVoicePlaying() const
{
    const juce::ScopedLock sl (context.sampleLock);
    if (! context.hasSampleVoice (previewBox))
        return false;
    const auto& voice = context.getSampleVoice (previewBox);
    // A voice that is fading out still counts, so a click during the release is taken as a stop.
    return voice.playing || voice.releasing;
}

bool MediaExplorer::handlePreviewToggle (int row, const juce::String& path, bool loop)
{
    const auto rec = fileList.getFileData (row);
    // A file whose analysis left a warning is not played, and false tells the caller that nothing
    // happened.
    if (rec.warning)
        return false;

    const bool voicePlaying = isPreviewVoicePlaying();
    // A second click on the row that is loading or waiting for its bar calls the start off; a
    // click on another row falls through and replaces it.
    if ((previewLoading || pendingStart) && pendingRow == row)
    {
        cancelPendingPreview();
        player.stopDisplay();
        setTimerRate();
        repaint();
        return true;
    }
    if (voicePlaying && previewRow == row)
    {
        stopPreview();
        return true;
    }
    // There is one preview voice, so whatever sounds, loads or waits for another row ends first.
    stopPreview();

    const bool running = transportRunning();
    int bpm = 100;
    juce::var box;
    bool stretch = false;
    if (running)
    {
        // The project tempo matters only while the transport runs; otherwise the file plays at its
        // own speed.
        bpm = projectBpm();
        if (rec.analysed && rec.loop && rec.bpm >= 1 && bpm >= 1 && rec.bpm != bpm)
        {
            // A tempo read from a file or from the database may be anything: the stretch stays
            // within what a box allows, so a crafted value cannot make it fill the memory.
            auto* object = new juce::DynamicObject();
            // A loop of 120 BPM in a project of 100 gives 1.2, which is then held between the two
            // limits.
            object->setProperty ("tempoRatio", juce::jlimit (LaunchpadData::minTempoRatio, LaunchpadData::maxTempoRatio, (double) rec.bpm / (double) bpm));
            box = juce::var (object);
            stretch = true;
        }
    }
    // The loop flag is passed on only for an analysed file; anything else plays once.
    startPreviewLoad (row, path, rec, stretch ? box : juce::var(), rec.analysed ? loop : false);
    return true;
}

void MediaExplorer::startPreviewLoad (int row, const juce::String& path, const MediaExplorerFileData& rec,
                                      const juce::var& box, bool playLoop)
{
    // The file is opened and decoded (and stretched, when the box asks) on the preview's worker:
    // the row and the player blink until it has loaded, and a click on the row meanwhile cancels it.
    ++previewGeneration;
    pendingRow = row;
    // These values outlive the call: onPreviewLoaded and completePendingStart read them when the
    // sound is ready.
    pendingPath = path;
    pendingRecord = rec;
    pendingLoop = playLoop;
    previewLoading = true;
    blinkOn = true;
    blinkCount = 0;
    fileList.setPendingRow (row);
    fileList.setBlink (true);
    player.setFile (juce::File (path), rec);
    player.setPending (true, true);
    setTimerRate();
    repaint();

    // The request carries the current generation, and the callback hands it back for comparison.
    // The safe pointer covers a panel destroyed while the load was under way.
    const bool started = stretchLoader.startLoad (&processor.getSamplePlayer(), path, box, previewGeneration,
                                                  [safe = juce::Component::SafePointer<MediaExplorer> (this)] (bool ok, int id)
                                                  {
                                                      if (safe != nullptr)
                                                          safe->onPreviewLoaded (ok, id);
                                                  });
    // An earlier load that would not end leaves no result to wait for: the request failed.
    if (! started)
        onPreviewLoaded (false, previewGeneration);
}

void MediaExplorer::onPreviewLoaded (bool success, int requestId)
{
    // Each load and each cancel raises previewGeneration, so an answer numbered 4 that arrives
    // when the count is 6 belongs to a request already given up.
    if (requestId != previewGeneration || ! previewLoading)
        return;
    previewLoading = false;

    if (! success)
    {
        fileList.setPendingRow (-1);
        player.stopDisplay();
        blinkOn = false;
        blinkCount = 0;
        pendingRow = -1;
        pendingPath = {};
        setTimerRate();
        return;
    }

    // A listed loop waits for the next bar line while the transport runs; a file the list does not
    // show (the player bar's own) plays at once.
    if (pendingRow >= 0 && transportRunning() && pendingLoop)
    {
        lastBar = currentBar();
        // pendingRow and pendingPath are kept for now: completePendingStart needs them once the
        // bar line has been reached.
        pendingStart = true;
        processor.getLoopPlayer().armBarStart (previewBox, pendingLoop, lastBar);
        setTimerRate();
        return;
    }

    const bool ok = processor.getSamplePlayer().playSample (previewBox, 127, 0, 0, 0, pendingLoop);
    fileList.setPendingRow (-1);
    blinkOn = false;
    blinkCount = 0;
    if (ok)
    {
        previewRow = pendingRow;
        fileList.setPlayingRow (previewRow);
        // For a file without a row, previewRow is -1 and the record saved when the load began is
        // used instead.
        const auto rec = previewRow >= 0 && previewRow < (int) fileList.getVisibleRows().size() ? fileList.getFileData (previewRow)
                                                                                             : pendingRecord;
        player.setFile (juce::File (pendingPath), rec);
        player.setPending (false, false);
    }
    else
    {
        player.stopDisplay();
    }
    pendingRow = -1;
    pendingPath = {};
    setTimerRate();
    repaint();
}

void MediaExplorer::startPendingPreview()
{
    bool ok = false;
    {
        const juce::ScopedLock sl (context.sampleLock);
        auto& loops = processor.getLoopPlayer();
        // Under the lock, either this call takes the held start and plays the sound itself, or the
        // audio thread already had it and the state says how that went. The sound is therefore not
        // started twice.
        if (loops.takeBarStart())
            ok = context.hasSampleVoice (previewBox) && processor.getSamplePlayer().playSample (previewBox, 127, 0, 0, 0, pendingLoop);
        else
            ok = loops.getBarStart() == LoopPlayerProcessor::BarStart::started; // the bar line came first
    }
    completePendingStart (ok);
}

void MediaExplorer::completePendingStart (bool ok)
{
    // Copied first, because pendingRow is reset before this method ends and the row is needed for
    // the playing mark.
    const int row = pendingRow;
    pendingStart = false;
    fileList.setPendingRow (-1);
    blinkOn = false;
    blinkCount = 0;
    {
        const juce::ScopedLock sl (context.sampleLock);
        processor.getLoopPlayer().cancelBarStart(); // taken: back to none for the next
    }

    if (! ok)
    {
        pendingRow = -1;
        pendingPath = {};
        setTimerRate();
        return;
    }

    previewRow = row;
    fileList.setPlayingRow (row);
    player.setFile (juce::File (pendingPath), fileList.getFileData (row));
    player.setPending (false, false);
    player.repaint();
    pendingRow = -1;
    pendingPath = {};
    setTimerRate();
    repaint();
}

void MediaExplorer::cancelPendingPreview()
{
    // Read before the flag is cleared, since only a load under way has a worker to stop.
    const bool wasLoading = previewLoading;
    // Makes onPreviewLoaded ignore a completion that is already on its way.
    ++previewGeneration;
    pendingStart = false;
    previewLoading = false;
    if (wasLoading)
        stretchLoader.stop (stretchStopMs);

    {
        // With the held bar-line start, under the lock the audio thread starts it with.
        const juce::ScopedLock sl (context.sampleLock);
        processor.getLoopPlayer().cancelBarStart();
        // The voice goes even if it is sounding, which is how stopPreview silences a running
        // preview through this method.
        if (context.hasSampleVoice (previewBox))
            context.removeSampleVoice (previewBox);
    }
    fileList.setPendingRow (-1);
    pendingRow = -1;
    pendingPath = {};
    blinkOn = false;
    blinkCount = 0;
}

void MediaExplorer::stopPreview()
{
    cancelPendingPreview();
    previewRow = -1;
    fileList.setPlayingRow (-1);
    player.stopDisplay();
    // Called last, when no row is playing or pending any more, so the rate can fall to that of the
    // workers or the timer can stop.
    setTimerRate();
}

void MediaExplorer::togglePlayerPreview()
{
    // A press while the preview sounds stops it, also one of a file the list does not show (no row
    // follows that playback).
    if (previewRow != -1 || isPreviewVoicePlaying())
    {
        stopPreview();
        return;
    }
    if (pendingStart || previewLoading)
    {
        cancelPendingPreview();
        player.stopDisplay();
        setTimerRate();
        repaint();
        return;
    }
    if (! player.hasShownFile())
        return;

    // Path and record are copied before stopPreview, which resets the player's display.
    const auto path = player.getFilePath().getFullPathName();
    const auto rec = player.getFileData();
    const bool loop = rec.analysed && rec.loop;
    stopPreview();
    // A file that is in the list takes the same way as a click on its row, including tempo
    // matching and the wait for the bar line.
    const int row = fileList.indexOfFile (juce::File (path));
    if (row >= 0)
    {
        handlePreviewToggle (row, path, loop);
        return;
    }

    // Without a row the file plays unstretched, as no box is passed, and onPreviewLoaded starts it
    // without waiting for a bar.
    startPreviewLoad (-1, path, rec, {}, loop);
}

void MediaExplorer::seekPreview (float fraction)
{
    if (previewRow < 0)
        return;
    juce::int64 length = 0;
    {
        // The voice and its buffer are the audio thread's as well: read under the lock, briefly.
        const juce::ScopedLock sl (context.sampleLock);
        if (! context.hasSampleVoice (previewBox))
            return;
        const int buffer = context.getSampleVoice (previewBox).bufferIndex;
        // The voice's buffer index is checked against the store before it is used to look up the
        // length.
        if (buffer < 0 || buffer >= (int) context.sampleStore.size())
            return;
        length = (juce::int64) context.sampleStore[(size_t) buffer].length;
    }
    if (length <= 0)
        return;
    // A fraction of 0.25 in a sound of 88200 frames starts at frame 22050.
    const int start = (int) std::llround ((double) fraction * (double) length);
    const auto rec = fileList.getFileData (previewRow);
    auto& engine = processor.getSamplePlayer();
    // Seeking is a stop and a new start at the chosen frame. Both happen within one message, so
    // timerCallback cannot run in between, find the voice silent and clear the playing row.
    engine.stopSampleNow (previewBox);
    engine.playSample (previewBox, 127, start, 0, 0, rec.analysed && rec.loop);
}

void MediaExplorer::onRowHover (int row, const juce::File& file, bool entered)
{
    if (entered)
    {
        hoverRow = row;
        // Passing false for the loop makes a hover preview play once and start without waiting for
        // a bar line.
        handlePreviewToggle (row, file.getFullPathName(), false);
        return;
    }
    // Leaving the row stops only a sound that belongs to the hovered row; after a click took over,
    // hoverRow is -1 and the preview goes on.
    if (hoverRow >= 0 && hoverRow == previewRow)
    {
        hoverRow = -1;
        stopPreview();
    }
    else
    {
        hoverRow = -1;
    }
}

juce::String MediaExplorer::fileInfoText (const juce::File& file, const MediaExplorerFileData& kept)
{
    // The list keeps what the file's last analysis found, but whether the file can be opened is
    // looked at each time: one whose permissions changed since (its date did not) says so at once,
    // not once its folder is listed again. One that opens now was never read: nothing is known of
    // what it holds until it is analysed again.
    auto rec = kept;
    if (const auto reason = openFailure (file); reason.isNotEmpty())
    {
        rec = {};
        rec.analysed = true;
        rec.warning = true;
        rec.warningText = MediaExplorerParser::openFailureWarning (reason);
    }
    else if (MediaExplorerParser::isOpenFailure (kept))
    {
        rec = {};
    }

    juce::String text;
    text << "Path: " << file.getFullPathName() << "\n";
    // Whole kilobytes, rounded down: 1535 bytes show as 1 KB.
    text << "Size: " << juce::String (file.getSize() / 1024) << " KB\n";
    if (rec.analysed)
    {
        // A warning ends the text here, since the type, tempo and key of such a file are not
        // known.
        if (rec.warning)
            return text + "\nWarning: " + rec.warningText + "\n";
        text << "Type: " << (rec.loop ? "Loop" : "One-shot") << "\n";
        if (rec.loop && rec.bpm > 0)
            text << "BPM: " << juce::String (rec.bpm) << "\n";
        if (rec.key.isNotEmpty())
            text << "Key: " << rec.key << "\n";
        if (rec.duration > 0.0)
            text << "Duration: " << juce::String (rec.duration, 2) << " s\n";
    }
    return text;
}

void MediaExplorer::showFileInfo (const juce::File& file, const MediaExplorerFileData& rec)
{
    // A file that could not be opened at its analysis and opens now (its permissions changed, not
    // its date, so no listing would look at it again) is analysed again on the worker, as a listing
    // does, and its row follows; the information waits for what that finds.
    if (MediaExplorerParser::isOpenFailure (rec) && openFailure (file).isEmpty() && analyseAgain (file))
        return;
    // Also reached when the file has left the list, because analyseAgain then returns false. It
    // stands last in the condition above, as it starts a run and must do so only after the other
    // two tests hold.
    if (processor.alert)
        processor.alert ("File Info", fileInfoText (file, rec));
}

//==============================================================================
// Buttons, layout and painting

void MediaExplorer::updateButtonStates()
{
    const auto* sel = folderList.view.getSelectedItem (0);
    const auto* folder = dynamic_cast<const MediaExplorerFolderList::FolderTreeItem*> (sel);
    // Only a top-level entry can be removed through the button; a subfolder or the entry for all
    // folders leaves it off.
    deleteFolderBtn.setDisabled (! (folder != nullptr && folder->topLevel));
    rescanBtn.setDisabled (! (sel != nullptr && ! scanner->running));
    parseBtn.setDisabled (! (! fileList.getFiles().isEmpty() && ! parser->running && ! scanner->running));
    stopParseBtn.setDisabled (! parser->running);
}

void MediaExplorer::updateFileCountText()
{
    // With 12 of 80 files passing the filter the header reads "FILES (12/80)", and with all of
    // them "FILES (80)".
    const int total = fileList.getFiles().size();
    const int shown = (int) fileList.getVisibleRows().size();
    if (total == 0)
        filesHeaderText = "FILES";
    else if (shown < total)
        filesHeaderText = "FILES (" + juce::String (shown) + "/" + juce::String (total) + ")";
    else
        filesHeaderText = "FILES (" + juce::String (total) + ")";
    repaint();
}

int MediaExplorer::rowHeightOfToggle() const
{
    // contentHeight refreshes the button's style before measuring, so it needs a button it may
    // change.
    auto& toggle = const_cast<tq::Button&> (toggleFoldersBtn);
    return juce::jmax (16, contentHeight (toggle));
}

void MediaExplorer::resized()
{
    const int W = getWidth(), H = getHeight();
    // Measured once on the first button and used for the whole row, which keeps the four evenly
    // spaced.
    const int bw = contentWidth (addFolderBtn), bh = contentHeight (addFolderBtn);
    addFolderBtn.setBounds (0, 8, bw, bh);
    deleteFolderBtn.setBounds (bw + 4, 8, bw, bh);
    stopParseBtn.setBounds (2 * bw + 8, 8, bw, bh);
    hoverPreviewBtn.setBounds (3 * bw + 12, 8, bw, bh);
    // These two take no space in the row and are hidden; their handlers and states are still set
    // up elsewhere.
    rescanBtn.setBounds ({});
    parseBtn.setBounds ({});
    rescanBtn.setVisible (false);
    parseBtn.setVisible (false);

    panelTop = 46;
    const int tw = contentWidth (toggleFoldersBtn), th = contentHeight (toggleFoldersBtn);
    const int rowH = juce::jmax (16, th);
    const int hdrH = juce::jmax (24, rowH);
    foldersHeaderY = panelTop;
    toggleFoldersBtn.setBounds (W - 25, panelTop - 2, tw, th);

    const bool foldersShown = toggleFoldersBtn.active, filesShown = toggleFilesBtn.active;
    // An expanded filter is 54 pixels high instead of 24, and the file list gives up these 30.
    const int extra = filesShown && filter.isExpanded() ? 30 : 0;
    // The height both lists share. For a panel of 600 with a header of 24 and a row of 16 it is
    // 600 - 46 - 24 - 16 - 72 = 442.
    const int freeH = juce::jmax (0, H - panelTop - hdrH - rowH - 72);
    const int y = foldersHeaderY + rowH + 4;

    if (foldersShown)
    {
        folderListY = y;
        // With 442 free and a ratio of 0.5 the folders get 221 and the files the remaining 221.
        // When files are hidden, the folders take it all. The minimum heights hold even when
        // nothing is free.
        folderListHeight = juce::jmax (60, filesShown ? juce::roundToInt ((float) freeH * splitRatio) : freeH);
        folderList.setBounds (6, y, W - 12, folderListHeight);
        folderList.setVisible (true);
        filesHeaderY = y + folderListHeight + 4;
    }
    else
    {
        folderList.setVisible (false);
        folderListHeight = 0;
        // Without the folder list, the files header moves up to where that list would begin.
        filesHeaderY = y;
    }

    toggleFilesBtn.setBounds (W - 25, filesHeaderY + (hdrH - th) / 2, tw, th);
    filter.setBounds (0, filesHeaderY, W, filter.isExpanded() ? 54 : 24);
    filter.setVisible (filesShown);

    if (filesShown)
    {
        const int listY = filesHeaderY + hdrH + 4 + (extra > 0 ? 4 + extra : 0);
        const int listH = juce::jmax (40, foldersShown ? freeH - extra - folderListHeight : freeH - extra);
        fileList.setBounds (6, listY, W - 12, listH);
        fileList.setVisible (true);
    }
    else
    {
        fileList.setVisible (false);
    }
    player.setBounds (0, H - 47, W, 29);
}

void MediaExplorer::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const int W = getWidth(), H = getHeight();
    g.fillAll (theme.colors[3]);
    drawRoundedBox (g, 0.0f, 40.0f, (float) W, (float) (H - 93), 6.0f, 1.0f, theme.colors[48], theme.colors[49]);

    g.setFont (theme.boldFont.withHeight (11.0f));
    g.setColour (theme.colors[61]);
    const auto key = folderList.getSelectedKey();
    if (key.isNotEmpty())
    {
        g.drawText ("FOLDERS: ", 15, foldersHeaderY + 2, 60, 16, juce::Justification::centredLeft, true);
        const auto name = key == allKey ? juce::String ("All Folders") : MediaExplorerFolderList::FolderTreeItem::labelOf (key);
        g.drawText (name, 65, foldersHeaderY + 2, W - 100, 16, juce::Justification::centredLeft, true);
    }
    else
    {
        g.drawText ("FOLDERS", 15, foldersHeaderY + 2, 100, 16, juce::Justification::centredLeft, true);
    }
    g.drawText (filesHeaderText, 15, filesHeaderY + 2, W - 30, 16, juce::Justification::centredLeft, true);

    // Worked out the same way as in resized, so the lines drawn here meet the edges of the
    // laid-out sections.
    const int rowH = rowHeightOfToggle();
    const int hdrH = juce::jmax (24, rowH);
    if (W - 6 > 6)
    {
        g.setColour (theme.textColor().withAlpha ((juce::uint8) 31));
        g.fillRect (6, foldersHeaderY + rowH, W - 12, 1);
        if (folderList.isVisible())
            g.fillRect (6, filesHeaderY - 2, W - 12, 1);
        g.fillRect (6, filesHeaderY + hdrH, W - 12, 1);
    }

    // Read once, so the bar and its text agree even if a worker ends during the painting.
    const bool scanning = scanner->running, parsing = parser->running;
    if (scanning || parsing)
    {
        const int mid = W / 2;
        const int x = mid - 50, w = mid - 12, y = filesHeaderY + 5;
        g.setColour (theme.textColor().withAlpha ((juce::uint8) 38));
        g.fillRoundedRectangle ((float) x, (float) y, (float) w, 6.0f, 3.0f);
        juce::String text;
        if (scanning)
        {
            // The block is 30% of the bar wide and travels over the other 70%, starting over every
            // 20 ticks. On a bar of 100 pixels, tick 10 puts it 35 pixels in.
            const float phase = (float) (spinnerTick % 20) / 20.0f;
            g.setColour (theme.textColor().withAlpha ((juce::uint8) 115));
            g.fillRoundedRectangle ((float) x + ((float) w - 0.3f * (float) w) * phase, (float) y, 0.3f * (float) w, 6.0f, 3.0f);
            text = "Scanning... " + juce::String (scanner->filesFound.load()) + " files";
        }
        else
        {
            const int parsed = parser->parsedCount, total = parser->totalCount;
            // A total of 0 means that nothing can be divided yet, and the bar stays empty.
            const float fraction = total > 0 ? (float) parsed / (float) total : 0.0f;
            // With 30 of 120 files done, a bar of 200 pixels is filled for 50.
            const int filled = (int) (fraction * (float) w);
            if (filled > 0)
            {
                g.setColour (theme.textColor().withAlpha ((juce::uint8) 128));
                g.fillRoundedRectangle ((float) x, (float) y, (float) filled, 6.0f, 3.0f);
            }
            text = juce::String (parsed) + "/" + juce::String (total);
        }
        g.setColour (theme.textColor().withAlpha ((juce::uint8) 128));
        g.setFont (theme.regularFont.withHeight (9.0f));
        g.drawText (text, x, y + 7, w, 10, juce::Justification::centred, true);
    }
}

//==============================================================================
// The divider

bool MediaExplorer::onDivider (int y) const
{
    // There is a divider only while both sections are open. With filesHeaderY at 291, the line is
    // at 289 and rows 285 to 293 grab it.
    return toggleFoldersBtn.active && toggleFilesBtn.active && std::abs (y - (filesHeaderY - 2)) <= dividerBand;
}

void MediaExplorer::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (onDivider (e.y) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void MediaExplorer::mouseExit (const juce::MouseEvent&)
{
    // The resize cursor stays while the divider is dragged beyond the panel's edge.
    if (! draggingDivider)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MediaExplorer::mouseDown (const juce::MouseEvent& e)
{
    if (! onDivider (e.y))
        return;
    draggingDivider = true;
    dragStartY = e.y;
    // Each drag step is computed from this starting ratio and not from the last step, so rounding
    // and limiting do not add up along the way.
    dragStartRatio = splitRatio;
}

void MediaExplorer::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingDivider)
        return;
    const int rowH = rowHeightOfToggle();
    const int hdrH = juce::jmax (24, rowH);
    // The same free height as in resized, so the divider follows the mouse pixel for pixel.
    const int f = getHeight() - hdrH - panelTop - rowH - 72;
    if (f <= 0)
        return;
    // With 400 free pixels, dragging down by 40 adds 0.1, so 0.5 becomes 0.6. The limits keep
    // either list from being squeezed away.
    const float r = juce::jlimit (0.15f, 0.85f, (float) (e.y - dragStartY) / (float) f + dragStartRatio);
    // Once a limit is reached, further movement changes nothing and costs no new layout.
    if (r != splitRatio)
    {
        splitRatio = r;
        resized();
        repaint();
    }
}

void MediaExplorer::mouseUp (const juce::MouseEvent&)
{
    draggingDivider = false;
}
