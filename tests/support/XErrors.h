#pragma once

namespace halcyra::test
{

/** What to make of an X error for a window that no longer exists. */
enum class VanishedWindows
{
    fail,
    /** For a process that hosts a plug-in: its windows and the host's are torn down over
        two connections, which race by nature (JUCE itself ignores these errors). */
    tolerate
};

/** Prepares a virtual display without a window manager for JUCE's windows: creates
    the atoms a window manager would, and reports any X error as a test failure
    instead of letting Xlib end the process. Does nothing without a display. */
void reportXErrorsAsFailures (VanishedWindows vanishedWindows = VanishedWindows::fail);

} // namespace halcyra::test
