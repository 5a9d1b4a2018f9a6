#pragma once

#include "model/BoxStateTable.h"
#include <juce_graphics/juce_graphics.h>

namespace tq { class Theme; }

// Where a sample or loop box's voice is: whether it plays, and its position and audio length in frames.
struct BoxProgress
{
    bool playing = false;
    int position = 0;
    int length = 0;

    bool operator== (const BoxProgress& o) const noexcept
    {
        return playing == o.playing && position == o.position && length == o.length;
    }
    bool operator!= (const BoxProgress& o) const noexcept { return ! operator== (o); }

    // The played part 0..1; 0 without a length.
    float fraction() const noexcept
    {
        return length > 0 ? juce::jlimit (0.0f, 1.0f, (float) position / (float) length) : 0.0f;
    }
};

// Everything a painter draws one box from: the graphics, where the 60 x 60 box lies, the cell's
// display state and the theme colours it needs. The painters keep no state of their own.
struct BoxPaintContext
{
    explicit BoxPaintContext (juce::Graphics& g) : graphics (g) {}

    juce::Graphics& graphics;
    float x = 0.0f, y = 0.0f;
    int cell = 0;
    bool hovered = false;
    bool selected = false;
    bool ghost = false;
    bool highlighted = false;
    bool outputOk = true; // samples and loops: the voice's output pair exists
    bool loading = false; // samples and loops: the box waits for its audio

    const juce::Array<juce::Colour>* palette = nullptr; // the theme's box palette
    juce::Colour textColour;                            // theme colour 13
    juce::Colour errorColour;                           // theme colour 37

    // Besides the record.
    bool flashing = false;     // the table's flag while the flash phase is on
    bool pulsing = false;
    float pulseLevel = 0.0f;
    bool loopPlayerRunning = false;
    int loopPlayerTempo = 120;
    int groupState = 0;        // stop boxes: the state of their group (0 idle, 1 active, 2 blinking)
    int launchpadType = 1;     // empty boxes show the controller's pad note names with types 2 and 3
    juce::String padNoteName;
    BoxProgress progress;
    // Leaves out what moves while the box plays (a loop's ring, a sample's progress bar): a grid
    // cell keeps a picture of the rest and draws the moving part over it (paintMovingPart).
    bool withoutMovingPart = false;

    // Palette colour i, transparent black outside the palette.
    juce::Colour paletteColour (int i) const;
};

// The drawing operations every box painter shares.
class LaunchpadBoxBase
{
public:
    virtual ~LaunchpadBoxBase() = default;
    virtual void paint (BoxPaintContext& c, const BoxStateRecord& record) const = 0;
    // What paint leaves out with withoutMovingPart, drawn over that picture: the same pixels as paint
    // gives, since nothing paint draws after it touches those pixels unless the box shows an error.
    virtual void paintMovingPart (BoxPaintContext&, const BoxStateRecord&) const {}

    static constexpr float boxSize = 60.0f;

    // Fixed colours of the box drawings.
    static constexpr juce::uint32 labelColour = 0x99000000;
    static constexpr juce::uint32 iconColour = 0xbb000000;
    static constexpr juce::uint32 ghostIconColour = 0x99000000;
    static constexpr juce::uint32 errorIconColour = 0xfff6b034;
    static constexpr juce::uint32 pulseTarget = 0x55ffffff;
    static constexpr juce::uint32 emptyGhostColour = 0xaa555555;
    static constexpr juce::uint32 pressedColour = 0xffffffff;
    static constexpr juce::uint32 pressedNoOutputColour = 0xffff4444;
    static constexpr juce::uint32 selectedColour = 0xffffa500;

    // The text height of a box name of n characters.
    static float nameHeight (int length) noexcept;
    static juce::Colour pulsed (juce::Colour colour, const BoxPaintContext& c);

protected:
    static juce::Font font (float height);
    static void fillBox (BoxPaintContext& c);
    static void frames (BoxPaintContext& c);
    static void boxNumber (BoxPaintContext& c);
    static void name (BoxPaintContext& c, const juce::String& text);
    static void smallName (BoxPaintContext& c, const juce::String& text);
    static void groupLabel (BoxPaintContext& c, int group);
    static void loopGlyph (BoxPaintContext& c, bool loop);
    // An hourglass in the top-left corner: the box waits for its audio.
    static void loadingGlyph (BoxPaintContext& c);
    static void boxIcon (BoxPaintContext& c, int icon);
    static void errorIcon (BoxPaintContext& c);
    static void warningIcon (BoxPaintContext& c);
    static void stopMarker (BoxPaintContext& c);
    static void centredText (BoxPaintContext& c, const juce::String& text, float height, juce::Rectangle<float> area,
                             juce::Justification justification = juce::Justification::centred);
};

class LaunchpadEmptyBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };
class LaunchpadNoteBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };
class LaunchpadBeatBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };
class LaunchpadStopBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };
class LaunchpadProgramBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };
// While a sample plays only its progress band moves: a grid cell repaints that band alone.
class LaunchpadSampleBox final : public LaunchpadBoxBase
{
public:
    void paint (BoxPaintContext&, const BoxStateRecord&) const override;
    void paintMovingPart (BoxPaintContext&, const BoxStateRecord&) const override;

    static juce::Rectangle<int> progressBand() noexcept; // in the box's coordinates
    static void paintProgress (BoxPaintContext& c);
};
class LaunchpadLoopBox final : public LaunchpadBoxBase
{
public:
    void paint (BoxPaintContext&, const BoxStateRecord&) const override;
    void paintMovingPart (BoxPaintContext&, const BoxStateRecord&) const override;
};
class LaunchpadTempoBox final : public LaunchpadBoxBase { public: void paint (BoxPaintContext&, const BoxStateRecord&) const override; };

// One painter of each box type, chosen by the record's type; unknown types draw as empty boxes.
class BoxPainters
{
public:
    const LaunchpadBoxBase& forType (int type) const noexcept;
    void paint (BoxPaintContext& c, const BoxStateRecord& record) const { forType (record.kind).paint (c, record); }
    void paintMovingPart (BoxPaintContext& c, const BoxStateRecord& record) const
    {
        forType (record.kind).paintMovingPart (c, record);
    }

private:
    LaunchpadEmptyBox empty;
    LaunchpadNoteBox note;
    LaunchpadBeatBox beat;
    LaunchpadStopBox stop;
    LaunchpadProgramBox program;
    LaunchpadSampleBox sample;
    LaunchpadLoopBox loop;
    LaunchpadTempoBox tempo;
};
