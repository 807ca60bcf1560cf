#include "XErrors.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// JUCE is initialised once for the whole run: the message manager exists on the main
// thread, as it does in a host.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    halcyra::test::reportXErrorsAsFailures();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
