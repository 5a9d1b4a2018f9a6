#pragma once

#include "editor/TransportView.h"
#include "mediaexplorer/MediaExplorerFileList.h"
#include "mediaexplorer/MediaExplorerFilter.h"
#include "mediaexplorer/MediaExplorerFolderList.h"
#include "mediaexplorer/MediaExplorerPlayer.h"
#include "mediaexplorer/StretchLoader.h"
#include "samples/MediaExplorerFileData.h"
#include "tqgui/Icons.h"
#include "tqgui/components/Button.h"
#include "tqgui/components/TqGraphics.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class Context;
class KrAudioProcessor;
class MediaExplorerParser;

// The media explorer: the sample browser beside the pad grid. It keeps the user's media folders,
// lists the audio files below the selected one (scanned in the background and cached for the
// panel's life), analyses them in the background (tempo, key, type; results kept in the media
// database), previews them in the project tempo through the scratch box 4608 (loaded on the preview's worker) and lets files and
// folders be dragged onto boxes.
//
// Threads. Everything here runs on the message thread. The workers (scanner, analysis, stretch
// loader) touch only their own members; the panel writes their inputs only while they are stopped,
// copies their results under their locks in its timer, and takes their completions through
// messages that test that the panel still exists. The timer runs only while a scan, an analysis or
// a preview is active. A worker that does not stop within its time-out (a file system that hangs)
// is handed off to end by itself and replaced (WorkerStop): hiding or closing the panel never waits
// for ever, and nothing is killed.
class MediaExplorer : public juce::Component, public TqGraphics, public tq::Icons, private juce::Timer
{
public:
    class FolderScanner; // FolderScanner.h

    explicit MediaExplorer (KrAudioProcessor& processor);
    ~MediaExplorer() override;

    static constexpr int previewBox = 4608;
    static constexpr const char* allKey = MediaExplorerFolderList::allFoldersKey;

    // Called by the top-level panel when it hides and shows this one.
    void stopWorkers();
    void updateButtonStates();
    void updateFileCountText();
    void setTimerRate();

    // Media folders.
    void loadFolders();
    void getDefaultFolders();
    void saveFolders();
    void loadCachedFolderCounts();
    void openAddFolderDialog();
    void handleAddFolder (const juce::File& chosen);
    // Adds a folder to the tree and the list; false for a folder already listed (or no folder).
    bool addMediaFolder (const juce::String& path);
    void removeSelectedFolder();
    void rescanSelectedFolder();
    bool isInCachedFolder (const juce::String& path) const;
    bool allFoldersCached() const;
    // Where the folders a first run lists come from: the user's Music folder, the sample vendors'
    // folders in Documents and the profile, and a shared sounds folder, those that exist.
    static juce::StringArray defaultFolderCandidates();

    // The file list and the analysis.
    void refreshFileList (const juce::String& key);
    void startFolderDrag (const juce::String& key);
    void startParsing();
    void stopParsing();
    void onParserFinished();

    // The preview.
    bool handlePreviewToggle (int row, const juce::String& path, bool loop);
    void stopPreview();
    void cancelPendingPreview();
    // Starts the waiting preview now, unless the audio thread started it on its bar line already.
    void startPendingPreview();
    bool isPreviewVoicePlaying() const;
    // Loads path into the preview box on the preview's worker (stretched when box asks), then plays
    // it as a click on row would (row -1: a file the list does not show).
    void startPreviewLoad (int row, const juce::String& path, const MediaExplorerFileData& rec, const juce::var& box,
                           bool playLoop);
    void onPreviewLoaded (bool success, int requestId);
    void togglePlayerPreview();
    void seekPreview (float fraction);
    void onRowHover (int row, const juce::File& file, bool entered);
    void showFileInfo (const juce::File& file, const MediaExplorerFileData& rec);
    static juce::String fileInfoText (const juce::File& file, const MediaExplorerFileData& rec);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    // For the top-level panel and tests.
    FolderScanner& getScanner() { return *scanner; }
    MediaExplorerParser& getParser() { return *parser; }
    bool isTimerActive() const { return isTimerRunning(); }
    int getTimerRate() const { return getTimerInterval(); }
    const std::map<juce::String, juce::StringArray>& getFolderFiles() const noexcept { return folderFiles; }

    // Where the transport is read: the loop player's by default; tests put a fake in its place.
    TransportSource readTransport;
    // How a drag is handed to the drag-and-drop container; tests replace it to see what would be
    // dragged, since the framework starts a drag only under a real mouse.
    std::function<void (juce::DragAndDropContainer&, const juce::var& description, const juce::Image& image)> dragStarter;
    // How long a stop waits for each worker before it is handed off.
    int scannerStopMs = 3000, parserStopMs = 2000;

    KrAudioProcessor& processor;
    Context& context;

    tq::Button addFolderBtn { 5 }, deleteFolderBtn { 5 }, rescanBtn { 5 }, parseBtn { 5 }, stopParseBtn { 5 },
        hoverPreviewBtn { 9 }, toggleFoldersBtn { 14 }, toggleFilesBtn { 14 };
    MediaExplorerFolderList folderList;
    MediaExplorerFileList fileList;
    MediaExplorerFilter filter;

    int panelTop = 36;
    int folderListY = 54;
    int folderListHeight = 120;
    int foldersHeaderY = 36;
    int filesHeaderY = 0;
    juce::String filesHeaderText { "FILES" };
    juce::String lastAddFolderParent;
    int previewRow = -1;
    int spinnerTick = 0;
    int hoverRow = -1;
    float splitRatio = 0.33f;
    bool draggingDivider = false;
    int dragStartY = 0;
    float dragStartRatio = 0.0f;
    bool pendingStart = false;
    bool previewLoading = false;
    int previewGeneration = 0;
    int pendingRow = -1;
    juce::String pendingPath;
    MediaExplorerFileData pendingRecord; // what the player shows of the file that loads
    bool pendingLoop = false;
    double lastBar = -1.0;
    bool blinkOn = false;
    int blinkCount = 0;

    StretchLoader stretchLoader;
    MediaExplorerPlayer player;

private:
    void initAddFolderBtn();
    void initDeleteFolderBtn();
    void initRescanBtn();
    void initParseBtn();
    void initStopParseBtn();
    void initHoverPreviewBtn();
    void initToggleFoldersBtn();
    void initToggleFilesBtn();
    void initPreviewPlayer();
    void setUpButton (tq::Button&, const char* tooltip, int icon, int activeIcon, int inactiveIcon, std::function<void()> action);
    void toggleSection (tq::Button& toggle);

    // The stops with their hand-off: a worker still running after its time-out is replaced.
    void stopScanner();
    void stopParser();
    void mergeScanResult();
    // What follows the start of a waiting preview (ok) or its failure.
    void completePendingStart (bool ok);
    void showList (juce::StringArray list);
    // Starts a run over the listed files (paths) from records, analysing the pending indices.
    void runParser (std::vector<juce::String> paths, std::vector<MediaExplorerFileData> records, std::vector<int> pending);
    // Whether the list shows exactly the files of the parser's latest run, in its order.
    bool listShowsParserFiles() const;
    // Stores the analysed records of the run in the media database, in one batch, when the list
    // still shows the run's files.
    void storeParserResults();
    // File Info of a listed file that could not be opened when it was analysed and opens now: the
    // file is analysed again first, and its information follows its new record (showWaitingInfo).
    bool analyseAgain (const juce::File& file);
    // Shows the File Info that waits, once its file's record has come (or when done: whatever the
    // list holds then).
    void showWaitingInfo (bool done);
    double currentBar() const;
    bool transportRunning() const;
    int projectBpm() const;
    bool onDivider (int y) const;
    int rowHeightOfToggle() const;

    std::unique_ptr<MediaExplorerParser> parser;
    std::unique_ptr<FolderScanner> scanner;
    juce::String scanKey;
    juce::File infoWaiting; // the file whose File Info waits for its analysis
    std::map<juce::String, juce::StringArray> folderFiles;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MediaExplorer)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaExplorer)
};
