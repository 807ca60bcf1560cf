#pragma once

namespace halcyra::test
{

/** How many windows exist on the X display, at any depth below the root; -1 without
    a display. Every open editor window, the host's frame and the plug-in's embedded
    view alike, is one or more of them, so a window left behind shows here. */
int countWindowsOnDisplay();

} // namespace halcyra::test
