# The Linux window of JUCE 7.0.5 paints from a timer at the display's refresh rate (100 Hz where the
# display names none) that runs for as long as the window exists. On a still screen that is a hundred
# wake-ups a second of JUCE's timer thread and of the message thread with nothing to paint, and while
# something animates each repaint waits for a wake-up of its own. The window below paints what was
# asked for as soon as the message that asked has been handled (in the same wake-up of the message
# thread), at most once per frame: a repaint asked for within a frame of the last paint waits for the
# frame timer, as before, and so does one that finds the server still reading the window's last
# paint from shared memory. The frame timer runs only while regions wait and comes back once three
# seconds after the last paint to let go of the paint image, as before. Everything else about the
# window is JUCE's own (the copy is made as JucePatches.cmake describes).
#
# Limit: vblank listeners (juce::VBlankAttachment; the program uses none) keep the frame timer
# running while the window has any, but one added while the window rests is first called at the
# window's next repaint.

vb_juce_read(window juce_gui_basics native/juce_linux_Windowing.cpp)

vb_replace_once(window
"class LinuxComponentPeer  : public ComponentPeer,
                            private XWindowSystemUtilities::XSettings::Listener
{"
"void dispatchQueuedXEventsSoon(); // juce_linux_XWindowSystem.cpp

class LinuxComponentPeer  : public ComponentPeer,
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

# With the frame timer at rest, nothing else may send the paint to the server soon: it is flushed as
# soon as it is made (JUCE's frame timer used to flush it within a frame). The regions go smallest
# first: Xlib keeps a small one in its buffer and writes it out with the next one too large for the
# buffer, so a frame of a ring and a row of pads reaches the server in one write, not two.
vb_replace_once(window
"                for (auto& i : originalRepaintRegion)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);
"
"                Array<Rectangle<int>> smallestFirst;
                for (auto& i : originalRepaintRegion)
                    smallestFirst.add (i);
                std::stable_sort (smallestFirst.begin(), smallestFirst.end(), [] (const auto& a, const auto& b)
                                  { return (int64) a.getWidth() * a.getHeight() < (int64) b.getWidth() * b.getHeight(); });

                for (auto& i : smallestFirst)
                   XWindowSystem::getInstance()->blitToWindow (peer.windowH, image, i, totalArea);

                {
                    XWindowSystemUtilities::ScopedXLock xLock;
                    X11Symbols::getInstance()->xFlush (XWindowSystem::getInstance()->getDisplay());
                }

                dispatchQueuedXEventsSoon();
")

# Each paint region is cleared to transparent before the window paints into it. A window whose
# component is opaque covers every pixel of the region itself (that is what opaque promises), so the
# clear only costs time there: it is skipped for opaque windows and kept for the others.
vb_replace_once(window
"                if (XWindowSystem::getInstance()->canUseARGBImages())
                    for (auto& i : originalRepaintRegion)"
"                if (XWindowSystem::getInstance()->canUseARGBImages() && ! peer.getComponent().isOpaque())
                    for (auto& i : originalRepaintRegion)")

vb_juce_write_patched(window)

# A paint goes to the server through shared memory, and the server answers each with a notice of
# completion that wakes the message thread once more (the window may not paint into its image again
# before it): a second wake-up for every paint. A small region (a pad, a meter, a ring) costs less to
# send through the connection itself, where the pixels are copied as the request is written and no
# notice comes back; large regions still go through shared memory. The image is the same 32-bit one
# either way, so Xlib copies its rows without converting them.
vb_juce_read(xwindow juce_gui_basics native/x11/juce_linux_XWindowSystem.cpp)
vb_replace_once(xwindow
"       #if JUCE_USE_XSHM
        if (isUsingXShm())
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
       #endif
"
"       #if JUCE_USE_XSHM
        // Below this many bytes a region is sent through the connection (see above).
        constexpr unsigned int largestRegionSentThroughConnection = 256 * 1024;
        const auto throughSharedMemory = isUsingXShm()
                                          && (dw * dh * (unsigned int) pixelStride > largestRegionSentThroughConnection
                                              || xImage->bits_per_pixel != 32);

        if (throughSharedMemory)
            XWindowSystem::getInstance()->addPendingPaintForWindow (window);
       #endif
")
vb_replace_once(xwindow
"        if (isUsingXShm())
            X11Symbols::getInstance()->xShmPutImage (display, (::Drawable) window, gc, xImage.get(), sx, sy, dx, dy, dw, dh, True);"
"        if (throughSharedMemory)
            X11Symbols::getInstance()->xShmPutImage (display, (::Drawable) window, gc, xImage.get(), sx, sy, dx, dy, dw, dh, True);")

# Xlib reads the server's events into a queue of its own whenever it waits on the connection: for a
# reply (the pointer's position), or for room in a full socket buffer while a paint is sent through
# the connection. The program's event loop only looks at the connection when data arrives on it, so
# events read that way wait in the queue until more comes, which in a still window may be never (a
# click left unanswered). After such calls the queue is drained from a posted message, by the same
# code as the connection's callback.
vb_replace_once(xwindow
"XWindowSystemUtilities::ScopedXLock::ScopedXLock()
{"
"static std::function<void()> dispatchQueuedXEvents;
static std::atomic<bool> queuedXEventsDispatchPosted { false };

void dispatchQueuedXEventsSoon()
{
    auto* xWindow = XWindowSystem::getInstanceWithoutCreating();
    auto* d = xWindow != nullptr ? xWindow->getDisplay() : nullptr;

    if (d == nullptr || ! dispatchQueuedXEvents)
        return;

    {
        XWindowSystemUtilities::ScopedXLock xLock;

        if (X11Symbols::getInstance()->xEventsQueued (d, QueuedAlready) == 0)
            return;
    }

    if (queuedXEventsDispatchPosted.exchange (true))
        return;

    MessageManager::callAsync ([]
    {
        queuedXEventsDispatchPosted = false;

        if (dispatchQueuedXEvents)
            dispatchQueuedXEvents();
    });
}

XWindowSystemUtilities::ScopedXLock::ScopedXLock()
{")
vb_replace_once(xwindow
"    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),
                                        [this] (int)
                                        {"
"    dispatchQueuedXEvents = [this]
                                        {")
vb_replace_once(xwindow
"                                            } while (display != nullptr);
                                        });

    return true;"
"                                            } while (display != nullptr);
                                        };

    LinuxEventLoop::registerFdCallback (X11Symbols::getInstance()->xConnectionNumber (display),
                                        [] (int) { dispatchQueuedXEvents(); });

    return true;")
vb_replace_once(xwindow
"        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));
"
"        LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));
        dispatchQueuedXEvents = nullptr;
")
vb_replace_once(xwindow
"                                                  &x, &y, &winx, &winy, &mask) == False)
    {
        x = y = -1;
    }

    return { (float) x, (float) y };"
"                                                  &x, &y, &winx, &winy, &mask) == False)
    {
        x = y = -1;
    }

    dispatchQueuedXEventsSoon();
    return { (float) x, (float) y };")
# Paints sent through the connection are written as fast as the program makes them; a frame of
# eight playing pads is some 120 kB. With the socket's default send buffer the program often found
# it full and waited for the server to read (a sleep and a wake-up of the message thread in the
# middle of a paint, 8 times a second with 8 loops playing). On a local display the buffer is asked
# to hold 1 MB; the system caps the request at its own limit (net.core.wmem_max).
# The display's opening is also where a plug-in's connection is made one whose loss ends nothing
# (connectionLossEndsNothing, below).
vb_replace_once(xwindow
"namespace juce
{
"
"#include <sys/socket.h>

namespace juce
{
")
vb_replace_once(xwindow
"    // No X Server running
    if (display == nullptr)
        return false;
"
"    // No X Server running
    if (display == nullptr)
        return false;

    if (! JUCEApplicationBase::isStandaloneApp())
        connectionLossEndsNothing (display);

    {
        // Only for a local display: on a network connection a size set by hand would end the
        // system's own sizing of the buffer. Never made smaller than it is.
        const auto connection = X11Symbols::getInstance()->xConnectionNumber (display);
        int domain = 0, current = 0;
        socklen_t domainLength = sizeof (domain), currentLength = sizeof (current);
        const int wanted = 1 << 20;

        if (::getsockopt (connection, SOL_SOCKET, SO_DOMAIN, &domain, &domainLength) == 0 && domain == AF_UNIX
            && ::getsockopt (connection, SOL_SOCKET, SO_SNDBUF, &current, &currentLength) == 0 && current < wanted)
            ::setsockopt (connection, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof (wanted));
    }
")

# Inside a host the plug-in's message thread opened an X display even where the host has none: with
# DISPLAY unset it took ":0", whatever server happened to listen there. When that connection broke
# (the server ended), Xlib's default handler called exit() on the plug-in's thread: the host's
# process ended in the middle of its work, its static destructors running beside its own threads (a
# headless render that aborted with a corrupted heap). Now an unset DISPLAY means no display, as for
# every X program. And in a plug-in a broken connection no longer ends the process: the display is
# marked lost (Xlib answers every later call on it at once), the connection's callback leaves the
# event loop, and the plug-in goes on without a display. Connections the host opened itself keep
# the handler they had. The standalone program keeps the framework's handling (it quits).
vb_replace_once(xwindow
"    String displayName (getenv (\"DISPLAY\"));

    if (displayName.isEmpty())
        displayName = \":0.0\";
"
"    String displayName (getenv (\"DISPLAY\"));

    if (displayName.isEmpty())
        return false;
")
vb_replace_once(xwindow
"#include <sys/socket.h>

namespace juce
{
"
"#include <sys/socket.h>
#include <dlfcn.h>

namespace juce
{
// The plug-in's own display and whether its connection broke (see connectionLossEndsNothing).
static std::atomic<::Display*> pluginDisplay { nullptr };
static std::atomic<bool> pluginDisplayLost { false };
static bool pluginConnectionCallbackRemoved = false; // message thread
static XIOErrorHandler hostIOErrorHandler = nullptr;

static int pluginIOErrorHandler (::Display* d)
{
    // Another connection of the process (the host's own) is handled as before.
    if (d != pluginDisplay.load() && hostIOErrorHandler != nullptr)
        return hostIOErrorHandler (d);

    return 0; // Xlib goes on to the display's exit handler
}

static void pluginDisplayExitHandler (::Display*, void*)
{
    pluginDisplayLost = true;
}

// Keeps a broken connection of a plug-in from ending its host's process (libX11 1.7 and later; where
// the library has no exit handler the default stays).
static void connectionLossEndsNothing (::Display* d)
{
    using SetExitHandler = void (*) (::Display*, void (*) (::Display*, void*), void*);

    auto* library = ::dlopen (\"libX11.so.6\", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return;

    if (auto* setExitHandler = reinterpret_cast<SetExitHandler> (::dlsym (library, \"XSetIOErrorExitHandler\")))
    {
        pluginDisplay = d;
        pluginDisplayLost = false;
        pluginConnectionCallbackRemoved = false;
        setExitHandler (d, pluginDisplayExitHandler, nullptr);
        const auto previous = X11Symbols::getInstance()->xSetIOErrorHandler (pluginIOErrorHandler);

        if (previous != pluginIOErrorHandler)
            hostIOErrorHandler = previous;
    }

    ::dlclose (library);
}

// Gives the process's handler back before the plug-in's code may be unloaded; one that someone set
// after it stays.
static void restoreHostIOErrorHandler()
{
    if (pluginDisplay.exchange (nullptr) == nullptr)
        return;

    const auto current = X11Symbols::getInstance()->xSetIOErrorHandler (hostIOErrorHandler);

    if (current != pluginIOErrorHandler)
        X11Symbols::getInstance()->xSetIOErrorHandler (current);

    hostIOErrorHandler = nullptr;
}
")
vb_replace_once(xwindow
"    dispatchQueuedXEvents = [this]
                                        {"
"    dispatchQueuedXEvents = [this]
                                        {
                                            // A lost connection stays readable for good: its callback leaves the loop.
                                            if (pluginDisplayLost && display == pluginDisplay.load())
                                            {
                                                pluginConnectionCallbackRemoved = true;
                                                LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));
                                                return;
                                            }
")
vb_replace_once(xwindow
"void XWindowSystem::destroyXDisplay()
{
    if (xIsAvailable)
    {
        jassert (display != nullptr);
"
"void XWindowSystem::destroyXDisplay()
{
    if (xIsAvailable && pluginDisplayLost && display != nullptr && display == pluginDisplay.load())
    {
        // Xlib does nothing more on a lost connection, and may have left the display's lock taken:
        // the display is let go without another call that locks it.
        if (! pluginConnectionCallbackRemoved)
            LinuxEventLoop::unregisterFdCallback (X11Symbols::getInstance()->xConnectionNumber (display));

        dispatchQueuedXEvents = nullptr;
        restoreHostIOErrorHandler();

        // The display stays open for good, and the extensions keep their hooks and records of it
        // in their own libraries: those stay loaded after the plug-in is unloaded, so that nothing
        // the display holds points into unloaded code. Its memory stays reachable from them too,
        // so the leak checker does not count the connection kept on purpose.
        for (auto* library : { \"libX11.so.6\", \"libXext.so.6\", \"libXcursor.so.1\",
                               \"libXinerama.so.1\", \"libXrender.so.1\", \"libXrandr.so.2\" })
            ::dlopen (library, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);

        display = nullptr;
        displayVisuals = nullptr;
        return;
    }

    if (xIsAvailable)
    {
        jassert (display != nullptr);
")
vb_replace_once(xwindow
"            X11Symbols::getInstance()->xCloseDisplay (display);
            display = nullptr;"
"            X11Symbols::getInstance()->xCloseDisplay (display);
            restoreHostIOErrorHandler();
            display = nullptr;")

vb_juce_write_patched(xwindow)
