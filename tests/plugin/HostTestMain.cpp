#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE is initialised once for the whole run and the main thread is its message thread,
// the thread from which a host creates, configures and saves plug-ins and opens their
// editors.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    halcyra::test::reportXErrorsAsFailures (halcyra::test::VanishedWindows::tolerate);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
