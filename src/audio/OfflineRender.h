#pragma once

#include "RenderSettings.h"
#include "RoomBank.h"

#include <juce_dsp/juce_dsp.h>

namespace halcyra
{

/** The most memory one render may take for its two float buffers, the whole input
    and the whole output, and its engine: 4 GiB. A stereo file at 48 kHz of up to
    about 93 minutes fits, and every length stays far inside the range of an int. */
inline constexpr juce::int64 maximumRenderBytes = juce::int64 { 4 } << 30;

/** What the render's engine takes, in bytes, for a room response of responseLength
    samples at the render's rate: the response resampled to that rate and split into
    the convolution's partitions in the time and frequency domains, 141 to 213 bytes a
    sample, and buffers of the block's size, about 5 MB with 8192-sample blocks
    (BM_BounceEngineBytes, from 48 kHz to 384 kHz and blocks of 64 to 8192 samples).
    Counted as 256 bytes a sample and 16 MiB. In double precision, as a damaged
    length may be past any integer product. */
double renderEngineBytes (juce::int64 responseLength) noexcept;

/** The silent tail renderOffline appends, in samples: ceil (max (tailSeconds, 0) x
    sampleRate), computed in single precision as the render computes it. */
juce::int64 renderTailLength (const RenderSettings& settings, double sampleRate) noexcept;

/** Empty when numChannels channels of inputLength samples, and of inputLength plus
    tailLength samples for the result, fit within maximumRenderBytes as floats
    together with the engine (renderEngineBytes), whose response at the render's rate
    is tailLength samples long; else the text that tells the user what the file
    would take. Any thread. */
juce::String checkRenderFits (juce::int64 inputLength, int numChannels, juce::int64 tailLength);

/** Renders input, as the processor's signal path would, through room at the fixed
    position and settings given, with a silent tail of renderTailLength samples
    appended: one output channel per input channel (at least one), each the mono sum
    of all channels through the room (the same wet signal on every channel) mixed
    with its own dry signal, then trimmed. A room that is not loaded gives the input
    followed by silence.

    Runs on the calling thread with an engine of its own, so the live engine and the
    audio thread are untouched. The engine loads through loader when one is given (a
    caller that renders again and again keeps one loader thread for all renders, and
    never renders twice at once with it), else through a loader thread of its own.
    The caller has checked the lengths with checkRenderFits. */
juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, double sampleRate,
                                        const RoomBank& room, const RenderSettings& settings,
                                        juce::dsp::ConvolutionMessageQueue* loader = nullptr);

} // namespace halcyra
