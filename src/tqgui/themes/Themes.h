#pragma once

#include "tqgui/themes/ThemeDark.h"
#include "tqgui/themes/ThemeLight.h"

#include <atomic>
#include <functional>

namespace tq
{
// The process-wide registry of the two themes and the current one. Every instance of the program
// in a process shares it: selecting a theme in one plug-in instance restyles every editor. Widgets
// read `theme` whenever they paint or restyle; they notice a switch by its id and never write it.
//
// Built on first use, from whichever thread asks first (a host may build the processor off the
// message thread), and destroyed with the program's static objects, so both themes and every record
// in them outlive any widget that keeps a pointer into them. Nothing is notified of a switch.
class Themes
{
public:
    static Themes& getInstance();

    // The current theme, read through an atomic: the processor may select a theme on the thread that
    // restores its state while painters read on the message thread, and each read yields one of the
    // two complete themes.
    class CurrentTheme
    {
    public:
        Theme* get() const noexcept { return current.load (std::memory_order_acquire); }
        Theme* operator->() const noexcept { return get(); }
        Theme& operator*() const noexcept { return *get(); }
        operator Theme*() const noexcept { return get(); }

    private:
        friend class Themes;
        explicit CurrentTheme (Theme* initial) noexcept : current (initial) {}
        void set (Theme* next) noexcept { current.store (next, std::memory_order_release); }

        std::atomic<Theme*> current;
    };

    static constexpr int darkSlot = 0;
    static constexpr int lightSlot = 1;

    CurrentTheme theme;
    ThemeDark dark;   // slot 0
    ThemeLight light; // slot 1; declared last, so destroyed first

    // Makes slot 0 (Dark) or 1 (Light) current; any other index changes nothing.
    void setTheme (int slot);

    // Makes current the theme whose name is exactly this text (case and blanks count) and returns
    // true; returns false and changes nothing when neither theme is so named.
    bool setThemeByName (const juce::String& themeName);

    // Whether the desktop is in dark mode. On Linux asking runs a child process (about 10 ms), and
    // hosts build an instance per plug-in scan, so the system is asked once per process and the
    // answer kept. False, and nothing kept, while no message manager exists.
    static bool isSystemDarkMode();

    // Tests replace how the system is asked (null restores the desktop's own query); the next
    // isSystemDarkMode asks again, through it.
    static void setSystemModeProbe (std::function<bool()> probe);

    Themes (const Themes&) = delete;
    Themes& operator= (const Themes&) = delete;

private:
    Themes();
};
} // namespace tq
