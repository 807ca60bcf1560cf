#pragma once

#include "HalcyraAudioProcessor.h"

#include <memory>
#include <random>
#include <vector>

namespace halcyra::test
{

/** A processor built inside the given plug-in wrapper, as that wrapper builds it:
    JUCE takes the wrapper type from a global when the processor is constructed. */
inline std::unique_ptr<HalcyraAudioProcessor> makeProcessor (juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
    auto processor = std::make_unique<HalcyraAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Prepares as JUCE's wrappers do: the rate and block size the processor reports
    first, then prepareToPlay. */
inline void prepareAsWrapper (HalcyraAudioProcessor& p, double sampleRate, int blockSize)
{
    p.setRateAndBufferSizeDetails (sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);
}

/** The processor's state chunk, as a host saves it. */
inline juce::MemoryBlock saveState (HalcyraAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

/** Hands a state chunk to the processor, as a host restores it. */
inline void loadState (HalcyraAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** Sets a parameter to a value in its own range, as a host's automation does. */
inline void setParameter (HalcyraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** channels x samples of uniform noise in [-0.5, 0.5), the same for the same seed. */
inline juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (ch, i, dist (rng));

    return buffer;
}

/** A copy of one channel's samples. */
inline std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
{
    return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
}

/** One block through processBlock, as the host's audio thread would. */
inline void process (HalcyraAudioProcessor& p, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
}

/** Asks for one main input and output bus of the given sets. */
inline bool setLayout (HalcyraAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return p.setBusesLayout (layout);
}

/** A parameter's current value in its own range. */
inline float parameterValue (HalcyraAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

} // namespace halcyra::test
