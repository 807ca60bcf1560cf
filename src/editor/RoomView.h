#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyra
{

class HalcyraAudioProcessor;

/** The plan of the current room, seen from above: its floor, the measured microphone
    spots of the shown height layer, the sources and the microphone, which the user
    places by pressing and dragging on the floor. A press on a source selects it, a
    double-click selects the nearest source, the wheel steps the height layer.

    Room coordinates are metres with y growing upward; the view letter-boxes
    worldBounds at one scale on both axes inside an 18-pixel margin. Every gesture ends
    in a parameter write through setValueNotifyingHost, inside host change gestures:
    one gesture per discrete change, and the "micX" and "micY" gestures held open for a
    whole drag.

    Message thread only. Reads the processor's room, parameters and mirrors without a
    lock, anew at every call; keeps only worldBounds (recomputed by updateWorldBounds())
    and whether a microphone drag is in progress. The processor outlives the view. */
class RoomView final : public juce::Component
{
public:
    explicit RoomView (HalcyraAudioProcessor& processor);
    ~RoomView() override;

    /** Recomputes worldBounds from the current room (the box, widened so that every
        spot and source stands at least 0.05 m inside) and repaints. Call it whenever
        the shown room changes. */
    void updateWorldBounds();

    /** The part of the floor plan the view shows, in metres: (0, 0, 1, 1) without a
        loaded room. */
    juce::Rectangle<float> getWorldBounds() const noexcept { return worldBounds; }

    /** The screen rectangle, in pixels, onto which worldBounds is mapped. */
    juce::Rectangle<float> getPlotArea() const;

    juce::Point<float> worldToScreen (float x, float y) const;
    juce::Point<float> screenToWorld (juce::Point<float> screenPoint) const;

    /** The "height" parameter as a layer index of the current room. */
    int getHeightIndex() const;

    /** The padded bounding box, in metres, of the spots of one layer; worldBounds when
        the layer has none. */
    juce::Rectangle<float> getMeasuredArea (int layer) const;

    /** The lowest-index source whose marker lies nearest to the point, within 15
        pixels; -1 for none. */
    int findSourceAt (juce::Point<float> screenPoint) const;

    void beginMicGesture();
    void endMicGesture();

    /** Writes "micX" and "micY" for the point, confined to the measured area of the
        current layer, without opening or closing a gesture. */
    void moveMicTo (juce::Point<float> screenPoint);

    /** Writes one discrete value inside a change gesture of its own. */
    void setChoiceParameter (const char* parameterId, int index);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    void paint (juce::Graphics&) override;

    /** The width of the text on one line in the font, whitespace included. */
    static float measureTextWidth (const juce::Font& font, const juce::String& text);

private:
    /** A bank may hold any float: what is not finite is neither shown nor mapped. */
    static bool isFinite (float x, float y) noexcept;
    int findNearestSource (juce::Point<float> screenPoint, float limit, int noneFound) const;
    void paintFloor (juce::Graphics&, juce::Rectangle<float> plot);
    void paintMeasuredArea (juce::Graphics&, int layer);
    void paintSpots (juce::Graphics&, int layer, float t);
    void paintSources (juce::Graphics&, int selected, float t);
    void paintDistance (juce::Graphics&, juce::Point<float> mic, int selected);
    void paintMicrophone (juce::Graphics&, juce::Point<float> mic, float t);
    void paintScale (juce::Graphics&, juce::Rectangle<float> plot);

    HalcyraAudioProcessor& processorRef;
    juce::Rectangle<float> worldBounds { 0.0f, 0.0f, 1.0f, 1.0f };
    bool draggingMic = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoomView)
};

} // namespace halcyra
