#include "OfflineRender.h"

#include "PositionalConvolver.h"
#include "SignalPath.h"

#include <cmath>
#include <memory>

namespace halcyra
{

namespace
{
    // Below 32 samples the convolution's cost per call dominates; above 8192 a block
    // gains nothing and the engine's scratch buffers only grow.
    constexpr int smallestBlock = 32;
    constexpr int largestBlock = 8192;

    // Far past any length that fits in memory; it only keeps the conversion defined.
    constexpr float longestTail = 1.0e18f;

    constexpr double bytesPerGigabyte = 1024.0 * 1024.0 * 1024.0;

    constexpr double engineBytesPerResponseSample = 256.0;
    constexpr double engineBytesWhateverTheLength = 16.0 * 1024.0 * 1024.0;
}

double renderEngineBytes (juce::int64 responseLength) noexcept
{
    return engineBytesWhateverTheLength + engineBytesPerResponseSample * (double) juce::jmax (juce::int64 { 0 }, responseLength);
}

juce::int64 renderTailLength (const RenderSettings& settings, double sampleRate) noexcept
{
    const auto tail = std::ceil (juce::jmax (settings.tailSeconds, 0.0f) * (float) sampleRate);

    // Also false for a NaN, from a damaged rate or length.
    if (! (tail > 0.0f))
        return 0;

    return (juce::int64) juce::jmin (tail, longestTail);
}

juce::String checkRenderFits (juce::int64 inputLength, int numChannels, juce::int64 tailLength)
{
    // In double precision: the counts in a damaged header can overflow any integer
    // product, and near the limit every figure here is an exact double.
    const auto input = (double) juce::jmax (juce::int64 { 0 }, inputLength);
    const auto tail = (double) juce::jmax (juce::int64 { 0 }, tailLength);
    const auto bytes = (double) sizeof (float) * (double) juce::jmax (1, numChannels) * (2.0 * input + tail)
                     + renderEngineBytes (tailLength);

    if (bytes <= (double) maximumRenderBytes)
        return {};

    return "The file is too long to bounce: it, its result and the room's response at its rate would take "
         + juce::String (bytes / bytesPerGigabyte, 1) + " GB of memory, and a bounce may take at most "
         + juce::String ((double) maximumRenderBytes / bytesPerGigabyte, 1) + " GB.";
}

juce::AudioBuffer<float> renderOffline (const juce::AudioBuffer<float>& input, double sampleRate,
                                        const RoomBank& room, const RenderSettings& settings,
                                        juce::dsp::ConvolutionMessageQueue* loader)
{
    const auto inputChannels = input.getNumChannels();
    const auto numChannels = juce::jmax (1, inputChannels);
    const auto inputLength = inputChannels > 0 ? input.getNumSamples() : 0;
    const auto total = inputLength + (int) renderTailLength (settings, sampleRate);
    const auto blockSize = juce::jlimit (smallestBlock, largestBlock, settings.blockSize);

    // Every sample of the input part is copied over, so only the tail is cleared.
    juce::AudioBuffer<float> output (numChannels, total);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (inputLength > 0)
            output.copyFrom (ch, 0, input, juce::jmin (ch, inputChannels - 1), 0, inputLength);

        output.clear (ch, inputLength, total - inputLength);
    }

    if (! room.loaded)
        return output;

    const auto ownEngine = loader != nullptr ? std::make_unique<PositionalConvolver> (*loader)
                                             : std::make_unique<PositionalConvolver>();
    auto& engine = *ownEngine;
    engine.prepare ({ sampleRate, (juce::uint32) blockSize, 1 }, &room);
    engine.normaliseLevel = settings.normalise;

    // The engine loads the response before it returns, so it is audible from the
    // first sample: nothing glides and nothing needs waiting for.
    const auto mic = SignalPath::pointInBox (room, settings.micX, settings.micY);
    engine.setPositionImmediate (settings.sourceIndex, settings.heightIndex, mic.x, mic.y);

    const auto wet = juce::jlimit (0.0f, 1.0f, settings.mix);
    const auto gain = SignalPath::trimGain (settings.outputTrimDb);

    juce::AudioBuffer<float> monoBuffer (1, blockSize);
    auto* mono = monoBuffer.getWritePointer (0);

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, total - start);

        juce::FloatVectorOperations::copy (mono, output.getReadPointer (0, start), n);

        for (int ch = 1; ch < numChannels; ++ch)
            juce::FloatVectorOperations::add (mono, output.getReadPointer (ch, start), n);

        if (numChannels > 1)
            juce::FloatVectorOperations::multiply (mono, 1.0f / (float) numChannels, n);

        engine.process (mono, n);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = output.getWritePointer (ch, start);
            SignalPath::mixAndTrim (out, out, mono, wet, gain, n);
        }
    }

    return output;
}

} // namespace halcyra
