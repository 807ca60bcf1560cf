#include "XWindowCount.h"

#include <unistd.h>

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays here.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace halcyra::test
{

namespace
{
    // Other processes' windows may vanish while the tree is walked: those errors are theirs.
    int ignoreError (Display*, XErrorEvent*)
    {
        return 0;
    }

    bool belongsToThisProcess (Display* display, Window window, Atom pidAtom)
    {
        Atom type = 0;
        int format = 0;
        unsigned long numItems = 0, bytesAfter = 0;
        unsigned char* data = nullptr;

        if (XGetWindowProperty (display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                &numItems, &bytesAfter, &data) != Success || data == nullptr)
            return false;

        const auto matches = format == 32 && numItems == 1 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) getpid();
        XFree (data);
        return matches;
    }

    int countBelow (Display* display, Window window, Atom pidAtom)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return 0;

        auto count = 0;

        for (unsigned int i = 0; i < numChildren; ++i)
            count += (belongsToThisProcess (display, children[i], pidAtom) ? 1 : 0) + countBelow (display, children[i], pidAtom);

        if (children != nullptr)
            XFree (children);

        return count;
    }
}

int countWindowsOfThisProcess()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return -1;

    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    XSync (display, False);
    auto* previousHandler = XSetErrorHandler (ignoreError);
    const auto count = countBelow (display, DefaultRootWindow (display), pidAtom);
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    XCloseDisplay (display);
    return count;
}

} // namespace halcyra::test
