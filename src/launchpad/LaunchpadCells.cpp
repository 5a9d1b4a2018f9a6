#include "launchpad/LaunchpadCells.h"

#include "model/Identifiers.h"
#include "tqgui/Fonts.h"
#include "tqgui/themes/Themes.h"
#include "model/Palette.h"

bool CellDisplayState::looksLike (const CellDisplayState& o) const noexcept
{
    return hovered == o.hovered && highlighted == o.highlighted && selected == o.selected
        && dragSource == o.dragSource && flashing == o.flashing && pulsing == o.pulsing
        && std::abs (pulseLevel - o.pulseLevel) <= 0.01f && loopPlayerRunning == o.loopPlayerRunning
        && loopPlayerTempo == o.loopPlayerTempo && outputOk == o.outputOk && progress == o.progress;
}

//==============================================================================
LaunchpadMediaBox::LaunchpadMediaBox (const GridPaintSource& s, int c)
    : source (s), cell (c)
{
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
}

void LaunchpadMediaBox::setState (const CellDisplayState& next, bool forceRepaint)
{
    const bool changed = ! state.looksLike (next);
    state = next;
    if (changed || forceRepaint)
    {
        ++repaintRequests;
        repaint();
    }
}

void LaunchpadMediaBox::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.colors[GridColours::background]);
    if (state.dragSource)
        return; // the box is being dragged: its place looks empty
    paintGridBox (g, source, painters, cell, state, {}, false);
}

void paintGridBox (juce::Graphics& g, const GridPaintSource& source, const BoxPainters& painters, int cell,
                   const CellDisplayState& state, juce::Point<float> topLeft, bool ghost)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto& table = source.table;
    const auto& record = table.records[(size_t) cell];

    BoxPaintContext c (g);
    c.x = topLeft.x;
    c.y = topLeft.y;
    c.ghost = ghost;
    c.cell = cell;
    c.hovered = state.hovered;
    c.selected = state.selected;
    c.highlighted = state.highlighted;
    c.outputOk = state.outputOk;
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

    g.setFont (tq::Fonts::robotoMedium());
    painters.paint (c, record);
}

//==============================================================================
LaunchpadPageBox::LaunchpadPageBox (const GridPaintSource& s, LaunchpadBus& b, int p)
    : source (s), bus (b), page (p)
{
    setOpaque (true);
}

bool LaunchpadPageBox::setState (bool isCurrentPage, int newPageState)
{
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

    if (const auto* entry = pageState > 0 ? findPaletteEntry (pageState) : nullptr)
    {
        g.setColour (juce::Colour (entry->colour));
        g.drawRoundedRectangle (0.5f, 0.5f, 59.0f, 59.0f, 2.0f, 0.5f);
    }

    g.setColour (juce::Colour (GridColours::buttonText));
    g.setFont (tq::Fonts::robotoMedium().withHeight (22.0f));
    g.drawText (juce::String (page + 1), getLocalBounds(), juce::Justification::centred, false);
}

void LaunchpadPageBox::mouseDown (const juce::MouseEvent&)
{
    bus.emit (LaunchpadEvent { LaunchpadEvent::pageButtonPressed, page, 127, 0 });
}

void LaunchpadPageBox::mouseUp (const juce::MouseEvent&)
{
    bus.emit (LaunchpadEvent { LaunchpadEvent::pageButtonReleased, page, 0, 0 });
}
