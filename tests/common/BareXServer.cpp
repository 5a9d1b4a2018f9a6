// Kept apart from the JUCE sources: Xlib's headers define macros (None, Bool, Status) that clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

bool colourOnDisplay (int x, int y, unsigned int& rgb)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XImage* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    const bool read = image != nullptr;
    if (read)
    {
        const unsigned long pixel = XGetPixel (image, 0, 0);
        auto channel = [pixel] (unsigned long mask)
        {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return (unsigned int) ((pixel >> shift) & 0xff);
        };
        rgb = (channel (image->red_mask) << 16) | (channel (image->green_mask) << 8) | channel (image->blue_mask);
        XDestroyImage (image);
    }
    XCloseDisplay (display);
    return read;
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
