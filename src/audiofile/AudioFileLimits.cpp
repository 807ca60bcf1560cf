/*
 * Checks a reader's channel count, rate and length against AudioFileLimits, in that order. It
 * returns the message for the first value that fails, or an empty string when all pass.
 */
#include "AudioFileLimits.h"

#include <cmath>

namespace halcyra
{

namespace
{
    juce::String hertz (double rate)
    {
        // Rounds to whole hertz, so 44099.6 gives 44100 Hz. NaN or infinity cannot be rounded, so
        // it is named in words.
        return std::isfinite (rate) ? juce::String ((juce::int64) std::llround (rate)) + " Hz" : juce::String ("not a finite number");
    }
}

juce::String AudioFileLimits::check (const juce::AudioFormatReader& reader, const juce::String& fileName)
{
    const auto refuse = [&fileName] (const juce::String& why) { return "Cannot use " + fileName + ": " + why; };

    // Read as signed: a damaged count must not pass for a small one.
    const auto channels = (int) reader.numChannels;

    if (channels < 1 || channels > maximumChannels)
        return refuse ("it has " + juce::String (channels) + " channels; Halcyra reads files of 1 to "
                       + juce::String (maximumChannels) + " channels.");

    const auto rate = reader.sampleRate;

    // A rate at or below 0 passes this test. Only a positive rate is held to the 8 kHz to 384 kHz
    // range.
    if (! std::isfinite (rate) || (rate > 0.0 && (rate < lowestSampleRate || rate > highestSampleRate)))
        return refuse ("its sample rate is " + hertz (rate) + "; Halcyra reads rates from " + hertz (lowestSampleRate)
                       + " to " + hertz (highestSampleRate) + ".");

    if (reader.lengthInSamples < 1)
        return refuse ("it holds no audio.");

    if (reader.lengthInSamples > maximumLength)
        return refuse ("it holds more than " + juce::String (maximumLength) + " samples, the most Halcyra reads.");

    return {};
}

} // namespace halcyra
