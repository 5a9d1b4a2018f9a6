# While any global mouse listener exists (every juce::TextEditor registers one), juce::Desktop asks
# the display where the pointer is ten times a second and, when it has moved over one of the
# program's components, sends the listeners a move: a wake-up of the message thread and a round trip
# to the X server each time, for as long as the program runs. The poll only adds what the windows'
# own events leave out, so it runs only where those are silent: it stops while the pointer is over one
# of the program's components (their window reports every move, and the listeners hear it) and while
# it is over none of the program's windows (the poll would find nothing to send to), and comes back
# when the pointer leaves a component. Left out by this: a pointer moving over a part of one of the
# program's windows that another program's window covers, which the poll would report as moves over
# the covered component, is reported only once it comes to a part that shows.

vb_juce_read(desktop juce_gui_basics desktop/juce_Desktop.cpp)
vb_replace_once(desktop
"void Desktop::timerCallback()
{
    if (lastFakeMouseMove != getMousePositionFloat())
        sendMouseMove();
}"
"void Desktop::timerCallback()
{
    // Restarted by MouseInputSourceInternal when the pointer leaves a component.
    if (getMainMouseSource().getComponentUnderMouse() != nullptr)
    {
        stopTimer();
        return;
    }

    const auto position = getMousePositionFloat();

    if (findComponentAt (position.roundToInt()) == nullptr)
    {
        lastFakeMouseMove = position;
        stopTimer();
        return;
    }

    if (lastFakeMouseMove != position)
        sendMouseMove();
}")
vb_juce_write_patched(desktop)

vb_juce_read(source juce_gui_basics mouse/juce_MouseInputSource.cpp)
vb_replace_once(source
"            componentUnderMouse = safeNewComp.get();
            current = safeNewComp.get();

            if (current != nullptr)
                sendMouseEnter (*current, pointerState, time);
"
"            componentUnderMouse = safeNewComp.get();
            current = safeNewComp.get();

            if (current != nullptr)
                sendMouseEnter (*current, pointerState, time);
            else
                Desktop::getInstance().resetTimer(); // the pointer left a component: see Desktop::timerCallback
")
vb_juce_write_patched(source)
