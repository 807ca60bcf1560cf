#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace halcyra::test
{

/** How many windows on the X display, at any depth below the root, belong to this
    process (JUCE marks every window it makes with the process id); -1 without a
    display. Every open editor window, the host's frame and the plug-in's embedded view
    alike, is one or more of them, so a window left behind shows here, whatever other
    test processes do on the same display. Other processes' windows may vanish while
    the tree is walked: the process must tolerate X errors for vanished windows. */
int countWindowsOfThisProcess();

/** A window on the display and where it stands, in screen pixels (in its parent's
    pixels for a window below the top level). */
struct ScreenWindow
{
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;

    bool operator== (const ScreenWindow& other) const noexcept
    {
        return id == other.id && x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

/** Every window of this process at any depth, with where it stands in its parent; as
    tolerant of vanishing windows as countWindowsOfThisProcess. Empty without a display. */
std::vector<ScreenWindow> windowsOfThisProcess();

/** The largest top-level window on screen that belongs to process pid; id 0 when it
    has none (yet). */
ScreenWindow largestWindowOfProcess (int pid);

/** A click of the left mouse button at a point of the screen, as a user makes it. */
void clickOnScreen (int x, int y);

/** The window's pixels as they are on the display now; invalid without one. */
juce::Image captureWindow (const ScreenWindow& window);

} // namespace halcyra::test
