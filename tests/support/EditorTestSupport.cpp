/*
 * Helpers that stand in for a running GUI. They pump JUCE's message queue by hand, build mouse
 * events, paint components into software images and save them as PNGs, and compare colours channel
 * by channel.
 */
#include "EditorTestSupport.h"

#include <cmath>

namespace juce
{
    // JUCE's own step of its message loop on Linux; the tests run no loop of their own.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace halcyra::test
{

void dispatchPendingMessages()
{
    // With true, the call returns false once the queue is empty, which ends the loop; messages
    // posted while dispatching are delivered in the same loop.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<float> position, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The press happens now and at the same point, so the event carries no drag distance; the
    // component is both the event component and the originating one.
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {},
             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, numberOfClicks, false };
}

juce::Image renderComponent (juce::Component& component)
{
    // jmax keeps the image at least 1 by 1 for a zero-sized component, and the image starts
    // cleared to transparent.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (HALCYRA_SCREENSHOTS_DIR);
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    // FileOutputStream writes after any existing content, so an old screenshot is removed first.
    file.deleteFile();

    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk()) << file.getFullPathName();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    // Flooring picks the pixel containing the point: (3.7, 2.2) gives (3, 2), and -0.5 gives -1
    // rather than 0.
    return image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y));
}

} // namespace halcyra::test
