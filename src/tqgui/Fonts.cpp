#include "tqgui/Fonts.h"

#include "tqgui/FallbackTypeface.h"
#include "tqgui/FontShim.h"
#include <FontData.h>
#include <array>
#include <memory>

namespace tq::Fonts
{
namespace
{
// Every embedded face: its accessor names and its compiled-in font file.
#define TQ_EMBEDDED_FACES(X)                              \
    X (robotoLight, RobotoLight_ttf)                      \
    X (robotoLightItalic, RobotoLightItalic_ttf)          \
    X (robotoRegular, RobotoRegular_ttf)                  \
    X (robotoItalic, RobotoItalic_ttf)                    \
    X (robotoMedium, RobotoMedium_ttf)                    \
    X (robotoMediumItalic, RobotoMediumItalic_ttf)        \
    X (robotoBold, RobotoBold_ttf)                        \
    X (robotoBoldItalic, RobotoBoldItalic_ttf)            \
    X (materialIcons, MaterialIconsRegular_ttf)           \
    X (latoRegular, LatoRegular_ttf)                      \
    X (latoBold, LatoBold_ttf)                            \
    X (latoBlack, LatoBlack_ttf)                          \
    X (robotoMonoLight, RobotoMonoLight_ttf)              \
    X (robotoMonoRegular, RobotoMonoRegular_ttf)          \
    X (robotoMonoSemiBold, RobotoMonoSemiBold_ttf)        \
    X (robotoMonoBold, RobotoMonoBold_ttf)                \
    X (digitalDream, DSEG7ClassicBoldItalic_ttf)

enum Face
{
#define TQ_FACE_ENUM(name, resource) name##Face,
    TQ_EMBEDDED_FACES (TQ_FACE_ENUM)
#undef TQ_FACE_ENUM
    faceCount
};

struct FontResource
{
    const char* data;
    int size;
};

const std::array<FontResource, faceCount> resources {{
#define TQ_FACE_RESOURCE(name, resource) { FontData::resource, FontData::resource##Size },
    TQ_EMBEDDED_FACES (TQ_FACE_RESOURCE)
#undef TQ_FACE_RESOURCE
}};

// All typefaces first, then the fonts on them. Built as one function-local static: the font
// back-end is not ready during static initialisation (and a plug-in's load order is the host's),
// so nothing is made before the first use, and that first use is safe from any thread.
struct SharedFaces
{
    SharedFaces()
        : symbolsCoverage (FontData::Symbola_ttf, (size_t) FontData::Symbola_ttfSize),
          symbols (juce::Typeface::createSystemTypefaceFor (FontData::Symbola_ttf, (size_t) FontData::Symbola_ttfSize))
    {
        for (size_t i = 0; i < faceCount; ++i)
        {
            // The data is compiled in and checked by the tests; a face that failed to load would
            // come back with no family name and draw nothing.
            auto face = juce::Typeface::createSystemTypefaceFor (resources[i].data, (size_t) resources[i].size);
            jassert (face != nullptr && face->getName().isNotEmpty());

            // Text faces take what they lack (emoji, symbols) from the symbol face; the icon and
            // read-out faces draw only their own glyphs.
            if (i == materialIconsFace || i == digitalDreamFace)
            {
                typefaces[i] = face;
                continue;
            }
            coverages[i] = std::make_unique<CharacterCoverage> (resources[i].data, (size_t) resources[i].size);
            typefaces[i] = new FallbackTypeface (face, *coverages[i], symbols, symbolsCoverage);
        }
        for (size_t i = 0; i < faceCount; ++i)
            fonts[i] = makeFont (typefaces[i]);
    }

    const CharacterCoverage symbolsCoverage;
    const juce::Typeface::Ptr symbols;
    std::array<std::unique_ptr<CharacterCoverage>, faceCount> coverages;
    std::array<juce::Typeface::Ptr, faceCount> typefaces;
    std::array<juce::Font, faceCount> fonts;
};

const SharedFaces& shared()
{
    static const SharedFaces faces;
    return faces;
}
} // namespace

#define TQ_FACE_ACCESSORS(name, resource)                                                   \
    const juce::Font& name() { return shared().fonts[name##Face]; }                         \
    const juce::Typeface::Ptr& name##Typeface() { return shared().typefaces[name##Face]; }
TQ_EMBEDDED_FACES (TQ_FACE_ACCESSORS)
#undef TQ_FACE_ACCESSORS

const juce::Typeface::Ptr& symbolsTypeface() { return shared().symbols; }
#undef TQ_EMBEDDED_FACES
} // namespace tq::Fonts
