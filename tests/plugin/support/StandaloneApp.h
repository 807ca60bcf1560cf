#pragma once

#include "ChildProgram.h"
#include "XWindows.h"

#include <juce_graphics/juce_graphics.h>

namespace halcyra::host
{

/** The built standalone app, started as a user starts it, with a home folder of the
    test's own (so its settings file is the one the test wrote), and driven from outside
    through the X display: its window found, clicked and captured. */
class StandaloneApp final
{
public:
    /** Starts the program with HOME set to home; the rest of the environment is this
        process's (the display, the JACK server). */
    explicit StandaloneApp (const juce::File& home);

    /** Sends an interrupt if the app still runs, as a terminal's Ctrl+C does. */
    ~StandaloneApp();

    bool isRunning() const;

    /** Waits for the app's main window to be on screen; false on timeout. */
    bool waitForWindow (int timeoutMs);

    /** Clicks the left mouse button on the point given in the editor's own coordinates.
        The editor fills the window's content area and ends at its bottom. */
    void clickInEditor (juce::Point<int> point, int editorHeight);

    /** The window's pixels as they are on the display now. */
    juce::Image captureWindow() const;

    /** Asks the app to quit (an interrupt) and waits; its exit status, or -1 when it
        did not end in time or was ended by a signal. */
    int quit (int timeoutMs);

private:
    ChildProgram program;
    test::ScreenWindow window;

    JUCE_DECLARE_NON_COPYABLE (StandaloneApp)
};

} // namespace halcyra::host
