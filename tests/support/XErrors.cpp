#include "XErrors.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays here.
#include <X11/Xlib.h>

namespace halcyra::test
{

namespace
{
    bool toleratingVanishedWindows = false;

    int reportXError (Display*, XErrorEvent* event)
    {
        if (toleratingVanishedWindows && event->error_code == BadWindow)
            return 0;

        ADD_FAILURE() << "X error " << (int) event->error_code << " in request " << (int) event->request_code;
        return 0;
    }
}

void reportXErrorsAsFailures (VanishedWindows vanishedWindows)
{
    toleratingVanishedWindows = vanishedWindows == VanishedWindows::tolerate;
    XSetErrorHandler (reportXError);

    // A window manager would have created these atoms; JUCE looks them up without
    // creating them and then uses the missing ones anyway.
    // The connection stays open for the whole run: an X server resets, dropping its
    // atoms, when its last client disconnects.
    static auto* display = XOpenDisplay (nullptr);

    if (display != nullptr)
    {
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                  "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE" })
            XInternAtom (display, name, False);

        XFlush (display);
    }
}

} // namespace halcyra::test
