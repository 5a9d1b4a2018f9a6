#pragma once

#include "launchpad/LaunchpadCells.h"
#include "model/RealtimeHandOff.h"
#include "tqgui/Icons.h"
#include "widgets/Shapes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

class Context;
namespace platform { class MessageThreadWake; }
class KrAudioProcessor;
class SampleTools;
class DroppedPathExpander;
struct SampleFile;

// The on-screen pad grid: one page of 64 boxes as 8 x 8 cells, the strip of eight group stop buttons
// above them, the column of eight page buttons to their right. Mouse presses become the same
// LaunchpadEvents the hardware controller produces, emitted on the Context's bus, so the controller
// logic triggers the boxes; the grid itself only shows state.
//
// Drawing. Cells and page buttons are opaque components of their own that repaint only when what
// they show changed. A 50 ms timer compares the box state table, the voices and the players with the
// previous tick and refreshes just the cells that differ, so an idle grid repaints nothing.
//
// Threads. Everything runs on the message thread except the launchpad-bus handler, which the
// controller also calls on the audio thread, and the player and host-position handlers, which the
// players call there. Off the message thread those handlers only copy the event into a preallocated
// hand-off and set the repaint request; the timer takes the events over, so the pressed lists, the
// selection and everything else belong to the message thread alone.
//
// Editing. While the page editor is open a press selects instead of triggering: a click selects a
// box, a right- or shift-drag draws a rectangle, a left-drag moves the selected boxes. While the
// arrangement is open for editing a left-drag hands the box to the timeline instead. The page
// editor, the tempo bar and the change-tempo dialog reach the grid's copy, cut, paste, delete and
// tempo conversion only through launchpadCommand on the Context's modal bus. Files, folders and
// media-explorer items dropped on an empty box are loaded into consecutive empty boxes.
//
// Sized by setBounds to its design size (583 x 583); the owner marks it active, calls
// subscribeEvents and starts its timer with startTicking once it is laid out.
class LaunchpadEditor : public juce::Component,
                        public juce::FileDragAndDropTarget,
                        public juce::DragAndDropTarget,
                        public Shapes,
                        public tq::Icons,
                        private juce::Timer
{
public:
    static constexpr int numCells = 64;
    static constexpr int numColumns = 8;
    static constexpr int numPages = 8;
    static constexpr int timerIntervalMs = 50;
    // The tick of a grid on which nothing moves: it only looks for a voice that something other
    // than the buses started (a box editor's preview); every bus event brings the 50 ms tick back.
    static constexpr int idleIntervalMs = 250;

    explicit LaunchpadEditor (KrAudioProcessor& processor);
    ~LaunchpadEditor() override;

    // What the owner lays the grid out from.
    const int designWidth = 583;
    const int designHeight = 583;

    void subscribeEvents();
    void unsubscribeEvents();
    void setActive (bool shouldBeActive) { active = shouldBeActive; }
    bool isActive() const noexcept { return active.load(); }
    void startTicking()
    {
        ticking = true;
        startTimer (timerIntervalMs);
    }
    // All three, for an owner that has just laid the grid out.
    void activate()
    {
        setActive (true);
        subscribeEvents();
        startTicking();
    }
    // The reverse, while another panel is shown: no bus events, no ticks.
    void deactivate()
    {
        unsubscribeEvents();
        setActive (false);
        ticking = false;
        stopTimer();
    }

    // The column (x) or row (y) whose cell interval holds the coordinate, else -1 (gaps included).
    static int columnAt (float x) noexcept;
    static int rowAt (float y) noexcept;

    void refreshCell (int cell);
    void refreshAllCells (bool forceRepaint = false);
    bool isCellSelected (int cell) const;
    const BoxStateRecord& getBoxState (int cell) const;
    void repaintStopStrip();
    // Drops the Context's selection, the edited box and the highlighted cells; tells the editors.
    void clearSelection();

    // One timer step; public so that tests can step the grid's clock by hand.
    void timerCallback() override;
    // Whether the grid has taken the keyboard focus it takes once, at a tick the first time it shows.
    bool hasTakenFocus() const noexcept { return focusTaken; }

    // The launchpad-bus handler (any thread; see the class comment).
    void onLaunchpadEvent (LaunchpadEvent& event);

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paintOverChildren (juce::Graphics&) override;

    //==============================================================================
    // Commands (message thread): what a launchpadCommand code does, on the shown page and the
    // Context's selection. Codes outside the command list do nothing.
    void onModalEvent (ModalTypes type, const juce::var& payload);
    void runCommand (int code);
    void copySelection (bool deselectAfter);
    void deleteSelection();
    void paste();
    void showPastePreview();
    void clearPastePreview();
    void convertSelectedTempo();
    void convertTempoAll();
    // The end of a tempo conversion, on the message thread.
    void onTempoConverted();

    // The box object of a cell of the shown page, inside the live document.
    juce::var& getPageBox (int cell);
    // Silences a sample or loop box at once and, when it is the loop its group plays, frees the group.
    void stopBoxPlayback (const juce::var& box);
    // Shrinks the selection to the rows and columns that hold boxes (after a selection gesture).
    void trimSelection (juce::Point<float> releasePosition);

    // The message a paste of cut boxes that would run off the page shows instead of pasting.
    static constexpr const char* overflowTitle = "Paste";
    static constexpr const char* overflowMessage =
        "The cut boxes do not fit on the page from the selected box. Select a box further up or to the left.";

    //==============================================================================
    // Drops (message thread).
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool canDropAt (int x, int y);
    int boxNumberAt (int x, int y);
    // The second stage of a drop: the loaded boxes are sorted into samples and loops.
    void onFilesDroppedLoaded (juce::Array<int> boxNumbers);
    // The "Samples Skipped" text for the names of files that were too long.
    static juce::String skippedFilesMessage (const juce::StringArray& names);
    // The one box a drop ends with: the files too long (names) and the files that could not be read
    // ("<path>: <why>"). An empty title when every file loaded.
    struct DropReport
    {
        juce::String title, message;
    };
    static DropReport dropReport (const juce::StringArray& skipped, const juce::StringArray& unreadable);

    //==============================================================================
    // State, for the owner and for tests (message thread).
    LaunchpadMediaBox& getCell (int cell) { return *cells[(size_t) cell]; }
    LaunchpadPageBox& getPageButton (int page) { return *pageButtons[(size_t) page]; }
    const std::vector<int>& getHighlightedCells() const noexcept { return highlightedCells; }
    const std::vector<int>& getPressedStopButtons() const noexcept { return pressedStopButtons; }
    int getHoveredCell() const noexcept { return hoveredCell; }
    int getHoveredStopButton() const noexcept { return hoveredStopButton; }
    int getHoveredPageButton() const noexcept { return hoveredPageButton; }
    bool isHotCorner() const noexcept { return hotCorner; }
    int getEditedBox() const noexcept { return editedBox; }
    bool getFlashPhase() const noexcept { return flashPhase; }
    float getPulseLevel() const noexcept { return pulseLevel; }
    bool isRepaintRequested() const noexcept { return repaintRequested.load(); }
    int getCurrentPage() const noexcept { return currentPage; }
    // Repaints of the stop strip asked for since construction.
    int stopStripRepaints = 0;

    // Tempo-conversion progress (the grid's conversion commands set them).
    bool conversionRunning = false;
    std::atomic<bool> conversionFinished { false };

    // Editing state, for tests.
    bool isDragging() const noexcept { return gesture == Gesture::moving || gesture == Gesture::timelineDrag; }
    bool isMoveAllowed() const noexcept { return moveAllowed; }
    bool isPasteOverflow() const noexcept { return pasteOverflow; }
    const std::vector<int>& getDraggedCells() const noexcept { return draggedCells; }
    bool isCutPending() const noexcept { return cutPending; }
    const juce::StringArray& getSkippedFiles() const noexcept { return skippedFiles; }
    SampleTools& getSampleTools() { return *sampleTools; }

private:
    struct VoiceView
    {
        std::array<BoxProgress, numCells> progress {};
        std::array<bool, numCells> outputOk {};
    };

    void applyEvent (const LaunchpadEvent& event);
    // Any thread: something happened that the next ticks must show; an idle grid ticks fast again.
    void requestTicks();
    void resumeTicking(); // message thread
    bool isMoving() const; // something on the grid animates or may change at the next tick
    void takeOverHandedEvents();
    void updateHover (juce::Point<float> position);
    void clearHover();
    CellDisplayState computeState (int cell) const;
    bool isFlashing (int cell) const;
    void readVoices (int page);
    void stopFromHotCorner (int cell);
    void emit (int type, int value, int velocity);
    int pageNo() const;
    static void removeAll (std::vector<int>& list, int value);
    static bool contains (const std::vector<int>& list, int value);
    void diffAndRefresh (std::vector<int>& previous, const std::vector<int>& now, bool refreshAllNow);
    // The cells' repaints of one tick, gathered: areas of neighbouring cells (3 px apart) join, so
    // that a row of playing boxes goes to the screen as one rectangle instead of one per box.
    void gatherRepaint (juce::Rectangle<int> area);
    void flushGatheredRepaints();
    struct GatheringScope;

    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;
    BoxStateTable& boxStates;
    LaunchpadBus& launchpadBus;
    GridPaintSource paintSource;

    std::vector<std::unique_ptr<LaunchpadPageBox>> pageButtons;
    std::vector<std::unique_ptr<LaunchpadMediaBox>> cells;
    BoxPainters painters;

    int hoveredCell = -1, hoveredStopButton = -1, hoveredPageButton = -1;
    bool hotCorner = false;
    static constexpr int noPress = 100;
    int lastPressKind = noPress, lastPressValue = 0; // noPress: no press waiting for its release
    std::vector<int> highlightedCells;
    std::vector<int> pressedStopButtons;
    std::vector<int> playingCells, flashingCells, pulsingCells;
    std::vector<int> scratch; // the current tick's list, reused
    std::array<bool, numCells> refreshedThisTick {}; // cells a tick's lists have refreshed
    std::vector<juce::Rectangle<int>> gatheredRepaints; // reserved: a tick allocates nothing
    bool gathering = false;
    std::array<int, BoxStateTable::numGroups> groupStateCache {};
    int currentPage = 0;
    bool boxEditorOpen = false;
    int editedBox = -1;
    bool flashPhase = false;
    bool pulseRising = true;
    float pulseLevel = 0.0f;
    int tickCount = 0;
    bool loopPlayerRunning = false;
    int loopPlayerTempo = 120;
    bool focusTaken = false;
    bool ticking = false; // the owner started the ticks (message thread)
    // Wakes the message thread when a bus handler elsewhere asks for ticks.
    std::unique_ptr<platform::MessageThreadWake> tickWake;
    VoiceView voices;

    // Any-thread flags: set by the bus handlers, cleared by the timer.
    std::atomic<bool> repaintRequested { false };
    std::atomic<bool> hostPlaying { false };
    std::atomic<bool> active { false };

    // Controller events handed from the audio thread to the timer. The audio thread is the one
    // producer in practice; the spin lock keeps the hand-off single-producer should a second thread
    // ever emit, and the message thread never takes it.
    RealtimeHandOff<LaunchpadEvent, 256> handedEvents;
    juce::SpinLock producerLock;

    //==============================================================================
    // Editing (LaunchpadEditing.cpp, LaunchpadDrops.cpp).
    enum class Gesture
    {
        none,
        selecting,    // a rubber band after a right or shift press
        moving,       // the selected boxes follow the pointer
        timelineDrag  // one box is handed to the arrangement
    };

    void beginSelectionPress (const juce::MouseEvent& e, int cell);
    void beginTimelineDrag (juce::Point<float> position, int cell);
    void endGesture (juce::Point<float> position);
    void dragSelection();
    void dragMove (juce::Point<float> position);
    void releaseMove (juce::Point<float> position);
    void moveSelectedBoxes();
    void swapWithTarget();
    void setSelection (int left, int top, int right, int bottom);
    void emitBoxesChanged();
    int cellAt (juce::Point<float> position) const;
    // A conversion of these boxes to the tempo, under the spinner; false when the loader refused.
    bool startTempoConversion (juce::Array<int> boxNumbers, int tempo);
    void startDropLoad (int boxNo, juce::Array<juce::File> files);
    void onDropLoaded (juce::Array<int> boxNumbers);
    void setDropHover (int cell);

    Gesture gesture = Gesture::none;
    int pressCell = -1;
    int targetCell = -1;
    bool pressInsideSelection = false;
    juce::Point<float> pressPosition;
    juce::Point<int> dragOffset;
    bool extendMode = false;
    std::array<int, 4> savedRectangle { -1, -1, -1, -1 };
    bool moveAllowed = true;
    bool pasteOverflow = false;
    bool previewShown = false; // the paste preview is drawn: a paste then lands only on empty boxes
    bool cutPending = false;   // the clipboard came from a cut: the next paste moves references
    float lastGhostLeft = 0.0f;
    std::vector<int> draggedCells, otherCells;
    juce::StringArray skippedFiles, unreadableFiles;
    int dropHoverCell = -1;
    std::unique_ptr<SampleTools> sampleTools;
    std::unique_ptr<DroppedPathExpander> expander;

    int launchpadSubscription = -1;
    int boxStateSubscription = -1;
    int playerSubscription = -1;
    int hostPositionSubscription = -1;
    int modalSubscription = -1;

    JUCE_DECLARE_NON_COPYABLE (LaunchpadEditor)
};
