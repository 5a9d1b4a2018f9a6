#pragma once

#include "tqgui/themes/Theme.h"

namespace tq
{
// The Light theme, "Light" with id 1: the default theme's values and tables, built again from
// its own constructor, with the text fields' font at its full width.
class ThemeLight : public Theme
{
public:
    ThemeLight();
};
} // namespace tq
