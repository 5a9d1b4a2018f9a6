/*
 * Draws text with two faces, choosing one for each character. The character map of each font
 * becomes a sorted list of ranges, and sourceOf looks a character up in those lists. Layout cuts
 * text into runs of one source and passes each run to its face. Because a glyph number is the
 * character itself, the outline and edge table calls put the same question to sourceOf and reach
 * the face that measured the glyph. Both coverages are held by reference, so they must outlive the
 * typeface.
 */
#include "tqgui/FallbackTypeface.h"

#include <algorithm>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace tq
{
// The font data is needed only during this call, as the face reading it is released before the
// end. If any FreeType step fails, ranges stays empty and contains answers false for every
// character.
CharacterCoverage::CharacterCoverage (const void* fontData, size_t size)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face (library, static_cast<const FT_Byte*> (fontData), (FT_Long) size, 0, &face) == 0)
    {
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) == 0)
        {
            FT_UInt glyph = 0;
            // The map comes in ascending character order: join neighbours into ranges.
            for (auto c = FT_Get_First_Char (face, &glyph); glyph != 0; c = FT_Get_Next_Char (face, c, &glyph))
            {
                const auto character = (juce::juce_wchar) c;
                // Characters 0x41, 0x42, 0x43 and 0x61 give two ranges, 0x41 to 0x43 and 0x61 to
                // 0x61.
                if (! ranges.empty() && ranges.back().second + 1 == character)
                    ranges.back().second = character;
                else
                    ranges.emplace_back (character, character);
            }
        }
        FT_Done_Face (face);
    }
    FT_Done_FreeType (library);
}

bool CharacterCoverage::contains (juce::juce_wchar c) const
{
    // Finds the first range that starts after c, so only the one before it can hold c. With ranges
    // 0x41 to 0x5a and 0x61 to 0x7a, 0x5b leads back to the first, whose end is too low. With no
    // ranges the answer is false.
    const auto after = std::upper_bound (ranges.begin(), ranges.end(), c,
                                         [] (juce::juce_wchar x, const auto& range) { return x < range.first; });
    return after != ranges.begin() && c <= std::prev (after)->second;
}

namespace
{
// Characters that shape the text around them but have no picture of their own: zero-width
// spaces and joiners, word joiners, the byte order mark, variation selectors and tag characters
// (emoji sequences are full of them).
bool isInvisibleFormatCharacter (juce::juce_wchar c)
{
    return (c >= 0x200b && c <= 0x200f) || (c >= 0x2060 && c <= 0x2064) || c == 0xfeff
           || (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0000 && c <= 0xe007f) || (c >= 0xe0100 && c <= 0xe01ef);
}
} // namespace

FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr primaryFace, const CharacterCoverage& primaryChars,
                                    juce::Typeface::Ptr fallbackFace, const CharacterCoverage& fallbackChars)
    : juce::Typeface (primaryFace->getName(), primaryFace->getStyle()),
      primary (std::move (primaryFace)),
      fallback (std::move (fallbackFace)),
      primaryCoverage (primaryChars),
      fallbackCoverage (fallbackChars)
{
}

FallbackTypeface::Source FallbackTypeface::sourceOf (juce::juce_wchar c) const
{
    // Asked first, so an invisible character that the main face does have is still laid out and
    // drawn by that face.
    if (primaryCoverage.contains (c))
        return Source::primary;
    if (isInvisibleFormatCharacter (c))
        return Source::invisible;
    return fallbackCoverage.contains (c) ? Source::fallback : Source::primary;
}

float FallbackTypeface::getAscent() const { return primary->getAscent(); }
float FallbackTypeface::getDescent() const { return primary->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const { return primary->getHeightToPointsFactor(); }
bool FallbackTypeface::isSuitableForFont (const juce::Font& font) const { return primary->isSuitableForFont (font); }
bool FallbackTypeface::isHinted() const { return primary->isHinted(); }

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the end of the text; for empty text it is the 0 that getGlyphPositions
    // adds at the start.
    return offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs,
                                          juce::Array<float>& xOffsets)
{
    // The offsets hold one entry more than the glyphs: the start, then the end of each glyph.
    xOffsets.add (0.0f);
    float x = 0.0f;

    // Runs of characters from one face, so each face keeps its kerning within the run.
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto runStart = t;
        // The first character always matches its own source, so every run holds at least one
        // character and the outer loop moves on.
        const auto source = sourceOf (*t);
        while (! t.isEmpty() && sourceOf (*t) == source)
            ++t;
        const juce::String run (runStart, t);

        if (source == Source::invisible)
        {
            for (auto r = run.getCharPointer(); ! r.isEmpty();)
            {
                glyphs.add ((int) r.getAndAdvance());
                xOffsets.add (x);
            }
            continue;
        }

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        (source == Source::primary ? primary : fallback)->getGlyphPositions (run, runGlyphs, runOffsets);
        glyphs.addArray (runGlyphs);
        // Entry 0 is skipped because the run's start is already there as the end of the one
        // before. Runs with offsets 0, 5, 11 and 0, 8 give 0, 5, 11, 19.
        for (int i = 1; i < runOffsets.size(); ++i)
            xOffsets.add (x + runOffsets[i]);
        x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    switch (sourceOf ((juce::juce_wchar) glyphNumber))
    {
        case Source::invisible:
            path.clear();
            return true;
        case Source::fallback:
            return fallback->getOutlineForGlyph (glyphNumber, path);
        case Source::primary:
            break;
    }
    return primary->getOutlineForGlyph (glyphNumber, path);
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                                         float fontHeight)
{
    switch (sourceOf ((juce::juce_wchar) glyphNumber))
    {
        case Source::invisible:
            return nullptr;
        case Source::fallback:
            return fallback->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
        case Source::primary:
            break;
    }
    return primary->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
}
} // namespace tq
