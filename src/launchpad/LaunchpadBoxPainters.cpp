#include "launchpad/LaunchpadBoxPainters.h"

#include "tqgui/PixelPictures.h"
#include "tqgui/Fonts.h"
#include "tqgui/Icons.h"
#include "tqgui/MaterialIcons.h"
#include "model/Palette.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float minimumTextScale = 0.5f; // how far a fitted one-line text may be squeezed

const tq::Icons& icons() { return tq::Icons::getShared(); }

juce::Colour paletteEntryColour (int position)
{
    return juce::Colour (boxPaletteColour (position));
}

juce::Rectangle<int> whole (float x, float y, float w, float h)
{
    return { (int) x, (int) y, (int) w, (int) h };
}
} // namespace

juce::Colour BoxPaintContext::paletteColour (int i) const
{
    if (palette != nullptr && juce::isPositiveAndBelow (i, palette->size()))
        return palette->getReference (i);
    return juce::Colour (0x00000000);
}

//==============================================================================
float LaunchpadBoxBase::nameHeight (int length) noexcept
{
    if (length > 9) return 12.0f;
    if (length > 7) return 14.0f;
    if (length > 5) return 16.0f;
    return 18.0f;
}

juce::Colour LaunchpadBoxBase::pulsed (juce::Colour colour, const BoxPaintContext& c)
{
    // The pulse dips just below zero at the end of its fall: a negative level leaves the colour as it is.
    if (! c.pulsing || c.pulseLevel <= 0.0f)
        return colour;
    return colour.interpolatedWith (juce::Colour (pulseTarget), juce::jmin (1.0f, c.pulseLevel));
}

juce::Font LaunchpadBoxBase::font (float height)
{
    return tq::Fonts::robotoMedium().withHeight (height);
}

void LaunchpadBoxBase::fillBox (BoxPaintContext& c)
{
    auto& g = c.graphics;
    if (c.ghost)
        g.setOpacity (0.75f);
    g.fillRoundedRectangle (c.x, c.y, boxSize, boxSize, 2.0f);
}

void LaunchpadBoxBase::frames (BoxPaintContext& c)
{
    auto& g = c.graphics;
    if (c.highlighted)
    {
        g.setColour (juce::Colour (c.outputOk ? pressedColour : pressedNoOutputColour));
        g.drawRoundedRectangle (c.x + 1.5f, c.y + 1.5f, 57.0f, 57.0f, 2.0f, 3.0f);
    }
    if (c.selected)
    {
        g.setColour (juce::Colour (selectedColour));
        g.drawRoundedRectangle (c.x + 1.5f, c.y + 1.5f, 57.0f, 57.0f, 2.0f, 3.0f);
    }
}

void LaunchpadBoxBase::centredText (BoxPaintContext& c, const juce::String& text, float height,
                                    juce::Rectangle<float> area, juce::Justification justification)
{
    c.graphics.setFont (font (height));
    c.graphics.drawText (text, whole (area.getX(), area.getY(), area.getWidth(), area.getHeight()), justification, false);
}

void LaunchpadBoxBase::boxNumber (BoxPaintContext& c)
{
    centredText (c, juce::String (c.cell + 1), 14.0f, { c.x, c.y, 57.0f, 60.0f }, juce::Justification::bottomRight);
}

void LaunchpadBoxBase::name (BoxPaintContext& c, const juce::String& text)
{
    c.graphics.setFont (font (nameHeight (text.length())));
    c.graphics.drawFittedText (text, whole (c.x + 3.0f, c.y, 54.0f, 60.0f), juce::Justification::centred, 1, minimumTextScale);
}

void LaunchpadBoxBase::smallName (BoxPaintContext& c, const juce::String& text)
{
    c.graphics.setFont (font (text.length() < 10 ? 13.0f : 12.0f));
    c.graphics.drawFittedText (text, whole (c.x + 3.0f, c.y, 54.0f, 59.0f), juce::Justification::centredBottom, 1,
                               minimumTextScale);
}

void LaunchpadBoxBase::groupLabel (BoxPaintContext& c, int group)
{
    centredText (c, group == 0 ? juce::String ("All") : juce::String (group), 14.0f, { c.x, c.y, 57.0f, 60.0f },
                 juce::Justification::topRight);
}

void LaunchpadBoxBase::loopGlyph (BoxPaintContext& c, bool loop)
{
    c.graphics.setFont (tq::Fonts::materialIcons().withHeight (16.0f));
    c.graphics.drawText (loop ? tq::MaterialIcons::cached : tq::MaterialIcons::trending_flat,
                         whole (c.x + 3.0f, c.y, 57.0f, 60.0f), juce::Justification::topLeft, false);
}

void LaunchpadBoxBase::loadingGlyph (BoxPaintContext& c)
{
    c.graphics.setFont (tq::Fonts::materialIcons().withHeight (16.0f));
    c.graphics.drawText (tq::MaterialIcons::hourglass_empty, whole (c.x + 3.0f, c.y, 57.0f, 60.0f),
                         juce::Justification::topLeft, false);
}

void LaunchpadBoxBase::boxIcon (BoxPaintContext& c, int icon)
{
    icons().drawIcon (c.graphics, icon, c.x + 15.0f, c.y + 15.0f, 30.0f, 30.0f);
}

void LaunchpadBoxBase::errorIcon (BoxPaintContext& c)
{
    c.graphics.setColour (juce::Colour (errorIconColour));
    icons().drawIcon (c.graphics, 17, c.x + 42.0f, c.y + 2.0f, 15.0f, 15.0f);
}

void LaunchpadBoxBase::warningIcon (BoxPaintContext& c)
{
    icons().drawIcon (c.graphics, 16, c.x + 47.0f, c.y + 14.0f, 10.0f, 10.0f);
}

void LaunchpadBoxBase::stopMarker (BoxPaintContext& c)
{
    c.graphics.fillRect (c.x + 3.0f, c.y + 3.0f, 8.0f, 8.0f);
}

//==============================================================================
void LaunchpadEmptyBox::paint (BoxPaintContext& c, const BoxStateRecord&) const
{
    auto& g = c.graphics;
    g.setColour (c.ghost ? juce::Colour (emptyGhostColour) : c.paletteColour (0));
    fillBox (c);

    // The pad's note names and the box number in the text colour: the fill colour would hide them.
    g.setColour (c.textColour);
    if ((c.launchpadType == 2 || c.launchpadType == 3) && c.padNoteName.isNotEmpty())
        centredText (c, c.padNoteName, 14.0f, { c.x, c.y, boxSize, boxSize });
    if (c.hovered)
        boxNumber (c);
    frames (c);
}

void LaunchpadNoteBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const auto& note = record.note;
    g.setColour (c.paletteColour (note.color));
    fillBox (c);

    if (note.iconPresent)
    {
        g.setColour (juce::Colour (iconColour));
        boxIcon (c, note.iconNo);
        g.setColour (c.textColour);
    }
    else
    {
        g.setColour (c.textColour);
        name (c, note.name);
    }

    if (c.hovered || c.selected)
    {
        boxNumber (c);
        centredText (c, juce::String (note.no), 14.0f, { c.x + 3.0f, c.y, 57.0f, 60.0f }, juce::Justification::topLeft);
        groupLabel (c, note.group);
        if (note.iconPresent)
            centredText (c, note.name, note.name.length() < 10 ? 13.0f : 12.0f, { c.x + 3.0f, c.y, 55.0f, 60.0f },
                         juce::Justification::bottomLeft);
    }
    frames (c);
}

void LaunchpadBeatBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const auto& beat = record.beat;
    g.setColour (pulsed (c.paletteColour (c.flashing ? 0 : beat.color), c));
    fillBox (c);

    g.setColour (juce::Colour (labelColour));
    name (c, beat.name);
    if (c.hovered || c.selected)
    {
        boxNumber (c);
        groupLabel (c, beat.group);
    }
    loopGlyph (c, beat.loop);
    frames (c);
}

void LaunchpadStopBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const bool lit = c.groupState == 1 || (c.groupState == 2 && c.flashing);
    g.setColour (paletteEntryColour (lit ? stopActivePalettePosition : stopIdlePalettePosition));
    fillBox (c);

    g.setColour (juce::Colour (labelColour));
    centredText (c, "stop", 16.0f, { c.x, c.y + 27.0f, boxSize, 25.0f });
    centredText (c, juce::String (record.stop.group), 20.0f, { c.x, c.y, boxSize, 50.0f });
    if (c.hovered || c.selected)
        boxNumber (c);
    frames (c);
}

void LaunchpadProgramBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const auto& program = record.program;
    const int colourIndex = c.flashing ? 0 : program.color;
    g.setColour (pulsed (c.paletteColour (colourIndex), c));
    fillBox (c);

    g.setColour (juce::Colour (labelColour));
    name (c, program.name);
    if (c.hovered)
        boxNumber (c);

    g.setColour (c.textColour);
    g.fillRoundedRectangle (c.x + 41.0f, c.y + 2.0f, 17.0f, 13.0f, 2.0f);
    g.setColour (c.paletteColour (colourIndex));
    centredText (c, "PR", 12.0f, { c.x + 41.0f, c.y + 2.0f, 17.0f, 13.0f });

    g.setColour (juce::Colour (labelColour));
    loopGlyph (c, program.flag);
    frames (c);
}

void LaunchpadSampleBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const auto& sample = record.sample;
    g.setColour (record.error ? c.errorColour : c.paletteColour (sample.color));
    fillBox (c);

    if (sample.icon <= 0)
    {
        g.setColour (juce::Colour (labelColour));
        name (c, sample.name);
    }
    else
    {
        g.setColour (juce::Colour (c.ghost ? ghostIconColour : iconColour));
        boxIcon (c, sample.icon);
        g.setColour (juce::Colour (labelColour));
        smallName (c, sample.name);
    }
    if (c.loading)
        loadingGlyph (c);

    if (c.progress.playing)
    {
        if (! c.withoutMovingPart)
            paintProgress (c);
        if (c.hovered && ! c.selected)
            stopMarker (c);
    }
    if (record.error)
        errorIcon (c);
    frames (c);
}

juce::Rectangle<int> LaunchpadSampleBox::progressBand() noexcept
{
    return { 13, 7, 34, 5 };
}

void LaunchpadSampleBox::paintProgress (BoxPaintContext& c)
{
    auto& g = c.graphics;
    const auto band = progressBand().toFloat() + juce::Point<float> (c.x, c.y);
    g.setColour (juce::Colour (0x11000000));
    g.fillRect (band);
    g.setColour (juce::Colour (0x55000000));
    g.fillRect (band.withWidth (band.getWidth() * c.progress.fraction()));
}

void LaunchpadSampleBox::paintMovingPart (BoxPaintContext& c, const BoxStateRecord&) const
{
    // The labels, the stop marker and the frames keep clear of the band.
    if (c.progress.playing)
        paintProgress (c);
}

namespace
{
// The ring of a playing loop: a 10 px line along a circle of radius 18 with flat ends, filled as the
// ring sector it covers. Every frame of every playing loop draws one, so the pictures are kept, one
// for each step of 2 degrees round and the scale the grid is shown at (each loop's ring passes the
// same steps at every turn): a kept picture is copied onto the box, where filling the sector's
// outline anew at every frame cost most of a playing loop's frame. Its end moves by at most one
// degree from where the exact fraction puts it, less than half a pixel.
class RingPictures
{
public:
    static constexpr int steps = 180;
    static constexpr juce::uint32 colour = 0x88ffffff;

    // What is drawn of a ring: the pixels its outline touches, and where they lie in its square.
    struct Picture
    {
        juce::Image image;
        juce::Point<int> offset;
    };

    // The picture of `step` steps round (1..steps) at `scale` physical pixels a point; offsets count
    // from one pixel above and left of the ring's 46 x 46 square. Cut to the sector's bounds, so
    // that a short sector copies few pixels. The first ring shown at a scale makes every step's
    // picture at once (a few milliseconds): a loop that plays on then only copies, instead of making
    // one at each new step it reaches over its first turns. The sets of the last few scales are kept
    // (grids shown at two scales at once, by two instances on two screens, take turns).
    const Picture& get (int step, float scale)
    {
        auto set = std::find_if (sets.begin(), sets.end(), [scale] (const auto& s) { return s->scale == scale; });
        if (set == sets.end())
        {
            if (sets.size() >= maxScales)
                sets.erase (sets.begin());
            auto made = std::make_unique<Set>();
            made->scale = scale;
            for (int s = 1; s <= steps; ++s)
                made->pictures[(size_t) s] = make (s, scale);
            sets.push_back (std::move (made));
            set = sets.end() - 1;
        }
        return (*set)->pictures[(size_t) step];
    }

    // The ring's outline at `step` steps round, its 46 x 46 square's corner at x, y.
    static juce::Path outline (int step, float x, float y)
    {
        juce::Path ring;
        ring.addPieSegment (x, y, 46.0f, 46.0f, 0.0f, juce::MathConstants<float>::twoPi * (float) step / (float) steps,
                            13.0f / 23.0f);
        return ring;
    }

private:
    static Picture make (int step, float scale)
    {
        Picture picture;
        const auto transform = juce::AffineTransform::scale (scale).translated (1.0f, 1.0f);
        const auto path = outline (step, 0.0f, 0.0f);
        const int size = (int) std::ceil (46.0f * scale) + 2;
        const auto touched = path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1)
                                 .getIntersection ({ size, size });
        picture.offset = touched.getPosition();
        picture.image = juce::Image (juce::Image::ARGB, touched.getWidth(), touched.getHeight(), true);
        juce::Graphics ig (picture.image);
        ig.setColour (juce::Colour (colour));
        ig.fillPath (path, transform.translated (-picture.offset.toFloat()));
        return picture;
    }

    struct Set
    {
        float scale = 0.0f;
        std::array<Picture, steps + 1> pictures;
    };
    static constexpr size_t maxScales = 4;
    std::vector<std::unique_ptr<Set>> sets;
};

void paintRing (BoxPaintContext& c)
{
    const int step = juce::roundToInt (c.progress.fraction() * (float) RingPictures::steps);
    if (step <= 0)
        return;
    auto& g = c.graphics;
    const float scale = juce::jmax (0.01f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (c.ghost)
    {
        // A dragged box's half-transparent picture is drawn rarely: filled as before.
        g.setColour (juce::Colour (RingPictures::colour));
        g.fillPath (RingPictures::outline (step, c.x + 7.0f, c.y + 7.0f));
        return;
    }
    static RingPictures pictures; // the grid's cells paint on the message thread only
    const auto& picture = pictures.get (step, scale);
    // Drawn in physical pixels, where the picture was made, its corner on the nearest pixel; at full
    // opacity, since the picture holds the ring's colour (the label colour set before would dim it).
    const juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::scale (1.0f / scale));
    g.setOpacity (1.0f);
    const juce::Point<int> at (juce::roundToInt ((c.x + 7.0f) * scale) - 1 + picture.offset.x,
                               juce::roundToInt ((c.y + 7.0f) * scale) - 1 + picture.offset.y);
    if (! tq::pixels::blendAt (g, picture.image, at))
        g.drawImageAt (picture.image, at.x, at.y);
}
} // namespace

void LaunchpadLoopBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    const auto& loop = record.loop;
    const bool hasIcon = loop.icon > 0;

    g.setColour (record.error ? c.errorColour : pulsed (c.paletteColour (c.flashing ? 0 : loop.color), c));
    fillBox (c);

    if (c.loopPlayerRunning && loop.bpm != c.loopPlayerTempo)
    {
        g.setColour (juce::Colour (0x99666666)); // recorded at another tempo than the player runs
        g.fillRoundedRectangle (c.x, c.y, boxSize, boxSize, 2.0f);
    }

    if (c.flashing)
        return; // the dark half of the blink: colour 0 alone

    if (hasIcon)
    {
        g.setColour (juce::Colour (c.ghost ? ghostIconColour : iconColour));
        boxIcon (c, loop.icon);
    }
    g.setColour (juce::Colour (labelColour));
    if (! hasIcon)
        name (c, loop.name);

    if (c.hovered || c.selected)
    {
        centredText (c, juce::String (loop.bpm), 12.0f, { c.x + 7.0f, c.y + 1.0f, 55.0f, 57.0f },
                     juce::Justification::centredTop);
        if (hasIcon)
            smallName (c, loop.name);
        if (loop.warning)
            warningIcon (c);
        if (c.hovered && c.pulsing)
            stopMarker (c);
        else if (c.loading)
            loadingGlyph (c);
        else
            loopGlyph (c, loop.loop);
    }
    else
    {
        if (hasIcon)
            smallName (c, loop.name);
        if (c.loading)
            loadingGlyph (c);
        else
            loopGlyph (c, loop.loop);
    }

    auto groupNumber = [&] {
        g.setColour (juce::Colours::white);
        g.setFont (tq::Fonts::latoBlack().withHeight (18.0f));
        g.drawText (juce::String (loop.group), whole (c.x, c.y, boxSize, boxSize), juce::Justification::centred, false);
    };

    if (c.pulsing && c.progress.playing)
    {
        // The group number sits inside the ring's hole, the frames outside the ring.
        if (! c.withoutMovingPart)
            paintRing (c);
        groupNumber();
    }
    else if (! c.pulsing && c.hovered)
    {
        g.setColour (juce::Colour (0x66000000));
        g.fillEllipse (c.x + 20.0f, c.y + 20.0f, 20.0f, 20.0f);
        groupNumber();
    }

    if (record.error)
        errorIcon (c);
    frames (c);
}

void LaunchpadLoopBox::paintMovingPart (BoxPaintContext& c, const BoxStateRecord&) const
{
    if (c.pulsing && c.progress.playing && ! c.flashing)
        paintRing (c);
}

void LaunchpadTempoBox::paint (BoxPaintContext& c, const BoxStateRecord& record) const
{
    auto& g = c.graphics;
    g.setColour (c.paletteColour (17));
    fillBox (c);

    g.setColour (juce::Colour (labelColour));
    centredText (c, "tempo", 14.0f, { c.x, c.y + 8.0f, boxSize, 20.0f });
    centredText (c, juce::String (record.bpm), 20.0f, { c.x, c.y + 22.0f, boxSize, 30.0f });
    if (c.hovered || c.selected)
        boxNumber (c);
    frames (c);
}

//==============================================================================
const LaunchpadBoxBase& BoxPainters::forType (int type) const noexcept
{
    switch (type)
    {
        case 1: return note;
        case 2: return beat;
        case 3: return stop;
        case 4: return program;
        case 5: return sample;
        case 6: return loop;
        case 7: return tempo;
        default: return empty;
    }
}
