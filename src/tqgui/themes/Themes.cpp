#include "tqgui/themes/Themes.h"

namespace tq
{
Themes& Themes::getInstance()
{
    // A function-local static: the first call builds it once while concurrent callers wait, and a
    // build that throws is tried again by the next call.
    static Themes instance;
    return instance;
}

Themes::Themes()
    : theme (&dark)
{
    setTheme (darkSlot);
}

void Themes::setTheme (int slot)
{
    if (slot == darkSlot)
        theme.set (&dark);
    else if (slot == lightSlot)
        theme.set (&light);
}

bool Themes::setThemeByName (const juce::String& themeName)
{
    if (themeName == dark.name)
        setTheme (darkSlot);
    else if (themeName == light.name)
        setTheme (lightSlot);
    else
        return false;

    return true;
}
} // namespace tq
