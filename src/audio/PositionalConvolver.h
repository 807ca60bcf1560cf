#pragma once

#include "RoomBank.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>

namespace halcyra
{

/** Euclidean distance between two points, in single precision, squares summed in the
    order y, x, z. */
float distanceBetween (const Point3& a, const Point3& b) noexcept;

/** The positional engine: convolves one mono signal with the response of one source
    at one measured microphone position of a room, and glides to a new response with
    an equal-power crossfade when the position or source changes.

    Two convolution slots: the active one is audible, the idle one is loaded with the
    next response by the message thread and crossfaded in by the audio thread, after
    which the slots swap. Only one glide runs at a time; targets that arrive meanwhile
    overwrite one another and the latest is loaded once the glide has ended.

    Threading:
    - process(): the audio thread only (or one offline render thread); never locks,
      never allocates.
    - setPositionTarget(), update(), glideMs, normaliseLevel: the message thread; they
      take positionLock and may load the idle slot.
    - prepare(), setPositionImmediate(), reset(): only while process() cannot run (the
      owner holds its engine lock). prepare() and the position requests serialise on
      positionLock, so they may come from different threads.
    A position request for a source the bound room does not have is ignored.
    The idle slot is handed between the two threads through pendingReady and
    crossfading without a lock: the message thread writes the idle slot only while both
    are false, and only the audio thread clears them, after it has swapped the slots.
*/
class PositionalConvolver final
{
public:
    /** An engine with a background loader thread of its own, which both slots share. */
    PositionalConvolver();

    /** An engine whose slots load through loader, which must outlive it. An owner that
        makes engine after engine (the bounce) keeps one loader thread for them all
        instead of starting and stopping one each time. The slots' loads reach a loader
        only under positionLock, so an engine is one producer at a time; engines that
        share a loader must not load at the same time. */
    explicit PositionalConvolver (juce::dsp::ConvolutionMessageQueue& loader);

    ~PositionalConvolver();

    /** Binds the engine to a room (never null, loaded) and a spec; of the spec only the
        sample rate and maximum block size are used. Loads no response: process()
        returns silence until setPositionImmediate() finds a position. */
    void prepare (const juce::dsp::ProcessSpec& processSpec, const RoomBank* newRoom);

    /** Makes the response of sourceIndex at the position nearest to (x, y) metres on
        layer heightIndex audible at once, cancelling any loaded or running glide. */
    void setPositionImmediate (int sourceIndex, int heightIndex, float x, float y);

    /** Requests a glide to that response: loads it into the idle slot now when idle and
        different from what is audible, otherwise records it as the target. */
    void setPositionTarget (int sourceIndex, int heightIndex, float x, float y);

    /** Loads the recorded target once the engine is idle again. */
    void update();

    /** Replaces numSamples samples in place with the wet signal. Only the first
        maxBlockSize samples are processed; any further samples are left untouched. */
    void process (float* samples, int numSamples) noexcept;

    /** Clears both slots' histories and drops a loaded or running glide. */
    void reset();

    int nearestPosition (int heightIndex, float x, float y) const noexcept;
    float gainForLevel (float level) const noexcept;

    const RoomBank* room = nullptr;
    juce::dsp::ProcessSpec spec { 48000.0, 512, 1 };
    double sampleRate = 48000.0;
    int maxBlockSize = 512;
    int latencySamples = 0;
    float roomGain = 1.0f;
    /** The loader this engine made for itself, or null when it was given one. */
    std::unique_ptr<juce::dsp::ConvolutionMessageQueue> ownLoader;
    juce::dsp::Convolution convolvers[2];
    int activeSlot = 0;
    std::atomic<int> currentPosition { -1 };
    std::atomic<int> currentSource { -1 };
    std::atomic<float> currentDistance { 0.0f };
    int targetPosition = -1;
    int targetSource = 0;
    int pendingPosition = -1;
    int pendingSource = 0;
    std::atomic<bool> pendingReady { false };
    std::atomic<bool> crossfading { false };
    double crossfadeProgress = 1.0;
    std::atomic<float> glideMs { 60.0f };
    std::atomic<bool> normaliseLevel { false };
    float activeLevel = 1.0f;
    float pendingLevel = 1.0f;
    juce::AudioBuffer<float> scratchA;
    juce::AudioBuffer<float> scratchB;
    juce::CriticalSection positionLock;

private:
    explicit PositionalConvolver (std::unique_ptr<juce::dsp::ConvolutionMessageQueue> loader);

    juce::AudioBuffer<float> extractImpulseResponse (int sourceIndex, int positionIndex) const;
    void loadResponse (juce::dsp::Convolution& slot, int sourceIndex, int positionIndex);
    void loadPending (int sourceIndex, int positionIndex);
    float distanceOf (int sourceIndex, int positionIndex) const noexcept;
    /** The spot nearest to (x, y) on the layer, or -1 when there is none or the
        source is not one of the bound room's. */
    int resolvePosition (int sourceIndex, int heightIndex, float x, float y) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PositionalConvolver)
};

} // namespace halcyra
