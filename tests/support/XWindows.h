#pragma once

namespace halcyra::test
{

/** How many windows on the X display, at any depth below the root, belong to this
    process (JUCE marks every window it makes with the process id); -1 without a
    display. Every open editor window, the host's frame and the plug-in's embedded view
    alike, is one or more of them, so a window left behind shows here, whatever other
    test processes do on the same display. */
int countWindowsOfThisProcess();

} // namespace halcyra::test
