/*
 * Draws the pad grid's cells and page buttons, and decides when a cell has to be drawn again. A
 * refresh passes a display state to setState, which compares it, and what the table, settings and
 * theme hold, with what was last shown, then asks for a repaint of nothing, a band or the whole
 * cell. Painting later reads the table afresh through describeCell, so the record is never copied
 * into the display state. Pulsing or playing boxes go through a small cache of pictures with the
 * moving part drawn on top; the others are painted directly.
 */
#include "launchpad/LaunchpadCells.h"

#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/PixelPictures.h"
#include "tqgui/themes/Themes.h"
#include "model/Palette.h"

#include <optional>
#include <tuple>

// Exact for every field but the pulse level: 0.50 and 0.505 look alike, 0.50 and 0.52 do not. A
// field added to the state must be compared here too, or a change to it alone repaints nothing and
// leaves kept pictures in use.
bool CellDisplayState::looksLike (const CellDisplayState& o) const noexcept
{
    return hovered == o.hovered && highlighted == o.highlighted && selected == o.selected
        && dragSource == o.dragSource && flashing == o.flashing && pulsing == o.pulsing
        && std::abs (pulseLevel - o.pulseLevel) <= 0.01f && loopPlayerRunning == o.loopPlayerRunning
        && loopPlayerTempo == o.loopPlayerTempo && outputOk == o.outputOk && loading == o.loading
        && progress == o.progress;
}

//==============================================================================
LaunchpadMediaBox::LaunchpadMediaBox (const GridPaintSource& s, int c)
    : source (s), cell (c)
{
    // An opaque component promises to cover its whole area, since JUCE does not draw what lies
    // behind it. Both ways through paint therefore start from the grid's background.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

namespace
{
// Compares the parts of all box types, whatever the kind, so a change in a part the current kind
// does not draw also counts as a difference. The ties hold references into the two records and
// live only within the comparison, so no strings are copied.
bool sameRecord (const BoxStateRecord& x, const BoxStateRecord& y)
{
    const auto note = [] (const BoxStateRecord::Note& n) { return std::tie (n.group, n.color, n.preset, n.no, n.iconPresent, n.iconNo, n.name); };
    const auto sample = [] (const BoxStateRecord::Sample& s) { return std::tie (s.color, s.out, s.name, s.icon); };
    const auto loop = [] (const BoxStateRecord::Loop& l) { return std::tie (l.group, l.color, l.name, l.icon, l.loop, l.bpm, l.warning); };
    const auto beat = [] (const BoxStateRecord::Beat& b) { return std::tie (b.group, b.color, b.loop, b.name); };
    const auto program = [] (const BoxStateRecord::Program& p) { return std::tie (p.color, p.flag, p.name); };
    return x.kind == y.kind && x.stop.group == y.stop.group && note (x.note) == note (y.note)
        && sample (x.sample) == sample (y.sample) && loop (x.loop) == loop (y.loop) && beat (x.beat) == beat (y.beat)
        && program (x.program) == program (y.program) && x.bpm == y.bpm && x.flashing == y.flashing
        && x.pulsing == y.pulsing && x.active == y.active && x.error == y.error;
}
} // namespace

// The theme is compared by address: another theme object counts as a change, but colours altered
// inside the same object do not.
bool LaunchpadMediaBox::PictureSource::operator== (const PictureSource& o) const
{
    return theme == o.theme && groupState == o.groupState && launchpadType == o.launchpadType
        && padNoteName == o.padNoteName && sameRecord (record, o.record);
}

// Reads the group state only for stop boxes, and the controller type and pad name only for empty
// ones. The rest keep their defaults, so a new controller type does not repaint a sample box.
// Groups count from 1: group 1 reads index 0, while group 0 gives -1, fails the range check and
// leaves the state at 0.
LaunchpadMediaBox::PictureSource LaunchpadMediaBox::readPictureSource() const
{
    // What describeCell reads besides the display state.
    PictureSource p;
    p.theme = tq::Themes::getInstance().theme.get();
    p.record = source.table.records[(size_t) cell];
    if (p.record.kind == 3 && juce::isPositiveAndBelow (p.record.stop.group - 1, BoxStateTable::numGroups))
        p.groupState = source.table.groupStates[(size_t) (p.record.stop.group - 1)].load();
    if (p.record.kind == 0)
    {
        p.launchpadType = (int) source.settings.getProperty (IDs::launchpadType, 1);
        p.padNoteName = source.table.padNoteNames[(size_t) cell];
    }
    return p;
}

// Compares with the old state before storing the new one. The source is read again only on a
// forced refresh or a changed state, so a change in the table alone is noticed at the next forced
// call.
void LaunchpadMediaBox::setState (const CellDisplayState& next, bool forceRepaint)
{
    bool changed = ! state.looksLike (next);
    // A forced refresh (the table or the players changed) repaints only a cell whose picture
    // depends on something that changed: nothing is painted again for a box that looks the same.
    bool sourceChanged = false;
    if (forceRepaint || changed)
    {
        auto now = readPictureSource();
        sourceChanged = ! (now == shownSource);
        shownSource = std::move (now);
    }
    changed = changed || sourceChanged;

    // A playing sample whose progress alone moved repaints only its band.
    auto moved = state;
    // The old state with the new progress: if this looks like the next state, nothing but the
    // progress has changed. The box must play both before and after, because starting or stopping
    // may change more than the band.
    moved.progress = next.progress;
    const bool bandOnly = ! sourceChanged && moved.looksLike (next) && state.progress.playing
                       && next.progress.playing && ! state.dragSource && isBandBox();
    state = next;
    if (! (state.pulsing || state.progress.playing))
        kept.pictures.clear(); // drawn again only when something changes
    if (changed || forceRepaint)
    {
        // Counts forced refreshes too, even those that return just below without repainting.
        ++repaintRequests;
        if (! changed)
            return;
        requestRepaint (bandOnly ? LaunchpadSampleBox::progressBand() : getLocalBounds());
    }
}

void LaunchpadMediaBox::requestRepaint (juce::Rectangle<int> area)
{
    if (onRepaint)
        onRepaint (*this, area);
    else
        repaint (area);
}

// Error boxes are left out because their icon lies over the moving part, so the band cannot be
// treated on its own.
bool LaunchpadMediaBox::isBandBox() const
{
    const auto& record = source.table.records[(size_t) cell];
    return record.kind == 5 && ! record.error;
}

// A drag source must skip the kept picture, which would show the box in the place that has to look
// empty.
void LaunchpadMediaBox::paint (juce::Graphics& g)
{
    if (! state.dragSource && paintKeptPicture (g))
        return;

    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[GridColours::background]);
    if (state.dragSource)
        return; // the box is being dragged: its place looks empty
    paintGridBox (g, source, painters, cell, state, {}, false);
}

namespace
{
// The pulse's levels (15 steps, several landing on the same level) at the two pixel offsets the
// screen's repaints put a cell at; a blink adds pictures for a while.
constexpr size_t maxKeptPictures = 32;

// Levels closer than a thousandth draw the same colours.
int pictureKey (const CellDisplayState& s)
{
    // A pulse level above 0 gets at least step 1, so it never shares the picture of a box at level
    // 0. The lowest bit holds the blink: level 0.5 while flashing gives 500 * 2 + 1 = 1001, and
    // 0.0004 without a flash gives 2.
    const int level = s.pulsing && s.pulseLevel > 0.0f ? juce::jmax (1, juce::roundToInt (s.pulseLevel * 1000.0f)) : 0;
    return level * 2 + (s.flashing ? 1 : 0);
}
} // namespace

bool LaunchpadMediaBox::paintKeptPicture (juce::Graphics& g)
{
    // An error box's icon lies over its moving part: drawn directly, as boxes that stand still are.
    const auto& record = source.table.records[(size_t) cell];
    if (! (state.pulsing || state.progress.playing) || record.error)
        return false;
    // Only scaling and translation are handled. With a rotation or shear the cell would not fill
    // an upright rectangle of pixels, so the box is drawn directly.
    const auto toPixels = tq::pixels::transformOf (g);
    if (! toPixels.has_value() || toPixels->mat01 != 0.0f || toPixels->mat10 != 0.0f)
        return false;

    // The cell's pixels (every pixel it touches, as its clip), from an even pixel: the renderer
    // rounds glyph positions half to even, so only an even shift draws them at the same pixels.
    const auto touched = getLocalBounds().transformedBy (*toPixels);
    // Rounds the left and top edges down to even and keeps the right and bottom ones: a cell
    // touching pixels 13 to 72 gets a picture from 12, 61 pixels wide.
    const auto area = touched.withLeft (touched.getX() & ~1).withTop (touched.getY() & ~1);
    // Moves the area's corner to the picture's 0, 0. What remains of the translation is its
    // fraction and whether the pixel was odd, so whole-pixel offsets of 13 and 15 both leave 1 and
    // can share a picture.
    const auto underPixels = toPixels->translated ((float) -area.getX(), (float) -area.getY());

    // Levels out what the key or the moving part covers, so that a tick does not drop the
    // pictures. Hover, selection, loading and the other fields stay, and a change in one of them
    // starts the set anew.
    auto still = state;
    still.pulseLevel = 0.0f;
    still.flashing = false;
    still.progress.position = still.progress.length = 0;
    auto now = readPictureSource();
    const juce::Point<float> scale (toPixels->mat00, toPixels->mat11);
    if (! (now == kept.source) || ! still.looksLike (kept.state) || scale != kept.scale)
    {
        kept.pictures.clear();
        kept.source = std::move (now);
        kept.state = still;
        kept.scale = scale;
    }

    const int key = pictureKey (state);
    // The transform must match exactly, since a different fraction of a pixel would give different
    // edges.
    auto found = std::find_if (kept.pictures.begin(), kept.pictures.end(), [&] (const KeptPicture& p) {
        return p.key == key && p.transform == underPixels;
    });
    if (found == kept.pictures.end())
    {
        // A full set is dropped as a whole; the levels still in use are drawn again as they come
        // up.
        if (kept.pictures.size() >= maxKeptPictures)
            kept.pictures.clear();
        // In the target's format where it has an alpha channel, so that the picture (opaque, on the
        // grid's background) is copied as it is.
        const auto background = tq::Themes::getInstance().theme->colors[GridColours::background];
        // The picture is created without clearing its pixels, so the background fill has to come
        // before the box.
        const bool withAlpha = tq::pixels::targetFormatOf (g) == juce::Image::ARGB && background.isOpaque();
        juce::Image picture (withAlpha ? juce::Image::ARGB : juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        {
            // The same drawing as a direct paint, under the same transform but for whole pixels.
            juce::Graphics pg (picture);
            pg.addTransform (underPixels);
            pg.fillAll (background);
            paintGridBox (pg, source, painters, cell, state, {}, false, true);
        }
        // The picture's graphics context has ended with its block, so the drawing is finished
        // before the image is stored. Adding may move the vector's elements, hence the new
        // iterator below.
        kept.pictures.push_back ({ key, underPixels, std::move (picture) });
        found = kept.pictures.end() - 1;
    }

    // Copied pixel for pixel: drawn in the target's pixels, at a whole pixel.
    if (! tq::pixels::copyOpaque (g, found->image, area.getPosition()))
        tq::pixels::drawAtPixel (g, found->image, area.getPosition());
    // The moving part is drawn on the target itself with the current progress, so the position
    // never becomes part of a picture.
    BoxPaintContext c (g);
    describeCell (c, source, cell, state);
    painters.paintMovingPart (c, record);
    return true;
}

// Whatever is read here from outside the display state must also be read by readPictureSource.
// Otherwise a change to it neither repaints the cell nor drops its kept pictures. The palette is
// passed as a pointer into the current theme, so the context is meant for one drawing only.
void describeCell (BoxPaintContext& c, const GridPaintSource& source, int cell, const CellDisplayState& state)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto& table = source.table;
    const auto& record = table.records[(size_t) cell];

    c.cell = cell;
    c.hovered = state.hovered;
    c.selected = state.selected;
    c.highlighted = state.highlighted;
    c.outputOk = state.outputOk;
    c.loading = state.loading;
    c.palette = &theme.paletteColors;
    c.textColour = theme.colors[tq::Theme::textColorSlot];
    c.errorColour = theme.colors[GridColours::errorBox];
    c.flashing = state.flashing;
    c.pulsing = state.pulsing;
    c.pulseLevel = state.pulseLevel;
    c.loopPlayerRunning = state.loopPlayerRunning;
    c.loopPlayerTempo = state.loopPlayerTempo;
    c.progress = state.progress;
    if (record.kind == 3 && juce::isPositiveAndBelow (record.stop.group - 1, BoxStateTable::numGroups))
        c.groupState = table.groupStates[(size_t) (record.stop.group - 1)].load();
    if (record.kind == 0)
    {
        c.launchpadType = (int) source.settings.getProperty (IDs::launchpadType, 1);
        c.padNoteName = table.padNoteNames[(size_t) cell];
    }
}

// The state's dragSource is not looked at here: paint blanks the cell itself, so a ghost can be
// drawn from the state of the very box being dragged.
void paintGridBox (juce::Graphics& g, const GridPaintSource& source, const BoxPainters& painters, int cell,
                   const CellDisplayState& state, juce::Point<float> topLeft, bool ghost, bool withoutMovingPart)
{
    BoxPaintContext c (g);
    describeCell (c, source, cell, state);
    c.x = topLeft.x;
    c.y = topLeft.y;
    c.ghost = ghost;
    c.withoutMovingPart = withoutMovingPart;

    g.setFont (tq::Fonts::robotoMedium());
    painters.paint (c, source.table.records[(size_t) cell]);
}

//==============================================================================
LaunchpadPageBox::LaunchpadPageBox (const GridPaintSource& s, LaunchpadBus& b, int p)
    : source (s), bus (b), page (p)
{
    setOpaque (true);
}

bool LaunchpadPageBox::setState (bool isCurrentPage, int newPageState)
{
    // A new button already holds false and 0, so a first call with these values returns false.
    if (current == isCurrentPage && pageState == newPageState)
        return false;
    current = isCurrentPage;
    pageState = newPageState;
    repaint();
    return true;
}

void LaunchpadPageBox::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[GridColours::gridPanel]);

    g.setColour (theme.colors[current ? GridColours::currentPageButton : GridColours::pageButton]);
    g.fillRoundedRectangle (0.0f, 0.0f, 60.0f, 60.0f, 2.0f);

    // Page states of 0 or below are not looked up, and one without a palette entry gets no frame
    // either.
    if (const auto* entry = pageState > 0 ? findPaletteEntry (pageState) : nullptr)
    {
        g.setColour (juce::Colour (entry->colour));
        // The line is centred on a rectangle from 0.5 to 59.5 and is 0.5 wide, so it reaches from
        // 0.25 to 59.75 and is not clipped by the button's edge.
        g.drawRoundedRectangle (0.5f, 0.5f, 59.0f, 59.0f, 2.0f, 0.5f);
    }

    g.setColour (juce::Colour (GridColours::buttonText));
    g.setFont (tq::Fonts::robotoMedium().withHeight (22.0f));
    g.drawText (juce::String (page + 1), getLocalBounds(), juce::Justification::centred, false);
}

// Only reports the press; the button looks different once setState is called with new values.
void LaunchpadPageBox::mouseDown (const juce::MouseEvent&)
{
    bus.emit (LaunchpadEvent { LaunchpadEvent::pageButtonPressed, page, 127, 0 });
}

// JUCE sends the release to the component that took the press, even when the mouse has left it, so
// the pair stays complete.
void LaunchpadPageBox::mouseUp (const juce::MouseEvent&)
{
    bus.emit (LaunchpadEvent { LaunchpadEvent::pageButtonReleased, page, 0, 0 });
}
