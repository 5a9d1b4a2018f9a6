#include "tqgui/themes/StyleTableEntries.h"
#include "tqgui/themes/Theme.h"

// The knob table, 4 variants x 2 states (normal, disabled). Every entry is the record's defaults with
// the variant's geometry and parts shown, then the state's shading, then the theme's colours.

namespace tq
{
void Theme::initKnobStyles()
{
    struct Colors { juce::Colour face, ring, marker, arcValue, text, indicator; };
    const Colors normal[] = {
        /* 0 */ { greys[15], argb (0xff888888), argb (0xff2289ba), argb (0xff2289ba), argb (0xff777777), argb (0xff2289ba) },
        /* 1 */ { argb (0xff777777), argb (0xff717171), argb (0xffcccccc), argb (0xff888888), argb (0xff777777), argb (0xff777777) },
        /* 2 */ { argb (0xffbbbbbb), argb (0xff717171), argb (0xff666666), argb (0xff2289ba), argb (0xff777777), argb (0xff777777) },
        /* 3 */ { argb (0xff777777), argb (0xff717171), argb (0xffcccccc), argb (0xff888888), argb (0xff777777), argb (0xff777777) },
    };
    const Colors disabled { argb (0xffbbbbbb), argb (0xffeeeeee), argb (0xff666666), argb (0xff999999), argb (0xff999999), argb (0xff999999) };

    // The gradient, arc track and tick colours keep the record's defaults.
    writeKnobTable ([&] (int variant, int state, KnobStyle& knob)
    {
        const auto& c = state == 0 ? normal[variant] : disabled;
        knob.faceColor = c.face;
        knob.ringColor = c.ring;
        knob.markerColor = c.marker;
        knob.arcValueColor = c.arcValue;
        knob.textColor = c.text;
        knob.indicatorColor = c.indicator;
    });
}

void Theme::writeKnobTable (const StyleFinish<KnobStyle>& colour)
{
    struct Geometry
    {
        bool showText, showArc, showTicks;
        float diameter, sideMargin, topMargin, ringWidth, markerWidth, valueTextOffset;
    };
    const Geometry geometries[] = {
        /* 0 full knob  */ { true, true, true, 25.5f, 68.0f, 10.2f, 4.25f, 8.5f, 8.5f },
        /* 1 grey knob  */ { true, true, true, 25.5f, 68.0f, 10.2f, 4.25f, 8.5f, 8.5f },
        /* 2 bare face  */ { false, false, false, 20.4f, 0.0f, 0.0f, 0.0f, 17.0f, 0.0f },
        /* 3 small grey */ { false, true, false, 17.0f, 17.0f, 0.0f, 0.0f, 8.5f, 0.0f },
    };

    for (int variant = 0; variant < (int) std::size (geometries); ++variant)
    {
        for (int state = 0; state < 2; ++state)
        {
            const auto& g = geometries[variant];
            auto& knob = freshEntry (knobStyles[variant][state]);

            knob.showText = g.showText;
            knob.showArc = g.showArc;
            knob.showTicks = g.showTicks;
            knob.diameter = g.diameter;
            knob.sideMargin = g.sideMargin;
            knob.topMargin = g.topMargin;
            knob.ringWidth = g.ringWidth;
            knob.markerWidth = g.markerWidth;
            knob.valueTextOffset = g.valueTextOffset;

            // Only the full knob at rest has gradients; a disabled knob also loses its shadow.
            knob.showShadow = state == 0 && variant <= 1;
            knob.gradientFace = knob.gradientRing = state == 0 && variant == 0;

            colour (variant, state, knob);
        }
    }
}
} // namespace tq
