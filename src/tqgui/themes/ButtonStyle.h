#pragma once

#include "tqgui/themes/StyleRecord.h"

#include <functional>

namespace tq
{
// A button variant is a plain int; the default table holds variants 0 to 28, each in these states.
constexpr int numButtonVariants = 29;

enum ButtonState
{
    buttonNormal = 0,
    buttonHover = 1,
    buttonPressed = 2,
    buttonDisabled = 3, // also an active button that is disabled
    buttonActive = 4,
    numButtonStates = 5
};

// The look of a tq::Button in one variant and one state. Lengths are design lengths times 0.85,
// stored with at most two decimals. A box is drawn only with showFill; a border needs showBorder
// and a borderWidth above 0; gradients run from the top colour at the top edge to the bottom one.
#define TQ_BUTTON_STYLE(F)                                                                          \
    F (juce::String, name,              "Button")                                                   \
    F (bool,         bold,              false)      /* boldFont instead of regularFont */           \
    F (bool,         boldWhenActive,    false)      /* bold only while the active flag is set */    \
    F (float,        height,            21.25f)     /* box height; sized buttons add 2 x marginY */ \
    F (float,        paddingLeft,       10.2f)                                                      \
    F (float,        paddingRight,      10.2f)                                                      \
    F (float,        stackOffsetY,      0.0f)       /* stacked layout: moves icon and text down */  \
    F (float,        iconGap,           6.8f)                                                       \
    F (float,        fontSize,          13.6f)                                                      \
    F (float,        iconSize,          13.6f)      /* unless the button sets its own size */       \
    F (bool,         iconAbove,         false)      /* stacked layout: icon centred above text */   \
    F (bool,         showFill,          true)                                                       \
    F (bool,         spareFlag,         false)      /* stored and copied, read by no component */   \
    F (bool,         showBorder,        true)                                                       \
    F (bool,         gradientFill,      true)                                                       \
    F (bool,         gradientBorder,    true)                                                       \
    F (bool,         underline,         false)                                                      \
    F (float,        borderWidth,       0.42f)                                                      \
    F (float,        cornerRadius,      5.1f)       /* of the box and of its shadow */              \
    F (int,          justification,     36)         /* juce::Justification flags: 36 centred, 1 left */ \
    F (juce::Colour, textColor,         0xff494848) /* text and icon */                             \
    F (juce::Colour, fillColor,         0xffffffff)                                                 \
    F (juce::Colour, fillTopColor,      0xffffffff)                                                 \
    F (juce::Colour, fillBottomColor,   0xfff2f2f2)                                                 \
    F (juce::Colour, borderColor,       0xff888888)                                                 \
    F (juce::Colour, borderTopColor,    0xffc3c3c3)                                                 \
    F (juce::Colour, borderBottomColor, 0xff444444)                                                 \
    F (bool,         showShadow,        true)                                                       \
    F (juce::Colour, shadowColor,       0x33000000)                                                 \
    F (float,        shadowRadius,      1.27f)      /* rounded to whole pixels, at least 1 */       \
    F (float,        shadowOffsetX,     0.85f)                                                      \
    F (float,        shadowOffsetY,     0.85f)                                                      \
    F (float,        marginX,           0.85f)      /* box inset from the left and right edges */   \
    F (float,        marginY,           2.55f)      /* box inset from the top and bottom edges */   \
    F (float,        textOffsetY,       -0.21f)

struct ButtonStyle
{
    TQ_STYLE_RECORD (ButtonStyle, TQ_BUTTON_STYLE)
};

// A change that a button table makes to its entry [variant][state], beyond what the entry shares.
struct ButtonEntryChange
{
    int variant;
    int state;
    std::function<void (ButtonStyle&)> change;
};

// Gives the entry [variant][state] every change listed for it, in list order.
template <typename Changes>
void applyEntryChanges (const Changes& changes, int variant, int state, ButtonStyle& style)
{
    for (const auto& entry : changes)
        if (entry.variant == variant && entry.state == state)
            entry.change (style);
}
} // namespace tq
