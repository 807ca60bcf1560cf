#pragma once

namespace halcyra::test
{

/** Prepares a virtual display without a window manager for JUCE's windows: creates
    the atoms a window manager would, and reports any X error as a test failure
    instead of letting Xlib end the process. Does nothing without a display. */
void reportXErrorsAsFailures();

} // namespace halcyra::test
