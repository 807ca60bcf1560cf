/*
 * Draws the room view once per frame: a backdrop and the floor with its shadow, grid and rim, then
 * the current height layer's measured area and microphone spots, the sources, a dashed distance
 * line to the selected source, the microphone, and a scale. Each layer is painted over the ones
 * before it, so the order of the calls in paint() sets what covers what. The positions come from
 * the processor's current room and its parameters, and the state of the animation comes from a few
 * atomics the processor exposes. A single clock reading per frame drives every pulse and ring.
 * When the room is not loaded, only an error text is drawn.
 */
#include "RoomView.h"

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "RoomViewColours.h"

#include <cmath>

namespace halcyra
{

using namespace RoomViewColours;

namespace
{
    // The corner radius shared by the floor, the measured area and the backdrop's clip exclusion,
    // so that the three line up.
    constexpr float floorCorner = 3.0f;

    // The animation clock, in seconds. The counter is wrapped before it becomes a float,
    // so the animations keep their smoothness on a machine that has been up for weeks;
    // 1000 s is a whole number of periods of the source rings (5/3 s) and of the
    // microphone's ring (2/3 s), so only the spot's pulse jumps, once every 1000 s.
    float animationClock()
    {
        return (float) std::fmod (juce::Time::getMillisecondCounterHiRes() * 0.001, 1000.0);
    }

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        // The bounding square of a circle, in the form that fillEllipse and drawEllipse take.
        return { centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius };
    }

    /** How many whole metres from ceil (start) lie below start + length; 0 when there
        would be more than limit of them. */
    int gridLineCount (float start, float length, float limit)
    {
        // Computed in double, and a NaN start or length gives 0. For example, start 0.3 and length
        // 4 give ceil (4.3 - 1) = 4 lines, at metres 1 to 4. Start -2 and length 5 give 5 lines,
        // at -2 to 2, so the far edge at 3 gets none.
        const auto count = std::ceil ((double) (start + length) - std::ceil ((double) start));
        return count > 0.0 && count <= (double) limit ? (int) count : 0;
    }
}

// Lays the text out as glyphs and measures their combined bounding box, with whitespace included,
// so padding can be added to a tag around it.
float RoomView::measureTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

void RoomView::paint (juce::Graphics& g)
{
    g.fillAll (viewBackground);

    const auto& room = processorRef.getCurrentRoomOrEmpty();

    if (! room.loaded)
    {
        g.setColour (juce::Colours::orangered);
        g.drawText ("room bank failed to load", getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    // Read once, so every animation in the frame uses the same instant.
    const auto t = animationClock();
    const auto plot = getPlotArea();

    paintFloor (g, plot);

    const auto layer = getHeightIndex();
    paintMeasuredArea (g, layer);
    paintSpots (g, layer, t);

    // The source parameter is truncated to an int and clamped into 0 .. numSources - 1. For
    // example, 5 with three sources selects 2, and any negative value selects 0. With no sources
    // the result is 0, which the check before paintDistance then rejects.
    const auto sourceRaw = (int) processorRef.parameters.getRawParameterValue (ParameterIds::source)->load();
    const auto selected = sourceRaw < 0 ? 0 : juce::jmin (sourceRaw, juce::jmax (0, room.numSources - 1));
    paintSources (g, selected, t);

    const auto& w = worldBounds;
    const auto micX = processorRef.parameters.getRawParameterValue (ParameterIds::micX)->load();
    const auto micY = processorRef.parameters.getRawParameterValue (ParameterIds::micY)->load();
    // The microphone parameters are fractions of the world bounds. For example, micX 0.5 in a
    // world from 0 m to 10 m wide puts the microphone at 5 m before it is mapped to the screen.
    const auto mic = worldToScreen (w.getX() + micX * w.getWidth(), w.getY() + micY * w.getHeight());

    // paintDistance indexes sourcePositions with selected, so it runs only when the index is below
    // numSources.
    if (selected < room.numSources)
        paintDistance (g, mic, selected);

    // Drawn after the distance line, so the microphone covers the line's end.
    paintMicrophone (g, mic, t);
    paintScale (g, plot);
}

void RoomView::paintFloor (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto& w = worldBounds;

    {
        // The backdrop: a soft radial light from a third of the way down. A radial
        // gradient is the costliest fill of the frame, so it skips the pixels that the
        // opaque floor covers whole anyway (all but the floor's rounded edge).
        const juce::Graphics::ScopedSaveState state (g);
        // The excluded rectangle is the plot shrunk by the corner radius and rounded inward to
        // whole pixels. Pixels that the floor only partly covers, at its rounded corners and edge,
        // therefore still get the backdrop.
        g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (plot.getX() + floorCorner),
                                                                        (int) std::ceil (plot.getY() + floorCorner),
                                                                        (int) std::floor (plot.getRight() - floorCorner),
                                                                        (int) std::floor (plot.getBottom() - floorCorner)));
        // The gradient is centred at mid-width, 30 % of the way down, and its radius reaches the
        // bottom centre, 70 % of the height away.
        g.setGradientFill (juce::ColourGradient (viewBackground.brighter (0.03f), width * 0.5f, height * 0.3f,
                                                 viewBackground.darker (0.45f), width * 0.5f, height, true));
        g.fillRect (getLocalBounds());
    }

    juce::Path floor;
    floor.addRoundedRectangle (plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight(), floorCorner, floorCorner);
    // A vertical gradient from the floor's top colour to the darker colour at its bottom.
    g.setGradientFill (juce::ColourGradient (floorTop, plot.getCentreX(), plot.getY(),
                                             floorBottom, plot.getCentreX(), plot.getBottom(), false));
    g.fillPath (floor);

    {
        // An inner shadow: nine fading outlines just inside the floor's edge.
        const juce::Graphics::ScopedSaveState state (g);
        // Clipping to the floor's path keeps the outlines from spilling past the rounded corners.
        g.reduceClipRegion (floor);

        for (int i = 0; i < 9; ++i)
        {
            // The alpha falls from 0.045 on the outermost outline (i = 0) to 0.005 on the ninth.
            // Outline i is inset by i + 1 pixels.
            g.setColour (juce::Colours::black.withAlpha ((1.0f - (float) i / 9.0f) * 0.045f));
            g.drawRoundedRectangle (plot.reduced ((float) (i + 1)), floorCorner, 1.0f);
        }
    }

    // A one-metre grid. A world so wide that its metres would lie closer than a pixel
    // on screen gets none, so a bank with absurd coordinates cannot stall the window.
    g.setColour (gridLine);
    // The limit is the plot's size in pixels plus one, so a grid with more lines than that many
    // gets no lines at all.
    const auto columns = gridLineCount (w.getX(), w.getWidth(), plot.getWidth() + 1.0f);
    const auto rows = gridLineCount (w.getY(), w.getHeight(), plot.getHeight() + 1.0f);

    for (int i = 0; i < columns; ++i)
    {
        // The first vertical line is at the first whole metre at or after the world's left edge.
        const auto x = std::ceil (w.getX()) + (float) i;
        g.drawLine ({ worldToScreen (x, w.getY()), worldToScreen (x, w.getY() + w.getHeight()) }, 1.0f);
    }

    for (int i = 0; i < rows; ++i)
    {
        const auto y = std::ceil (w.getY()) + (float) i;
        g.drawLine ({ worldToScreen (w.getX(), y), worldToScreen (w.getX() + w.getWidth(), y) }, 1.0f);
    }

    // The rim is drawn after the grid, so it covers the ends of the grid lines.
    g.setColour (roomRim);
    g.drawRoundedRectangle (plot, floorCorner, 2.0f);

    g.setColour (juce::Colours::white.withAlpha (0.06f));
    // A faint highlight 1.2 pixels below the floor's top edge, inset 2 pixels at each end.
    g.drawLine (plot.getX() + 2.0f, plot.getY() + 1.2f, plot.getRight() - 2.0f, plot.getY() + 1.2f, 1.0f);
}

void RoomView::paintMeasuredArea (juce::Graphics& g, int layer)
{
    const auto area = getMeasuredArea (layer);
    const auto corner1 = worldToScreen (area.getX(), area.getY());
    const auto corner2 = worldToScreen (area.getRight(), area.getBottom());
    // Taking the min and max makes a valid rectangle whichever way worldToScreen orders the two
    // corners.
    const auto r = juce::Rectangle<float>::leftTopRightBottom (juce::jmin (corner1.x, corner2.x), juce::jmin (corner1.y, corner2.y),
                                                               juce::jmax (corner1.x, corner2.x), juce::jmax (corner1.y, corner2.y));

    g.setColour (micColour.withAlpha (0.055f));
    g.fillRoundedRectangle (r, floorCorner);
    g.setColour (micColour.withAlpha (0.3f));
    g.drawRoundedRectangle (r, floorCorner, 1.0f);

    const juce::String tagText ("MEASURED AREA");
    g.setFont (juce::Font (8.5f, juce::Font::bold));
    // 12 pixels of padding, 6 on each side of the text. The tag sits 5 pixels in from the area's
    // right edge and 4 pixels below its top.
    const auto tagWidth = measureTextWidth (g.getCurrentFont(), tagText) + 12.0f;
    const juce::Rectangle<float> tag (r.getRight() - tagWidth - 5.0f, r.getY() + 4.0f, tagWidth, 13.0f);

    // Filled with the background colour, so the label stays readable over the grid and the area's
    // tint.
    g.setColour (viewBackground);
    g.fillRoundedRectangle (tag, 6.0f);
    g.setColour (micColour.withAlpha (0.55f));
    g.drawRoundedRectangle (tag, 6.0f, 0.8f);
    g.setColour (micColour.withAlpha (0.85f));
    g.drawText (tagText, tag, juce::Justification::centred, true);
}

void RoomView::paintSpots (juce::Graphics& g, int layer, float t)
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    // The position whose response is playing; that spot is drawn filled and pulsing.
    const auto audible = processorRef.activePositionIndex.load();

    // Bounded by both vectors, so a position without a layer entry is never read.
    for (int i = 0; i < (int) room.micPositions.size() && i < (int) room.positionHeight.size(); ++i)
    {
        if (room.positionHeight[(size_t) i] != layer)
            continue;

        const auto& p = room.micPositions[(size_t) i];
        const auto s = worldToScreen (p.x, p.y);

        // A position that maps to a non-finite screen point is skipped rather than drawn.
        if (! isFinite (s.x, s.y))
            continue;

        if (i == audible)
        {
            g.setColour (activeSpot.withAlpha (0.16f));
            // The halo's radius swings between 4.4 and 7.6 pixels, with sin (3.2 t) repeating
            // about every 1.96 s.
            g.fillEllipse (circle (s, 6.0f + 1.6f * std::sin (3.2f * t)));
            g.setColour (activeSpot);
            g.fillEllipse (circle (s, 3.0f));
        }
        else
        {
            // Spots that are not playing are drawn as hollow rings.
            g.setColour (idleSpot);
            g.drawEllipse (circle (s, 2.1f), 1.0f);
        }
    }
}

void RoomView::paintSources (juce::Graphics& g, int selected, float t)
{
    const auto& room = processorRef.getCurrentRoomOrEmpty();
    const juce::Font letterFont (9.0f, juce::Font::bold);

    for (int j = 0; j < (int) room.sourcePositions.size(); ++j)
    {
        const auto& p = room.sourcePositions[(size_t) j];
        const auto s = worldToScreen (p.x, p.y);

        if (! isFinite (s.x, s.y))
            continue;

        const auto isSelected = j == selected;
        const auto c = isSelected ? selectedSource : idleSource;

        if (isSelected)
        {
            // Three rings, a third of a period apart, each widening from 9 to 24 pixels
            // and fading out over 1 / 0.6 s.
            for (int k = 0; k < 3; ++k)
            {
                // For example, ring k = 1 at t = 0.5 has phase 1/3 + 0.3 = 0.633. Its radius is 9
                // + 9.5 = 18.5 pixels and its alpha is 0.367 × 0.32 ≈ 0.12.
                const auto phase = std::fmod ((float) k / 3.0f + 0.6f * t, 1.0f);
                g.setColour (selectedSource.withAlpha ((1.0f - phase) * 0.32f));
                g.drawEllipse (circle (s, 9.0f + 15.0f * phase), 1.4f);
            }
        }

        g.setColour (c.withAlpha (isSelected ? 0.92f : 0.5f));
        // The source's body, a 13 by 16 pixel rounded block centred on its position.
        g.fillRoundedRectangle (s.x - 6.5f, s.y - 8.0f, 13.0f, 16.0f, 2.0f);

        const juce::Rectangle<float> cone (s.x - 3.6f, s.y - 3.0f, 7.2f, 7.2f);
        g.setColour (viewBackground);
        g.fillEllipse (cone);
        g.setColour (c);
        g.drawEllipse (cone, 1.2f);

        g.setColour (isSelected ? brightLabel.withAlpha (0.9f) : dimLabel);
        g.setFont (letterFont);
        // Each source is labelled by its index as a letter, A for the first, B for the second,
        // just below its body.
        g.drawText (juce::String::charToString ((juce::juce_wchar) ('A' + j)),
                    juce::Rectangle<float> (s.x - 8.0f, s.y + 9.0f, 16.0f, 10.0f), juce::Justification::centred, true);
    }
}

void RoomView::paintDistance (juce::Graphics& g, juce::Point<float> mic, int selected)
{
    const auto& p = processorRef.getCurrentRoomOrEmpty().sourcePositions[(size_t) selected];
    const auto source = worldToScreen (p.x, p.y);

    if (! isFinite (source.x, source.y))
        return;

    juce::Path line;
    line.startNewSubPath (mic);
    line.lineTo (source);

    const float dashes[] = { 3.0f, 3.0f };
    juce::Path dashed;
    // A pattern of 3 pixels drawn and 3 pixels skipped along the line from the microphone to the
    // source.
    juce::PathStrokeType (1.2f).createDashedStroke (dashed, line, dashes, 2, {}, 1.0f);
    g.setColour (brightLabel.withAlpha (0.16f));
    g.strokePath (dashed, juce::PathStrokeType (1.2f));

    // The distance of the audible response, so during a move it may lag the line.
    const auto text = juce::String (processorRef.activeDistance.load(), 2) + " m";
    g.setFont (juce::Font (10.5f, juce::Font::plain));
    const auto tagWidth = measureTextWidth (g.getCurrentFont(), text) + 12.0f;
    const auto mid = (mic + source) * 0.5f;
    // The tag is centred on the line's midpoint, with 6 pixels of padding on each side of the
    // text.
    const juce::Rectangle<float> tag (mid.x - tagWidth * 0.5f, mid.y - 8.0f, tagWidth, 16.0f);

    g.setColour (Theme::panel);
    g.fillRoundedRectangle (tag, 8.0f);
    g.setColour (roomRim.withAlpha (0.7f));
    g.drawRoundedRectangle (tag, 8.0f, 1.0f);
    g.setColour (brightLabel.withAlpha (0.85f));
    g.drawText (text, tag, juce::Justification::centred, true);
}

void RoomView::paintMicrophone (juce::Graphics& g, juce::Point<float> mic, float t)
{
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // The shadow is centred 2.5 pixels below the microphone.
    g.fillEllipse (mic.x - 7.5f, mic.y - 5.0f, 15.0f, 15.0f);

    // While the engine crossfades, one ring grows from a radius of 10 to 25 pixels and fades out,
    // repeating every 2/3 s.
    if (processorRef.engine.crossfading.load())
    {
        const auto phase = std::fmod (1.5f * t, 1.0f);
        g.setColour (micColour.withAlpha ((1.0f - phase) * 0.5f));
        g.drawEllipse (circle (mic, 10.0f + 15.0f * phase), 1.6f);
    }

    g.setColour (micColour.withAlpha (0.15f));
    g.fillEllipse (circle (mic, 12.0f));

    // The stand, a stem below the capsule with a small base at its foot.
    g.setColour (micColour.darker (0.35f));
    g.drawLine (mic.x, mic.y + 2.0f, mic.x, mic.y + 11.0f, 2.2f);
    g.fillRoundedRectangle (mic.x - 5.0f, mic.y + 9.5f, 10.0f, 3.0f, 1.5f);

    g.setColour (micColour);
    // The capsule, drawn over the stand's top.
    g.fillRoundedRectangle (mic.x - 5.5f, mic.y - 8.0f, 11.0f, 13.0f, 5.0f);

    g.setColour (viewBackground.withAlpha (0.5f));

    // Grille lines at 5 and 2 pixels above the centre and 1 pixel below it. The next step, at 4
    // below, fails the test.
    for (auto y = mic.y - 5.0f; y < mic.y + 3.0f; y += 3.0f)
        g.drawLine (mic.x - 3.5f, y, mic.x + 3.5f, y, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.9f));
    // A small highlight near the top of the capsule.
    g.fillEllipse (mic.x - 1.4f, mic.y - 5.0f, 2.8f, 2.8f);
}

void RoomView::paintScale (juce::Graphics& g, juce::Rectangle<float> plot)
{
    const auto& w = worldBounds;

    g.setColour (dimLabel.withAlpha (0.55f));
    g.setFont (juce::Font (10.0f, juce::Font::plain));
    // The world's width and height, each with one decimal, at the bottom right, inset 7 pixels.
    g.drawText (juce::String (w.getWidth(), 1) + juce::String (juce::CharPointer_UTF8 (" \xc3\x97 "))
                    + juce::String (w.getHeight(), 1) + " m",
                plot.reduced (7.0f), juce::Justification::bottomRight, true);

    // The bar always stands for one metre, however large the room is on screen.
    const auto x0 = worldToScreen (w.getX(), w.getY()).x + 8.0f;
    // The bar is as long as the on-screen distance between two x coordinates one metre apart. For
    // example, at 40 pixels per metre it runs from x0 to x0 + 40.
    const auto x1 = x0 + (worldToScreen (w.getX() + 1.0f, w.getY()).x - worldToScreen (w.getX(), w.getY()).x);
    // The bar sits 12 pixels above the floor's bottom edge.
    const auto y = plot.getBottom() - 12.0f;

    g.setColour (dimLabel.withAlpha (0.6f));
    g.drawLine (x0, y, x1, y, 1.4f);
    g.drawLine (x0, y - 3.0f, x0, y + 3.0f, 1.4f);
    g.drawLine (x1, y - 3.0f, x1, y + 3.0f, 1.4f);

    g.setFont (juce::Font (9.0f, juce::Font::plain));
    // The label is centred over the bar, in a 12-pixel-high box whose top is 15 pixels above the
    // bar.
    g.drawText ("1 m", juce::Rectangle<float> (x0, y - 15.0f, x1 - x0, 12.0f), juce::Justification::centred, true);
}

} // namespace halcyra
