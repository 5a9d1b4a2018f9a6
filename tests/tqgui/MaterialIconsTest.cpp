/*
 * Checks the icon font's constants from three sides: as a set against a written-out table of code
 * points, one by one for those the panels draw, and by rendering each to see that the font has a
 * picture for it. The included list supplies the name and glyph pairs for the first and last of
 * these. Rendering goes through two helpers, one that paints a glyph on a transparent image and
 * one that counts the pixels with any alpha.
 */
#include "common/GuiHarness.h"

#include <gtest/gtest.h>
#include "tqgui/Fonts.h"
#include "tqgui/MaterialIcons.h"
#include <set>

namespace
{
// Pairs a name with its constant by address. The address can be taken before the string itself has
// been constructed, so the table does not depend on the order of static initialisation.
struct GlyphEntry
{
    const char* iconName;
    const juce::String* glyph;
};

const GlyphEntry allGlyphs[] = {
#include "MaterialIconsTestList.inc"
};

// The code points of the icon font's original release, as inclusive runs.
std::set<juce::juce_wchar> originalCodePoints()
{
    const char* runs = "e000-e003 e019 e01b-e021 e023-e024 e028-e02c e02e-e031 e033-e039 e03b-e053 "
                       "e055-e071 e0af-e0bc e0be-e0bf e0c3-e0c4 e0c6-e0e5 e145-e16d e190-e195 e19c "
                       "e1a3-e1c3 e1c8 e1cd-e1d0 e1d8-e1db e1e0-e1e2 e226-e264 e2bc-e2c4 e2c6-e2c9 e2cc "
                       "e307-e308 e30a-e318 e31a-e338 e39d-e3e0 e3e2-e3ee e3f1-e413 e415-e42e e430-e43c "
                       "e52d-e536 e539-e572 e5c3-e5dd e60e-e620 e623-e645 e6c4-e6c5 e6dd e6df e6e1 e7e9 "
                       "e7ee-e801 e80b-e80e e811-e815 e834-e83a e84d-e851 e853-e873 e875-e8b6 e8b8-e8ce "
                       "e8d0-e900 e902-e906 e908-e90f e911-e92b eb3b-eb4c";
    std::set<juce::juce_wchar> points;
    for (const auto& run : juce::StringArray::fromTokens (runs, false))
    {
        const auto first = run.upToFirstOccurrenceOf ("-", false, false).getHexValue32();
        // A token without a dash is a run of one, so e019 ends where it starts; e01b-e021 adds
        // seven points, both ends included.
        const auto last = run.contains ("-") ? run.fromFirstOccurrenceOf ("-", false, false).getHexValue32() : first;
        for (auto cp = first; cp <= last; ++cp)
            points.insert ((juce::juce_wchar) cp);
    }
    return points;
}

// White on a cleared ARGB image leaves alpha as the one sign of ink. Each glyph gets the same
// font, size and placement, so two results can be compared pixel by pixel.
juce::Image paint (const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (tq::Fonts::materialIcons().withHeight (24.0f));
    g.drawText (text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

int inkedPixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    return count;
}
} // namespace

TEST (MaterialIcons, EveryConstantIsOneCharacterAndTogetherTheyAreTheOriginalGlyphSet)
{
    const auto expected = originalCodePoints();
    ASSERT_EQ (expected.size(), 932u);
    // Equal sizes, together with the membership and no-repeat checks below, mean that no code
    // point can be left out.
    ASSERT_EQ (std::size (allGlyphs), 932u);

    std::set<juce::juce_wchar> seen;
    juce::String previousName;
    for (const auto& entry : allGlyphs)
    {
        SCOPED_TRACE (entry.iconName);
        const auto& glyph = *entry.glyph;
        ASSERT_EQ (glyph.length(), 1);
        const auto cp = glyph[0];
        EXPECT_EQ (expected.count (cp), 1u) << std::hex << cp;
        EXPECT_TRUE (seen.insert (cp).second) << "code point used twice";
        EXPECT_EQ (std::strlen (glyph.toRawUTF8()), 3u); // every code point of the set is 3 UTF-8 bytes
        // The comparison is strict, so a repeated name fails as well as one out of order; the
        // empty start value lets the first name pass.
        EXPECT_GT (juce::String (entry.iconName), previousName) << "constants follow the icon names' order";
        previousName = entry.iconName;
    }
    EXPECT_EQ (seen, expected);
}

TEST (MaterialIcons, TheGlyphsThePanelsDrawAreAtTheirCodePoints)
{
    const std::pair<const juce::String*, juce::juce_wchar> used[] = {
        { &tq::MaterialIcons::play_arrow, 0xe037 },
        { &tq::MaterialIcons::stop, 0xe047 },
        { &tq::MaterialIcons::volume_up, 0xe050 },
        { &tq::MaterialIcons::import_export, 0xe0c3 },
        { &tq::MaterialIcons::add, 0xe145 },
        { &tq::MaterialIcons::clear, 0xe14c },
        { &tq::MaterialIcons::save, 0xe161 },
        { &tq::MaterialIcons::folder_open, 0xe2c8 },
        { &tq::MaterialIcons::arrow_drop_down, 0xe5c5 },
        { &tq::MaterialIcons::check, 0xe5ca },
        { &tq::MaterialIcons::chevron_left, 0xe5cb },
        { &tq::MaterialIcons::chevron_right, 0xe5cc },
        { &tq::MaterialIcons::expand_less, 0xe5ce },
        { &tq::MaterialIcons::expand_more, 0xe5cf },
        { &tq::MaterialIcons::check_box, 0xe834 },
        { &tq::MaterialIcons::check_box_outline_blank, 0xe835 },
        { &tq::MaterialIcons::cached, 0xe86a },
        { &tq::MaterialIcons::_delete, 0xe872 }, // "delete" is a reserved word
        { &tq::MaterialIcons::search, 0xe8b6 },
        { &tq::MaterialIcons::trending_flat, 0xe8e4 }, // newer fonts also call it trending_neutral
    };
    for (const auto& [glyph, cp] : used)
    {
        ASSERT_EQ (glyph->length(), 1);
        EXPECT_EQ ((*glyph)[0], cp) << std::hex << cp;
    }
    EXPECT_EQ (tq::MaterialIcons::_3d_rotation[0], (juce::juce_wchar) 0xe84d); // leading digit
    EXPECT_EQ (tq::MaterialIcons::_class[0], (juce::juce_wchar) 0xe86e);
}

TEST (MaterialIcons, EveryConstantDrawsItsOwnPictogramNotTheMissingGlyphBox)
{
    // U+4E00 is not in the icon font: it draws the font's missing-glyph box.
    const auto missing = paint (juce::String::charToString (0x4e00));
    // If the box drew nothing, differing from it below would prove no more than that a glyph has
    // ink.
    ASSERT_GT (inkedPixels (missing), 0);

    for (const auto& entry : allGlyphs)
    {
        SCOPED_TRACE (entry.iconName);
        const auto image = paint (*entry.glyph);
        EXPECT_GT (inkedPixels (image), 0);
        // Ink alone is not enough, since a code point the font lacks would also leave ink, that of
        // the box.
        EXPECT_FALSE (vbtest::samePixels (image, missing));
    }
}
