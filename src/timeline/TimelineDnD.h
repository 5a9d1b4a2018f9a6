#pragma once

#include "editor/TransportView.h"
#include "model/TimelineClip.h"
#include "timeline/HostPlayHead.h"
#include "timeline/TempoVerdict.h"
#include "tqgui/Icons.h"
#include "tqgui/components/Scrollbar.h"
#include "widgets/Shapes.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <atomic>
#include <functional>
#include <vector>

class Context;
class KrAudioProcessor;

// The arrangement grid: one row per bar (16 visible, scrolled by the wheel and the scrollbar), the
// bar-number column with the start, end and temporary-start markers, eight loop-group columns and
// four sample-track columns. It draws the clips the Context's timeline builder made from the
// project's "timeline" array, the selection, the drag previews and the play head, which it follows
// while a transport runs. Editing by mouse and boxes dragged in from the pad grid change the
// arrangement only through the builder's cell operations; every such edit is one undo step and ends
// with a rebuild and the tempo verdict.
//
// Threads: everything runs on the message thread, except the host-position handler, which runs on
// the audio thread and only stores one atomic. The Context's timeline rows are read under the
// arrangement lock, so a rebuild on the loader's thread never swaps them under a paint.
class TimelineDnD : public juce::Component,
                    public tq::Icons,
                    public Shapes,
                    public juce::Timer,
                    private juce::ValueTree::Listener
{
public:
    explicit TimelineDnD (KrAudioProcessor& processor);
    ~TimelineDnD() override;

    //==============================================================================
    // Geometry: column c starts at x = 33c + 8, row r at y = 33r + 1; every cell is 30 x 30.
    static constexpr float columnWidth = 30.0f, rowHeight = 30.0f, gap = 3.0f;
    static constexpr float columnPitch = columnWidth + gap, rowPitch = rowHeight + gap;
    static constexpr int columnCount = 13, visibleRows = 16, top = 1, left = 8;
    static constexpr int designWidth = 462, designHeight = 530;
    static constexpr juce::uint32 orange = 0xffffa500;

    // Hit tests in the grid's pixels: the column 0-12 and the visible row 0-15, -1 outside. A
    // coordinate on a shared boundary belongs to the lower index.
    static int columnAt (int x);
    static int rowAt (int y);

    //==============================================================================
    // The view's re-initialisation (on every opening and after a project change): layout values,
    // host-position subscription, play position from the start marker, scroll, validation, timer.
    void reinitialise();
    // Closing the view: stops the timer and leaves the host-position bus.
    void deactivate();
    void subscribeEvents();
    void unsubscribeEvents();

    // Rebuilds the clips, brings the scroll range and the selection in line with them and judges
    // the loop tempos; repaint asks for a repaint even when the verdict did not change.
    void validateTempos (bool repaint);

    void updateScrollbar();
    // Something the grid shows changed: the cached image is stale; repaints.
    void invalidate();

    //==============================================================================
    // Selection and editing.
    void clearSelection();
    void selectClip (const TimelineClip& clip, bool toggle);
    void extendSelection (const TimelineClip& clip);
    void mirrorSelectionToPads (const TimelineClip& clip);
    int indexOfSelected (const TimelineClip& clip) const;
    // Ends every selection that leaves clips in selectedClips (a click, the lasso, select-all): the
    // last one becomes the current clip and is mirrored to the pads.
    void selectionMade();
    bool canDropSingle() const;
    bool kindFitsTrack() const;
    void setOnTimelineChanged (std::function<void()> callback) { onTimelineChanged = std::move (callback); }

    // The one door of every change this grid makes to the project. Clip edits push an undo snapshot
    // before they write (which announces projectEdited, so the project counts as changed) and tell
    // the view; marker edits live in the saved settings without an undo step and only mark the
    // project changed.
    enum class EditKind
    {
        clips,
        markers
    };
    void commitEdit (EditKind kind);
    void beginEdit() { commitEdit (EditKind::clips); }

    // The record at (bar, track) of the current rows; an empty record outside them.
    TimelineClip clipAt (int bar, int track) const;
    int numRows() const;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void scrollTo (float pixels); // the scrollbar's callback

    // Where the transport's state comes from: the loop player unless a test puts another source here.
    TransportSource transport;
    // The pad grid's origin in this grid's coordinates is subtracted from every pointer position the
    // pad grid reports during a drag into the arrangement; the host that places both sets it.
    juce::Point<int> padGridOffset { 608, 60 };

    //==============================================================================
    // Selection.
    bool hasSelection = false;
    TimelineClip currentClip, pressedClip;
    std::vector<TimelineClip> selectedClips;

    tq::Scrollbar scrollbar { 0 };
    bool isTimelineActive = true;
    std::function<void (double bar)> onTempStartChanged;
    bool rightButtonPressed = false;
    int lastMouseX = 0, lastMouseY = 0;
    double playPosition = 0.0;
    double lastPlayPosition = 0.0;

    // The tempo verdict.
    TempoVerdict status;
    juce::String lastStatusMessage;
    std::function<void()> onValidationChanged;

    // The image of cells, clips and markers drawn at the display's pixel scale while a transport runs.
    int cachedThemeId = -1;
    juce::Image cachedImage;
    bool dirty = true;
    bool initialised = false;
    int beatsPerBar = 4;
    int cachedPaints = 0; // how often the image was redrawn (for tests and benchmarks)
    bool useCache = true; // benchmarks compare with direct painting

    std::function<void()> onSelectionChanged, onSelectionCleared, onEdit, onTimelineChanged;

    // Editing state.
    int hoveredColumn = -1, hoveredRow = -1;
    int edgeZone = 0; // 1 top edge of a loop clip, 2 bottom edge
    int resizeRoom = 0;
    int pressBar = 0, scrollAtPress = 0;
    int pressColumn = -1, pressRow = -1, pressHoverBar = -1;
    juce::Point<int> pressPosition;
    bool dragging = false, multiDrag = false;
    int dragBars = 0, dragTracks = 0;
    bool lassoActive = false;
    int lassoStartBar = -1, lassoStartTrack = -1, lassoEndBar = -1, lassoEndTrack = -1;
    bool padDrag = false, pointerLeftOfGrid = false;
    int hoverBar = -1;
    int dragDx = 0, dragDy = 0;
    juce::Rectangle<int> preview;
    bool dropAllowed = false, dragOut = false;
    int targetBar = 0, targetTrack = 0;
    bool kindMatches = false;
    bool startHover = false, endHover = false;

    // Layout values derived at the re-initialisation.
    int selectionTop = -1, selectionBottom = 528, bandTop = -2, bandHeight = 531, sampleBandWidth = 135,
        sampleBandX = 302, loopBandX = 0, loopBandWidth = 36, playheadBottom = 526;
    float playRowPitch = 33.0f;

    // The host's position while it plays (audio-write, message-read).
    HostPlayHead hostPlayHead;

    int barCount = 99;
    int firstVisibleBar = 0;
    float scrollBars = 0.0f;

    // Markers and transport as the last paint and tick saw them.
    bool startMarkerActive = false, startMarkerVisible = false, endMarkerActive = false, endMarkerVisible = false;
    float startMarkerBar = 0.0f, endMarkerBar = 0.0f;
    bool hostPlaying = false, transportRunning = false, anyTransport = false;

private:
    // Positions round to the nearest pixel, halves away from zero.
    static int nearest (double v) { return juce::roundToInt (v); }
    // Empties the pad grid's box selection and tells it.
    void clearPadSelection();
    void computeLayout();
    bool isInteractive() const;
    void refreshHoverBar();
    void scrollBy (int bars);
    bool setFirstVisibleBar (int bar);
    void clampScrollbar();
    void installPadDragCallbacks();

    // Painting.
    void paintGrid (juce::Graphics&);
    void paintOverlay (juce::Graphics&);
    void paintMarkers (juce::Graphics&);
    void paintLoopClip (juce::Graphics&, int x, int y, const TimelineClip& clip, int bar, bool audible, bool preview);
    void paintSampleClip (juce::Graphics&, int x, int y, const TimelineClip& clip, bool audible, bool preview);
    void paintSelectionOutline (juce::Graphics&, const TimelineClip& clip);
    void paintLabel (juce::Graphics&, const juce::String& label, int x, int y, juce::Justification);
    juce::Colour clipColour (const TimelineClip& clip, bool audible) const;
    bool isAudible (int track) const;

    // Editing.
    void updateEdgeZone (int x, int y);
    void updateMarkerHover (int y);
    void computeResizeRoom();
    juce::Point<int> resizedClip() const; // (start, bars) the edge resize would give now
    bool isMultiMoveValid() const;
    void releaseOnTrack (const juce::MouseEvent&);
    void finishResize();
    void moveSingleClip();
    void moveSelection();
    void releaseLasso();
    void setTemporaryStart();
    void editMarker();
    void refillSelection (int fromBar, int toBar, int fromTrack, int toTrack);

    // Dragging boxes in from the pad grid.
    void padDragStart (const juce::var& box);
    void padDragMove (int x, int y);
    void padDragEnd();
    void padDragWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    KrAudioProcessor& processor;
    Context& context;
    juce::ValueTree& settings;
    juce::Point<int> lastPadPointer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineDnD)
};
