/*
 * Holds the one theme registry and the cached answer to whether the desktop is dark. Switching a
 * theme only stores another pointer; the dark-mode answer and its probe share one mutex and do not
 * influence the current theme.
 */
#include "tqgui/themes/Themes.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <mutex>
#include <optional>

namespace tq
{
namespace
{
struct SystemMode
{
    std::mutex lock;
    std::function<bool()> probe;
    std::optional<bool> answer;
};

SystemMode& systemMode()
{
    static SystemMode mode;
    return mode;
}
} // namespace

bool Themes::isSystemDarkMode()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;

    auto& mode = systemMode();
    // Held while the probe runs, so concurrent first callers wait for one answer. The mutex is not
    // recursive: a probe must not call back into isSystemDarkMode or setSystemModeProbe.
    const std::lock_guard<std::mutex> guard (mode.lock);
    if (! mode.answer.has_value())
        mode.answer = mode.probe != nullptr ? mode.probe() : juce::Desktop::getInstance().isDarkModeActive();
    return *mode.answer;
}

void Themes::setSystemModeProbe (std::function<bool()> probe)
{
    auto& mode = systemMode();
    const std::lock_guard<std::mutex> guard (mode.lock);
    mode.probe = std::move (probe);
    mode.answer.reset();
}

Themes& Themes::getInstance()
{
    // A function-local static: the first call builds it once while concurrent callers wait, and a
    // build that throws is tried again by the next call.
    static Themes instance;
    return instance;
}

// The initialiser takes only the address of dark, which is constructed after theme; setTheme runs
// once both themes exist.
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
