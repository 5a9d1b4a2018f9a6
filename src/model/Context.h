#pragma once

#include "model/AppSettings.h"
#include "model/BoxStateTable.h"
#include "model/Events.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "model/SampleVoice.h"
#include "model/TimelineBuilder.h"
#include "samples/MediaDatabase.h"
#include "samples/SampleBuffer.h"
#include <juce_data_structures/juce_data_structures.h>
#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <vector>

namespace juce
{
class MouseEvent;
struct MouseWheelDetails;
} // namespace juce

// One move of a box on the grid, for the remapping passes: box `from` now lives at box `to` (1-512).
struct BoxMove
{
    int from = 0;
    int to = 0;
};

// The application context: one per processor instance, handed as a plain pointer to every engine
// module, editor and worker, and living exactly as long as the processor. Members are public and
// declared in construction order (destruction runs in reverse, so the locks go almost last).
//
// Locks. sampleLock (re-entrant) guards sampleStore, voices and defaultVoice; the audio thread takes
// it, blocking, in every block, so nothing else holds it longer than a change of the list or the
// store. timelineLock guards the published timeline clips, the sample events with their cursor, and
// the loop player's state; the audio thread takes it in every block too, so it is held only for a
// change of the player's state or for swapping in a rebuilt arrangement, never for building one.
// arrangementLock guards the document's timeline bars while the timeline builder reads them and the
// builder's own work: a rebuild runs under it alone and takes timelineLock only to publish. Order
// wherever several are held: arrangementLock, then timelineLock, then sampleLock; code that holds
// timelineLock never waits for arrangementLock.
//
// Unless a member says otherwise it belongs to the message thread.
class Context
{
public:
    // userDataFolder is the per-user application-data folder (a temporary folder in tests):
    // config.ini and the cache folder with mediadb.bin live below it. Starts loading the media
    // database in the background when the cache folder exists.
    explicit Context (const juce::File& userDataFolder);
    // Stops a running media-database load, saves the database when it changed.
    ~Context();

    // A ".vbk" path handed over by the command line or a second launch, for the project file handler.
    juce::String pendingProjectPath;
    // The project file the document was opened from or last saved to, as found on this system; empty
    // when the document came from anywhere else (a host, New). Save and Reload use it, never the
    // folder stored inside a file, which names wherever the file was last saved.
    juce::String projectFilePath;

    // The project's changed state (message thread). The project is changed while what a save would
    // write (the document and the project's saved settings) differs from what the last save, open,
    // New or restored state left: whatever writes either (a box editor, the grid, a drop, the tempo
    // bar, a dialog, a worker) changes the project by writing, with nothing to remember. A box's
    // error flag does not count: the loader sets it whenever a file fails to load.
    bool isProjectChanged() const;
    // What the project holds now counts as saved.
    void markProjectSaved();
    // Changed until the next markProjectSaved, whatever it holds (a restored state that was changed).
    void markProjectChanged();

    // Set by the sample loader while it runs a job (loader-write, any-read); pruning waits for the job's end.
    std::atomic<bool> loaderRunning { false };
    // Runs of the dropped-files workers in progress (message-write, any-read); counted, because the
    // workers of several owners may overlap. Pruning waits for them as it waits for the loader.
    std::atomic<int> loadingSamples { 0 };
    // The loader runs a job or a dropped-files worker runs: voices and store entries may be in use
    // by boxes the document does not show yet.
    bool isLoadingSamples() const { return loaderRunning || loadingSamples > 0; }
    // Set when the start-up load of the media database ended (loader-write, any-read).
    std::atomic<bool> mediaDatabaseLoaded { false };

    juce::CriticalSection sampleLock;
    juce::CriticalSection timelineLock;
    juce::CriticalSection arrangementLock;

    // Mirrors of settings for the audio thread, written by the processor's settings listener
    // (message-write, audio-read); peakLeft and peakRight the other way (audio-write, message-read).
    std::atomic<float> masterLevel { 1.0f }; // sampleOverallVol, in percent
    std::atomic<int> panelType { 0 };
    std::atomic<float> peakLeft { 0.0f };
    std::atomic<float> peakRight { 0.0f };
    std::atomic<bool> blockControllerInput { false };
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };
    std::atomic<double> bpm { 120.0 };
    std::atomic<bool> latencyCom { true };
    std::atomic<bool> strictMode { false };
    std::atomic<int> pageNo { 0 };
    std::atomic<bool> timelineEndActive { false };
    std::atomic<int> timelineEnd { 0 };
    std::atomic<bool> timelineLoop { false };

    double maxSampleSeconds = 32.0; // longer files are not loaded into sample boxes
    bool isStandalone = false;      // written once by the processor's constructor

    juce::StringArray log; // lines appended by addLog

    // Under sampleLock. Voices refer to store entries by index, so entries are emptied, never removed.
    std::vector<SampleBuffer> sampleStore;
    // Under sampleLock. One voice per loaded box, per timeline alias in use and for the preview.
    // Its capacity covers every box number, so adding a voice never reallocates while the audio
    // thread may be in the middle of a block elsewhere in the list.
    std::vector<SampleVoice> voices;

    std::vector<juce::var> clipboardBoxes; // deep copies of the boxes last copied or cut on the grid
    SampleVoice defaultVoice;              // what getSampleVoice answers when no voice matches (boxNo 0)
    std::vector<SampleVoice> clipboardVoices;
    // The arrangement's clip clipboard: one object per copied clip, placed relative to the first
    // (kept in memory only; emptied whenever the arrangement view starts over).
    std::vector<juce::var> timelineClipboard;
    int clipboardColumns = -1;             // width - 1 and height - 1 of the copied rectangle; -1 when empty
    int clipboardRows = -1;

    // The rectangle selected on the current page: inclusive column and row bounds 0-7, -1 when unset.
    bool selectionActive = false;
    int selectionLeft = -1;
    int selectionTop = -1;
    int selectionRight = -1;
    int selectionBottom = -1;

    // The live project document; replaced wholesale by undo and redo, new and opened projects and
    // restored states (each of which passes LaunchpadData::normalise first when it comes from outside).
    juce::var project;

    // The command and notification channel of this instance (message thread only).
    ModalBus modalBus;

    // Application and project properties; editors and the processor listen to it.
    juce::ValueTree settings { IDs::settings };

    // Per timeline track (loop groups 1-8, then sample tracks 1-4): not muted, and soloed or no solo.
    // Fixed in size and atomic: the loop player reads it in every block while the message thread
    // recomputes it from the solo and mute settings (message-write, audio-read).
    static constexpr int numTracks = LaunchpadData::numLoopGroups + LaunchpadData::numSampleTracks;
    std::array<std::atomic<bool>, numTracks> trackAudible;

    // The arrangement as the players read it: one row of twelve clips per bar, and the sample events
    // sorted by time. Swapped in whole by timelineBuilder holding arrangementLock and timelineLock;
    // read under either of them (the players under timelineLock).
    juce::Array<TimelineRow> timelineRows;
    juce::Array<TimelineSampleEvent> timelineSampleEvents;
    TimelineBuilder timelineBuilder { *this, timelineRows, timelineSampleEvents };

    BoxStateTable boxStateTable;

    // Pad, button and grid events: emitted by the controller on the audio thread and by the user
    // interface on the message thread.
    LaunchpadBus launchpadBus;

    // Whole-document snapshots for undo and redo, the newest at the back; at most maxUndo each.
    std::vector<juce::var> undoStack;
    std::vector<juce::var> redoStack;
    int maxUndo = 10;

    // The loop player's cursor into the timeline's sample events, and their number (under timelineLock).
    int nextSampleEvent = 0;
    int sampleEventCount = 0;

    juce::String signingKey; // read-only after construction; see ProjectSignature.h

    AppSettings appSettings;
    MediaDatabase mediaDatabase;

    // Set while an offline render or a tempo conversion of all boxes runs: blocks are silent
    // (message-write, audio-read).
    std::atomic<bool> audioSuspended { false };

    // Counts every entry into and exit from the audio block (audio-write, any-read): odd while a
    // block runs. The audio block holds an AudioBlockMark for its whole length.
    std::atomic<juce::uint32> audioBlockEdges { 0 };
    struct AudioBlockMark
    {
        explicit AudioBlockMark (Context& c) : edges (c.audioBlockEdges) { ++edges; }
        ~AudioBlockMark() { ++edges; }
        std::atomic<juce::uint32>& edges;
    };

    // Sets audioSuspended, then returns once no audio block that may have read it clear is still
    // running: from then on the caller (the offline render) has the players and the voices to
    // itself. Waits at most about one block; with no audio device running it returns at once.
    void suspendAudioAndWait();

    juce::Array<int> iconOrder; // the icons the edit-box dialog's picker offers, in display order

    // Filled by the arrangement editor so that boxes can be dragged from the grid onto the timeline;
    // the grid calls each only when it is set.
    std::function<void (juce::var)> onBoxDragStart;
    std::function<void (int, int)> onBoxDragMove;
    std::function<void()> onBoxDragEnd;
    std::function<void (const juce::MouseEvent&, const juce::MouseWheelDetails&)> onBoxDragWheel;

    //==============================================================================
    // Voice lookups. The caller holds sampleLock whenever the audio thread may run.

    // The first voice of the number when it is 1-4608; otherwise, or when none matches,
    // defaultVoice (boxNo 0, no buffer). Callers test the returned boxNo.
    SampleVoice& getSampleVoice (int boxNo);
    void removeSampleVoice (int boxNo); // the first voice of the number; the others keep their order
    bool hasSampleVoice (int boxNo) const;
    int indexOfSampleVoice (int boxNo) const; // -1 when none

    // Timeline alias voices. The timeline builder passes the alias numbers (above 512) that its
    // clips play, holding timelineLock: aliases in use get a voice copied from their base box's
    // (when it has one), aliases no longer in use lose theirs. The preview voice is never touched.
    // Takes sampleLock; allocates nothing.
    using BoxNumberSet = std::bitset<(size_t) LaunchpadData::previewBoxNo + 1>;
    void syncBoxAliases (const BoxNumberSet& usedAliases);

    // Copies buffer and end of each base voice into its alias voices, after a box's audio changed.
    void refreshBoxAliases();

    // Drops the voices of grid boxes that no longer hold a sample or loop, then frees the store
    // entries nobody uses. Does nothing while isLoadingSamples (the loader prunes when its job ends).
    void pruneSampleVoices();
    // Empties every store entry that no voice uses; nothing while isLoadingSamples.
    void freeUnusedSampleBuffers();

    //==============================================================================
    // Selection tests on the page `pageNo` of the settings.
    bool hasSelection() const;
    bool isSelectionEmpty() const;              // no box of a non-empty type in the rectangle
    // A box of that type in the rectangle: one without a load error, or with countErrors any of them.
    bool selectionHasType (int type, bool countErrors = false) const;

    void addLog (const juce::String& line);

    //==============================================================================
    // The box object of box n inside the live document (no copy: writes change the document).
    // Aliases above 512 read their base box ((n - 1) mod 512) + 1. A number that names no box (0,
    // negatives, 4608, above 4608) gets an empty stand-in that reads as an empty box; never write to it.
    juce::var& getBoxVar (int boxNo);

    // The path passes over the live document, against the settings' docFolder: false, changing
    // nothing, when docFolder is empty or not an absolute folder of this system.
    bool makeFilePathsRelative();
    bool makeFilePathsAbsolute();

    //==============================================================================
    // Undo and redo (message thread). The editing code calls pushUndoSnapshot right before it
    // changes the document. undo and redo swap whole documents and announce boxesChanged on the
    // launchpad bus and projectEdited on the modal bus; with an empty stack they do nothing. The
    // callers then reload missing audio, rebuild the timeline and refresh the alias voices.
    void pushUndoSnapshot();
    void undo();
    void redo();
    void clearUndoHistory();

    // After the grid moved or pasted boxes, in this order: choke lists of sample and loop boxes, then
    // the box numbers in the timeline, follow the moves. Where several moves share a `from`, the
    // first counts; each reference is rewritten once, so swaps work.
    void remapChokeIds (const std::vector<BoxMove>& moves);
    void remapTimelineIds (const std::vector<BoxMove>& moves);

private:
    template <typename Predicate>
    bool anySelectedBox (Predicate&& predicate) const;
    void stepThroughHistory (std::vector<juce::var>& from, std::vector<juce::var>& to);
    void trimUndoStacks();

    juce::var noBox; // what getBoxVar answers for a number that names no box; stays void

    juce::uint64 contentFingerprint() const; // of the document and the saved settings
    juce::uint64 savedFingerprint = 0;
    bool changedSinceSave = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Context)
};
