#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <cmath>

namespace halcyra::fuzz
{

/** The seeds' audio: in each channel a sine at half level, a higher one the higher the
    channel, so that the channels differ. */
inline juce::AudioBuffer<float> sines (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i * (ch + 1))));

    return audio;
}

/** Noise at half level, the same at every call: an encoder spends as many bytes on it
    as it ever does, so that a stream of it spreads over many pages. */
inline juce::AudioBuffer<float> noise (int channels, int samples)
{
    juce::AudioBuffer<float> audio (channels, samples);
    juce::Random random (1);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            audio.setSample (ch, i, random.nextFloat() - 0.5f);

    return audio;
}

} // namespace halcyra::fuzz
