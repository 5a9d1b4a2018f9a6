#include "beats/BeatPreview.h"
#include "beats/BeatPreviewPlayer.h"
#include "common/GuiHarness.h"
#include "common/ProcessorUnderTest.h"
#include "model/JsonText.h"
#include "model/Palette.h"

#include <gtest/gtest.h>

// The load dialog's picture of a beat: track colours by mute, solo, colour and note order, the 32
// row lines, and the cursor that shows only while the preview plays.
namespace
{
struct BeatPreviewTest : ::testing::Test
{
    BeatPreviewTest() { preview.setSize (185, 185); }
    ~BeatPreviewTest() override { owned->getBeatPreview().stop(); }

    juce::Image show (const juce::String& json, const juce::String& name)
    {
        preview.setBeat (JsonText::parse (json));
        return vbtest::saveSnapshot (preview, "beats", name);
    }
    // The centre of the cell of step i on row r.
    juce::Point<int> cell (int r, int i) const
    {
        return { (int) ((float) i * preview.columnWidth + preview.columnWidth * 0.5f),
                 (int) ((float) r * preview.rowHeight + preview.rowHeight * 0.5f + 0.5f) };
    }
    juce::Colour at (const juce::Image& image, juce::Point<int> p) const { return image.getPixelAt (p.x, p.y); }
    // A full-velocity cell over the preview's faint background.
    juce::Colour painted (juce::uint32 argb) const { return juce::Colour (BeatPreview::backgroundColour).overlaidWith (juce::Colour (argb)); }

    vbtest::ProcessorUnderTest owned;
    BeatPreview preview { &*owned };
};
} // namespace

TEST_F (BeatPreviewTest, TracksTakeTheirColoursFromMuteSoloColourAndNote)
{
    EXPECT_FALSE (preview.isVisible());
    auto image = show (R"({"s": 16, "g": [{"n": 36, "d": [127]}, {"n": 38, "mu": true, "d": [127]}, {"l": 9, "d": [127]},
                                          {"l": 99, "d": [127]}, {"n": 300, "d": [127]}, {"d": [127]}]})", "preview-colours");
    EXPECT_TRUE (preview.isVisible());
    EXPECT_EQ (preview.trackCount, 6);
    EXPECT_FLOAT_EQ (preview.columnWidth, 184.0f / 16.0f);
    EXPECT_FLOAT_EQ (preview.rowHeight, 184.0f / 32.0f);
    const struct
    {
        int row;
        juce::uint32 colour;
    } rows[] = {
        { 0, boxPaletteColour (5) },   // note 36: (36 mod 16) + 1
        { 1, 0xff808080 },             // muted
        { 2, boxPaletteColour (9) },   // its own colour
        { 3, boxPaletteColour (51) },  // a colour outside the palette: neutral
        { 4, boxPaletteColour (51) },  // a note outside 0-127: neutral
        { 5, boxPaletteColour (1) },   // no note: 0
    };
    for (const auto& r : rows)
        EXPECT_TRUE (vbtest::nearColour (at (image, cell (r.row, 0)), painted (r.colour), 3)) << r.row;

    // The dialog's note order decides the colour of a track without its own: 36 drawn as 37.
    preview.noteOrder[36] = 37;
    image = vbtest::saveSnapshot (preview, "beats", "preview-note-order");
    EXPECT_TRUE (vbtest::nearColour (at (image, cell (0, 0)), painted (boxPaletteColour (6)), 3));

    // Soloing one track greys the others, the muted one included.
    image = show (R"({"g": [{"l": 9, "mu": true, "d": [127]}, {"l": 5, "so": true, "d": [0, 0, 127]}]})", "preview-solo");
    EXPECT_TRUE (vbtest::nearColour (at (image, cell (0, 0)), painted (0xff808080), 3));
    EXPECT_TRUE (vbtest::nearColour (at (image, cell (1, 1)), painted (boxPaletteColour (5)), 3));
    // Velocity sets the opacity; an empty step shows the background.
    image = show (R"({"g": [{"l": 9, "d": [64]}]})", "preview-velocity");
    const auto half = juce::Colour (BeatPreview::backgroundColour).overlaidWith (juce::Colour (boxPaletteColour (9)).withMultipliedAlpha (64.0f / 127.0f));
    EXPECT_TRUE (vbtest::nearColour (at (image, cell (0, 0)), half, 4));
    EXPECT_TRUE (vbtest::nearColour (at (image, cell (0, 1)), juce::Colour (BeatPreview::backgroundColour), 2));
}

TEST_F (BeatPreviewTest, RowLinesAndEmptyBeats)
{
    // 32 row slots whatever the track count; 36 tracks draw past the bottom edge without harm.
    juce::String tracks;
    for (int i = 0; i < 36; ++i)
        tracks << (i > 0 ? ", " : "") << R"({"l": 9, "d": []})";
    const auto image = show (R"({"s": 8, "g": [)" + tracks + "]}", "preview-lines");
    EXPECT_EQ (preview.trackCount, 36);
    for (int j : { 1, 10, 31 })
    {
        // The line, anti-aliased over one or two pixel rows, in the grid colour; halfway to the next
        // line only the background.
        const int y = (int) std::floor ((float) j * preview.rowHeight);
        juce::Colour strongest;
        for (int dy : { -1, 0, 1 })
            if (image.getPixelAt (90, y + dy).getAlpha() > strongest.getAlpha())
                strongest = image.getPixelAt (90, y + dy);
        EXPECT_GT (strongest.getAlpha(), 128) << j;
        EXPECT_TRUE (vbtest::nearColour (strongest.withAlpha ((juce::uint8) 255), juce::Colour (BeatPreview::gridColour), 12)) << j;
        const auto between = image.getPixelAt (90, (int) ((float) j * preview.rowHeight + preview.rowHeight * 0.5f) + 1);
        EXPECT_TRUE (vbtest::nearColour (between, juce::Colour (BeatPreview::backgroundColour), 2)) << j;
    }

    // No steps or no tracks: nothing drawn.
    for (const auto* json : { R"({"s": 0, "g": [{"d": [127]}]})", R"({"g": []})" })
    {
        preview.setBeat (JsonText::parse (json));
        const auto empty = vbtest::snapshot (preview);
        EXPECT_EQ (empty.getPixelAt (90, 90).getAlpha(), 0) << json;
    }
}

TEST_F (BeatPreviewTest, TheCursorShowsThePlayPositionOnlyWhileThePreviewPlays)
{
    preview.setBeat (JsonText::parse (R"({"s": 16, "g": [{"d": []}]})"));
    ASSERT_NE (preview.posInfoSubscription, -1);
    PosInfo info { 3.5 };
    posInfoBus().emit (info);
    preview.timerCallback();
    // Step 14 of 16.
    EXPECT_FLOAT_EQ (preview.cursorX, 14.0f * preview.columnWidth + 0.5f);
    EXPECT_TRUE (preview.dirty);
    const int x = (int) preview.cursorX;

    auto image = vbtest::saveSnapshot (preview, "beats", "preview-cursor-stopped");
    EXPECT_FALSE (image.getPixelAt (x, 100).getRed() > 200 && image.getPixelAt (x, 100).getGreen() > 120);

    auto& player = owned->getBeatPreview();
    auto beat = JsonText::parse (R"({"g": [{"d": [100]}]})");
    player.loadBeat (beat);
    player.play (120);
    image = vbtest::saveSnapshot (preview, "beats", "preview-cursor-playing");
    const auto c = image.getPixelAt (x, 100).interpolatedWith (image.getPixelAt (x + 1, 100), 0.5f);
    EXPECT_GT (c.getRed(), 100);
    EXPECT_GT (image.getPixelAt (x, 180).getRed() + image.getPixelAt (x + 1, 180).getRed(), 150) << "the cursor spans the height";
    player.stop();

    // Hidden by the dialog: positions no longer reach it.
    preview.unsubscribeEvents();
    EXPECT_EQ (preview.posInfoSubscription, -1);
    EXPECT_EQ (preview.position.load(), 0.0f);
    info.position = 1.0;
    posInfoBus().emit (info);
    EXPECT_EQ (preview.position.load(), 0.0f);
}
