/*
 * Draws and edits the floor plan of the current room. updateWorldBounds derives the shown area in
 * metres, getPlotArea letter-boxes it into the component, and worldToScreen and screenToWorld both
 * map through that same rectangle, so drawing and hit tests agree. The mouse handlers turn
 * presses, drags, double-clicks and wheel steps into parameter writes: a press on a source marker
 * selects it, and any other press starts a microphone drag whose gesture stays open until mouseUp.
 * The room, parameters and mirrors are read afresh at each call; only worldBounds and the drag
 * flag persist.
 */
#include "RoomView.h"

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"

#include <cmath>

namespace halcyra
{

namespace
{
    // Every spot and source stands at least this far inside the shown area, in metres.
    constexpr float markerMargin = 0.05f;
    // Pixels left free between the component's edge and the plot on every side.
    constexpr float plotMargin = 18.0f;
    // Measured in screen pixels, so the reach of a press on a source does not change with the
    // room's size.
    constexpr float sourceHitRadius = 15.0f;
    // Keeps an empty rectangle from dividing by zero in the mappings.
    constexpr float smallestExtent = 0.000001f;
}

RoomView::RoomView (HalcyraAudioProcessor& processor)
    : processorRef (processor)
{
    // Computed once here; a later change of room needs another call.
    updateWorldBounds();
    // The view takes clicks itself, and any child components take none.
    setInterceptsMouseClicks (true, false);
}

RoomView::~RoomView() = default;

void RoomView::updateWorldBounds()
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    // The unit square stays in place whenever no room is loaded or no usable area results.
    worldBounds = { 0.0f, 0.0f, 1.0f, 1.0f };

    if (room.loaded)
    {
        // A bank may hold any float: what is not finite is left out of the shown area,
        // so nothing infinite or NaN ever reaches the drawing.
        juce::Rectangle<float> area;

        // The room's box is used only when both its origin and its spans are finite; xMax at
        // infinity, for example, leaves it out.
        if (isFinite (room.xMin, room.yMin) && isFinite (room.xMax - room.xMin, room.yMax - room.yMin))
            area = { room.xMin, room.yMin, room.xMax - room.xMin, room.yMax - room.yMin };

        // Each finite point widens the area by a 0.1 m square centred on it: a spot at (4, 2) adds
        // (3.95, 1.95) to (4.05, 2.05).
        const auto include = [&area] (const Point3& p)
        {
            if (isFinite (p.x, p.y))
                area = area.getUnion ({ p.x - markerMargin, p.y - markerMargin, 2.0f * markerMargin, 2.0f * markerMargin });
        };

        for (const auto& p : room.micPositions)
            include (p);

        for (const auto& p : room.sourcePositions)
            include (p);

        // An area that stayed empty, or whose union overflowed to infinity, keeps the unit square.
        if (! area.isEmpty() && isFinite (area.getWidth(), area.getHeight()))
            worldBounds = area;
    }

    repaint();
}

juce::Rectangle<float> RoomView::getPlotArea() const
{
    const auto plot = getLocalBounds().toFloat().reduced (plotMargin);

    // A plot too small or a flat world skips letter-boxing, so the aspect ratio is never divided
    // by zero.
    if (plot.getWidth() <= 1.0f || plot.getHeight() <= 1.0f || worldBounds.getHeight() <= 0.0f)
        return plot;

    // One scale on both axes: letter-box the world inside the margin.
    const auto aspect = worldBounds.getWidth() / worldBounds.getHeight();

    // A plot wider than the world uses its full height and is narrowed and centred: a 400 by 200
    // plot with a 5 by 5 m world gets width 200.
    if (plot.getWidth() / plot.getHeight() > aspect)
    {
        const auto width = juce::jmax (0.0f, plot.getHeight() * aspect);
        return { plot.getCentreX() - width * 0.5f, plot.getY(), width, plot.getHeight() };
    }

    const auto height = juce::jmax (0.0f, plot.getWidth() / aspect);
    return { plot.getX(), plot.getCentreY() - height * 0.5f, plot.getWidth(), height };
}

juce::Point<float> RoomView::worldToScreen (float x, float y) const
{
    const auto plot = getPlotArea();
    const auto& w = worldBounds;

    // Screen y grows downward, so world y is flipped: w.getY() lands on the plot's bottom edge.
    return { plot.getX() + (x - w.getX()) / juce::jmax (w.getWidth(), smallestExtent) * plot.getWidth(),
             plot.getBottom() - (y - w.getY()) / juce::jmax (w.getHeight(), smallestExtent) * plot.getHeight() };
}

juce::Point<float> RoomView::screenToWorld (juce::Point<float> screenPoint) const
{
    const auto plot = getPlotArea();
    const auto& w = worldBounds;

    // The exact inverse of worldToScreen over the same plot area, so a press on a drawn marker
    // maps back to that marker's position.
    return { w.getX() + (screenPoint.x - plot.getX()) / juce::jmax (plot.getWidth(), smallestExtent) * w.getWidth(),
             w.getY() + (plot.getBottom() - screenPoint.y) / juce::jmax (plot.getHeight(), smallestExtent) * w.getHeight() };
}

int RoomView::getHeightIndex() const
{
    const auto value = (int) processorRef.parameters.getRawParameterValue (ParameterIds::height)->load();
    const auto numHeights = processorRef.getCurrentRoomOrEmpty().numHeights;

    // Clamped to the room's layers: the value 5 with 3 layers gives 2, and a room reporting no
    // layers still gives 0.
    return value < 0 ? 0 : juce::jmin (value, juce::jmax (1, numHeights) - 1);
}

juce::Rectangle<float> RoomView::getMeasuredArea (int layer) const
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    // These sentinels are replaced by the first finite spot; found records whether any spot
    // qualified.
    auto minX = 1.0e9f, minY = 1.0e9f, maxX = -1.0e9f, maxY = -1.0e9f;
    auto found = false;

    // Bounded by both vectors, so a bank whose lists differ in length is never read past the end
    // of either.
    for (size_t i = 0; i < room.micPositions.size() && i < room.positionHeight.size(); ++i)
    {
        const auto& p = room.micPositions[i];

        if (room.positionHeight[i] != layer || ! isFinite (p.x, p.y))
            continue;

        minX = juce::jmin (minX, p.x);
        maxX = juce::jmax (maxX, p.x);
        minY = juce::jmin (minY, p.y);
        maxY = juce::jmax (maxY, p.y);
        found = true;
    }

    if (! found)
        return worldBounds;

    // A few per cent of the spread, and never less than the markers' own margin.
    const auto padX = juce::jmax (0.04f * (maxX - minX), markerMargin);
    const auto padY = juce::jmax (0.04f * (maxY - minY), markerMargin);

    return { minX - padX, minY - padY, maxX - minX + 2.0f * padX, maxY - minY + 2.0f * padY };
}

bool RoomView::isFinite (float x, float y) noexcept
{
    return std::isfinite (x) && std::isfinite (y);
}

int RoomView::findNearestSource (juce::Point<float> screenPoint, float limit, int noneFound) const
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    // Starting at limit admits only sources strictly closer than it; the strict comparison keeps
    // the lower index on a tie.
    auto best = limit;
    auto result = noneFound;

    for (int i = 0; i < (int) room.sourcePositions.size(); ++i)
    {
        const auto& s = room.sourcePositions[(size_t) i];
        const auto d = screenPoint.getDistanceFrom (worldToScreen (s.x, s.y));

        if (d < best)
        {
            best = d;
            result = i;
        }
    }

    return result;
}

int RoomView::findSourceAt (juce::Point<float> screenPoint) const
{
    return findNearestSource (screenPoint, sourceHitRadius, -1);
}

void RoomView::beginMicGesture()
{
    // Both gestures open together here and close together in endMicGesture, so the host sees the x
    // and y moves as one drag.
    for (const auto* id : { ParameterIds::micX, ParameterIds::micY })
        if (auto* parameter = processorRef.parameters.getParameter (id))
            parameter->beginChangeGesture();
}

void RoomView::endMicGesture()
{
    for (const auto* id : { ParameterIds::micX, ParameterIds::micY })
        if (auto* parameter = processorRef.parameters.getParameter (id))
            parameter->endChangeGesture();
}

void RoomView::moveMicTo (juce::Point<float> screenPoint)
{
    const auto world = screenToWorld (screenPoint);
    const auto area = getMeasuredArea (getHeightIndex());

    // Confined to the padded box of the layer's spots; no snapping to a spot.
    const auto x = world.x < area.getX() ? area.getX() : juce::jmin (area.getRight(), world.x);
    const auto y = world.y < area.getY() ? area.getY() : juce::jmin (area.getBottom(), world.y);

    const auto& w = worldBounds;
    // Fractions of worldBounds, not of the measured area: with worldBounds spanning x 0 to 10 m, x
    // 2.5 gives 0.25.
    const auto fractionX = juce::jlimit (0.0f, 1.0f, (x - w.getX()) / juce::jmax (w.getWidth(), smallestExtent));
    const auto fractionY = juce::jlimit (0.0f, 1.0f, (y - w.getY()) / juce::jmax (w.getHeight(), smallestExtent));

    // Both parameters run from 0 to 1, so the fractions are already normalised values.
    if (auto* parameter = processorRef.parameters.getParameter (ParameterIds::micX))
        parameter->setValueNotifyingHost (fractionX);

    if (auto* parameter = processorRef.parameters.getParameter (ParameterIds::micY))
        parameter->setValueNotifyingHost (fractionY);

    repaint();
}

void RoomView::setChoiceParameter (const char* parameterId, int index)
{
    if (auto* parameter = processorRef.parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        // convertTo0to1 turns the choice index into the parameter's normalised value, whatever
        // number of choices it has.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        parameter->endChangeGesture();
    }
}

//==============================================================================
void RoomView::mouseDown (const juce::MouseEvent& event)
{
    // Without a loaded room there is nothing to select or drag.
    if (! processorRef.getCurrentRoomOrEmpty().loaded)
        return;

    const auto source = findSourceAt (event.position);

    if (source >= 0)
    {
        // A source press starts no drag, so the following mouseDrag and mouseUp do nothing.
        setChoiceParameter (ParameterIds::source, source);
        repaint();
        return;
    }

    // The flag is set before the gesture opens, so mouseUp closes exactly the gesture opened here.
    draggingMic = true;
    beginMicGesture();
    moveMicTo (event.position);
}

void RoomView::mouseDrag (const juce::MouseEvent& event)
{
    if (draggingMic)
        moveMicTo (event.position);
}

void RoomView::mouseUp (const juce::MouseEvent&)
{
    if (! draggingMic)
        return;

    endMicGesture();
    draggingMic = false;
}

void RoomView::mouseDoubleClick (const juce::MouseEvent& event)
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();

    // With fewer than two sources there is nothing to choose between.
    if (! room.loaded || room.numSources < 2)
        return;

    // No distance limit: a double-click anywhere picks the nearest source.
    setChoiceParameter (ParameterIds::source, findNearestSource (event.position, 1.0e9f, 0));
    repaint();
}

void RoomView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();

    // Only the direction counts: one layer per wheel event, however far it turned.
    const auto step = wheel.deltaY > 0.0f ? 1 : (wheel.deltaY < 0.0f ? -1 : 0);

    if (! room.loaded || step == 0)
        return;

    // Clamped to the existing layers: at layer 2 of 3, turning the wheel up writes 2 again.
    const auto layer = juce::jlimit (0, juce::jmax (1, room.numHeights) - 1, getHeightIndex() + step);

    setChoiceParameter (ParameterIds::height, layer);
    repaint();
}

} // namespace halcyra
