// Kept apart from the JUCE sources: Xlib's headers define macros (None, Bool, Status) that clash.
#include <X11/Xlib.h>

namespace vbtest
{
namespace
{
// A plug-in's JUCE leaves X errors to its host; a test program has no host, so Xlib's default
// handler would end the program. A bare virtual display has no window manager, so creating a window
// sets window-manager properties whose atoms were never made (WM_PROTOCOLS): harmless, ignored here.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void tolerateBareXServer()
{
    XSetErrorHandler (ignoreXError);
}

bool movePointerOnDisplay (int x, int y)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XWarpPointer (display, None, DefaultRootWindow (display), 0, 0, 0, 0, x, y);
    XCloseDisplay (display); // flushes the request
    return true;
}
} // namespace vbtest
