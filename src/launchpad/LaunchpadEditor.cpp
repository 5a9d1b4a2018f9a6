/*
 * Turns bus events, shared box states and mouse input into the look of a grid of cells, a strip of
 * stop buttons and a column of page buttons. Mouse presses are not applied directly: they go out
 * on the launchpad bus and come back through the editor's own subscription, like events from a
 * controller. Handlers on other threads only queue an event or set a flag and ask for ticks; the
 * timer on the message thread then drains the queue, reads the shared state and refreshes cells.
 * Repaints asked for during a tick are gathered, joined and issued when it ends.
 */
#include "launchpad/LaunchpadEditor.h"

#include "launchpad/DroppedPaths.h"
#include "samples/SampleTools.h"
#include "platform/MessageThreadWake.h"

#include "engine/ControllerPanelProcessor.h"
#include "engine/KrAudioProcessor.h"
#include "engine/LoopPlayerProcessor.h"
#include "engine/SamplePlayerProcessor.h"
#include "model/Context.h"
#include "model/Identifiers.h"
#include "model/LaunchpadData.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"

namespace
{
using namespace GridLayout;
constexpr float stripTop = 8.0f;
constexpr float stripBottom = 68.0f;
constexpr float pageColumnLeft = 515.0f;
constexpr float pageColumnRight = 575.0f;
constexpr int panelCornerRadius = 6;

// Both ends are inclusive, so a pointer exactly on a cell's far edge still counts as inside it.
bool within (float v, float low, float high) { return v >= low && v <= high; }

// Gives the index of the interval holding v, or -1 when v lies in a gap or outside the run.
// Columns and rows both use it, so the loop's bound, numColumns, also limits how many rows can be
// hit.
int intervalAt (float v, float first)
{
    for (int i = 0; i < LaunchpadEditor::numColumns; ++i)
    {
        const float start = first + pitch * (float) i;
        if (within (v, start, start + cellSize))
            return i;
    }
    return -1;
}
} // namespace

LaunchpadEditor::LaunchpadEditor (KrAudioProcessor& p)
    : processor (p),
      context (p.getContext()),
      settings (context.settings),
      boxStates (context.boxStateTable),
      launchpadBus (context.launchpadBus),
      paintSource { context.boxStateTable, context.settings }
{
    // An opaque component must fill its whole area itself, which is why paint() starts with a fill
    // on both of its branches.
    setOpaque (true);
    setWantsKeyboardFocus (true); // the grid's keys act on the page shown

    for (int page = 0; page < numPages; ++page)
    {
        auto button = std::make_unique<LaunchpadPageBox> (paintSource, launchpadBus, page);
        button->setBounds ((int) pageColumnLeft, (int) (firstRowTop + pitch * (float) page), 60, 60);
        // The page buttons are child components, so the editor hears their mouse events as a
        // listener. The mouse handlers tell these apart by comparing eventComponent with this.
        button->addMouseListener (this, false);
        addAndMakeVisible (*button);
        pageButtons.push_back (std::move (button));
    }
    for (int cell = 0; cell < numCells; ++cell)
    {
        auto box = std::make_unique<LaunchpadMediaBox> (paintSource, cell);
        // Cells hand their repaint requests to the editor. During a tick the area is shifted by
        // the cell's position into editor coordinates and gathered; at other times the cell
        // repaints itself at once.
        box->onRepaint = [this] (LaunchpadMediaBox& c, juce::Rectangle<int> area)
        {
            if (gathering)
                gatherRepaint (area + c.getPosition());
            else
                c.repaint (area);
        };
        box->setBounds ((int) (margin + pitch * (float) (cell % numColumns)),
                        (int) (firstRowTop + pitch * (float) (cell / numColumns)), 60, 60);
        addAndMakeVisible (*box);
        cells.push_back (std::move (box));
    }

    // The per-tick lists never grow past the page, so the ticks allocate nothing.
    for (auto* list : { &highlightedCells, &pressedStopButtons, &playingCells, &flashingCells, &pulsingCells, &scratch })
        list->reserve (numCells * 2);
    // Until readVoices() first gets the lock, no cell is shown as having a bad output.
    voices.outputOk.fill (true);
    gatheredRepaints.reserve (2 * numCells);
    draggedCells.reserve (numCells);
    otherCells.reserve (numCells);

    tickWake = std::make_unique<platform::MessageThreadWake> ([this] { resumeTicking(); });
    sampleTools = std::make_unique<SampleTools> (processor);
    expander = std::make_unique<DroppedPathExpander>();

    setSize (designWidth, designHeight);
}

LaunchpadEditor::~LaunchpadEditor()
{
    // The timer stops first so that no tick runs during the teardown. The bus handlers capture
    // this, so they have to be unsubscribed before the members they use are destroyed.
    stopTimer();
    for (auto& button : pageButtons)
        button->removeMouseListener (this);
    unsubscribeEvents();
}

//==============================================================================
void LaunchpadEditor::subscribeEvents()
{
    // An id of -1 means not subscribed. The check lets this method be called repeatedly without
    // adding a second handler, which would apply each event twice.
    if (launchpadSubscription == -1)
        launchpadSubscription = launchpadBus.subscribe ([this] (LaunchpadEvent& e) { onLaunchpadEvent (e); });
    // The flag is set before the ticks are requested, so the tick that follows finds it. The
    // handler touches no component, since the change may be reported from another thread.
    if (boxStateSubscription == -1)
        boxStateSubscription = boxStates.listeners.subscribe ([this] { repaintRequested = true; requestTicks(); });
    if (playerSubscription == -1)
        playerSubscription = playerBus().subscribe ([this] (PlayerEvent&) { repaintRequested = true; requestTicks(); });
    if (hostPositionSubscription == -1)
        hostPositionSubscription = hostPositionBus().subscribe ([this] (juce::AudioPlayHead::CurrentPositionInfo& info) {
            // Position updates matter here only when playing starts or stops. Reacting to the
            // others would force a full repaint for each position report.
            if (info.isPlaying != hostPlaying.load())
            {
                hostPlaying = info.isPlaying;
                repaintRequested = true;
                requestTicks();
            }
        });
    // Unlike the launchpad handler this one does its work directly with no thread check, so it
    // relies on being called on the message thread.
    if (modalSubscription == -1)
        modalSubscription = context.modalBus.subscribe ([this] (ModalTypes type, juce::var payload)
        {
            resumeTicking();
            onModalEvent (type, payload);
        });
}

// Resetting the ids to -1 at the end makes a second call do nothing and lets subscribeEvents()
// subscribe afresh.
void LaunchpadEditor::unsubscribeEvents()
{
    if (launchpadSubscription != -1)
        launchpadBus.unsubscribe (launchpadSubscription);
    if (boxStateSubscription != -1)
        boxStates.listeners.unsubscribe (boxStateSubscription);
    if (playerSubscription != -1)
        playerBus().unsubscribe (playerSubscription);
    if (hostPositionSubscription != -1)
        hostPositionBus().unsubscribe (hostPositionSubscription);
    if (modalSubscription != -1)
        context.modalBus.unsubscribe (modalSubscription);
    launchpadSubscription = boxStateSubscription = playerSubscription = hostPositionSubscription = modalSubscription = -1;
}

//==============================================================================
void LaunchpadEditor::onLaunchpadEvent (LaunchpadEvent& event)
{
    // While the editor is inactive events are dropped, not queued, so nothing stale is applied
    // when it becomes active again.
    if (! active.load())
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            // The lock keeps two producing threads from pushing at the same time. The draining
            // side on the message thread does not take it, so a producer never waits for a drain
            // through this lock.
            const juce::SpinLock::ScopedLockType producer (producerLock);
            handedEvents.push (event); // a full hand-off (256 events within one tick) drops the event
        }
        repaintRequested = true;
        requestTicks();
        return;
    }

    resumeTicking();
    takeOverHandedEvents(); // keeps the order of what the controller sent before this
    applyEvent (event);
}

// Can be called from any thread. The timer is only restarted on the message thread; elsewhere the
// request goes through tickWake, whose callback is resumeTicking().
void LaunchpadEditor::requestTicks()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        resumeTicking();
    else if (tickWake != nullptr)
        tickWake->wake();
}

void LaunchpadEditor::resumeTicking()
{
    // Starting a running timer resets its countdown, so it is restarted only when the interval
    // differs. Otherwise events arriving every 30 ms would keep putting off a 50 ms tick. The
    // ticking flag keeps a late wake from starting a timer that is meant to be off.
    if (ticking && getTimerInterval() != timerIntervalMs)
        startTimer (timerIntervalMs);
}

// Decides whether the fast tick is still needed. A pending repaintRequested counts as movement, so
// a flag set by another thread during a tick is handled at the fast rate. An untaken keyboard
// focus counts too, because the tick is what notices that the grid has become visible.
bool LaunchpadEditor::isMoving() const
{
    const bool anyGroupActive = std::any_of (groupStateCache.begin(), groupStateCache.end(), [] (int s) { return s != 0; });
    return ! playingCells.empty() || ! flashingCells.empty() || ! pulsingCells.empty() || loopPlayerRunning
        || hostPlaying.load() || anyGroupActive || conversionRunning || ! highlightedCells.empty()
        || ! pressedStopButtons.empty() || repaintRequested.load() || ! focusTaken;
}

void LaunchpadEditor::takeOverHandedEvents()
{
    handedEvents.drain ([this] (const LaunchpadEvent& e) { applyEvent (e); });
}

// Runs on the message thread only, either straight from the bus handler or while draining the
// queue, so the lists it changes need no lock. It repaints nothing itself and leaves that to the
// next tick through repaintRequested.
void LaunchpadEditor::applyEvent (const LaunchpadEvent& event)
{
    boxEditorOpen = processor.getControllerPanel().getSettingsMirror().boxEdited.load();

    // Values index the page's lists: anything outside the pads (0-63) or buttons (0-7) is dropped.
    const bool isPad = juce::isPositiveAndBelow (event.value, numCells);
    const bool isButton = juce::isPositiveAndBelow (event.value, BoxStateTable::numGroups);

    switch (event.type)
    {
        case LaunchpadEvent::padPressed:
            if (isPad)
            {
                highlightedCells.push_back (event.value);
                // The edited box follows presses and releases only while the box editor is open;
                // otherwise a press clears it, so no old box keeps its selected look.
                editedBox = boxEditorOpen ? event.value : -1;
            }
            break;

        case LaunchpadEvent::padReleased:
            if (isPad)
            {
                // Removes duplicates as well. A pad pressed twice, by mouse and by controller, is
                // in the list twice, and a single release clears both entries.
                removeAll (highlightedCells, event.value);
                editedBox = boxEditorOpen ? event.value : -1;
            }
            break;

        case LaunchpadEvent::stopButtonPressed:
            if (isButton)
                pressedStopButtons.push_back (event.value);
            break;

        case LaunchpadEvent::stopButtonReleased:
            if (isButton)
                removeAll (pressedStopButtons, event.value);
            break;

        case LaunchpadEvent::pageButtonPressed:
            if (isButton)
                clearSelection();
            break;

        case LaunchpadEvent::pageChanged:
            if (event.value != currentPage)
            {
                currentPage = event.value;
                // Highlights are cell indices on the page being left; kept, they would light the
                // same positions on the new page. A release that arrives later finds nothing to
                // remove, which does no harm.
                highlightedCells.clear();
            }
            break;

        case LaunchpadEvent::deselectBox:
            editedBox = -1;
            break;

        default:
            break;
    }
    repaintRequested = true;
}

void LaunchpadEditor::clearSelection()
{
    context.selectionActive = false;
    context.selectionLeft = context.selectionTop = context.selectionRight = context.selectionBottom = -1;
    editedBox = -1;
    highlightedCells.clear();
    previewShown = false; // the preview's targets are gone with the highlighted cells
    // Emitted last, so that handlers already see the emptied selection. The editor listens to this
    // bus as well and gets the event back in onModalEvent().
    context.modalBus.emit (ModalTypes::projectEdited, {});
}

//==============================================================================
int LaunchpadEditor::columnAt (float x) noexcept { return intervalAt (x, margin); }
int LaunchpadEditor::rowAt (float y) noexcept { return intervalAt (y, firstRowTop); }

int LaunchpadEditor::pageNo() const
{
    // The setting is clamped because the result is used to compute box numbers. A missing value
    // gives page 0.
    return juce::jlimit (0, numPages - 1, (int) settings.getProperty (IDs::pageNo, 0));
}

const BoxStateRecord& LaunchpadEditor::getBoxState (int cell) const
{
    jassert (juce::isPositiveAndBelow (cell, (int) boxStates.records.size()));
    return boxStates.records[(size_t) cell];
}

// A cell is selected if it is the box open in the editor or lies in the selection rectangle, whose
// four edges are inclusive. A negative edge means there is no rectangle. With eight columns, cell
// 19 is column 3, row 2, so a selection from column 2 to 4 and row 2 to 2 includes it.
bool LaunchpadEditor::isCellSelected (int cell) const
{
    if (boxEditorOpen && cell == editedBox)
        return true;
    if (! context.selectionActive || context.selectionLeft < 0 || context.selectionTop < 0
        || context.selectionRight < 0 || context.selectionBottom < 0)
        return false;
    const int column = cell % numColumns, row = cell / numColumns;
    return column >= context.selectionLeft && column <= context.selectionRight
        && row >= context.selectionTop && row <= context.selectionBottom;
}

// Builds the whole look of a cell from the editor's caches and the shared tables. It reads live
// values, so the fields it depends on must be updated before a refresh is asked for.
CellDisplayState LaunchpadEditor::computeState (int cell) const
{
    CellDisplayState s;
    s.hovered = cell == hoveredCell;
    s.highlighted = contains (highlightedCells, cell);
    s.selected = isCellSelected (cell);
    s.dragSource = isDragging() && contains (draggedCells, cell);
    // Only the lit half of the blink sets this; in the other half a flashing cell looks like an
    // ordinary one.
    s.flashing = isFlashing (cell) && flashPhase;
    s.pulsing = boxStates.pulsing[(size_t) cell].load();
    // Kept at zero for cells that do not pulse, so the moving level does not make their state
    // differ from tick to tick.
    s.pulseLevel = s.pulsing ? pulseLevel : 0.0f;
    s.loopPlayerRunning = loopPlayerRunning;
    s.loopPlayerTempo = loopPlayerTempo;
    s.progress = voices.progress[(size_t) cell];
    s.outputOk = voices.outputOk[(size_t) cell];
    s.loading = processor.getSamplePlayer().isAwaitingAudio (LaunchpadData::boxNoAt (pageNo(), cell));
    return s;
}

bool LaunchpadEditor::isFlashing (int cell) const
{
    // The table's flag, and stop boxes whose group has a stop pending (they blink with the strip).
    const auto& record = boxStates.records[(size_t) cell];
    // Groups are stored from 1 and the state table is indexed from 0. Group 0 therefore becomes -1
    // and is rejected before the table is read.
    const bool blinkingStop = record.kind == 3 && juce::isPositiveAndBelow (record.stop.group - 1, BoxStateTable::numGroups)
                           && boxStates.groupStates[(size_t) (record.stop.group - 1)].load() == 2;
    return boxStates.flashing[(size_t) cell].load() || blinkingStop;
}

void LaunchpadEditor::refreshCell (int cell)
{
    // Callers pass -1 for no cell, as the hover code does when the pointer was over a gap, so such
    // an index is ignored.
    if (! juce::isPositiveAndBelow (cell, (int) cells.size()))
        return;
    cells[(size_t) cell]->setState (computeState (cell));
}

void LaunchpadEditor::refreshAllCells (bool forceRepaint)
{
    for (int cell = 0; cell < numCells; ++cell)
        cells[(size_t) cell]->setState (computeState (cell), forceRepaint);
}

void LaunchpadEditor::repaintStopStrip()
{
    ++stopStripRepaints;
    repaint (6, 6, 505, 66);
}

//==============================================================================
void LaunchpadEditor::readVoices (int page)
{
    // Tried, not waited for: the audio thread holds the lock for a whole block, and a busy lock
    // only leaves the progress one tick behind.
    const juce::ScopedTryLock lock (context.sampleLock);
    if (! lock.isLocked())
        return;

    // Cleared only once the lock is held, so a failed attempt leaves the last progress on screen.
    // Clearing also removes the progress of boxes that no longer have a playing voice.
    voices.progress.fill ({});
    voices.outputOk.fill (true);
    // Box numbers start at 1 and run on through the pages. With 64 cells, page 2 starts at box
    // 129, so a voice for box 130 belongs to cell 1, while box 128 gives -1 and is skipped as
    // being on another page.
    const int first = page * numCells + 1;
    const int outputPairs = processor.getSamplePlayer().numOutputChannels.load() / 2;

    for (const auto& voice : context.voices)
    {
        const int cell = voice.boxNo - first;
        if (! juce::isPositiveAndBelow (cell, numCells))
            continue;
        // Outputs are counted in stereo pairs from 0. With 4 channels there are 2 pairs, so output
        // 1 is fine and output 2 is not.
        voices.outputOk[(size_t) cell] = voice.output < outputPairs;
        if (voice.playing)
        {
            // A voice without a valid buffer still counts as playing but gets a length of 0, so
            // code that uses the length must allow for zero.
            const bool hasAudio = juce::isPositiveAndBelow (voice.bufferIndex, (int) context.sampleStore.size());
            voices.progress[(size_t) cell] = { true, voice.position,
                                               hasAudio ? (int) context.sampleStore[(size_t) voice.bufferIndex].length : 0 };
        }
    }
}

// Refreshes the cells that left a list, so they drop its look, then stores the new list. With
// refreshAllNow the current members are refreshed too; without it a newcomer waits for a later
// call. Going from {3, 5} to {5, 9} refreshes 3, and then 5 and 9 only if refreshAllNow is set.
void LaunchpadEditor::diffAndRefresh (std::vector<int>& previous, const std::vector<int>& now, bool refreshAllNow)
{
    // A cell in several lists (a playing loop pulses too) is refreshed once a tick: nothing it
    // shows changes between the lists.
    auto refreshOnce = [this] (int cell)
    {
        if (std::exchange (refreshedThisTick[(size_t) cell], true))
            return;
        refreshCell (cell);
    };
    for (const int cell : previous)
        if (! contains (now, cell))
            refreshOnce (cell);
    previous.assign (now.begin(), now.end());
    if (refreshAllNow)
        for (const int cell : previous)
            refreshOnce (cell);
}

// Does its work in the destructor so that the gathered areas are also flushed when the tick
// returns early, as it does after a full refresh.
struct LaunchpadEditor::GatheringScope
{
    explicit GatheringScope (LaunchpadEditor& e) : editor (e) { editor.gathering = true; }
    ~GatheringScope()
    {
        editor.gathering = false;
        editor.flushGatheredRepaints();
    }
    LaunchpadEditor& editor;
};

// Merges neighbouring areas so that a row or column of changed cells becomes one repaint. Two
// areas join only if they line up exactly and lie no further apart than the space between cells.
// If that space were 3 px, areas spanning x 10 to 70 and 73 to 133 in one row would become 10 to
// 133.
void LaunchpadEditor::gatherRepaint (juce::Rectangle<int> area)
{
    constexpr int gap = (int) (pitch - cellSize);
    auto joins = [] (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        const bool sameRow = a.getY() == b.getY() && a.getHeight() == b.getHeight()
                          && b.getX() - a.getRight() <= gap && a.getX() - b.getRight() <= gap;
        const bool sameColumn = a.getX() == b.getX() && a.getWidth() == b.getWidth()
                             && b.getY() - a.getBottom() <= gap && a.getY() - b.getBottom() <= gap;
        return sameRow || sameColumn;
    };
    for (size_t i = 0; i < gatheredRepaints.size(); ++i)
    {
        if (gatheredRepaints[i].contains (area))
            return;
        if (! joins (gatheredRepaints[i], area))
            continue;
        // The joined area may now join another: take it out and gather the union again.
        area = area.getUnion (gatheredRepaints[i]);
        // Erasing shifts the entries the loop is walking over, so the loop must not go on
        // afterwards. The recursion ends because each round takes one entry out of the list before
        // gathering again.
        gatheredRepaints.erase (gatheredRepaints.begin() + (std::ptrdiff_t) i);
        gatherRepaint (area);
        return;
    }
    gatheredRepaints.push_back (area);
}

void LaunchpadEditor::flushGatheredRepaints()
{
    // Areas are in the editor's coordinates, so the repaint goes to the editor, which also redraws
    // the child cells inside them.
    for (const auto& area : gatheredRepaints)
        repaint (area);
    gatheredRepaints.clear();
}

// The order of the steps matters: queued events are applied first so that their repaint request is
// served in this same tick, and voices and transport are read before any cell is refreshed, since
// computeState() shows those values.
void LaunchpadEditor::timerCallback()
{
    const GatheringScope gatheringScope (*this);
    takeOverHandedEvents();

    // 1. Page buttons.
    const int page = pageNo();
    for (int p = 0; p < numPages; ++p)
        pageButtons[(size_t) p]->setState (p == page, boxStates.pageButtonColours[(size_t) p].load());

    // 2. The loop player's transport: its tempo shades the loops recorded at another.
    auto& loopPlayer = processor.getLoopPlayer();
    const bool running = loopPlayer.running.load() || loopPlayer.hostPlaying.load();
    // Starts from the cached tempo, so when the lock is busy the tempo counts as unchanged and is
    // looked at again on the next tick.
    int tempo = loopPlayerTempo;
    {
        const juce::ScopedTryLock lock (context.timelineLock);
        if (lock.isLocked())
            tempo = loopPlayer.bpm;
    }
    readVoices (page);
    if (running != loopPlayerRunning || tempo != loopPlayerTempo)
    {
        loopPlayerRunning = running;
        loopPlayerTempo = tempo;
        refreshAllCells (true);
        repaintStopStrip();
    }

    // A tempo conversion in progress; before the full refresh below, which ends the tick early
    // (a conversion's own end asks for one).
    if (conversionRunning)
    {
        // The exchange reads and clears the flag in one step, so the end of a conversion is
        // handled once.
        if (conversionFinished.exchange (false))
        {
            conversionRunning = false;
            processor.hideSpinner();
            processor.getSampleLoader().stopLoading();
        }
        else
        {
            processor.showLoaderSpinner();
        }
    }

    // 3. A bus handler asked for everything.
    if (repaintRequested.exchange (false))
    {
        refreshAllCells (true);
        repaintStopStrip();
        // The full refresh already shows the current state. The blink, the pulse and the cell
        // lists stand still for this tick, and the next one brings the lists up to date.
        return;
    }

    // 4. Group states of the stop strip.
    bool groupsChanged = false;
    bool anyBlinking = false;
    for (int g = 0; g < BoxStateTable::numGroups; ++g)
    {
        const int s = boxStates.groupStates[(size_t) g].load();
        groupsChanged = groupsChanged || s != groupStateCache[(size_t) g];
        groupStateCache[(size_t) g] = s;
        // State 2 is a stop still pending; such a button blinks, so the strip needs repainting at
        // each phase change even though the state itself stays the same.
        anyBlinking = anyBlinking || s == 2;
    }
    if (groupsChanged)
        repaintStopStrip();

    // 5. The blink: every 5th tick (250 ms).
    ++tickCount;
    const bool phaseToggled = tickCount % 5 == 0;
    if (phaseToggled)
    {
        flashPhase = ! flashPhase;
        if (anyBlinking)
            repaintStopStrip();
    }

    // 6. The pulse, in single precision as the cells compare it.
    if (pulseRising)
    {
        // Rises in about ten ticks and falls in about five, so at 50 ms a pulse swells for roughly
        // half a second and fades in a quarter. The direction turns after the limit is reached, so
        // the level can overshoot slightly.
        pulseLevel += 0.075f;
        if (pulseLevel >= 0.75f)
            pulseRising = false;
    }
    else
    {
        pulseLevel -= 0.15f;
        if (pulseLevel <= 0.0f)
            pulseRising = true;
    }

    // 7. Flashing cells.
    refreshedThisTick.fill (false);
    scratch.clear();
    for (int cell = 0; cell < numCells; ++cell)
        if (isFlashing (cell))
            scratch.push_back (cell);
    // Flashing cells look different only when the phase flips, so in the four ticks between only
    // those that stopped flashing are refreshed.
    diffAndRefresh (flashingCells, scratch, phaseToggled);

    // 8. Pulsing cells: their level moves every tick.
    scratch.clear();
    for (int cell = 0; cell < numCells; ++cell)
        if (boxStates.pulsing[(size_t) cell].load())
            scratch.push_back (cell);
    diffAndRefresh (pulsingCells, scratch, true);

    // 9. Playing samples and loops: their progress moves.
    scratch.clear();
    for (int cell = 0; cell < numCells; ++cell)
        if (voices.progress[(size_t) cell].playing)
            scratch.push_back (cell);
    diffAndRefresh (playingCells, scratch, true);

    // 11. Take the keyboard focus once, the first time the grid shows.
    if (! focusTaken && isShowing())
    {
        focusTaken = true;
        grabKeyboardFocus();
    }

    // 12. Nothing moves: tick slowly until a bus event brings the 50 ms tick back.
    if (ticking && ! isMoving() && getTimerInterval() != idleIntervalMs)
        startTimer (idleIntervalMs);
}

//==============================================================================
void LaunchpadEditor::paint (juce::Graphics& g)
{
    // The cells are opaque: the grid paints only what lies between them. Between the cells (what a
    // tick of playing boxes repaints) only the panel's flat colour shows; its rounded corners, the
    // stop strip and the "pages" label are drawn only where the area reaches them.
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto panel = theme.colors[GridColours::gridPanel];
    // The quick path needs an opaque panel colour, because a translucent one would leave older
    // pixels showing through, and a clip area clear of the rounded corners, where the background
    // has to be visible.
    if (panel.isOpaque() && getLocalBounds().reduced (panelCornerRadius).contains (g.getClipBounds()))
    {
        g.fillAll (panel);
    }
    else
    {
        g.fillAll (theme.colors[GridColours::background]);
        g.setColour (panel);
        g.fillRoundedRectangle (0.0f, 0.0f, (float) designWidth, (float) designHeight, (float) panelCornerRadius);
    }
    if (! g.clipRegionIntersects ({ 0, 0, designWidth, (int) stripBottom + 1 }))
        return;

    for (int c = 0; c < BoxStateTable::numGroups; ++c)
    {
        const float x = margin + pitch * (float) c;
        const int state = boxStates.groupStates[(size_t) c].load();
        // State 1 is lit steadily, while state 2 follows the same phase as the flashing cells, so
        // buttons and cells blink together.
        const bool lit = state == 1 || (state == 2 && flashPhase);
        g.setColour (theme.colors[lit ? GridColours::groupButtonActive : GridColours::groupButton]);
        g.fillRoundedRectangle (x, stripTop, cellSize, cellSize, 2.0f);

        g.setColour (juce::Colour (GridColours::buttonText));
        g.setFont (tq::Fonts::robotoMedium().withHeight (16.0f));
        g.drawText ("stop", juce::Rectangle<int> ((int) x, 35, 60, 25), juce::Justification::centred, false);
        g.setFont (tq::Fonts::robotoMedium().withHeight (20.0f));
        g.drawText (juce::String (c + 1), juce::Rectangle<int> ((int) x, 8, 60, 50), juce::Justification::centred, false);

        if (contains (pressedStopButtons, c))
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (x + 1.5f, 9.5f, 57.0f, 57.0f, 2.0f, 3.0f);
        }
    }

    g.setColour (juce::Colour (GridColours::buttonText));
    g.setFont (tq::Fonts::robotoMedium().withHeight (16.0f));
    g.drawText ("pages", juce::Rectangle<int> ((int) pageColumnLeft, 8, 60, 60), juce::Justification::centredBottom, false);
}

//==============================================================================
void LaunchpadEditor::clearHover()
{
    const int previous = hoveredCell;
    hoveredCell = hoveredStopButton = hoveredPageButton = -1;
    hotCorner = false;
    refreshCell (previous);
}

// Sorts the pointer into at most one of stop button, page button and cell; the two not hit are set
// to -1. The mouse press relies on this result and does no hit test of its own.
void LaunchpadEditor::updateHover (juce::Point<float> position)
{
    const float x = position.x, y = position.y;
    const int c = columnAt (x), r = rowAt (y);
    int cell = -1, stop = -1, pageButton = -1;

    if (within (x, margin, columnsRight) && within (y, stripTop, stripBottom) && c >= 0)
        stop = c;
    else if (within (x, pageColumnLeft, pageColumnRight) && within (y, firstRowTop, rowsBottom) && r >= 0)
        pageButton = r;
    else if (! within (x, margin, columnsRight) || ! within (y, firstRowTop, rowsBottom) || c < 0 || r < 0)
        ; // over a gap, the margin or the "pages" label
    else
        cell = r * numColumns + c;

    // Both the cell left and the cell entered are refreshed, and only on a change, so moving about
    // inside one cell costs nothing.
    if (cell != hoveredCell || stop != hoveredStopButton || pageButton != hoveredPageButton)
    {
        const int previous = hoveredCell;
        hoveredCell = cell;
        hoveredStopButton = stop;
        hoveredPageButton = pageButton;
        refreshCell (previous);
        refreshCell (cell);
    }

    if (cell >= 0)
    {
        // The 9 x 9 square 3 px in from the cell's top-left corner, where a playing box's stop marker sits.
        const float dx = x - (margin + pitch * (float) c) - 3.0f;
        const float dy = y - (firstRowTop + pitch * (float) r) - 3.0f;
        // Recomputed on each call, since the pointer can enter or leave the corner without
        // changing cell. A pointer 5 px in from both edges gives 2 and 2 and is inside; at 12 px
        // the offset is 9 and it is outside.
        hotCorner = within (dx, 0.0f, 8.0f) && within (dy, 0.0f, 8.0f);
    }
    else
    {
        hotCorner = false;
    }
}

void LaunchpadEditor::mouseMove (const juce::MouseEvent& e)
{
    // Positions from a page button are relative to that button, so reading them as grid positions
    // would hover the wrong cell.
    if (e.eventComponent != this)
    {
        clearHover();
        return;
    }
    updateHover (e.position);
}

void LaunchpadEditor::mouseEnter (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        clearHover();
    else
        updateHover (e.position);
}

void LaunchpadEditor::mouseExit (const juce::MouseEvent&)
{
    // Read before clearHover() resets it. A cell refreshes itself when the hover goes, whereas
    // elsewhere the editor is repainted as a whole.
    const bool noCell = hoveredCell < 0;
    clearHover();
    if (noCell)
        repaint();
}

// The single way out for mouse presses and releases. Presses carry velocity 127 and releases 0.
void LaunchpadEditor::emit (int type, int value, int velocity)
{
    launchpadBus.emit (LaunchpadEvent { type, value, (juce::uint8) velocity, 0 });
}

void LaunchpadEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return; // the page buttons emit their own presses
    // The press may come without a move before it, so the hover fields are brought up to date
    // before the branches below read them.
    updateHover (e.position);

    if (hoveredStopButton >= 0)
    {
        // The kind and value of a press are remembered so that mouseUp() can send the matching
        // release. The paths below that leave without setting them have no release to send.
        lastPressKind = LaunchpadEvent::stopButtonPressed;
        lastPressValue = hoveredStopButton;
        emit (LaunchpadEvent::stopButtonPressed, hoveredStopButton, 127);
        return;
    }
    if (hoveredPageButton >= 0)
    {
        lastPressKind = LaunchpadEvent::pageButtonPressed;
        lastPressValue = hoveredPageButton;
        emit (LaunchpadEvent::pageButtonPressed, hoveredPageButton, 127);
        return;
    }
    if (hoveredCell < 0)
        return;

    const int cell = hoveredCell;
    const bool boxEdited = (bool) settings.getProperty (IDs::boxEdited, false);
    const bool pageEdited = (bool) settings.getProperty (IDs::pageEdited, false);
    const bool arrangerActive = (bool) settings.getProperty (IDs::timelineActive, false)
                             && ! (bool) settings.getProperty (IDs::mediaExplorerActive, false);
    const bool timelineEdited = (bool) settings.getProperty (IDs::timelineEdited, false);

    // With the box editor open this block is skipped, so a click on a cell goes out as a pad press
    // and applyEvent() can make it the edited box.
    if (! boxEdited)
    {
        // Selecting, moving and dragging to the timeline: no press reaches the players, and none
        // waits for a release.
        if (pageEdited)
        {
            beginSelectionPress (e, cell);
            return;
        }
        if (arrangerActive && timelineEdited)
        {
            beginTimelineDrag (e.position, cell);
            return;
        }

        const int type = getBoxState (cell).kind;
        // A click in the corner stops the box only while it is playing; otherwise it counts as an
        // ordinary press on the pad.
        if (hotCorner && (type == 5 || type == 6)
            && processor.getSamplePlayer().isSamplePlaying (pageNo() * numCells + cell + 1))
        {
            stopFromHotCorner (cell);
            return;
        }
    }

    lastPressKind = LaunchpadEvent::padPressed;
    lastPressValue = cell;
    emit (LaunchpadEvent::padPressed, cell, 127);
}

// Kind 5 is stopped by its own box number. The other kind let through by mouseDown() belongs to a
// loop group, so the group's slots are cleared as well.
void LaunchpadEditor::stopFromHotCorner (int cell)
{
    auto& samplePlayer = processor.getSamplePlayer();
    const auto& record = getBoxState (cell);

    if (record.kind == 5)
    {
        samplePlayer.stopSampleNow (pageNo() * numCells + cell + 1);
        return;
    }

    const int group = record.loop.group;
    if (! juce::isPositiveAndBelow (group - 1, LoopPlayerProcessor::numGroups))
        return;

    auto& loopPlayer = processor.getLoopPlayer();
    // Held across both slots so that other holders of the lock do not see the current slot cleared
    // while the pending one is still set.
    const juce::ScopedLock lock (context.timelineLock);
    auto& current = loopPlayer.currentSlots[(size_t) (group - 1)];
    // Stops the box named by the group's current slot, which has to be read before the slot is
    // reset on the next step.
    if (current.state == LoopSlot::start)
        samplePlayer.stopSampleNow (current.boxNo);
    current = LoopSlot::reset (LoopSlot::idle);
    // Clearing the current slot alone would leave whatever was pending for the group in place.
    loopPlayer.pendingSlots[(size_t) (group - 1)] = LoopSlot::reset (LoopSlot::idle);
}

void LaunchpadEditor::mouseUp (const juce::MouseEvent& e)
{
    if (e.eventComponent != this)
        return;
    // A selection or drag gesture sent no press to the bus, so it ends here without a release.
    if (gesture != Gesture::none)
    {
        endGesture (e.position);
        return;
    }
    if (lastPressKind == noPress)
        return;

    const int releaseKind = lastPressKind == LaunchpadEvent::stopButtonPressed   ? (int) LaunchpadEvent::stopButtonReleased
                          : lastPressKind == LaunchpadEvent::pageButtonPressed ? (int) LaunchpadEvent::pageButtonReleased
                                                                               : (int) LaunchpadEvent::padReleased;
    updateHover (e.position);
    lastPressKind = noPress;
    // Sends the value remembered from the press, not the one under the pointer. Pressing cell 10
    // and letting go over cell 12 releases 10, so no pad stays highlighted.
    emit (releaseKind, lastPressValue, 0);
}

void LaunchpadEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is left to whoever has set this callback; while none is set, the movement is
    // ignored.
    if (context.onBoxDragWheel)
        context.onBoxDragWheel (e, wheel);
}

//==============================================================================
void LaunchpadEditor::removeAll (std::vector<int>& list, int value)
{
    list.erase (std::remove (list.begin(), list.end(), value), list.end());
}

bool LaunchpadEditor::contains (const std::vector<int>& list, int value)
{
    return std::find (list.begin(), list.end(), value) != list.end();
}
