#pragma once

#include "launchpad/LaunchpadBoxPainters.h"
#include "model/Events.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class BoxStateTable;
namespace tq { class Theme; }

// The theme colour slots the grid draws with, and its fixed button text colour.
namespace GridColours
{
constexpr int background = 3;
constexpr int gridPanel = 32;
constexpr int pageButton = 33;
constexpr int currentPageButton = 34;
constexpr int groupButton = 35;
constexpr int groupButtonActive = 36;
constexpr int errorBox = 37;
constexpr juce::uint32 buttonText = 0xffdddddd;
} // namespace GridColours

// The grid's geometry, in pixels at 100 % (the editor scales the whole grid). Intervals are inclusive.
namespace GridLayout
{
constexpr float margin = 8.0f;
constexpr float cellSize = 60.0f;
constexpr float pitch = 63.0f;
constexpr float firstRowTop = 74.0f;
constexpr float columnsRight = 509.0f;
constexpr float rowsBottom = 575.0f;
} // namespace GridLayout

// What a grid cell shows besides its box: computed by the grid at each refresh and compared with
// what the cell last drew, so that a cell repaints only when its picture changes.
struct CellDisplayState
{
    bool hovered = false;
    bool highlighted = false;
    bool selected = false;
    bool dragSource = false;
    bool flashing = false;
    bool pulsing = false;
    float pulseLevel = 0.0f;
    bool loopPlayerRunning = false;
    int loopPlayerTempo = 120;
    bool outputOk = true;
    bool loading = false; // the box waits for its audio (after an undo, a redo or a paste)
    BoxProgress progress;

    // Equal for drawing: pulse levels closer than 0.01 count as the same.
    bool looksLike (const CellDisplayState& o) const noexcept;
};

// The facts every cell and page button reads while painting, owned by the grid.
struct GridPaintSource
{
    BoxStateTable& table;
    juce::ValueTree& settings;
};

// One cell of the pad grid: draws the box of its cell with the painter of the box's type. It takes
// no mouse clicks, so every press on a cell reaches the grid, which hit-tests arithmetically.
class LaunchpadMediaBox final : public juce::Component
{
public:
    LaunchpadMediaBox (const GridPaintSource& source, int cell);

    int getCell() const noexcept { return cell; }
    const CellDisplayState& getState() const noexcept { return state; }

    // Stores the state and repaints when it changed. A forced refresh (the box table, the theme or
    // the players may have changed) counts as a repaint request and repaints when anything the
    // picture is drawn from differs from what was last shown.
    void setState (const CellDisplayState& next, bool forceRepaint = false);

    void paint (juce::Graphics&) override;

    // Repaints this cell asked for since construction (what a tick costs).
    int repaintRequests = 0;

    // Where the cell's repaints go (an area in its own coordinates): the grid gathers those of one
    // tick and repaints them together. Without it the cell repaints itself.
    std::function<void (LaunchpadMediaBox&, juce::Rectangle<int>)> onRepaint;

    // Pictures kept of this cell's box (see paintKeptPicture), for tests and benchmarks.
    int keptPictureCount() const noexcept { return (int) kept.pictures.size(); }

private:
    // A sample box without an error: while it plays, only its progress band changes.
    bool isBandBox() const;
    void requestRepaint (juce::Rectangle<int> area);

    // What the picture is drawn from besides the display state.
    struct PictureSource
    {
        const tq::Theme* theme = nullptr;
        BoxStateRecord record;
        int groupState = 0;    // stop boxes
        int launchpadType = 1; // empty boxes
        juce::String padNoteName;

        bool operator== (const PictureSource& o) const;
    };
    PictureSource readPictureSource() const;
    PictureSource shownSource;

    // A pulsing or playing box is drawn at every tick, each time the same but for its pulse level
    // and its moving part: pictures of the rest are kept, one per pulse level and transform to the
    // target's pixels (less whole pixels of translation), made in those pixels. They all show one
    // source and display state (less the pulse level and the play position) at one scale: a change
    // drops them.
    struct KeptPicture
    {
        int key = 0; // the pulse level and the blink's phase
        juce::AffineTransform transform;
        juce::Image image;
    };
    struct KeptPictures
    {
        PictureSource source;
        CellDisplayState state;
        juce::Point<float> scale;
        std::vector<KeptPicture> pictures;
    };
    // Draws the box from a kept picture (made now when missing) and its moving part over it;
    // false where the box is drawn directly.
    bool paintKeptPicture (juce::Graphics& g);
    KeptPictures kept;

    const GridPaintSource& source;
    const int cell;
    CellDisplayState state;
    BoxPainters painters;

    JUCE_DECLARE_NON_COPYABLE (LaunchpadMediaBox)
};

// Fills what the painters read for a cell of the shown page from its record and display state
// (the box at 0, 0, not a ghost).
void describeCell (BoxPaintContext& c, const GridPaintSource& source, int cell, const CellDisplayState& state);

// Draws the box of a cell of the shown page with its top-left corner at topLeft; a ghost is the
// half-transparent picture of a box being dragged. Without its moving part for a kept picture.
void paintGridBox (juce::Graphics& g, const GridPaintSource& source, const BoxPainters& painters, int cell,
                   const CellDisplayState& state, juce::Point<float> topLeft, bool ghost,
                   bool withoutMovingPart = false);

// One of the eight page buttons to the right of the grid. A press or release emits the page
// button's event on the Context's launchpad bus, as the controller's page buttons do.
class LaunchpadPageBox final : public juce::Component
{
public:
    LaunchpadPageBox (const GridPaintSource& source, LaunchpadBus& bus, int page);

    int getPage() const noexcept { return page; }
    bool isCurrent() const noexcept { return current; }
    int getPageState() const noexcept { return pageState; }

    // Stores the values and repaints when either changed; returns whether it did.
    bool setState (bool isCurrentPage, int newPageState);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    const GridPaintSource& source;
    LaunchpadBus& bus;
    const int page;
    bool current = false;
    int pageState = 0; // above 0: the palette position whose colour frames the button

    JUCE_DECLARE_NON_COPYABLE (LaunchpadPageBox)
};
