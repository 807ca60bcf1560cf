/*
 * Finds windows on the X display by the process id in their _NET_WM_PID property, and drives the
 * display through the XTest extension. Each public function opens its own connection through
 * DisplayConnection, which closes it when the function returns, so calls share no state.
 * windowsOfThisProcessOn and largestWindowOfProcess both walk the tree with forEachChild and read
 * each window's attributes for its position and size.
 */
#include "XWindows.h"

#include <functional>

#include <unistd.h>

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays here.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace halcyra::test
{

namespace
{
    struct DisplayConnection
    {
        DisplayConnection() : display (XOpenDisplay (nullptr)) {}
        ~DisplayConnection() { if (display != nullptr) XCloseDisplay (display); }

        Display* display;
    };

    unsigned long pidOf (Display* display, Window window)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, bytesAfter = 0;
        unsigned char* data = nullptr;
        unsigned long pid = 0;

        // Passing False to XInternAtom creates the atom if it is missing. A window without the
        // property, or with a value that is not a single 32-bit item, yields pid 0.
        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                &type, &format, &numItems, &bytesAfter, &data) == Success && data != nullptr)
        {
            if (format == 32 && numItems == 1)
                pid = *reinterpret_cast<unsigned long*> (data);

            XFree (data);
        }

        return pid;
    }

    /** Calls visit for every child of window, and with depth set, for all below them. */
    void forEachChild (Display* display, Window window, bool depth, const std::function<void (Window)>& visit)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        // If this fails, as it does for a window destroyed since it was listed, its subtree is
        // skipped silently.
        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return;

        for (unsigned int i = 0; i < numChildren; ++i)
        {
            visit (children[i]);

            if (depth)
                forEachChild (display, children[i], true, visit);
        }

        if (children != nullptr)
            XFree (children);
    }

    /** Every window below the root that belongs to this process, with where it stands. */
    std::vector<ScreenWindow> windowsOfThisProcessOn (Display* display)
    {
        std::vector<ScreenWindow> windows;

        forEachChild (display, DefaultRootWindow (display), true, [&] (Window window)
        {
            XWindowAttributes attributes {};

            // The attributes give x and y relative to the parent, so nested windows keep their
            // parent's coordinates.
            if (pidOf (display, window) == (unsigned long) getpid() && XGetWindowAttributes (display, window, &attributes) != 0)
                windows.push_back ({ window, attributes.x, attributes.y, attributes.width, attributes.height });
        });

        return windows;
    }
}

int countWindowsOfThisProcess()
{
    const DisplayConnection connection;
    return connection.display != nullptr ? (int) windowsOfThisProcessOn (connection.display).size() : -1;
}

std::vector<ScreenWindow> windowsOfThisProcess()
{
    const DisplayConnection connection;
    return connection.display != nullptr ? windowsOfThisProcessOn (connection.display) : std::vector<ScreenWindow>();
}

ScreenWindow largestWindowOfProcess (int pid)
{
    const DisplayConnection connection;
    ScreenWindow largest;

    if (connection.display == nullptr)
        return largest;

    // Only top-level windows, the root's direct children, are considered, and only viewable ones.
    // The strict comparison keeps the first of several equal-area windows in the order XQueryTree
    // lists them.
    forEachChild (connection.display, DefaultRootWindow (connection.display), false, [&] (Window window)
    {
        XWindowAttributes attributes {};

        if (pidOf (connection.display, window) == (unsigned long) pid
            && XGetWindowAttributes (connection.display, window, &attributes) != 0
            && attributes.map_state == IsViewable
            && attributes.width * attributes.height > largest.width * largest.height)
            largest = { window, attributes.x, attributes.y, attributes.width, attributes.height };
    });

    return largest;
}

void clickOnScreen (int x, int y)
{
    const DisplayConnection connection;

    if (connection.display == nullptr)
        return;

    // Screen -1 moves the pointer on the current screen. Pressing and then releasing button 1
    // makes the click.
    XTestFakeMotionEvent (connection.display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (connection.display, 1, True, CurrentTime);
    XTestFakeButtonEvent (connection.display, 1, False, CurrentTime);
    // XSync sends the fake events and waits for the server before the connection closes.
    XSync (connection.display, False);
}

juce::Image captureWindow (const ScreenWindow& window)
{
    const DisplayConnection connection;

    if (connection.display == nullptr || window.id == 0)
        return {};

    auto* shot = XGetImage (connection.display, window.id, 0, 0, (unsigned int) window.width,
                            (unsigned int) window.height, AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, window.width, window.height, false);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000 | XGetPixel (shot, x, y))));

    XDestroyImage (shot);
    return image;
}

} // namespace halcyra::test
