#include <gtest/gtest.h>
#include "tqgui/Fonts.h"
#include "tqgui/FontShim.h"
#include "tqgui/MaterialIcons.h"
#include <FontData.h>
#include <cmath>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace
{
struct FaceCase
{
    const char* name;
    const juce::Font& (*font)();
    const juce::Typeface::Ptr& (*typeface)();
    const char* family;
    const char* style;
};

// Families and styles as the font files name them. digitalDream is DSEG7 Classic Bold Italic,
// which stands in for the seven-segment face the read-outs were designed with.
const FaceCase faces[] = {
    { "robotoLight", tq::Fonts::robotoLight, tq::Fonts::robotoLightTypeface, "Roboto", "Light" },
    { "robotoLightItalic", tq::Fonts::robotoLightItalic, tq::Fonts::robotoLightItalicTypeface, "Roboto", "Light Italic" },
    { "robotoRegular", tq::Fonts::robotoRegular, tq::Fonts::robotoRegularTypeface, "Roboto", "Regular" },
    { "robotoItalic", tq::Fonts::robotoItalic, tq::Fonts::robotoItalicTypeface, "Roboto", "Italic" },
    { "robotoMedium", tq::Fonts::robotoMedium, tq::Fonts::robotoMediumTypeface, "Roboto", "Medium" },
    { "robotoMediumItalic", tq::Fonts::robotoMediumItalic, tq::Fonts::robotoMediumItalicTypeface, "Roboto", "Medium Italic" },
    { "robotoBold", tq::Fonts::robotoBold, tq::Fonts::robotoBoldTypeface, "Roboto", "Bold" },
    { "robotoBoldItalic", tq::Fonts::robotoBoldItalic, tq::Fonts::robotoBoldItalicTypeface, "Roboto", "Bold Italic" },
    { "materialIcons", tq::Fonts::materialIcons, tq::Fonts::materialIconsTypeface, "Material Icons", "Regular" },
    { "latoRegular", tq::Fonts::latoRegular, tq::Fonts::latoRegularTypeface, "Lato", "Regular" },
    { "latoBold", tq::Fonts::latoBold, tq::Fonts::latoBoldTypeface, "Lato", "Bold" },
    { "latoBlack", tq::Fonts::latoBlack, tq::Fonts::latoBlackTypeface, "Lato", "Black" },
    { "robotoMonoLight", tq::Fonts::robotoMonoLight, tq::Fonts::robotoMonoLightTypeface, "Roboto Mono", "Light" },
    { "robotoMonoRegular", tq::Fonts::robotoMonoRegular, tq::Fonts::robotoMonoRegularTypeface, "Roboto Mono", "Regular" },
    { "robotoMonoSemiBold", tq::Fonts::robotoMonoSemiBold, tq::Fonts::robotoMonoSemiBoldTypeface, "Roboto Mono", "SemiBold" },
    { "robotoMonoBold", tq::Fonts::robotoMonoBold, tq::Fonts::robotoMonoBoldTypeface, "Roboto Mono", "Bold" },
    { "digitalDream", tq::Fonts::digitalDream, tq::Fonts::digitalDreamTypeface, "DSEG7 Classic", "Bold Italic" },
};

juce::Path outlineOf (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    juce::Path path;
    glyphs.createPath (path);
    return path;
}
} // namespace

TEST (Fonts, EachFaceLoadsFromItsEmbeddedFileWithItsOwnNamesAtHeight14)
{
    std::set<juce::Typeface*> distinct;
    for (const auto& face : faces)
    {
        SCOPED_TRACE (face.name);
        const auto& typeface = face.typeface();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), face.family);
        EXPECT_EQ (typeface->getStyle(), face.style);
        distinct.insert (typeface.get());

        const auto& font = face.font();
        EXPECT_EQ (font.getTypefaceName(), face.family);
        EXPECT_EQ (font.getTypefaceStyle(), face.style);
        EXPECT_EQ (font.getTypefacePtr(), typeface) << "the font must draw with the embedded typeface";
        EXPECT_FLOAT_EQ (font.getHeight(), 14.0f);
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), 0.0f);
        EXPECT_FALSE (font.isUnderlined());

        // Every face outlines real glyphs: digits for the text faces, an icon for the icon font.
        const juce::String sample = face.font == tq::Fonts::materialIcons ? tq::MaterialIcons::play_arrow
                                                                          : juce::String ("0123456789");
        EXPECT_FALSE (outlineOf (font, sample).isEmpty());
    }
    EXPECT_EQ (distinct.size(), std::size (faces));
}

TEST (Fonts, CopiesTakeTheirOwnHeightAndKeepTheSharedTypeface)
{
    const auto& shared = tq::Fonts::robotoRegular();
    juce::Font untouched = shared;
    EXPECT_FLOAT_EQ (untouched.getHeight(), 14.0f);

    juce::Font resized = shared;
    resized.setHeight (22.0f);
    const auto derived = shared.withHeight (9.0f);

    EXPECT_FLOAT_EQ (resized.getHeight(), 22.0f);
    EXPECT_FLOAT_EQ (derived.getHeight(), 9.0f);
    EXPECT_FLOAT_EQ (shared.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (untouched.getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (tq::Fonts::robotoRegular().getHeight(), 14.0f);

    // A resized copy still draws with the embedded face, not one found by family name.
    EXPECT_EQ (resized.getTypefacePtr(), tq::Fonts::robotoRegularTypeface());
    EXPECT_EQ (derived.getTypefacePtr(), tq::Fonts::robotoRegularTypeface());
    EXPECT_EQ (resized.getTypefaceName(), "Roboto");

    // Same face, twice the height: the outline is twice as tall.
    const auto small = outlineOf (shared, "H").getBounds();
    const auto large = outlineOf (shared.withHeight (28.0f), "H").getBounds();
    EXPECT_NEAR (large.getHeight(), 2.0f * small.getHeight(), 0.05f * large.getHeight());
}

TEST (Fonts, FirstUseFromSeveralThreadsAtOnceBuildsOneSetOfFaces)
{
    // ctest runs each test in a fresh process, so here the faces are built by whichever thread
    // comes first while the others wait for it.
    std::vector<std::vector<juce::Typeface*>> seen (8);
    std::vector<std::thread> threads;
    std::atomic<bool> go { false };
    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&, t]
        {
            while (! go.load())
                std::this_thread::yield();
            for (size_t i = 0; i < std::size (faces); ++i)
            {
                const auto& face = faces[(i + t) % std::size (faces)];
                seen[t].push_back (face.font().getTypefacePtr().get());
            }
        });
    go = true;
    for (auto& thread : threads)
        thread.join();

    for (size_t t = 0; t < seen.size(); ++t)
        for (size_t i = 0; i < std::size (faces); ++i)
            EXPECT_EQ (seen[t][i], faces[(i + t) % std::size (faces)].typeface().get());
}

namespace
{
const juce::String drum = juce::String::fromUTF8 ("\xf0\x9f\xa5\x81");        // U+1F941, an emoji
const juce::String heart = juce::String::fromUTF8 ("\xe2\x9d\xa4\xef\xb8\x8f"); // U+2764 and variation selector 16
const juce::String heartAlone = juce::String::fromUTF8 ("\xe2\x9d\xa4");
const juce::String notInAnyFace = juce::String::charToString ((juce::juce_wchar) 0x10fffd); // private use

juce::Font symbolsAt (float height) { return tq::makeFont (tq::Fonts::symbolsTypeface()).withHeight (height); }

bool sameBounds (const juce::Path& a, const juce::Path& b)
{
    const auto x = a.getBounds(), y = b.getBounds();
    return std::abs (x.getX() - y.getX()) < 0.01f && std::abs (x.getY() - y.getY()) < 0.01f
           && std::abs (x.getWidth() - y.getWidth()) < 0.01f && std::abs (x.getHeight() - y.getHeight()) < 0.01f;
}
} // namespace

TEST (Fonts, TextFacesDrawWhatTheyLackFromTheSymbolFace)
{
    // The framework's own face draws a missing character as its empty box: that is the fault.
    const auto rawRoboto = juce::Typeface::createSystemTypefaceFor (FontData::RobotoRegular_ttf,
                                                                    (size_t) FontData::RobotoRegular_ttfSize);
    const auto rawFont = tq::makeFont (rawRoboto).withHeight (40.0f);
    ASSERT_TRUE (sameBounds (outlineOf (rawFont, drum), outlineOf (rawFont, notInAnyFace)));

    for (const auto& face : faces)
    {
        if (face.font == tq::Fonts::materialIcons || face.font == tq::Fonts::digitalDream)
            continue;
        SCOPED_TRACE (face.name);
        const auto font = face.font().withHeight (40.0f);

        // The emoji is the symbol face's glyph, not the box.
        const auto emoji = outlineOf (font, drum);
        EXPECT_TRUE (sameBounds (emoji, outlineOf (symbolsAt (40.0f), drum)));
        EXPECT_FALSE (sameBounds (emoji, outlineOf (font, notInAnyFace)));

        // Characters the face has are its own, and a mixed name is the two runs side by side.
        const auto word = juce::String::fromUTF8 ("B\xc3\xa4sse ");
        EXPECT_TRUE (sameBounds (outlineOf (font, word), outlineOf (tq::makeFont (face.typeface()).withHeight (40.0f), word)));
        EXPECT_NEAR (font.getStringWidthFloat (word + drum),
                     font.getStringWidthFloat (word) + symbolsAt (40.0f).getStringWidthFloat (drum), 0.01f);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, word + drum, 0.0f, 0.0f);
        EXPECT_EQ (glyphs.getNumGlyphs(), (word + drum).length());

        // A variation selector neither face draws takes no room and leaves no box.
        EXPECT_FLOAT_EQ (font.getStringWidthFloat (heart), font.getStringWidthFloat (heartAlone));
        EXPECT_TRUE (sameBounds (outlineOf (font, heart), outlineOf (font, heartAlone)));
    }
}

TEST (Fonts, TheIconAndReadOutFacesKeepOnlyTheirOwnGlyphs)
{
    // The fallback is for text: an icon code the icon face lacks must not turn into some symbol.
    for (auto* typeface : { &tq::Fonts::materialIconsTypeface, &tq::Fonts::digitalDreamTypeface })
    {
        const auto font = tq::makeFont ((*typeface)()).withHeight (40.0f);
        EXPECT_FALSE (sameBounds (outlineOf (font, drum), outlineOf (symbolsAt (40.0f), drum)));
    }
}
