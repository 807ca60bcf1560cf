#include "StandaloneApp.h"

#include <csignal>

namespace halcyra::host
{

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
    // The app's largest top-level window on screen is its main window.
    for (auto waited = 0; waited < timeoutMs && program.isRunning(); waited += 100)
    {
        window = test::largestWindowOfProcess (program.getPid());

        if (window.id != 0)
            return true;

        juce::Thread::sleep (100);
    }

    return false;
}

void StandaloneApp::clickInEditor (juce::Point<int> point, int editorHeight)
{
    // The window's resizable border is 4 pixels wide; its title bar sits above the editor.
    constexpr int border = 4;
    test::clickOnScreen (window.x + border + point.x, window.y + window.height - border - editorHeight + point.y);
}

juce::Image StandaloneApp::captureWindow() const
{
    return test::captureWindow (window);
}

int StandaloneApp::quit (int timeoutMs)
{
    // JUCE's apps quit cleanly on an interrupt, as from a terminal's Ctrl+C.
    return program.stop (SIGINT, timeoutMs);
}

} // namespace halcyra::host
