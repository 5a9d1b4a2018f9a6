#pragma once

#include "tqgui/themes/Theme.h"

namespace tq
{
// The Dark theme, "Dark" with id 2: the default theme's values and tables under its own identity,
// until its own colours and tables are written here.
class ThemeDark : public Theme
{
public:
    ThemeDark();
};
} // namespace tq
