#include "tqgui/themes/ThemeDark.h"

namespace tq
{
ThemeDark::ThemeDark()
{
    name = "Dark";
    id = 2;
}
} // namespace tq
