/*
 * Shows audio files as a scrolling list that keeps components only for about a screenful of rows,
 * and turns mouse and key input into selection, preview, hover, info and drag calls. Three
 * numberings meet here: an index into files and records, a row number that visibleRows maps to
 * such an index, and a position in rowComponents, which stands for row firstShownRow plus that
 * position. setFiles fills the arrays, applyFilter rebuilds visibleRows, and setFileData brings in
 * analysis results later. Where both run, updateScrollbar comes before layoutRows, which reads the
 * offset and scroll bar visibility settled there. The list reports to its owner through callbacks
 * such as onPreview, onHover and onSelectionChanged.
 */
#include "mediaexplorer/MediaExplorerFileList.h"

#include "mediaexplorer/MediaExplorerLook.h"
#include "samples/SampleCodes.h"
#include "samples/SampleNameText.h"
#include "tqgui/themes/Themes.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace look = mediaexplorerlook;

//==============================================================================
bool MediaExplorerFilterState::isEmpty() const noexcept
{
    // With both loopsOnly and oneShotsOnly set the state is not empty, although passes() then lets
    // loops and one-shots alike through.
    return searchText.isEmpty() && bpmMin == 0 && bpmMax == 0 && ! loopsOnly && ! oneShotsOnly && type == 0
           && key.isEmpty() && group == 0;
}

// Counts criteria, not fields: a tempo range counts once whether one or both ends are set, and so
// does the loop/one-shot pair. A minimum of 90, a maximum of 120 and a key give 2.
int MediaExplorerFilterState::countActive() const noexcept
{
    return (searchText.isNotEmpty() ? 1 : 0) + (bpmMin > 0 || bpmMax > 0 ? 1 : 0) + (loopsOnly || oneShotsOnly ? 1 : 0)
           + (type != 0 ? 1 : 0) + (key.isNotEmpty() ? 1 : 0) + (group != 0 ? 1 : 0);
}

namespace
{
using Text = std::vector<juce::juce_wchar>;

// Lowers character by character into a flat array, so that containsWord can search plain pointer
// ranges.
Text loweredText (const juce::String& text)
{
    Text out;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        out.push_back (samplename::toLower (p.getAndAdvance()));
    return out;
}

bool containsWord (const juce::juce_wchar* begin, const juce::juce_wchar* end, const Text& word)
{
    // std::search returns end when the word does not occur, so a comparison with end is the whole
    // test.
    return std::search (begin, end, word.begin(), word.end()) != end;
}

// The search of one filter run. A run looks at every file, so nothing here allocates per file: the
// words and the type names are lowered once, and each file's name is lowered into one reused buffer.
struct Search
{
    explicit Search (const juce::String& searchText)
    {
        juce::StringArray tokens;
        tokens.addTokens (searchText, " ", "");
        // Repeated or trailing spaces would otherwise leave empty tokens, which are no words to
        // search for. With them gone, a text of spaces alone gives no words and isEmpty() is true.
        tokens.removeEmptyStrings();
        for (const auto& token : tokens)
            words.push_back (loweredText (token));
        unknownType = loweredText ("Unknown");
    }

    bool isEmpty() const noexcept { return words.empty(); }

    // A record's category named by the instrument types, "Unknown" for a code without a row;
    // nothing for a file never analysed.
    const Text* typeName (const MediaExplorerFileData& record)
    {
        // Callers must expect nullptr here: a file without an analysis can be found by its name
        // only.
        if (! record.analysed)
            return nullptr;
        // The cache is keyed by the mapped code, so raw classes that map to the same code share
        // one lowered name.
        const int code = mapInstrumentCode (record.instrumentClass);
        auto found = typeNames.find (code);
        if (found == typeNames.end())
        {
            const auto name = getInstrumentName (code);
            found = typeNames.emplace (code, name.isNotEmpty() ? loweredText (name) : unknownType).first;
        }
        // The pointer stays valid while later files add types, because a std::map does not move
        // its elements.
        return &found->second;
    }

    // Every word occurs in the file's display name or in its type name, both without regard to case.
    bool matches (const juce::String& path, const MediaExplorerFileData& record)
    {
        // Clearing a vector keeps its capacity, so after the longest path so far has been seen,
        // further files need no allocation.
        name.clear();
        // Positions in the lowered buffer, found in the same pass that fills it; -1 means none
        // seen. Without a separator, begin therefore falls on the first character.
        int lastSeparator = -1, lastDot = -1;
        for (auto p = path.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            if (samplename::isPathSeparator (c))
                lastSeparator = (int) name.size();
            else if (c == '.')
                lastDot = (int) name.size();
            name.push_back (samplename::toLower (c));
        }
        const auto* begin = name.data() + lastSeparator + 1;
        // Cuts the extension, but not a name that merely starts with a dot. For "/a/Kick.01.wav"
        // the last separator is at 2 and the last dot at 10, so "kick.01" is searched; for
        // "/a/.wav" the dot at 3 is the name's first character and the whole name stays. A dot in
        // a folder name lies before the separator and is ignored too.
        const auto* end = lastDot > lastSeparator + 1 ? name.data() + lastDot : name.data() + name.size();
        const auto* type = typeName (record);
        // Each word may match in a different place: "808 kick" finds a file with 808 in its name
        // whose type name contains kick.
        for (const auto& word : words)
            if (! containsWord (begin, end, word) && (type == nullptr || ! containsWord (type->data(), type->data() + type->size(), word)))
                return false;
        return true;
    }

    std::vector<Text> words;
    std::map<int, Text> typeNames;
    Text unknownType;
    Text name;
};

// Tests one file against the criteria, all of which must hold. Tempo, type, key and group are
// skipped for a file not yet analysed, so such files stay listed instead of vanishing before their
// results come.
bool passes (const MediaExplorerFilterState& filter, Search& search, const juce::String& path, const MediaExplorerFileData& record)
{
    if (! search.isEmpty() && ! search.matches (path, record))
        return false;
    // The tempo range concerns loops alone; an analysed one-shot passes whatever the range. An end
    // of 0 is open: a minimum of 120 with a maximum of 0 keeps loops of 120 and faster, and drops
    // a loop whose bpm is 0.
    if (record.analysed && record.loop)
    {
        if (filter.bpmMin > 0 && record.bpm < filter.bpmMin)
            return false;
        if (filter.bpmMax > 0 && record.bpm > filter.bpmMax)
            return false;
    }
    // Equal flags, both off or both on, restrict nothing. When they differ, loopsOnly alone tells
    // the wanted value: with oneShotsOnly set it is false, so record.loop must be false. This test
    // also applies to files not yet analysed, with the loop value their record holds.
    if (filter.loopsOnly != filter.oneShotsOnly && record.loop != filter.loopsOnly)
        return false;
    if (record.analysed)
    {
        if (filter.type != 0 && mapInstrumentCode (record.instrumentClass) != filter.type)
            return false;
        if (filter.key.isNotEmpty() && record.key != filter.key)
            return false;
        if (filter.group != 0 && record.group != filter.group)
            return false;
    }
    return true;
}

// One shared record stands in for a file index beyond the records, so that applyFilter can bind a
// reference without copying.
const MediaExplorerFileData& defaultRecord()
{
    static const MediaExplorerFileData record;
    return record;
}

juce::Colour textColour()
{
    return tq::Themes::getInstance().theme->textColor();
}
} // namespace

//==============================================================================
MediaExplorerFileItem::MediaExplorerFileItem (KrAudioProcessor* p) : processor (p)
{
    // Clicks and moves fall through to the list, which works out the row from the y position. If
    // the items took the mouse, the list's handlers would not see events over the rows.
    setInterceptsMouseClicks (false, false);
}

MediaExplorerFileItem::~MediaExplorerFileItem() = default;

// Keeps the text short enough for a 28 pixel column, with coarser units as times grow: 3.14 gives
// "3.1", 42.9 gives "42s" and 125 gives "2m". Seconds from 10 up and minutes are cut, not rounded,
// so 119 seconds reads "1m". Zero or less means no known duration and gives a dash.
juce::String MediaExplorerFileItem::durationText (double seconds)
{
    if (seconds <= 0.0)
        return "-";
    if (seconds < 10.0)
        return juce::String (seconds, 1);
    if (seconds < 60.0)
        return juce::String ((int) seconds) + "s";
    return juce::String ((int) (seconds / 60.0)) + "m";
}

void MediaExplorerFileItem::paintPlayIcon (juce::Graphics& g, juce::Colour text, int h) const
{
    int icon = 33;
    float alpha = 0.5f;
    // Pending wins over playing: a row with both flags blinks with the start icon until its
    // preview is no longer waiting.
    if (pending)
        alpha = blinkOn ? 0.85f : 0.2f;
    else if (playing)
    {
        icon = 34;
        alpha = 0.75f;
    }
    g.setColour (text.withAlpha (alpha));
    drawIcon (g, icon, 9.0f, (float) (h - 14) / 2.0f, 14.0f, 14.0f);
}

// Draws one row in fixed columns. A row not yet analysed has only the play icon, a default icon
// and the name, which starts at 63; an analysed one adds type, overview, tempo, key and duration,
// and its name starts at 239. The x ranges tested in the list's mouseDown and mouseMove refer to
// these columns, so both have to change together.
void MediaExplorerFileItem::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto text = theme.textColor();
    const int w = getWidth(), h = getHeight();

    if (selected)
        g.fillAll (theme.colors[look::listSelectedSlot]);
    else if (mouseOver)
        g.fillAll (text.withAlpha ((juce::uint8) 26));
    g.setColour (text.withAlpha ((juce::uint8) 20));
    g.fillRect (0, h - 1, w, 1);

    const auto iconY = (float) (h - 14) / 2.0f;
    if (! record.analysed)
    {
        paintPlayIcon (g, text, h);
        g.setColour (text.withAlpha ((juce::uint8) 153));
        drawIcon (g, look::defaultIcon, 37.0f, iconY, 14.0f, 14.0f);
        const auto font = theme.regularFont.withHeight (11.0f);
        g.setFont (font);
        g.setColour (text);
        // The name's width ends 28 pixels before the right edge (63 + w - 91 = w - 28), which
        // keeps it clear of the info icon drawn at w - 20. The analysed branch does the same with
        // 239 and 267.
        g.drawText (look::fitNameKeepingEnd (displayName, font, w - 91), 63, 0, w - 91, h,
                    juce::Justification::centredLeft, false);
    }
    else
    {
        // A record with a warning shows neither play icon nor overview, just the warning icon; the
        // text columns below are drawn in both cases.
        if (! record.warning)
        {
            paintPlayIcon (g, text, h);
            g.setColour (look::recordColour (record.color));
            g.fillRoundedRectangle (31.0f, 2.0f, 26.0f, (float) (h - 4), 3.0f);
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
            drawIcon (g, look::recordIcon (record.icon), 37.0f, iconY, 14.0f, 14.0f);

            const int oh = h - 8;
            g.setColour (theme.colors[look::overviewSlot]);
            g.fillRect (66, 4, 62, oh);
            // The 128 values share a box 62 pixels wide, hence the step of 62 / 128 = 0.484375,
            // and neighbouring bars overlap.
            for (int i = 0; i < 128; ++i)
            {
                // The bits above the lower four give the bar's height, with 15 filling the box. In
                // a box 20 high, level 6 gives 6 * 20 / 15 = 8 pixels, drawn upwards from the
                // bottom edge at oh + 4. The colour is taken from the full value.
                const int level = record.overview[(size_t) i] >> 4;
                if (level <= 0)
                    continue;
                const float bh = (float) (level * oh) / 15.0f;
                g.setColour (look::overviewBandColour (record.overview[(size_t) i]));
                g.fillRect ((float) i * 0.484375f + 66.0f, (float) oh + 4.0f - bh, 1.0f, bh);
            }
            g.setColour (text.withAlpha ((juce::uint8) 128));
            drawIcon (g, record.loop ? 18 : 17, 136.0f, (float) (h - 16) / 2.0f, 16.0f, 16.0f);
        }
        else
        {
            g.setColour (juce::Colour (0xd9c8a028));
            drawIcon (g, 15, 37.0f, iconY, 14.0f, 14.0f);
        }

        const auto small = theme.regularFont.withHeight (10.0f);
        g.setFont (small);
        // A tempo is shown for loops alone; a one-shot gets a dimmed dash even if its record holds
        // a bpm.
        const bool hasTempo = record.loop && record.bpm > 0;
        g.setColour (text.withAlpha (hasTempo ? 0.8f : 0.3f));
        g.drawText (hasTempo ? juce::String (record.bpm) : juce::String ("-"), 158, 0, 24, h, juce::Justification::centred, false);
        g.setColour (text.withAlpha ((juce::uint8) 204));
        g.drawText (record.key.isNotEmpty() ? record.key : juce::String ("-"), 183, 0, 24, h, juce::Justification::centred, false);
        g.setColour (text.withAlpha ((juce::uint8) 140));
        g.drawText (durationText (record.duration), 207, 0, 28, h, juce::Justification::centred, false);

        const auto font = theme.regularFont.withHeight (11.0f);
        g.setFont (font);
        g.setColour (text);
        g.drawText (look::fitNameKeepingEnd (displayName, font, w - 267), 239, 0, w - 267, h,
                    juce::Justification::centredLeft, false);
    }

    if (mouseOver)
    {
        g.setColour (text.withAlpha ((juce::uint8) 102));
        drawIcon (g, 316, (float) (w - 20), (float) (h - 12) / 2.0f, 12.0f, 12.0f);
    }
}

//==============================================================================
MediaExplorerFileList::MediaExplorerFileList (KrAudioProcessor* p) : processor (p)
{
    // An opaque component must cover its whole area itself, which is why paint begins with a fill.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // Added hidden; updateScrollbar shows it once the rows are taller than the list.
    addChildComponent (scrollbar);
    scrollbar.onScroll = [this] (float position)
    {
        scrollOffset = (int) position;
        layoutRows();
        repaint();
    };
    dragStarter = [this] (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& image)
    {
        // The list itself is named as the drag's source component, not the row item under the
        // mouse.
        container.startDragging (description, this, juce::ScaledImage (image, 1.0), false, nullptr, nullptr);
    };
}

MediaExplorerFileList::~MediaExplorerFileList() = default;

// Replaces the whole list and shows it unfiltered: an owner with an active filter has to call
// applyFilter afterwards. The selection and the scroll position are dropped, since they refer to
// the old files.
void MediaExplorerFileList::setFiles (const juce::Array<juce::File>& newFiles)
{
    files = newFiles;
    // Keeps records parallel to files, index for index, with default entries until setFileData
    // supplies real ones. That function refuses a vector of another size.
    records.assign ((size_t) files.size(), MediaExplorerFileData());
    selection.clear();
    anchorRow = mouseOverRow = -1;
    scrollOffset = 0;
    rowComponents.clear();
    visibleRows.resize ((size_t) files.size());
    for (size_t i = 0; i < visibleRows.size(); ++i)
        visibleRows[i] = (int) i;
    updateScrollbar();
    layoutRows();
    repaint();
}

void MediaExplorerFileList::clear()
{
    files.clear();
    records.clear();
    visibleRows.clear();
    selection.clear();
    playingRow = -1;
    anchorRow = mouseOverRow = -1;
    scrollOffset = 0;
    rowComponents.clear();
    updateScrollbar();
    repaint();
}

// Rebuilds visibleRows with the indices of the passing files, in their order. If files 1 and 4 of
// five pass, visibleRows is {1, 4}, and row 1 now means file 4.
void MediaExplorerFileList::applyFilter (const MediaExplorerFilterState& filter)
{
    visibleRows.clear();
    const int n = files.size();
    visibleRows.reserve ((size_t) n);
    if (filter.isEmpty())
    {
        for (int i = 0; i < n; ++i)
            visibleRows.push_back (i);
    }
    else
    {
        Search search (filter.searchText);
        for (int i = 0; i < n; ++i)
        {
            const auto& record = (size_t) i < records.size() ? records[(size_t) i] : defaultRecord();
            if (passes (filter, search, files.getReference (i).getFullPathName(), record))
                visibleRows.push_back (i);
        }
    }
    // These hold row numbers, which may now mean other files, so they are reset. The owner has to
    // set the playing and pending rows again if a preview goes on; indexOfFile finds the new row.
    selection.clear();
    anchorRow = mouseOverRow = playingRow = pendingRow = -1;
    scrollOffset = 0;
    updateScrollbar();
    layoutRows();
    repaint();
}

// Returns a row of the filtered list, not an index into files. A file the filter hides gives -1,
// the same as one that is not listed.
int MediaExplorerFileList::indexOfFile (const juce::File& file) const
{
    // Paths are compared exactly: on this system two files may differ only by letter case.
    const auto& path = file.getFullPathName();
    for (size_t row = 0; row < visibleRows.size(); ++row)
        if (files.getReference (visibleRows[row]).getFullPathName() == path)
            return (int) row;
    return -1;
}

// Maps a row to its record, or gives nullptr for a row outside the list, so callers may pass -1.
// The pointer leads into records and must not be kept beyond the next setFiles, clear or
// setFileData.
const MediaExplorerFileData* MediaExplorerFileList::recordOfRow (int row) const
{
    if (row < 0 || row >= (int) visibleRows.size())
        return nullptr;
    const int index = visibleRows[(size_t) row];
    return index >= 0 && index < (int) records.size() ? &records[(size_t) index] : nullptr;
}

juce::File MediaExplorerFileList::fileOfRow (int row) const
{
    if (row < 0 || row >= (int) visibleRows.size())
        return {};
    const int index = visibleRows[(size_t) row];
    return index >= 0 && index < files.size() ? files.getReference (index) : juce::File();
}

MediaExplorerFileData MediaExplorerFileList::getFileData (int row) const
{
    const auto* record = recordOfRow (row);
    return record != nullptr ? *record : MediaExplorerFileData();
}

// Takes results for the whole list, in the order of files rather than of rows. Only the count is
// checked, so the caller must make sure that the records belong to the files listed now. The
// filter is not run again: rows that no longer match stay until the next applyFilter.
void MediaExplorerFileList::setFileData (std::vector<MediaExplorerFileData> newRecords)
{
    if (newRecords.size() != records.size())
        return;
    records = std::move (newRecords);
    // The items hold copies of their records, so those are refreshed too. An item beyond the last
    // row gets nullptr and is left as it is.
    for (int i = 0; i < (int) rowComponents.size(); ++i)
        if (const auto* record = recordOfRow (firstShownRow + i))
            rowComponents[(size_t) i]->record = *record;
    repaint();
    for (auto& row : rowComponents)
        row->repaint();
}

void MediaExplorerFileList::setPlayingRow (int row)
{
    playingRow = row;
    refreshRowFlags();
    repaint();
}

void MediaExplorerFileList::setPendingRow (int row)
{
    pendingRow = row;
    refreshRowFlags();
    repaint();
}

void MediaExplorerFileList::setBlink (bool on)
{
    for (auto& row : rowComponents)
    {
        const bool changed = row->blinkOn != on;
        // Stored in all items, so that a row which becomes pending later starts in the current
        // phase, but only a pending row looks different and needs a repaint.
        row->blinkOn = on;
        if (changed && row->pending)
            row->repaint();
    }
}

void MediaExplorerFileList::setHoverPreviewEnabled (bool on)
{
    hoverPreviewEnabled = on;
    // endHover would do nothing here, because it tests hoverPreviewEnabled, which is already off.
    // The end of the hover is therefore reported directly, so that its preview does not stay on.
    if (! on && hoveredRow >= 0)
    {
        const int old = hoveredRow;
        hoveredRow = -1;
        if (onHover)
            onHover (old, {}, false);
    }
}

juce::Array<juce::File> MediaExplorerFileList::getSelectedFiles() const
{
    juce::Array<juce::File> result;
    for (int row : selection)
        if (row >= 0 && row < (int) visibleRows.size())
            result.add (fileOfRow (row));
    return result;
}

MediaExplorerFileItem* MediaExplorerFileList::getRowComponent (int index) const
{
    return index >= 0 && index < (int) rowComponents.size() ? rowComponents[(size_t) index].get() : nullptr;
}

int MediaExplorerFileList::rowAt (int y) const noexcept
{
    const int sum = scrollOffset + y;
    // Integer division rounds towards zero: with rows 20 high, a sum of -5 would give row 0
    // instead of none.
    if (sum < 0)
        return -1;
    const int row = sum / rowHeight;
    return row < (int) visibleRows.size() ? row : -1;
}

int MediaExplorerFileList::scrollbarWidth() const
{
    return juce::roundToInt (scrollbar.getStyle().width);
}

void MediaExplorerFileList::updateScrollbar()
{
    const int total = totalHeight();
    scrollbarShown = total > getHeight();
    scrollbar.setVisible (scrollbarShown);
    // Pulls the offset back when the content shrinks or the view grows: 500 pixels of rows in a
    // view of 200 allow at most 300. When everything fits, the offset returns to 0.
    scrollOffset = scrollbarShown ? std::min (std::max (total - getHeight(), 0), scrollOffset) : 0;
    scrollbar.contentSize = (float) total;
    scrollbar.viewSize = (float) getHeight();
    scrollbar.position = (float) scrollOffset;
    scrollbar.updateThumb();
}

// Gives the rows in view their components and reuses those for other rows as the list scrolls, so
// the cost follows the height of the view and not the number of files. Item i shows row first + i.
void MediaExplorerFileList::layoutRows()
{
    if (visibleRows.empty())
    {
        rowComponents.clear();
        firstShownRow = 0;
        lastShownRow = -1;
        return;
    }
    const int first = scrollOffset / rowHeight;
    // The extra row covers the one cut off at the bottom. With a height of 100, rows of 20 and an
    // offset of 30, first is 1 and last is 5 + 1 + 1 = 7, limited to the last existing row.
    const int last = std::min (getHeight() / rowHeight + 1 + first, (int) visibleRows.size() - 1);
    const int count = std::max (0, last - first + 1);

    while ((int) rowComponents.size() < count)
    {
        rowComponents.push_back (std::make_unique<MediaExplorerFileItem> (processor));
        addAndMakeVisible (*rowComponents.back());
    }
    // Surplus items are hidden, not deleted, and serve again when the view grows.
    for (size_t i = (size_t) count; i < rowComponents.size(); ++i)
        rowComponents[i]->setVisible (false);

    const int rowWidth = getWidth() - (scrollbarShown ? scrollbarWidth() : 0);
    for (int i = 0; i < count; ++i)
    {
        auto& item = *rowComponents[(size_t) i];
        const int row = first + i;
        const auto file = fileOfRow (row);
        // Making the display name and repainting are needed only when the item changes its file; a
        // scroll within the same row merely moves it.
        if (item.file != file)
        {
            item.file = file;
            item.displayName = look::displayNameOf (file.getFullPathName());
            item.repaint();
        }
        if (const auto* record = recordOfRow (row))
            item.record = *record;
        else
            item.record = MediaExplorerFileData();
        // The remainder moves the first item partly above the top edge: an offset of 30 with rows
        // of 20 puts it at -10.
        item.setBounds (0, i * rowHeight - scrollOffset % rowHeight, rowWidth, rowHeight);
        item.setVisible (true);
    }
    // Has to be set before refreshRowFlags, which uses it to tell the row of each item.
    firstShownRow = first;
    lastShownRow = last;
    refreshRowFlags();
}

// Derives the flags of the items from the list's row numbers. It has to run after any change to
// those numbers or to firstShownRow, or the items would show old states; it repaints just the
// items that changed.
void MediaExplorerFileList::refreshRowFlags()
{
    for (int i = 0; i < (int) rowComponents.size(); ++i)
    {
        auto& item = *rowComponents[(size_t) i];
        const int row = firstShownRow + i;
        const bool flags[] = { row == playingRow, row == pendingRow, selection.count (row) > 0, row == mouseOverRow };
        bool* targets[] = { &item.playing, &item.pending, &item.selected, &item.mouseOver };
        bool changed = false;
        for (int f = 0; f < 4; ++f)
        {
            // The comparison comes before the assignment, which would otherwise hide the
            // difference.
            changed = changed || *targets[f] != flags[f];
            *targets[f] = flags[f];
        }
        if (changed)
            item.repaint();
    }
}

void MediaExplorerFileList::reportSelection()
{
    refreshRowFlags();
    repaint();
    // The callback gets a single file, the first of the selection, however many are selected, and
    // an empty File when nothing is.
    if (onSelectionChanged)
        onSelectionChanged (selection.empty() ? juce::File() : fileOfRow (*selection.begin()));
}

void MediaExplorerFileList::endHover()
{
    if (hoverPreviewEnabled && onHover && hoveredRow >= 0)
    {
        const int old = hoveredRow;
        // Cleared before the callback, so that code called from it finds no hovered row and the
        // end is not reported twice.
        hoveredRow = -1;
        onHover (old, {}, false);
    }
}

// Tracks two things: mouseOverRow, the highlight, follows the mouse at any x, while hoveredRow,
// the hover preview, needs x from 6 to 130, the stretch from the play icon to the overview.
void MediaExplorerFileList::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row != mouseOverRow)
    {
        mouseOverRow = row;
        refreshRowFlags();
    }
    if (! hoverPreviewEnabled || ! onHover)
        return;
    const auto* record = recordOfRow (row);
    // Hover previews are for analysed one-shots; over a loop or a file not yet analysed, a running
    // hover ends.
    if (row >= 0 && e.x >= 6 && e.x <= 130 && record != nullptr && record->analysed && ! record->loop)
    {
        if (row != hoveredRow)
        {
            const int previous = hoveredRow;
            hoveredRow = row;
            // The end of the old row is reported before the start of the new one, so the owner has
            // at most one hover open.
            if (previous >= 0)
                onHover (previous, {}, false);
            onHover (row, fileOfRow (row), true);
        }
    }
    else
    {
        endHover();
    }
}

void MediaExplorerFileList::mouseExit (const juce::MouseEvent&)
{
    mouseOverRow = -1;
    refreshRowFlags();
    endHover();
}

// Tests the press from special to general: empty space, play icon, info icon, then selection. The
// first two icons' areas return early, so previewing or asking for information leaves the
// selection alone.
void MediaExplorerFileList::mouseDown (const juce::MouseEvent& e)
{
    mouseDownRow = rowAt (e.y);
    pendingClick = false;
    // Without the focus, the select-all key would not reach keyPressed.
    grabKeyboardFocus();
    const int row = mouseDownRow;
    const auto mods = e.mods;

    if (row < 0)
    {
        // A press below the last row clears the selection, but not with a modifier held, so a
        // missed click does not lose a selection being built.
        if (! mods.isCommandDown() && ! mods.isShiftDown())
        {
            selection.clear();
            anchorRow = -1;
            reportSelection();
        }
        return;
    }

    if (e.x >= 6 && e.x <= 25)
    {
        if (onPreview)
        {
            const auto* record = recordOfRow (row);
            // The third argument asks for a start, or for a stop when the row is the one playing.
            // The list does not mark the row itself here; it waits for setPlayingRow or
            // setPendingRow.
            onPreview (row, fileOfRow (row), row != playingRow, record != nullptr && record->loop);
        }
        else
        {
            setPlayingRow (row == playingRow ? -1 : row);
        }
        return;
    }

    const int s = scrollbarShown ? scrollbarWidth() : 0;
    // Measured from the right edge of the rows, not of the list. At a width of 300 with a scroll
    // bar of 10, the area is 266 to 285, around the icon that the item draws from 270 to 282.
    if (e.x >= getWidth() - s - 24 && e.x < getWidth() - s - 4)
    {
        if (onShowInfo)
            onShowInfo (fileOfRow (row), getFileData (row));
        return;
    }

    if (mods.isCommandDown())
    {
        if (selection.count (row) > 0)
            selection.erase (row);
        else
            selection.insert (row);
        anchorRow = row;
    }
    else if (mods.isShiftDown() && anchorRow >= 0)
    {
        // The anchor stays where it is, so further shift clicks span from the same row: with
        // anchor 3, a click on 6 selects 3 to 6 and a following one on 1 selects 1 to 3.
        selection.clear();
        for (int r = std::min (anchorRow, row); r <= std::max (anchorRow, row); ++r)
            selection.insert (r);
    }
    else if (selection.count (row) > 0)
    {
        // The press may begin a drag of the whole selection, so reducing it to this row is left to
        // mouseUp, which does it only if no drag came.
        pendingClick = true;
    }
    else
    {
        selection = { row };
        anchorRow = row;
    }
    reportSelection();
}

void MediaExplorerFileList::mouseDrag (const juce::MouseEvent& e)
{
    const int pressX = e.getMouseDownX();
    // A press on the play icon belongs to the preview and does not turn into a drag.
    if (mouseDownRow >= 0 && pressX >= 6 && pressX <= 25)
        return;
    if (dragging || selection.empty() || e.getDistanceFromDragStart() <= 5)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    // Set before the start, so that the further drag events of this gesture do not start a second
    // one and mouseUp leaves the selection whole. mouseUp clears it.
    dragging = true;
    const auto selected = getSelectedFiles();
    const auto* first = recordOfRow (*selection.begin());
    const auto image = makeDragImage (selected.size(), first);
    if (dragStarter)
        dragStarter (*container, makeDragDescription (selected), image);
}

void MediaExplorerFileList::mouseUp (const juce::MouseEvent&)
{
    // The row is tested again because the list may have been filtered or replaced between press
    // and release.
    if (pendingClick && ! dragging && mouseDownRow >= 0 && mouseDownRow < (int) visibleRows.size())
    {
        selection = { mouseDownRow };
        anchorRow = mouseDownRow;
        reportSelection();
    }
    dragging = false;
    pendingClick = false;
}

void MediaExplorerFileList::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int total = totalHeight();
    // Besides having nothing to scroll, this ensures that the upper limit for jlimit below is not
    // negative.
    if (total <= getHeight())
        return;
    // A full unit of deltaY moves three rows; with rows of 20, a delta of 0.5 moves 30 pixels
    // towards the top. The cast drops fractions of a pixel.
    scrollOffset -= (int) (wheel.deltaY * (float) rowHeight * 3.0f);
    scrollOffset = juce::jlimit (0, total - getHeight(), scrollOffset);
    scrollbar.setPosition ((float) scrollOffset, false);
    scrollbar.updateThumb();
    layoutRows();
    repaint();
}

// Paints only the background and the message for an empty list, with different words for no files
// and for a filter that matches none. The rows are child components and paint themselves on top.
void MediaExplorerFileList::paint (juce::Graphics& g)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    g.fillAll (theme.backgroundFill (look::listBackgroundIndex));
    if (files.isEmpty() || visibleRows.empty())
    {
        g.setColour (theme.textColor().withAlpha ((juce::uint8) 102));
        g.setFont (theme.regularFont.withHeight (11.0f));
        g.drawText (files.isEmpty() ? "No files found. Select a folder above." : "No files match the current filter.",
                    10, 10, getWidth() - 20, 20, juce::Justification::centredLeft, true);
    }
}

bool MediaExplorerFileList::keyPressed (const juce::KeyPress& key)
{
    if (key.getModifiers().isCommandDown() && (key.getKeyCode() == 'a' || key.getKeyCode() == 'A'))
    {
        selection.clear();
        // Selects rows, not files, so whatever the filter hides stays unselected. Rows come in
        // ascending order, which makes the end a good hint for the insertion.
        for (int r = 0; r < (int) visibleRows.size(); ++r)
            selection.insert (selection.end(), r);
        anchorRow = (int) visibleRows.size() - 1;
        refreshRowFlags();
        repaint();
        if (onSelectionChanged)
            onSelectionChanged (visibleRows.empty() ? juce::File() : fileOfRow (0));
        return true;
    }
    // Other keys are not consumed and go on to the parent components.
    return false;
}

void MediaExplorerFileList::resized()
{
    const int w = scrollbarWidth();
    scrollbar.setBounds (getWidth() - w, 0, w, getHeight());
    // A new height can show or hide the scroll bar, which changes the row width that layoutRows
    // uses.
    updateScrollbar();
    layoutRows();
}

//==============================================================================
juce::var MediaExplorerFileList::makeDragDescription (const juce::Array<juce::File>& dragged)
{
    juce::Array<juce::var> paths;
    paths.ensureStorageAllocated (dragged.size());
    for (const auto& f : dragged)
        paths.add (f.getFullPathName());
    // The description is an array of full path strings even for a single file, so a drop target
    // has one form to handle.
    return juce::var (paths);
}

juce::String MediaExplorerFileList::dragText (int numFiles)
{
    return juce::String (numFiles) + (numFiles == 1 ? " file" : " files");
}

// Draws the picture that follows the mouse: a type icon and the number of files. The colour and
// icon come from the first selected file's record; nullptr or a record not yet analysed gives the
// default icon.
juce::Image MediaExplorerFileList::makeDragImage (int numFiles, const MediaExplorerFileData* firstRecord)
{
    const auto& theme = *tq::Themes::getInstance().theme;
    const auto font = theme.regularFont.withHeight (12.0f);
    const auto text = dragText (numFiles);
    const int t = (int) getTextWidth (text, font);
    // The text starts at 34 and gets 8 pixels of slack, which leaves 4 at the right: a text 40
    // wide gives an image of 86 with the text box from 34 to 82.
    juce::Image image (juce::Image::ARGB, t + 46, 30, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xdd222222));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) (t + 46), 30.0f, 4.0f);
    g.setColour (juce::Colour (0x44ffffff));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) (t + 45), 29.0f, 4.0f, 1.0f);
    auto& icons = tq::Icons::getShared();
    if (firstRecord != nullptr && firstRecord->analysed)
    {
        g.setColour (look::recordColour (firstRecord->color));
        g.fillRect (2, 2, 26, 26);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 153));
        icons.drawIcon (g, look::recordIcon (firstRecord->icon), 8.0f, 8.0f, 14.0f, 14.0f);
    }
    else
    {
        g.setColour (juce::Colour (0xffbbbbbb));
        icons.drawIcon (g, look::defaultIcon, 8.0f, 8.0f, 14.0f, 14.0f);
    }
    g.setColour (juce::Colour (0xffeeeeee));
    g.setFont (font);
    g.drawText (text, 34, 0, t + 8, 30, juce::Justification::centredLeft, false);
    return image;
}
