#pragma once

#include <juce_graphics/juce_graphics.h>
#include <utility>
#include <vector>

namespace tq
{
// The characters a font file has glyphs for, read once from its Unicode character map. Read-only
// afterwards, so any thread may ask.
class CharacterCoverage
{
public:
    CharacterCoverage (const void* fontData, size_t size);

    bool contains (juce::juce_wchar c) const;
    bool isEmpty() const { return ranges.empty(); }

private:
    std::vector<std::pair<juce::juce_wchar, juce::juce_wchar>> ranges; // ascending, inclusive
};

// A text face that takes every character it lacks from a second face. The framework's own fonts
// draw a character their file has no glyph for as the file's empty box and never look further, so
// a name with an emoji showed boxes. Characters neither face has are drawn by the main face (its
// box, as before); invisible format characters (joiners, variation selectors) take no room.
//
// Glyph numbers are the characters themselves, as in the framework's own FreeType faces, so the
// face that owns a glyph follows from its number.
class FallbackTypeface : public juce::Typeface
{
public:
    FallbackTypeface (juce::Typeface::Ptr primary, const CharacterCoverage& primaryCoverage,
                      juce::Typeface::Ptr fallback, const CharacterCoverage& fallbackCoverage);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform,
                                           float fontHeight) override;
    bool isSuitableForFont (const juce::Font& font) const override;
    bool isHinted() const override;

private:
    enum class Source
    {
        primary,
        fallback,
        invisible
    };

    Source sourceOf (juce::juce_wchar c) const;

    juce::Typeface::Ptr primary, fallback;
    const CharacterCoverage& primaryCoverage;
    const CharacterCoverage& fallbackCoverage;
};
} // namespace tq
