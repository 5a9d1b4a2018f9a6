# The Linux window of JUCE 7.0.5 paints from a timer at the display's refresh rate (100 Hz where the
# display names none) that runs for as long as the window exists. On a still screen that is a hundred
# wake-ups a second of JUCE's timer thread and of the message thread with nothing to paint, and while
# something animates each repaint waits for a wake-up of its own. The window below paints what was
# asked for as soon as the message that asked has been handled (in the same wake-up of the message
# thread), at most once per frame: a repaint asked for within a frame of the last paint waits for the
# frame timer, as before, and so does one that finds the server still reading the window's last
# paint from shared memory. The frame timer runs only while regions wait and comes back once three
# seconds after the last paint to let go of the paint image, as before. Everything else about the window is JUCE's own: the copy is made from
# the installed module at configure time, and configuring stops if the installed sources do not read
# as expected (another JUCE version needs this looked at again).
#
# Limit: vblank listeners (juce::VBlankAttachment; the program uses none) keep the frame timer
# running while the window has any, but one added while the window rests is first called at the
# window's next repaint.

set(VB_JUCE_GUI_BASICS "${JUCE_MODULES_DIR}/juce_gui_basics")
set(VB_PATCHED_GUI_BASICS "${CMAKE_BINARY_DIR}/juce-linux-window/juce_gui_basics")

function(vb_replace_once text_var old new)
    string(FIND "${${text_var}}" "${old}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JuceLinuxWindow: the installed juce_linux_Windowing.cpp does not hold the expected text:\n${old}")
    endif()
    string(REPLACE "${old}" "${new}" result "${${text_var}}")
    set(${text_var} "${result}" PARENT_SCOPE)
endfunction()

# Written only when it changes, so that configuring again does not rebuild the module.
function(vb_write_if_changed path text)
    set(old "")
    if(EXISTS "${path}")
        file(READ "${path}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${path}" "${text}")
    endif()
endfunction()

file(READ "${VB_JUCE_GUI_BASICS}/native/juce_linux_Windowing.cpp" window)
string(REPLACE "\r" "" window "${window}")

vb_replace_once(window
"class LinuxComponentPeer  : public ComponentPeer,
                            private XWindowSystemUtilities::XSettings::Listener
{"
"class LinuxComponentPeer  : public ComponentPeer,
                            private XWindowSystemUtilities::XSettings::Listener,
                            private AsyncUpdater
{")

vb_replace_once(window
"    ~LinuxComponentPeer() override
    {
"
"    ~LinuxComponentPeer() override
    {
        cancelPendingUpdate();

")

vb_replace_once(window
"            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
    }
"
"        {
            repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));
            schedulePaint();
        }
    }
")

vb_replace_once(window
"        if (repainter != nullptr)
            repainter->performAnyPendingRepaintsNow();
    }

    void setIcon"
"        if (repainter != nullptr)
        {
            // Notices of finished paints may wait in the client's queue, where only the frame
            // timer looked for them.
            XWindowSystem::getInstance()->processPendingPaintsForWindow (windowH);
            repainter->performAnyPendingRepaintsNow();
            lastPaintMs = Time::getMillisecondCounter();
        }

        updateVBlankTimer();
    }

    void setIcon")

vb_replace_once(window
"        void repaint (Rectangle<int> area)
        {"
"        bool hasRegionsToPaint() const   { return ! regionsNeedingRepaint.isEmpty(); }
        bool holdsImage() const          { return image.isValid(); }

        void repaint (Rectangle<int> area)
        {")

vb_replace_once(window
"        if (repainter != nullptr)
            repainter->dispatchDeferredRepaints();
    }
"
"        if (repainter != nullptr)
        {
            const auto hadRegions = repainter->hasRegionsToPaint();
            repainter->dispatchDeferredRepaints();

            if (hadRegions && ! repainter->hasRegionsToPaint())
                lastPaintMs = Time::getMillisecondCounter();
        }

        updateVBlankTimer();
    }

    void handleAsyncUpdate() override
    {
        performAnyPendingRepaintsNow();
    }

    // A repaint is painted once the message that asked for it has been handled, unless the window
    // was painted less than a frame ago: then it waits for the frame timer.
    void schedulePaint()
    {
        const auto frameMs = (uint32) (1000 / jmax (1, vBlankHz));

        if (! vBlankAtFrameRate && Time::getMillisecondCounter() - lastPaintMs >= frameMs)
            triggerAsyncUpdate();
        else
            runVBlankAtFrameRate();
    }

    void runVBlankAtFrameRate()
    {
        if (! vBlankAtFrameRate)
        {
            vBlankAtFrameRate = true;
            vBlankManager.startTimerHz (vBlankHz);
        }
    }
")

# The frame timer's rate is worked out as before; whether it runs depends on what waits.
vb_replace_once(window
"            if (vBlankManager.getTimerInterval() != frequencyToUse)
                vBlankManager.startTimerHz (frequencyToUse);
        }
    }
"
"            if (vBlankHz != frequencyToUse)
            {
                vBlankHz = frequencyToUse;

                if (vBlankAtFrameRate)
                    vBlankManager.startTimerHz (vBlankHz);
            }
        }

        if (! vBlankListeners.isEmpty() || (repainter != nullptr && repainter->hasRegionsToPaint()))
        {
            runVBlankAtFrameRate();
        }
        else if (repainter != nullptr && repainter->holdsImage())
        {
            if (vBlankAtFrameRate || ! vBlankManager.isTimerRunning())
            {
                vBlankAtFrameRate = false;
                vBlankManager.startTimer (3100);
            }
        }
        else
        {
            vBlankAtFrameRate = false;
            vBlankManager.stopTimer();
        }
    }
")

vb_replace_once(window
"    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };"
"    LinuxVBlankManager vBlankManager { [this]() { onVBlank(); } };
    int vBlankHz = 100;
    bool vBlankAtFrameRate = false;
    uint32 lastPaintMs = 0;")

vb_write_if_changed("${VB_PATCHED_GUI_BASICS}/native/juce_linux_Windowing.cpp" "${window}")

# The module's unit, reading every file it includes from the installed module but the window.
file(READ "${VB_JUCE_GUI_BASICS}/juce_gui_basics.cpp" unit)
string(REPLACE "#include \"" "#include \"${VB_JUCE_GUI_BASICS}/" unit "${unit}")
vb_replace_once(unit "#include \"${VB_JUCE_GUI_BASICS}/native/juce_linux_Windowing.cpp\""
                     "#include \"native/juce_linux_Windowing.cpp\"")
vb_write_if_changed("${VB_PATCHED_GUI_BASICS}/juce_gui_basics.cpp" "${unit}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${VB_JUCE_GUI_BASICS}/juce_gui_basics.cpp" "${VB_JUCE_GUI_BASICS}/native/juce_linux_Windowing.cpp"
    "${CMAKE_CURRENT_LIST_FILE}")

# The module's unit is compiled from the copy.
get_target_property(gui_basics_sources juce_gui_basics INTERFACE_SOURCES)
list(FIND gui_basics_sources "${VB_JUCE_GUI_BASICS}/juce_gui_basics.cpp" unit_at)
if(unit_at EQUAL -1)
    message(FATAL_ERROR "JuceLinuxWindow: juce_gui_basics does not list ${VB_JUCE_GUI_BASICS}/juce_gui_basics.cpp")
endif()
list(REMOVE_AT gui_basics_sources ${unit_at})
list(INSERT gui_basics_sources ${unit_at} "${VB_PATCHED_GUI_BASICS}/juce_gui_basics.cpp")
set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES "${gui_basics_sources}")
