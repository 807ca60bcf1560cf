#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace halcyra::test
{

/** A mouse event on the component at the point (its own coordinates), from the main
    mouse source, as JUCE would deliver it. */
juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numberOfClicks = 1);

/** The component and its children painted into a new ARGB image of its size with
    JUCE's software renderer. */
juce::Image renderComponent (juce::Component& component);

/** Writes the image as build/screenshots/<name>.png for a reviewer to look at. */
void saveScreenshot (const juce::Image& image, const juce::String& name);

/** Whether each of the colours' four channels lies within tolerance of the other's. */
::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance = 2);

/** Delivers every message waiting on the message thread's queue (JUCE posts some
    component notifications, such as a text editor's focus loss, as messages). */
void dispatchPendingMessages();

/** The pixel whose area holds the point. */
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point);

} // namespace halcyra::test
