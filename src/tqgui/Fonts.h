#pragma once

#include <juce_graphics/juce_graphics.h>

// The faces the interface draws with, compiled into the program. Each is turned into one typeface
// and one font (height 14) the first time any of them is asked for, from any thread; afterwards they
// never change and live until the program's static objects go. Take a copy and give the copy the
// height you need; never look one of these faces up by its family name.
namespace tq::Fonts
{
const juce::Font& robotoLight();
const juce::Font& robotoLightItalic();
const juce::Font& robotoRegular();
const juce::Font& robotoItalic();
const juce::Font& robotoMedium();
const juce::Font& robotoMediumItalic();
const juce::Font& robotoBold();
const juce::Font& robotoBoldItalic();
const juce::Font& materialIcons(); // the icon font of tq::MaterialIcons
const juce::Font& latoRegular();
const juce::Font& latoBold();
const juce::Font& latoBlack();
const juce::Font& robotoMonoLight();
const juce::Font& robotoMonoRegular();
const juce::Font& robotoMonoSemiBold();
const juce::Font& robotoMonoBold();
const juce::Font& digitalDream(); // the seven-segment face of the time read-outs (DSEG7 Classic Bold Italic)

const juce::Typeface::Ptr& robotoLightTypeface();
const juce::Typeface::Ptr& robotoLightItalicTypeface();
const juce::Typeface::Ptr& robotoRegularTypeface();
const juce::Typeface::Ptr& robotoItalicTypeface();
const juce::Typeface::Ptr& robotoMediumTypeface();
const juce::Typeface::Ptr& robotoMediumItalicTypeface();
const juce::Typeface::Ptr& robotoBoldTypeface();
const juce::Typeface::Ptr& robotoBoldItalicTypeface();
const juce::Typeface::Ptr& materialIconsTypeface();
const juce::Typeface::Ptr& latoRegularTypeface();
const juce::Typeface::Ptr& latoBoldTypeface();
const juce::Typeface::Ptr& latoBlackTypeface();
const juce::Typeface::Ptr& robotoMonoLightTypeface();
const juce::Typeface::Ptr& robotoMonoRegularTypeface();
const juce::Typeface::Ptr& robotoMonoSemiBoldTypeface();
const juce::Typeface::Ptr& robotoMonoBoldTypeface();
const juce::Typeface::Ptr& digitalDreamTypeface();

// The symbol and emoji face (Symbola) the text faces above take every character they lack from;
// the icon and read-out faces have no fallback.
const juce::Typeface::Ptr& symbolsTypeface();
} // namespace tq::Fonts
