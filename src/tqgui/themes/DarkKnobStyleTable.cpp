/*
 * Gives each knob entry its colours from two local tables, one for the knob at rest and one for
 * state 1, with a row per variant. writeKnobTable calls back with a variant and state, and the
 * callback copies the matching row and adds four gradient colours that are the same for every
 * entry.
 */
#include "tqgui/themes/ThemeDark.h"

// The Dark knob table: the default geometry and shading with grey bodies. Every colour is a constant.

namespace tq
{
void ThemeDark::initKnobStyles()
{
    // Only variant 0 at rest draws its gradients; the others keep these gradient colours unseen.
    struct Colors { juce::Colour face, ring, marker, arcTrack, arcValue, tick, text, indicator; };
    // The row number is the variant, so the order is fixed. Rows 2 and 3 are equal here and in the
    // next table; an edit to one does not carry over to the other.
    const Colors atRest[] = {
        /* 0 */ { argb (0xff646465), argb (0xff888888), argb (0xff81cdf4), argb (0xff777777), argb (0xff81cdf4), argb (0xff999999), argb (0xffbbbbbb), argb (0xff81cdf4) },
        /* 1 */ { argb (0xffaaaaaa), argb (0xff717171), argb (0xff444444), argb (0xff777777), argb (0xff999999), argb (0xff999999), argb (0xffbbbbbb), argb (0xffbbbbbb) },
        /* 2 */ { argb (0xff777777), argb (0xff717171), argb (0xffcccccc), argb (0xffbbbbbb), argb (0xff888888), argb (0xff999999), argb (0xff777777), argb (0xff777777) },
        /* 3 */ { argb (0xff777777), argb (0xff717171), argb (0xffcccccc), argb (0xffbbbbbb), argb (0xff888888), argb (0xff999999), argb (0xff777777), argb (0xff777777) },
    };
    // Must have as many rows as the table above, since the same variant number indexes both.
    const Colors set[] = { // state 1, the knob set active
        /* 0 */ { argb (0xff555555), argb (0xff444444), argb (0xff888888), argb (0xff555555), argb (0xff777777), argb (0xff666666), argb (0xff999999), argb (0xff999999) },
        /* 1 */ { argb (0xff555555), argb (0xff444444), argb (0xff888888), argb (0xff555555), argb (0xff777777), argb (0xff666666), argb (0xff999999), argb (0xff999999) },
        /* 2 */ { argb (0xffbbbbbb), argb (0xffeeeeee), argb (0xff666666), argb (0xffbbbbbb), argb (0xff999999), argb (0xff999999), argb (0xff999999), argb (0xff999999) },
        /* 3 */ { argb (0xffbbbbbb), argb (0xffeeeeee), argb (0xff666666), argb (0xffbbbbbb), argb (0xff999999), argb (0xff999999), argb (0xff999999), argb (0xff999999) },
    };

    writeKnobTable ([&] (int variant, int state, KnobStyle& knob)
    {
        // State 0 selects the resting row and any other state the active one; the variant is not
        // checked and must be 0 to 3. Variant 2 in state 1 gets face 0xffbbbbbb and ring
        // 0xffeeeeee.
        const auto& c = state == 0 ? atRest[variant] : set[variant];
        knob.faceColor = c.face;
        knob.faceTopColor = argb (0xff979798);
        knob.faceBottomColor = argb (0xff5a5a5b);
        knob.ringColor = c.ring;
        knob.ringTopColor = argb (0xffcccccc);
        knob.ringBottomColor = argb (0xff111111);
        knob.markerColor = c.marker;
        knob.arcTrackColor = c.arcTrack;
        knob.arcValueColor = c.arcValue;
        knob.tickColor = c.tick;
        knob.textColor = c.text;
        knob.indicatorColor = c.indicator;
    });
}
} // namespace tq
