#include "tqgui/themes/ThemeLight.h"

namespace tq
{
ThemeLight::ThemeLight()
{
    name = "Light";
    id = 1;

    // Its theme-wide values are the default ones (accent 0xff2289ba); the builders then read them.
    setStandardMetricsAndFonts();
    setDefaultColors();

    initStyleTables (1.0f);
}
} // namespace tq
