/*
 * Drives the sample list with simulated mouse and key input inside a host component, then checks
 * row numbers, scroll offsets, selection, callbacks and painted pixels. A test builds the list
 * first, then the host that sizes it, then calls setFiles and, where analysis matters,
 * setFileData, whose entries belong to the files by index. Rows are 30 px high, so click points
 * and expected offsets are worked out from row numbers. The host swaps the real drag start for a
 * recorder, so what a drag would carry can be read afterwards. The sample paths are only names: no
 * test here creates the files.
 */
#include "common/GuiHarness.h"
#include "mediaexplorer/MediaExplorerFileList.h"
#include "mediaexplorer/MediaExplorerLook.h"
#include "model/Palette.h"
#include "tqgui/themes/Themes.h"

#include <gtest/gtest.h>

namespace
{
using Mods = juce::ModifierKeys;
const Mods left (Mods::leftButtonModifier);
// The left button flag is part of each set because these stand for the state during a click, not
// for the held key alone. In JUCE commandModifier is Ctrl on Linux and Windows and Cmd on macOS.
const Mods ctrl (Mods::leftButtonModifier | Mods::commandModifier);
const Mods shift (Mods::leftButtonModifier | Mods::shiftModifier);

// A window-less host that can start drags, as the editor is.
struct DragHost : juce::Component, juce::DragAndDropContainer
{
    // The default 300 px height holds exactly ten rows. The callback set here captures this host,
    // and the list is its child, so the tests declare the list before the host and no drag may be
    // started once the host is gone.
    explicit DragHost (MediaExplorerFileList& list, int w = 420, int h = 300)
    {
        setSize (w, h);
        addAndMakeVisible (list);
        list.setBounds (getLocalBounds());
        // Records the drag instead of starting one, so a test needs neither a window nor a drop
        // target.
        list.dragStarter = [this] (juce::DragAndDropContainer&, const juce::var& description, const juce::Image& image)
        {
            dragged.push_back (description);
            images.push_back (image);
        };
        setVisible (true);
    }
    // Filled together, one entry in each per drag, so images[i] belongs to dragged[i].
    std::vector<juce::var> dragged;
    std::vector<juce::Image> images;
};

// Builds paths without touching the disk. The number is padded to six digits, so the name tells
// the row: row 3 is "file 000003", and name order equals row order up to 1,000,000 files.
juce::Array<juce::File> makeFiles (int n, const juce::String& folder = "/samples/lib")
{
    juce::Array<juce::File> files;
    files.ensureStorageAllocated (n);
    for (int i = 0; i < n; ++i)
        files.add (juce::File (folder + "/file " + juce::String (i).paddedLeft ('0', 6) + ".wav"));
    return files;
}

// Makes the data of a file whose analysis is finished. A default-constructed MediaExplorerFileData
// stands for the opposite case, a file not analysed yet, which the filters treat differently.
MediaExplorerFileData analysed (bool loop, int bpm = 0, const juce::String& key = {}, int instrumentClass = 0, int group = 1)
{
    MediaExplorerFileData r;
    r.analysed = true;
    r.loop = loop;
    r.bpm = bpm;
    r.key = key;
    r.instrumentClass = instrumentClass;
    r.group = group;
    r.duration = loop ? 4.0 : 0.5;
    r.color = 5;
    r.icon = 40;
    // Each byte packs two 4-bit values that vary with the position: i = 3 gives 21 % 16 = 5 in the
    // high half and 3 in the low half, so 0x53.
    for (size_t i = 0; i < r.overview.size(); ++i)
        r.overview[i] = (std::uint8_t) (((i * 7) % 16) << 4 | (i % 16));
    return r;
}

// The middle of a row in list coordinates, e.g. row 2 gives y = 75. The scroll offset is not
// included, so in a scrolled list the number means a place on screen. The default x of 200 avoids
// both the play icon on the left and the info icon on the right.
juce::Point<float> rowPoint (int row, float x = 200.0f) { return { x, (float) row * 30.0f + 15.0f }; }

// Visible rows are indexes into the full file array, so names are looked up through getFiles() and
// come out in display order, after filtering.
juce::StringArray shownNames (const MediaExplorerFileList& list)
{
    juce::StringArray names;
    for (int index : list.getVisibleRows())
        names.add (mediaexplorerlook::displayNameOf (list.getFiles()[index].getFullPathName()));
    return names;
}
} // namespace

TEST (MediaExplorerFileList, HundredThousandFilesKeepOnlyTheRowsOnScreen)
{
    MediaExplorerFileList list (nullptr);
    DragHost host (list, 420, 300);
    list.setFiles (makeFiles (100000));

    EXPECT_EQ ((int) list.getVisibleRows().size(), 100000);
    EXPECT_TRUE (list.isScrollbarShown());
    // Ten rows fill the height; the two extra allow for rows cut off at the edges while scrolled
    // between row boundaries.
    EXPECT_LE (list.getNumRowComponents(), 300 / 30 + 2);
    EXPECT_EQ (list.getRowComponent (0)->displayName, "file 000000");

    // One wheel unit moves three rows; the scroll bar follows.
    vbtest::Mouse mouse (host);
    mouse.wheel ({ 100.0f, 100.0f }, -1.0f);
    EXPECT_EQ (list.getScrollOffset(), 90);
    EXPECT_FLOAT_EQ (list.getScrollbar().position, 90.0f);
    EXPECT_EQ (list.getRowComponent (0)->displayName, "file 000003");
    mouse.wheel ({ 100.0f, 100.0f }, 5.0f);
    // Five units up would be 450 px, far more than the 90 scrolled so far, so the offset has to
    // stop at 0.
    EXPECT_EQ (list.getScrollOffset(), 0);

    // A scroll offset of 45 shows row 1 at y = -15 in the first component.
    list.getScrollbar().onScroll (45.0f);
    EXPECT_EQ (list.getRowComponent (0)->displayName, "file 000001");
    EXPECT_EQ (list.getRowComponent (0)->getY(), -15);
    EXPECT_EQ (list.getRowComponent (0)->getWidth(), 420 - juce::roundToInt (list.getScrollbar().getStyle().width));

    // The far end: the last row sits at the bottom, the offset never passes the content.
    mouse.wheel ({ 100.0f, 100.0f }, -100000.0f);
    EXPECT_EQ (list.getScrollOffset(), 100000 * 30 - 300);
    // The offset is now 2,999,700, so y = 299 is content pixel 2,999,999, the last one of row
    // 99999.
    EXPECT_EQ (list.rowAt (299), 99999);
    EXPECT_LE (list.getNumRowComponents(), 12);
    // Which component carries the last row is not fixed, so all are looked through. Visibility
    // counts too, since a hidden component could still hold the name.
    bool lastShown = false;
    for (int i = 0; i < list.getNumRowComponents(); ++i)
        lastShown = lastShown || (list.getRowComponent (i)->isVisible() && list.getRowComponent (i)->displayName == "file 099999");
    EXPECT_TRUE (lastShown);

    // A click far down selects by row number, not by component.
    mouse.click (rowPoint (9, 200.0f) - juce::Point<float> (0.0f, 15.0f) + juce::Point<float> (0.0f, 10.0f));
    // The click landed at y = 285 - 15 + 10 = 280, which is content pixel 2,999,980 and so row
    // 99999.
    ASSERT_EQ (list.getSelectedFiles().size(), 1);
    EXPECT_EQ (list.getSelectedFiles()[0].getFileNameWithoutExtension(), "file 099999");
    EXPECT_EQ (list.indexOfFile (juce::File ("/samples/lib/file 099999.wav")), 99999);
    EXPECT_EQ (list.indexOfFile (juce::File ("/samples/lib/FILE 099999.wav")), -1); // case counts here

    list.clear();
    EXPECT_EQ (list.getNumRowComponents(), 0);
    EXPECT_FALSE (list.isScrollbarShown());
}

TEST (MediaExplorerFileList, FilterSemantics)
{
    MediaExplorerFileList list (nullptr);
    DragHost host (list);
    constexpr int kickClass = 3; // the name analyser's class that the "Kick" type stands for
    const juce::Array<juce::File> files { juce::File ("/s/Kick 120.wav"),  juce::File ("/s/Big Kick.wav"),
                                          juce::File ("/s/Pad Am 90.wav"), juce::File ("/s/Pad am 80.wav"),
                                          juce::File ("/s/Loop 140.wav"),  juce::File ("/s/raw thing.wav"),
                                          juce::File ("/win/Lib/Snare.One.wav") };
    list.setFiles (files);
    // Entry i describes files[i]. "raw thing" gets default data, which makes it the unanalysed
    // file that passes the key, tempo, type and group conditions below but fails a text search
    // that does not match it.
    list.setFileData ({ analysed (true, 120, {}, kickClass), analysed (false, 0, {}, kickClass), analysed (true, 90, "Am", 0, 2),
                        analysed (true, 80, "am", 0, 2), analysed (true, 140), MediaExplorerFileData(),
                        analysed (false, 0, {}, 0) });
    EXPECT_EQ (shownNames (list).joinIntoString ("|"), "Kick 120|Big Kick|Pad Am 90|Pad am 80|Loop 140|raw thing|Snare.One");

    struct Case
    {
        const char* what;
        std::function<void (MediaExplorerFilterState&)> set;
        const char* shown;
    };
    // The files are chosen so that each condition splits them. With a range of 85 to 125 the loops
    // at 120 and 90 stay, those at 80 and 140 go, and one-shots are not measured by tempo at all.
    // A minimum of 90 keeps the loop at exactly 90, so the limit is inclusive. "kick 120" drops
    // "Big Kick" because both words must match.
    const std::vector<Case> cases {
        { "every word in name or type", [] (auto& f) { f.searchText = "kick 120"; }, "Kick 120" },
        { "both sides lower-cased", [] (auto& f) { f.searchText = "  KICK  "; }, "Kick 120|Big Kick" },
        { "type name matches", [] (auto& f) { f.searchText = "other"; }, "Pad Am 90|Pad am 80|Loop 140|Snare.One" },
        { "key exact, unanalysed pass", [] (auto& f) { f.key = "Am"; }, "Pad Am 90|raw thing" },
        { "tempo from 90, one-shots pass", [] (auto& f) { f.bpmMin = 90; }, "Kick 120|Big Kick|Pad Am 90|Loop 140|raw thing|Snare.One" },
        { "tempo range", [] (auto& f) { f.bpmMin = 85; f.bpmMax = 125; }, "Kick 120|Big Kick|Pad Am 90|raw thing|Snare.One" },
        { "min above max keeps no analysed loop", [] (auto& f) { f.bpmMin = 130; f.bpmMax = 100; }, "Big Kick|raw thing|Snare.One" },
        { "loops, unanalysed counts as loop", [] (auto& f) { f.loopsOnly = true; }, "Kick 120|Pad Am 90|Pad am 80|Loop 140|raw thing" },
        { "one-shots", [] (auto& f) { f.oneShotsOnly = true; }, "Big Kick|Snare.One" },
        { "both buttons: no condition", [] (auto& f) { f.loopsOnly = f.oneShotsOnly = true; }, "Kick 120|Big Kick|Pad Am 90|Pad am 80|Loop 140|raw thing|Snare.One" },
        { "type", [] (auto& f) { f.type = 1; }, "Kick 120|Big Kick|raw thing" },
        { "group", [] (auto& f) { f.group = 2; }, "Pad Am 90|Pad am 80|raw thing" },
        { "folders are not searched (either separator)", [] (auto& f) { f.searchText = "lib"; }, "" },
    };
    for (const auto& c : cases)
    {
        // A fresh state for each case, so no condition carries over from the one before.
        MediaExplorerFilterState state;
        c.set (state);
        list.applyFilter (state);
        EXPECT_EQ (shownNames (list).joinIntoString ("|"), juce::String (c.shown)) << c.what;
    }

    // A filter resets the selection and the preview rows; the list says why it is empty.
    list.applyFilter ({});
    // Sets a playing row, and the click below a selected one, because -1 and an empty selection
    // are also the starting state: without them the checks at the end would prove nothing. Both
    // are row numbers, which would point at other files once the filter changes the rows.
    list.setPlayingRow (2);
    vbtest::Mouse mouse (host);
    mouse.click (rowPoint (1));
    MediaExplorerFilterState none;
    none.searchText = "nothing like this";
    list.applyFilter (none);
    EXPECT_TRUE (list.getSelection().empty());
    EXPECT_EQ (list.getPlayingRow(), -1);
    EXPECT_EQ (list.getNumRowComponents(), 0);
}

TEST (MediaExplorerFileList, SelectionAndDragDescription)
{
    MediaExplorerFileList list (nullptr);
    DragHost host (list);
    list.setFiles (makeFiles (8));
    std::vector<juce::File> reported;
    list.onSelectionChanged = [&] (const juce::File& f) { reported.push_back (f); };
    vbtest::Mouse mouse (host);

    // Shift with no anchor is a plain click; Shift then spans from the anchor.
    mouse.click (rowPoint (2), shift);
    EXPECT_EQ (list.getSelection(), (std::set<int> { 2 }));
    mouse.click (rowPoint (5), shift);
    EXPECT_EQ (list.getSelection(), (std::set<int> { 2, 3, 4, 5 }));
    // The clicked row was 5, yet the file reported for the span 2 to 5 is that of row 2.
    EXPECT_EQ (reported.back(), list.getFiles()[2]);
    mouse.click (rowPoint (3), ctrl);
    EXPECT_EQ (list.getSelection(), (std::set<int> { 2, 4, 5 }));
    EXPECT_TRUE (list.getRowComponent (4)->selected);
    EXPECT_FALSE (list.getRowComponent (3)->selected);

    // Pressing on one of several selected rows and dragging takes them all, in row order.
    mouse.press (rowPoint (4));
    mouse.dragTo (rowPoint (4) + juce::Point<float> (4.0f, 3.0f)); // 5 px: not yet
    EXPECT_TRUE (host.dragged.empty());
    // Now 60 px from the press, so the drag starts. The further move to row 7 must not start a
    // second one, which the count of 1 below checks.
    mouse.dragTo (rowPoint (6));
    mouse.dragTo (rowPoint (7));
    mouse.release();
    ASSERT_EQ (host.dragged.size(), 1u);
    // The description is an array of full path strings. getArray() returns null for any other kind
    // of var, hence the check before it is read.
    const auto* paths = host.dragged[0].getArray();
    ASSERT_NE (paths, nullptr);
    ASSERT_EQ (paths->size(), 3);
    EXPECT_EQ ((*paths)[0].toString(), list.getFiles()[2].getFullPathName());
    EXPECT_EQ ((*paths)[2].toString(), list.getFiles()[5].getFullPathName());
    EXPECT_EQ (list.getSelection(), (std::set<int> { 2, 4, 5 })); // the drag kept the selection
    const auto& image = host.images[0];
    const auto font = tq::Themes::getInstance().theme->regularFont.withHeight (12.0f);
    EXPECT_EQ (image.getWidth(), (int) TqGraphics::getTextWidth ("3 files", font) + 46);
    EXPECT_EQ (image.getHeight(), 30);
    EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (40, 3), juce::Colour (0xdd222222), 6)) << vbtest::colourAt (image, 40, 3).toStdString();
    vbtest::saveSnapshot (image, "mediaexplorer", "file-list-drag-image");
    EXPECT_EQ (MediaExplorerFileList::dragText (1), "1 file");

    // Pressing a selected row and releasing without moving selects that row alone.
    mouse.click (rowPoint (5));
    // The narrowing has to wait for the release: the drag above began with the same kind of press
    // and needed the whole selection intact.
    EXPECT_EQ (list.getSelection(), (std::set<int> { 5 }));
    EXPECT_EQ (reported.back(), list.getFiles()[5]);

    // Ctrl-clicking the only selected row empties the selection and reports an empty file.
    mouse.click (rowPoint (5), ctrl);
    EXPECT_TRUE (list.getSelection().empty());
    EXPECT_EQ (reported.back(), juce::File());

    // A drag that begins on the play icon never starts.
    mouse.click (rowPoint (1));
    // x = 15 is on the play icon. The count stays at 1, the drag recorded earlier, although the
    // pointer travels four rows.
    mouse.press (rowPoint (1, 15.0f));
    mouse.dragTo (rowPoint (5, 200.0f));
    mouse.release();
    EXPECT_EQ (host.dragged.size(), 1u);

    // Ctrl+A selects every row; a click below the last row empties the selection.
    EXPECT_TRUE (list.keyPressed (juce::KeyPress ('a', Mods::commandModifier, 0)));
    EXPECT_EQ ((int) list.getSelection().size(), 8);
    // Selecting all leaves the anchor on the last row, so that is where a following Shift click
    // would span from.
    EXPECT_EQ (list.getAnchorRow(), 7);
    // False tells JUCE the key was not used, so it can go on to other handlers.
    EXPECT_FALSE (list.keyPressed (juce::KeyPress ('b', Mods::commandModifier, 0)));
    // Eight rows end at y = 240, so 290 is in the empty area.
    mouse.click ({ 200.0f, 290.0f });
    EXPECT_TRUE (list.getSelection().empty());
}

TEST (MediaExplorerFileList, PlayInfoAndHoverIcons)
{
    MediaExplorerFileList list (nullptr);
    DragHost host (list);
    list.setFiles (makeFiles (3));
    auto oneShot = analysed (false);
    list.setFileData ({ analysed (true, 100), oneShot, MediaExplorerFileData() });
    vbtest::Mouse mouse (host);

    // Without a preview handler the play icon toggles the playing row itself.
    mouse.click (rowPoint (0, 15.0f));
    EXPECT_EQ (list.getPlayingRow(), 0);
    EXPECT_TRUE (list.getRowComponent (0)->playing);
    mouse.click (rowPoint (0, 15.0f));
    EXPECT_EQ (list.getPlayingRow(), -1);

    // Row, notPlaying and loop, in the order of the callback's arguments.
    std::vector<std::tuple<int, bool, bool>> previews;
    list.onPreview = [&] (int row, const juce::File&, bool notPlaying, bool loop)
    {
        previews.emplace_back (row, notPlaying, loop);
        return true;
    };
    list.setPlayingRow (1);
    mouse.click (rowPoint (1, 6.0f));
    mouse.click (rowPoint (2, 25.0f));
    ASSERT_EQ (previews.size(), 2u);
    // Row 1 was set as playing, so notPlaying is false. Row 2 is not playing and not analysed, and
    // is reported as a loop, just as the loops filter counts it.
    EXPECT_EQ (previews[0], std::make_tuple (1, false, false));
    EXPECT_EQ (previews[1], std::make_tuple (2, true, true));
    // Clicks on the play icon leave the selection alone.
    EXPECT_TRUE (list.getSelection().empty());

    juce::File infoFile;
    list.onShowInfo = [&] (const juce::File& f, const MediaExplorerFileData& r)
    {
        infoFile = f;
        EXPECT_FALSE (r.loop);
    };
    mouse.click (rowPoint (1, 420.0f - 24.0f)); // W - 24 <= x < W - 4 with no scroll bar
    EXPECT_EQ (infoFile, list.getFiles()[1]);

    // Hover preview: only analysed one-shots, only over the left part of the row.
    std::vector<std::pair<int, bool>> hovers;
    list.onHover = [&] (int row, const juce::File&, bool entered) { hovers.emplace_back (row, entered); };
    mouse.moveTo (rowPoint (1, 50.0f));
    EXPECT_TRUE (hovers.empty());
    list.setHoverPreviewEnabled (true);
    // The pointer already rests on row 1, but it takes a move after enabling to report the entry.
    mouse.moveTo (rowPoint (1, 60.0f));
    mouse.moveTo (rowPoint (0, 60.0f)); // a loop ends it
    mouse.moveTo (rowPoint (1, 100.0f));
    // Switching off while the pointer is over a one-shot must still report the leave, otherwise a
    // started hover preview would get no end. This gives the last { 1, false }.
    list.setHoverPreviewEnabled (false);
    const std::vector<std::pair<int, bool>> expected { { 1, true }, { 1, false }, { 1, true }, { 1, false } };
    EXPECT_EQ (hovers, expected);
    // The highlight under the pointer does not depend on the hover preview setting.
    EXPECT_TRUE (list.getRowComponent (1)->mouseOver);
}

TEST (MediaExplorerFileList, PaintsEveryRowKindInBothThemes)
{
    for (const auto& themeName : vbtest::themeNames())
    {
        vbtest::ThemeScope scope (themeName);
        // Fetched after the scope is set up, so the expected colours come from the theme under
        // test.
        const auto& theme = *tq::Themes::getInstance().theme;
        MediaExplorerFileList list (nullptr);
        DragHost host (list, 460, 240);

        auto empty = vbtest::saveSnapshot (list, "mediaexplorer", "file-list-empty-" + themeName);
        juce::ignoreUnused (empty);

        list.setFiles ({ juce::File ("/s/never analysed.wav"), juce::File ("/s/Loop 128.wav"), juce::File ("/s/One Shot.wav"),
                         juce::File ("/s/broken.wav"), juce::File ("/s/bad numbers.wav"),
                         juce::File ("/s/a very long name that cannot possibly fit into this narrow list at all.wav") });
        // Has the same colour and overview as a normal loop, so the warning flag alone accounts
        // for what is missing from its row.
        auto warned = analysed (true, 128, "F#m");
        warned.warning = true;
        auto bad = analysed (false);
        bad.color = 999;   // from a damaged database: outside the palette
        bad.icon = -5;     // and outside the icon set
        auto shot = analysed (false, 0, "C");
        shot.duration = 2.54;
        list.setFileData ({ MediaExplorerFileData(), analysed (true, 128, "Am"), shot, warned, bad, analysed (true, 90) });
        // Playing, pending, selected and hovered states are spread over rows 1 to 3, so a single
        // snapshot covers them.
        list.setPlayingRow (1);
        list.setPendingRow (2);
        list.setBlink (true);
        vbtest::Mouse mouse (host);
        mouse.click (rowPoint (1));
        mouse.moveTo (rowPoint (3));
        auto image = vbtest::saveSnapshot (list, "mediaexplorer", "file-list-rows-" + themeName);

        // Selected row background, the swatches, and the defaults for numbers outside the tables.
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (300, 31), theme.colors[mediaexplorerlook::listSelectedSlot]))
            << vbtest::colourAt (image, 300, 31).toStdString();
        // y = 124 is 4 px into row 4, the one with colour 999, which has to fall back to the
        // default swatch instead of reading past the palette.
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (33, 30 * 4 + 4), juce::Colour (boxPaletteColour (mediaexplorerlook::defaultColour))))
            << vbtest::colourAt (image, 33, 124).toStdString();
        EXPECT_TRUE (vbtest::nearColour (image.getPixelAt (33, 30 * 2 + 4), juce::Colour (boxPaletteColour (5))));
        // A warned row shows no swatch and no overview.
        EXPECT_FALSE (vbtest::nearColour (image.getPixelAt (33, 30 * 3 + 4), juce::Colour (boxPaletteColour (5))));
        EXPECT_FALSE (vbtest::nearColour (image.getPixelAt (67, 30 * 3 + 5), theme.colors[mediaexplorerlook::overviewSlot]));
        // The component keeps the whole name; shortening is a matter of painting.
        EXPECT_EQ (list.getRowComponent (5)->displayName, "a very long name that cannot possibly fit into this narrow list at all");

        list.applyFilter ([] { MediaExplorerFilterState f; f.searchText = "zzz"; return f; }());
        vbtest::saveSnapshot (list, "mediaexplorer", "file-list-no-match-" + themeName);
    }
}

TEST (MediaExplorerFileList, TextRules)
{
    using mediaexplorerlook::displayNameOf;
    // A backslash is a character of a name here, not a separator.
    const std::vector<std::pair<const char*, const char*>> names {
        { "/home/me/Kick 01.wav", "Kick 01" },       { "/Samples/Snare.v2.wav", "Snare.v2" },
        { "/lib/back\\slash Hat.wav", "back\\slash Hat" }, { "/mixed\\sep/Hat.aif", "Hat" },
        { "/s/.wav", ".wav" },                       { "/s/no extension", "no extension" },
        { "plain.ogg", "plain" },                    { "/s/a.b\\c", "a" },
    };
    // In the last pair the dot stands before the backslash, and as the backslash is an ordinary
    // character, ".b\c" is cut off as the extension. A name that is nothing but ".wav" stays
    // whole, or the row would have no text.
    for (const auto& [path, name] : names)
        EXPECT_EQ (displayNameOf (path), name) << path;

    // Values are cut, not rounded, to whole seconds and minutes: 59.9 gives "59s" and 61 gives
    // "1m". There is no hour unit, so 3600 gives "60m", and zero shows a dash.
    const std::vector<std::pair<double, const char*>> durations {
        { 0.0, "-" }, { 2.54, "2.5" }, { 59.9, "59s" }, { 61.0, "1m" }, { 3600.0, "60m" }
    };
    for (const auto& [seconds, text] : durations)
        EXPECT_EQ (MediaExplorerFileItem::durationText (seconds), text) << seconds;

    const auto font = tq::Themes::getInstance().theme->regularFont.withHeight (11.0f);
    using mediaexplorerlook::fitNameKeepingEnd;
    EXPECT_EQ (fitNameKeepingEnd ("Kick", font, 0), "");
    EXPECT_EQ (fitNameKeepingEnd ("Kick", font, 200), "Kick");
    // With a width too small for any letter the dots remain; only a width of 0 gives an empty
    // text.
    EXPECT_EQ (fitNameKeepingEnd ("Kick", font, 3), "...");
    const auto fitted = fitNameKeepingEnd ("Long Sample Name Take 07", font, 60);
    EXPECT_TRUE (fitted.startsWith ("...")) << fitted;
    // substring (3) drops the three dots; what is left must be the unchanged end of the name,
    // where the take number stands.
    EXPECT_TRUE (juce::String ("Long Sample Name Take 07").endsWith (fitted.substring (3))) << fitted;
    EXPECT_LE ((int) TqGraphics::getTextWidth (fitted, font), 60);
}
