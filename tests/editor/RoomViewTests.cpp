/*
 * Tests how the room view maps between metres and pixels and how it turns mouse input into host
 * parameter changes. A fixture loads a small square room from a test bank spec, then feeds the
 * view's mouse handlers synthetic events at chosen pixels. A ParameterRecorder logs each gesture
 * begin, value and end that the processor reports. The expected values come from the room's fixed
 * geometry: a 236-pixel view, an 18-pixel margin and 50 pixels per metre, so many expectations are
 * hand-derived numbers.
 */
#include "EditorTestSupport.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ParameterRecorder.h"
#include "ProcessorTestSupport.h"
#include "RoomViewFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    using Names = std::vector<std::string>;

    /** A 4 x 4 m room shown in a 236 x 236 view: the plot is (18, 18, 200, 200), 50
        pixels to the metre, and room point (x, y) lies at (18 + 50x, 218 - 50y).
        Layer 0 has spots at the corners of (1..3, 1..3), layer 1 one spot at (2, 2),
        layer 2 none. Sources: A (1, 2) at (68, 118), B (3, 2) at (168, 118), C (2, 3.5)
        at (118, 43). */
    TestBankSpec squareRoom()
    {
        // Five spots, three sources and three height layers; layer 2 gets no spot, which lets
        // tests reach the case of a layer with nothing measured.
        TestBankSpec spec;
        spec.numPositions = 5;
        spec.numSources = 3;
        spec.numHeights = 3;
        // box[0] and box[1] bound x and box[2] and box[3] bound y, as the zero-width case below
        // shows by setting the first pair equal.
        spec.box[0] = 0.0f; spec.box[1] = 4.0f; spec.box[2] = 0.0f; spec.box[3] = 4.0f;
        spec.micPositions = { { 1, 1, 1 }, { 3, 1, 1 }, { 1, 3, 1 }, { 3, 3, 1 }, { 2, 2, 2 } };
        // The height layer of each spot, index for index with micPositions: four on layer 0 and
        // the fifth on layer 1.
        spec.positionHeight = { 0, 0, 0, 0, 1 };
        spec.sourcePositions = { { 1, 2, 1.5f }, { 3, 2, 1.5f }, { 2, 3.5f, 1.5f } };
        return spec;
    }

    // Every test starts from a 236 x 236 view showing squareRoom, so the pixel numbers in the
    // comments and cases hold unless a test resizes or reloads.
    class RoomViewTest : public RoomViewFixture
    {
    protected:
        RoomViewTest()
        {
            view.setSize (236, 236);
            useRoom (squareRoom());
        }

        // The handlers are called directly with events built at a view-relative point, so no real
        // mouse or desktop is needed.
        void press (juce::Point<float> p)  { view.mouseDown (mouseEventAt (view, p)); }
        void drag (juce::Point<float> p)   { view.mouseDrag (mouseEventAt (view, p)); }
        void release (juce::Point<float> p) { view.mouseUp (mouseEventAt (view, p)); }

        // The height parameter holds a layer index, written as a float.
        void setHeight (int layer) { setParameter (processor, ParameterIds::height, (float) layer); }
    };
}

//==============================================================================
TEST_F (RoomViewTest, WorldBoundsAreTheBoxWidenedToHoldEveryMarker)
{
    // Each case edits a fresh copy of squareRoom; the markers are padded by 0.05 m beyond their
    // extent before the box is widened. A spot at x = 4 gives a width of 4.05, and a source at y =
    // -1 pulls the bottom to -1.05.
    struct Case { const char* name; std::function<void (TestBankSpec&)> change; juce::Rectangle<float> expected; };
    const Case cases[] = {
        { "markers well inside", [] (TestBankSpec&) {}, { 0.0f, 0.0f, 4.0f, 4.0f } },
        { "a spot on the right wall", [] (TestBankSpec& s) { s.micPositions[1].x = 4.0f; }, { 0.0f, 0.0f, 4.05f, 4.0f } },
        { "a source outside, below", [] (TestBankSpec& s) { s.sourcePositions[2].y = -1.0f; }, { 0.0f, -1.05f, 4.0f, 5.05f } },
        { "a box of zero width", [] (TestBankSpec& s)
          {
              // With every marker at x = 2, the x extent is 1.95 to 2.05, and y runs from the
              // spots at 1 to source C at 3.5, padded to 0.95 to 3.55.
              s.box[0] = s.box[1] = 2.0f;
              for (auto& p : s.micPositions) p.x = 2.0f;
              for (auto& p : s.sourcePositions) p.x = 2.0f;
          },
          { 1.95f, 0.95f, 0.1f, 2.6f } },  // an empty box gives way to the markers
        { "a box that is not finite", [] (TestBankSpec& s)
          {
              // The infinite box is dropped in favour of the markers, and the NaN spot coordinate
              // is skipped. The finite x values then run from 1 to 3, giving 0.95 with width 2.1.
              s.box[1] = std::numeric_limits<float>::infinity();
              s.micPositions[0].x = std::numeric_limits<float>::quiet_NaN();
          },
          { 0.95f, 0.95f, 2.1f, 2.6f } },
    };

    for (const auto& c : cases)
    {
        auto spec = squareRoom();
        c.change (spec);
        // Loading the spec recomputes the world bounds read just after.
        useRoom (spec);
        const auto w = view.getWorldBounds();
        EXPECT_NEAR (w.getX(), c.expected.getX(), 1.0e-5f) << c.name;
        EXPECT_NEAR (w.getY(), c.expected.getY(), 1.0e-5f) << c.name;
        EXPECT_NEAR (w.getWidth(), c.expected.getWidth(), 1.0e-5f) << c.name;
        EXPECT_NEAR (w.getHeight(), c.expected.getHeight(), 1.0e-5f) << c.name;
    }

    // With no room at all the view falls back to a unit square, so the mappings still have a
    // non-zero extent.
    useNoRoom();
    EXPECT_EQ (view.getWorldBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f));
}

TEST_F (RoomViewTest, TheBuiltInRoomIsShownAsItsBox)
{
    // Setting currentRoom directly does not refresh the view, so updateWorldBounds is called by
    // hand before reading.
    processor.currentRoom = builtIn;
    view.updateWorldBounds();
    EXPECT_EQ (view.getWorldBounds(), juce::Rectangle<float> (builtIn->xMin, builtIn->yMin,
                                                              builtIn->xMax - builtIn->xMin, builtIn->yMax - builtIn->yMin));
}

TEST_F (RoomViewTest, PlotAreaLetterBoxesTheWorldInsideAnEighteenPixelMargin)
{
    struct Case { int width, height; juce::Rectangle<float> plot; };
    // The inset is the size less 36 pixels, made square and centred. For 436 x 236 the inset is
    // 400 x 200, so the square of 200 starts 100 pixels further right, at 118. Sizes under 36
    // clamp the inset at zero.
    const Case cases[] = {
        { 236, 236, { 18, 18, 200, 200 } },
        { 436, 236, { 118, 18, 200, 200 } },  // wider than the world: centred horizontally
        { 236, 436, { 18, 118, 200, 200 } },  // taller: centred vertically
        { 37, 100,  { 18, 18, 1, 64 } },      // an inset of 1 pixel or less is not letter-boxed
        { 100, 37,  { 18, 18, 64, 1 } },
        { 20, 20,   { 18, 18, 0, 0 } },
        { 0, 0,     { 18, 18, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        view.setSize (c.width, c.height);
        EXPECT_EQ (view.getPlotArea(), c.plot) << c.width << " x " << c.height;
    }
}

TEST_F (RoomViewTest, MappingsTurnMetresIntoPixelsWithYUpAndBack)
{
    struct Case { juce::Point<float> world, screen; };
    const Case cases[] = {
        { { 0.0f, 0.0f }, { 18.0f, 218.0f } },
        { { 4.0f, 4.0f }, { 218.0f, 18.0f } },
        { { 1.0f, 2.0f }, { 68.0f, 118.0f } },
        { { 3.0f, 0.5f }, { 168.0f, 193.0f } },
    };

    for (const auto& c : cases)
    {
        // The cases are exact round trips: (3, 0.5) maps to 18 + 150 = 168 and 218 - 25 = 193, and
        // back again.
        EXPECT_EQ (view.worldToScreen (c.world.x, c.world.y), c.screen);
        EXPECT_EQ (view.screenToWorld (c.screen), c.world);
    }

    // Degenerate sizes never divide by zero.
    for (const auto size : { 0, 1, 20, 37 })
    {
        // Sizes 0, 1, 20 and 37 give plot sides of 0 or 1 pixel, where a naive metres-per-pixel
        // ratio would divide by zero.
        view.setSize (size, size);
        const auto s = view.worldToScreen (3.0f, 1.0f);
        const auto w = view.screenToWorld ({ 5.0f, 5.0f });
        EXPECT_TRUE (std::isfinite (s.x) && std::isfinite (s.y) && std::isfinite (w.x) && std::isfinite (w.y)) << size;
    }
}

TEST_F (RoomViewTest, HeightIndexIsTheParameterLimitedToTheRoomsLayers)
{
    struct Case { int heights; int parameter; int expected; };
    // The parameter is clamped to heights - 1, so 2 with two layers reads 1, and anything with one
    // layer reads 0.
    const Case cases[] = { { 3, 0, 0 }, { 3, 2, 2 }, { 2, 2, 1 }, { 1, 2, 0 }, { 1, 1, 0 } };

    for (const auto& c : cases)
    {
        auto spec = squareRoom();
        spec.numHeights = c.heights;
        // All spots go on layer 0, so every layer index stays valid even with a single layer.
        spec.positionHeight = { 0, 0, 0, 0, 0 };
        useRoom (spec);
        setHeight (c.parameter);
        EXPECT_EQ (view.getHeightIndex(), c.expected) << c.heights << " layers, height " << c.parameter;
    }
}

TEST_F (RoomViewTest, MeasuredAreaIsThePaddedBoxOfOneLayersSpots)
{
    // Four spots spread over 2 m: padded by 4 % of that; one spot: by the 0.05 m floor;
    // no spot: the whole world.
    const std::pair<int, juce::Rectangle<float>> cases[] = {
        { 0, { 0.92f, 0.92f, 2.16f, 2.16f } },
        { 1, { 1.95f, 1.95f, 0.1f, 0.1f } },
        { 2, { 0.0f, 0.0f, 4.0f, 4.0f } },
    };

    // Layer 0 spans 1 to 3 m, and 4 % of 2 m is 0.08, giving 0.92 with width 2.16. Layer 1's lone
    // spot at 2 gets the 0.05 floor, giving 1.95 with width 0.1. Layer 2 returns the world box.
    for (const auto& [layer, expected] : cases)
    {
        const auto area = view.getMeasuredArea (layer);
        EXPECT_NEAR (area.getX(), expected.getX(), 1.0e-5f) << layer;
        EXPECT_NEAR (area.getY(), expected.getY(), 1.0e-5f) << layer;
        EXPECT_NEAR (area.getWidth(), expected.getWidth(), 1.0e-5f) << layer;
        EXPECT_NEAR (area.getHeight(), expected.getHeight(), 1.0e-5f) << layer;
    }
}

TEST_F (RoomViewTest, ASourceIsHitWithinFifteenPixelsAndTiesGoToTheLowerIndex)
{
    // The hit test is strictly under 15 pixels. 82.9 is 14.9 from A and hits, 83.0 is exactly 15
    // and misses. The same holds vertically around B at (168, 118).
    EXPECT_EQ (view.findSourceAt ({ 68.0f, 118.0f }), 0);
    EXPECT_EQ (view.findSourceAt ({ 82.9f, 118.0f }), 0);
    EXPECT_EQ (view.findSourceAt ({ 83.0f, 118.0f }), -1);
    EXPECT_EQ (view.findSourceAt ({ 168.0f, 103.0f }), -1);
    EXPECT_EQ (view.findSourceAt ({ 168.0f, 103.1f }), 1);

    // A at (68, 118) and B at (93, 118) lie 12.5 pixels either side of (80.5, 118).
    auto spec = squareRoom();
    // Moving B to x = 1.5 puts it at pixel 93, within 25 pixels of A. This creates an exact tie at
    // the midpoint.
    spec.sourcePositions = { { 1.0f, 2.0f, 1.5f }, { 1.5f, 2.0f, 1.5f }, { 3.0f, 3.0f, 1.5f } };
    useRoom (spec);
    EXPECT_EQ (view.findSourceAt ({ 80.5f, 118.0f }), 0);
    // A shift of 0.1 pixel makes B nearer (12.4 against 12.6), so the lower index wins only on an
    // exact tie.
    EXPECT_EQ (view.findSourceAt ({ 80.6f, 118.0f }), 1);
}

//==============================================================================
TEST_F (RoomViewTest, APressOnTheFloorOpensBothGesturesAndPlacesTheMicrophone)
{
    ParameterRecorder host (processor);
    // Setting the height itself reaches the recorder, so the log is cleared before the press is
    // checked.
    setHeight (0);
    host.events.clear();

    // Pixel (118, 118) is room point (2, 2), half of the 4 m world on each axis. Both gestures
    // open before either value is written.
    press ({ 118.0f, 118.0f });
    EXPECT_EQ (host.eventNames(), (Names { "begin micX", "begin micY", "micX", "micY" }));
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIds::micX), 0.5f);
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIds::micY), 0.5f);

    host.events.clear();
    // (143, 93) is room point (2.5, 2.5), inside layer 0's measured area, so it is written
    // unclamped as 2.5 / 4 = 0.625.
    drag ({ 143.0f, 93.0f });
    EXPECT_EQ (host.eventNames(), (Names { "micX", "micY" }));
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIds::micX), 0.625f);
    EXPECT_FLOAT_EQ (parameterValue (processor, ParameterIds::micY), 0.625f);

    host.events.clear();
    release ({ 143.0f, 93.0f });
    EXPECT_EQ (host.eventNames(), (Names { "end micX", "end micY" }));

    // The drag is over: further drags write nothing.
    host.events.clear();
    // After mouseUp no gesture is open, and the drag is ignored rather than writing values outside
    // a gesture.
    drag ({ 100.0f, 100.0f });
    EXPECT_TRUE (host.events.empty());
}

TEST_F (RoomViewTest, ADragLeavingTheViewHoldsTheMicrophoneOnTheMeasuredAreasEdge)
{
    setHeight (0);
    press ({ 118.0f, 118.0f });
    // (-50, 300) maps to about (-1.36, -1.64) m, and both are held at the measured area's lower
    // edge of 0.92 m, a fraction of 0.23.
    drag ({ -50.0f, 300.0f });
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micX), 0.92f / 4.0f, 1.0e-6f);
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micY), 0.92f / 4.0f, 1.0e-6f);

    // Far up and to the right clamps to the upper edge 0.92 + 2.16 = 3.08 m.
    drag ({ 1000.0f, -1000.0f });
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micX), 3.08f / 4.0f, 1.0e-6f);
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micY), 3.08f / 4.0f, 1.0e-6f);
    release ({ 1000.0f, -1000.0f });

    // On a layer without spots the whole view is open.
    setHeight (2);
    // Layer 2 has no spots, so the limit is the whole world. (30, 30) is (0.24, 3.76) m, that is
    // 12 / 200 and 188 / 200 of the plot.
    press ({ 30.0f, 30.0f });
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micX), 12.0f / 200.0f, 1.0e-6f);
    EXPECT_NEAR (parameterValue (processor, ParameterIds::micY), 188.0f / 200.0f, 1.0e-6f);
    release ({ 30.0f, 30.0f });

    // Where the measured area reaches past the world, the fraction stops at 0.
    auto spec = squareRoom();
    // Spots at x = 0.05 and 3 span 2.95 m, so the 4 % pad (0.118 m) puts the left edge at -0.068,
    // outside the world. A clamped point there would give a negative fraction, which is held at 0.
    spec.micPositions[0].x = spec.micPositions[2].x = 0.05f;
    useRoom (spec);
    setHeight (0);
    press ({ -40.0f, 118.0f });
    EXPECT_EQ (parameterValue (processor, ParameterIds::micX), 0.0f);
    release ({ -40.0f, 118.0f });
}

TEST_F (RoomViewTest, APressOnASourceSelectsItInAGestureOfItsOwnAndStartsNoDrag)
{
    ParameterRecorder host (processor);

    // (170, 120) lies about 2.8 pixels from B, so source 1 is chosen. Its whole gesture opens and
    // closes within the press.
    press ({ 170.0f, 120.0f });
    EXPECT_EQ (host.eventNames(), (Names { "begin source", "source", "end source" }));
    EXPECT_EQ (parameterValue (processor, ParameterIds::source), 1.0f);

    host.events.clear();
    drag ({ 100.0f, 100.0f });
    release ({ 100.0f, 100.0f });
    EXPECT_TRUE (host.events.empty());
    // The microphone keeps its value from before the press, so the following drag did not move it.
    EXPECT_EQ (parameterValue (processor, ParameterIds::micX), 0.5f);
}

TEST_F (RoomViewTest, ADoubleClickSelectsTheNearestSourceAnywhere)
{
    ParameterRecorder host (processor);
    // (118, 70) is 27 pixels from C, outside the 15-pixel hit radius. A double click still takes
    // the nearest source, C, with A and B about 69 pixels away.
    view.mouseDoubleClick (mouseEventAt (view, { 118.0f, 70.0f }, 2));
    EXPECT_EQ (host.eventNames(), (Names { "begin source", "source", "end source" }));
    EXPECT_EQ (parameterValue (processor, ParameterIds::source), 2.0f);

    // With one source there is nothing to choose.
    auto spec = squareRoom();
    spec.numSources = 1;
    spec.sourcePositions.resize (1);
    useRoom (spec);
    host.events.clear();
    view.mouseDoubleClick (mouseEventAt (view, { 118.0f, 70.0f }, 2));
    EXPECT_TRUE (host.events.empty());
}

TEST_F (RoomViewTest, TheWheelStepsTheLayerByItsDirectionOnly)
{
    ParameterRecorder host (processor);
    const auto wheel = [this] (float deltaY)
    {
        // deltaX is set to show that only the vertical delta is read.
        juce::MouseWheelDetails details {};
        details.deltaX = 0.3f;
        details.deltaY = deltaY;
        view.mouseWheelMove (mouseEventAt (view, { 100.0f, 100.0f }), details);
    };

    setHeight (1);
    host.events.clear();

    // A tiny positive delta still moves one whole layer up, from 1 to 2.
    wheel (0.01f);
    EXPECT_EQ (parameterValue (processor, ParameterIds::height), 2.0f);
    EXPECT_EQ (host.eventNames(), (Names { "begin height", "height", "end height" }));

    // On the top layer the same layer is written again, in a gesture.
    host.events.clear();
    wheel (5.0f);
    EXPECT_EQ (parameterValue (processor, ParameterIds::height), 2.0f);
    EXPECT_EQ (host.eventNames(), (Names { "begin height", "height", "end height" }));

    // Three steps down from 2 reach 0 after two; the third stays at the bottom layer.
    wheel (-0.5f);
    wheel (-0.5f);
    wheel (-0.5f);
    EXPECT_EQ (parameterValue (processor, ParameterIds::height), 0.0f);

    host.events.clear();
    // A zero or NaN delta has no direction and opens no gesture.
    wheel (0.0f);
    wheel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (host.events.empty());
}

TEST_F (RoomViewTest, WithoutALoadedRoomTheMouseChangesNothing)
{
    useNoRoom();
    ParameterRecorder host (processor);

    // Points inside, at the corner and well outside the view each run every handler, and none of
    // them may reach the processor.
    for (const auto& p : { juce::Point<float> (0.0f, 0.0f), { 118.0f, 118.0f }, { -10.0f, 500.0f } })
    {
        press (p);
        drag (p + juce::Point<float> (5.0f, 5.0f));
        release (p);
        view.mouseDoubleClick (mouseEventAt (view, p, 2));
        juce::MouseWheelDetails details {};
        details.deltaY = 1.0f;
        view.mouseWheelMove (mouseEventAt (view, p), details);
    }

    EXPECT_TRUE (host.events.empty());
}

TEST_F (RoomViewTest, ANinthSourceIsWrittenAsTheLastTheParameterHolds)
{
    auto spec = squareRoom();
    spec.numSources = 9;
    spec.sourcePositions.clear();

    // Sources sit every 0.4 m from 0.2, so the ninth, index 8, is at x = 3.4. Its nearest
    // neighbour is 20 pixels away, so the press hits it alone.
    for (int i = 0; i < 9; ++i)
        spec.sourcePositions.push_back ({ 0.4f * (float) i + 0.2f, 0.3f, 1.5f });

    useRoom (spec);
    const auto ninth = view.worldToScreen (3.4f, 0.3f);
    press (ninth);
    // Index 8 is beyond what the source parameter holds, so the highest value it accepts, 7, is
    // written instead.
    EXPECT_EQ (parameterValue (processor, ParameterIds::source), 7.0f);
}
