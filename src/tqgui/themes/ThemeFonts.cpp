#include "tqgui/themes/ThemeFonts.h"

#include "tqgui/Fonts.h"

namespace tq
{
juce::Font themeFont (ThemeFont role)
{
    // In the order of ThemeFont. The embedded faces, never a lookup by family name: a machine
    // without the families installed would otherwise draw the themes in whatever face it has.
    using Face = const juce::Font& (*)();
    static constexpr Face faces[] = {
        Fonts::robotoRegular,     Fonts::robotoLight,       Fonts::robotoLightItalic,
        Fonts::robotoBold,        Fonts::robotoItalic,      Fonts::robotoBoldItalic,
        Fonts::robotoMonoRegular, Fonts::robotoMonoBold,    Fonts::robotoMonoLight,
        Fonts::robotoMonoSemiBold, Fonts::latoBold,
    };
    static_assert (std::size (faces) == static_cast<size_t> (ThemeFont::latoBold) + 1);

    return faces[static_cast<size_t> (role)]();
}
} // namespace tq
