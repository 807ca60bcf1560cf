#include "StandaloneApp.h"

#include <csignal>

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays here.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace halcyra::host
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

        if (XGetWindowProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), 0, 1, False,
                                XA_CARDINAL, &type, &format, &numItems, &bytesAfter, &data) == Success && data != nullptr)
        {
            if (format == 32 && numItems == 1)
                pid = *reinterpret_cast<unsigned long*> (data);

            XFree (data);
        }

        return pid;
    }
}

StandaloneApp::StandaloneApp (const juce::File& home)
    : program ({ HALCYRA_STANDALONE_BINARY }, [&home]
      {
          juce::StringPairArray environment;
          environment.set ("HOME", home.getFullPathName());
          return environment;
      }())
{
}

StandaloneApp::~StandaloneApp()
{
    if (isRunning())
        quit (10000);
}

bool StandaloneApp::isRunning() const
{
    return program.isRunning();
}

bool StandaloneApp::waitForWindow (int timeoutMs)
{
    DisplayConnection connection;

    if (connection.display == nullptr || ! program.isRunning())
        return false;

    auto* display = connection.display;

    for (auto waited = 0; waited < timeoutMs; waited += 100)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int numChildren = 0;
        XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &numChildren);

        // The app's largest mapped top-level window is its main window.
        auto largestArea = 0;

        for (unsigned int i = 0; i < numChildren; ++i)
        {
            XWindowAttributes attributes {};

            if (pidOf (display, children[i]) != (unsigned long) program.getPid()
                || XGetWindowAttributes (display, children[i], &attributes) == 0
                || attributes.map_state != IsViewable)
                continue;

            if (attributes.width * attributes.height > largestArea)
            {
                largestArea = attributes.width * attributes.height;
                window = children[i];
                windowBounds = { attributes.x, attributes.y, attributes.width, attributes.height };
            }
        }

        if (children != nullptr)
            XFree (children);

        if (largestArea > 0)
            return true;

        juce::Thread::sleep (100);
    }

    return false;
}

void StandaloneApp::clickInEditor (juce::Point<int> point, int editorHeight)
{
    DisplayConnection connection;

    if (connection.display == nullptr)
        return;

    // The window's resizable border is 4 pixels wide; its title bar sits above the editor.
    constexpr int border = 4;
    const auto x = windowBounds.getX() + border + point.x;
    const auto y = windowBounds.getBottom() - border - editorHeight + point.y;

    XTestFakeMotionEvent (connection.display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent (connection.display, 1, True, CurrentTime);
    XTestFakeButtonEvent (connection.display, 1, False, CurrentTime);
    XSync (connection.display, False);
}

juce::Image StandaloneApp::captureWindow() const
{
    DisplayConnection connection;

    if (connection.display == nullptr || window == 0)
        return {};

    auto* shot = XGetImage (connection.display, window, 0, 0, (unsigned int) windowBounds.getWidth(),
                            (unsigned int) windowBounds.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, windowBounds.getWidth(), windowBounds.getHeight(), false);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) (0xff000000 | XGetPixel (shot, x, y))));

    XDestroyImage (shot);
    return image;
}

int StandaloneApp::quit (int timeoutMs)
{
    // JUCE's apps quit cleanly on an interrupt, as from a terminal's Ctrl+C.
    return program.stop (SIGINT, timeoutMs);
}

} // namespace halcyra::host
