#include "EditorTestSupport.h"
#include "FiniteCheckingRenderer.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomViewColours.h"
#include "RoomViewFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // The room view's size in the editor's default window.
    constexpr int defaultWidth = 562;
    constexpr int defaultHeight = 374;

    /** A 4 x 4 m room in a 236 x 236 view: 50 pixels to the metre, room point (x, y)
        at (18 + 50x, 218 - 50y). Spots on layer 0 at the corners of (1..3, 1..3);
        sources A (1, 2) at (68, 118), B (3, 2) at (168, 118), C (2, 3.5) at (118, 43). */
    TestBankSpec squareRoom()
    {
        TestBankSpec spec;
        spec.numPositions = 4;
        spec.numSources = 3;
        spec.box[0] = 0.0f; spec.box[1] = 4.0f; spec.box[2] = 0.0f; spec.box[3] = 4.0f;
        spec.micPositions = { { 1, 1, 1 }, { 3, 1, 1 }, { 1, 3, 1 }, { 3, 3, 1 } };
        spec.sourcePositions = { { 1, 2, 1.5f }, { 3, 2, 1.5f }, { 2, 3.5f, 1.5f } };
        return spec;
    }

    class RoomViewPaintingTest : public RoomViewFixture
    {
    protected:
        /** The floor's own colour at screen row y of the square room's plot. */
        static juce::Colour floorAt (float y)
        {
            return RoomViewColours::floorTop.interpolatedWith (RoomViewColours::floorBottom, (y + 0.5f - 18.0f) / 200.0f);
        }
    };

    /** How many pixels within a glide ring's reach of centre (its radius runs from 10
        to 25 pixels) are bluer in glide than in still. */
    int ringPixels (const juce::Image& glide, const juce::Image& still, juce::Point<float> centre)
    {
        auto count = 0;

        for (int y = 0; y < glide.getHeight(); ++y)
        {
            for (int x = 0; x < glide.getWidth(); ++x)
            {
                const auto distance = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });

                if (distance >= 8.0f && distance <= 27.0f && glide.getPixelAt (x, y).getBlue() >= still.getPixelAt (x, y).getBlue() + 6)
                    ++count;
            }
        }

        return count;
    }

    bool regionsDiffer (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region)
    {
        for (int y = region.getY(); y < region.getBottom(); ++y)
            for (int x = region.getX(); x < region.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;

        return false;
    }
}

TEST_F (RoomViewPaintingTest, TheViewsColoursComeFromThePalette)
{
    using namespace RoomViewColours;
    const std::pair<juce::Colour, juce::uint32> fixed[] = {
        { viewBackground, 0xff0b0e13 }, { floorTop, 0xff171d27 }, { gridLine, 0x12ffffff },
        { activeSpot, 0xff3f9dff }, { micColour, 0xff3f9dff }, { selectedSource, 0xffe8843a },
        { idleSource, 0xff8a94a2 }, { dimLabel, 0xff8a94a2 }, { brightLabel, 0xffe7ecf3 },
    };

    for (const auto& [colour, argb] : fixed)
        EXPECT_EQ (colour.getARGB(), argb);

    EXPECT_EQ (floorBottom, Theme::surface.darker (0.5f));
    EXPECT_EQ (roomRim, Theme::outline.brighter (0.35f));
    EXPECT_EQ (idleSpot, Theme::accent.withAlpha (0.4f));
}

TEST_F (RoomViewPaintingTest, DrawsBackdropFloorSourcesAndMicrophoneWhereTheMappingsPutThem)
{
    useRoom (squareRoom());
    view.setSize (236, 236);
    setParameter (processor, ParameterIds::height, 0.0f);
    const auto image = renderComponent (view);
    saveScreenshot (image, "room-view-square-room");

    // The backdrop: its outer colour beyond the radial gradient's radius.
    EXPECT_TRUE (coloursNear (image.getPixelAt (0, 235), RoomViewColours::viewBackground.darker (0.45f), 1));
    // Inside the radius, outside the floor: the gradient's colour at that distance.
    const juce::ColourGradient backdrop (RoomViewColours::viewBackground.brighter (0.03f), 118.0f, 236.0f * 0.3f,
                                         RoomViewColours::viewBackground.darker (0.45f), 118.0f, 236.0f, true);
    const auto d = juce::Point<float> (118.5f, 8.5f).getDistanceFrom ({ 118.0f, 70.8f });
    EXPECT_TRUE (coloursNear (image.getPixelAt (118, 8), backdrop.getColourAtPosition (d / (0.7f * 236.0f)), 2));

    // Both ends of the floor's gradient, away from grid, shadow and markers.
    EXPECT_TRUE (coloursNear (image.getPixelAt (40, 30), floorAt (30.0f), 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (100, 200), floorAt (200.0f), 2));

    // Source A is selected and B is not; both bodies sit on the mapped points.
    const auto underA = floorAt (113.0f).overlaidWith (RoomViewColours::micColour.withAlpha (0.055f));
    EXPECT_TRUE (coloursNear (image.getPixelAt (66, 113), underA.overlaidWith (RoomViewColours::selectedSource.withAlpha (0.92f)), 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (166, 113), underA.overlaidWith (RoomViewColours::idleSource.withAlpha (0.5f)), 3));

    // The microphone's capsule at micX = micY = 0.5, the middle of the plot.
    EXPECT_TRUE (coloursNear (image.getPixelAt (121, 114), RoomViewColours::micColour, 0));
}

TEST_F (RoomViewPaintingTest, OnlyTheAudibleSpotOfTheShownLayerIsFilled)
{
    useRoom (squareRoom());
    view.setSize (236, 236);
    setParameter (processor, ParameterIds::height, 0.0f);

    processor.activePositionIndex = 0;   // at (1, 1): screen (68, 168)
    auto image = renderComponent (view);
    EXPECT_TRUE (coloursNear (image.getPixelAt (68, 168), RoomViewColours::activeSpot, 0));
    EXPECT_FALSE (coloursNear (image.getPixelAt (168, 168), RoomViewColours::activeSpot, 60));

    processor.activePositionIndex = -1;
    image = renderComponent (view);
    EXPECT_FALSE (coloursNear (image.getPixelAt (68, 168), RoomViewColours::activeSpot, 60));

    // The same spot is not drawn at all while another layer is shown.
    auto spec = squareRoom();
    spec.numHeights = 2;
    spec.positionHeight = { 1, 0, 0, 0 };
    useRoom (spec);
    processor.activePositionIndex = 0;
    image = renderComponent (view);
    EXPECT_FALSE (coloursNear (image.getPixelAt (68, 168), RoomViewColours::activeSpot, 60));
}

TEST_F (RoomViewPaintingTest, AMovingRingCirclesTheMicrophoneOnlyWhileAGlideRuns)
{
    useRoom (squareRoom());
    view.setSize (236, 236);
    // Up and to the right of the microphone, where the ring passes and nothing else moves.
    const juce::Rectangle<int> ringRegion (121, 93, 25, 23);

    const auto still = renderComponent (view);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_FALSE (regionsDiffer (still, renderComponent (view), ringRegion));

    // The ring fades as it widens; of two frames 100 ms apart at least one shows it.
    processor.engine.crossfading = true;
    const auto first = renderComponent (view);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const auto second = renderComponent (view);
    processor.engine.crossfading = false;

    EXPECT_TRUE (regionsDiffer (still, first, ringRegion) || regionsDiffer (still, second, ringRegion));
}

TEST_F (RoomViewPaintingTest, ARoomThatFailedToLoadShowsOnlyTheMessage)
{
    processor.currentRoom = nullptr;
    view.setSize (defaultWidth, defaultHeight);
    view.updateWorldBounds();
    const auto image = renderComponent (view);
    saveScreenshot (image, "room-view-failed");

    auto sawMessage = false;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel == RoomViewColours::viewBackground)
                continue;

            // Anything else is the text: orangered blended into the background.
            EXPECT_TRUE (pixel.getRed() >= RoomViewColours::viewBackground.getRed()
                         && pixel.getBlue() <= RoomViewColours::viewBackground.getBlue()) << x << ", " << y;
            EXPECT_TRUE (std::abs (x - defaultWidth / 2) < 120 && std::abs (y - defaultHeight / 2) < 12) << x << ", " << y;
            sawMessage = sawMessage || coloursNear (pixel, juce::Colours::orangered, 8);
        }
    }

    EXPECT_TRUE (sawMessage);
}

TEST_F (RoomViewPaintingTest, DegenerateRoomsDrawWithoutANonFiniteCoordinate)
{
    struct Case { const char* name; std::function<void (TestBankSpec&)> change; };
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { "one spot, one source, one layer", [] (TestBankSpec& s)
          {
              s.numPositions = 1; s.numSources = 1;
              s.micPositions = { { 2, 2, 1 } }; s.sourcePositions = { { 1, 1, 1 } };
          } },
        { "all spots and sources on one point", [] (TestBankSpec& s)
          {
              for (auto& p : s.micPositions) p = { 2, 2, 1 };
              for (auto& p : s.sourcePositions) p = { 2, 2, 1 };
          } },
        { "a box of zero size", [] (TestBankSpec& s)
          {
              s.box[1] = s.box[0]; s.box[3] = s.box[2];
              s.micPositions = { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } };
              s.sourcePositions = { { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 } };
          } },
        { "coordinates that are not finite", [nan, inf] (TestBankSpec& s)
          {
              s.box[0] = -inf; s.box[3] = nan;
              s.micPositions[1] = { nan, 1, 1 }; s.micPositions[2] = { inf, -inf, 1 };
              s.sourcePositions[0] = { nan, nan, nan }; s.sourcePositions[2] = { 1, inf, 1 };
          } },
        { "a huge room far from the origin", [] (TestBankSpec& s)
          {
              s.box[0] = -1.0e30f; s.box[1] = 1.0e30f; s.box[2] = 1.0e8f; s.box[3] = 1.0e8f + 5.0f;
          } },
    };

    for (const auto& c : cases)
    {
        auto spec = squareRoom();
        c.change (spec);
        useRoom (spec);

        for (const auto& [width, height] : { std::pair { defaultWidth, defaultHeight }, { 37, 37 }, { 10, 300 }, { 1, 1 } })
        {
            view.setSize (width, height);
            processor.activePositionIndex = 0;
            juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            FiniteCheckingRenderer renderer (image);
            juce::Graphics g (renderer);
            view.paint (g);
            EXPECT_TRUE (renderer.nonFiniteCalls.isEmpty())
                << c.name << " at " << width << " x " << height << ": " << renderer.nonFiniteCalls.joinIntoString (", ");
        }
    }
}

//==============================================================================
TEST_F (RoomViewPaintingTest, BuiltInRoomScreenshots)
{
    view.setSize (defaultWidth, defaultHeight);
    processor.prepareToPlay (48000.0, 512);
    processor.timerCallback();

    const auto centre = renderComponent (view);
    saveScreenshot (centre, "room-view-built-in");
    const auto mic = view.worldToScreen (view.getWorldBounds().getCentreX(), view.getWorldBounds().getCentreY());
    EXPECT_TRUE (coloursNear (pixelAt (centre, mic + juce::Point<float> (3.0f, -3.5f)), RoomViewColours::micColour, 0));

    // A real glide: the microphone moves, the position feed loads the new response and
    // one block starts the crossfade.
    setParameter (processor, ParameterIds::micX, 0.25f);
    setParameter (processor, ParameterIds::micY, 0.7f);
    setParameter (processor, ParameterIds::source, 3.0f);
    processor.timerCallback();
    auto block = noiseBuffer (2, 512, 1);
    process (processor, block);
    ASSERT_TRUE (processor.engine.crossfading.load());

    // A ring widens around the microphone's new place, fading as it goes: of two frames
    // half its 2/3 s period apart, one shows it clearly. Each frame is compared with the
    // same view drawn at once without the glide.
    const auto& w = view.getWorldBounds();
    const auto movedMic = view.worldToScreen (w.getX() + 0.25f * w.getWidth(), w.getY() + 0.7f * w.getHeight());
    auto clearest = 0;

    for (int frame = 0; frame < 2; ++frame)
    {
        if (frame > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (333));

        const auto glide = renderComponent (view);
        processor.engine.crossfading = false;
        const auto still = renderComponent (view);
        processor.engine.crossfading = true;
        clearest = juce::jmax (clearest, ringPixels (glide, still, movedMic));

        if (frame == 0)
            saveScreenshot (glide, "room-view-built-in-glide");
    }

    // A ring at least 10 pixels across, 1.6 pixels wide, covers some 100 pixels.
    EXPECT_GT (clearest, 60);
    processor.releaseResources();
}
