#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace halcyra
{

/** What the source player and the bounce accept of an audio file, checked on what its
    reader reports before a single sample is read.

    Channels: 1 to 64. That covers every layout in use, third-order ambisonics (16)
    and 7.1.4 (12) with room to spare, and stays well below the 256 channels JUCE's
    writer can take; a bounce writes one channel for each of the file's.
    Sample rate: 8 kHz to 384 kHz, the rates audio interfaces run at. A rate of 0 or
    less means the file gives none; it is played at the host's rate. Past 384 kHz the
    room's responses, resampled to the file's rate, would grow without bound.
    Length: at least one sample, at most 2^40. An empty file has nothing to play or
    bounce. 2^40 samples last 33 days at 384 kHz, so only a damaged file holds more
    (a FLAC frame numbered far ahead, a sparse file), and the transport, which
    converts lengths to the device's rate in 64 bits, stays far from overflowing. */
namespace AudioFileLimits
{
    inline constexpr int maximumChannels = 64;
    inline constexpr double lowestSampleRate = 8000.0;
    inline constexpr double highestSampleRate = 384000.0;
    inline constexpr juce::int64 maximumLength = juce::int64 { 1 } << 40;

    /** Empty when reader's channel count, rate and length are within the limits
        above, else the text that tells the user which value of fileName is refused
        and what the limit is. Any thread. */
    juce::String check (const juce::AudioFormatReader& reader, const juce::String& fileName);
}

} // namespace halcyra
