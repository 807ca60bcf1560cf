/*
 * Counts every window on the X display by walking the tree below the root, over a connection of
 * its own that is closed before returning.
 */
#include "XWindowCount.h"

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays here.
#include <X11/Xlib.h>

namespace halcyra::test
{

namespace
{
    int countBelow (Display* display, Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;

        // A window destroyed since its parent listed it fails here and counts as nothing below it.
        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return 0;

        auto count = (int) numChildren;

        for (unsigned int i = 0; i < numChildren; ++i)
            count += countBelow (display, children[i]);

        if (children != nullptr)
            XFree (children);

        return count;
    }
}

int countWindowsOnDisplay()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return -1;

    const auto count = countBelow (display, DefaultRootWindow (display));
    XCloseDisplay (display);
    return count;
}

} // namespace halcyra::test
