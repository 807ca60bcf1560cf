#include "AudioFileLimits.h"

#include <gtest/gtest.h>

#include <limits>

using namespace halcyra;

namespace
{
    /** A reader that reports whatever a test sets, as a damaged header might. */
    class ReportingReader final : public juce::AudioFormatReader
    {
    public:
        ReportingReader (unsigned int channels, double rate, juce::int64 length)
            : juce::AudioFormatReader (nullptr, "reported")
        {
            numChannels = channels;
            sampleRate = rate;
            lengthInSamples = length;
        }

        bool readSamples (int* const*, int, int, juce::int64, int) override   { return false; }
    };
}

// The real files at each limit go through the player and the bounce in the damaged-file
// tests; these are the values no file the decoder opens reports today.
TEST (AudioFileLimits, RefuseWhatNoReaderShouldReportWithTheValueAndTheLimit)
{
    constexpr auto longest = AudioFileLimits::maximumLength;
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

    const struct { unsigned int channels; double rate; juce::int64 length; const char* text; } cases[] = {
        { 2, 48000.0, longest, "" },
        { 2, 48000.0, longest + 1,
          "Cannot use f.wav: it holds more than 1099511627776 samples, the most Halcyra reads." },
        { 2, 48000.0, std::numeric_limits<juce::int64>::max(),
          "Cannot use f.wav: it holds more than 1099511627776 samples, the most Halcyra reads." },
        { 2, 48000.0, -1, "Cannot use f.wav: it holds no audio." },
        { 2, 0.0, 10, "" },                                                    // no rate: played at the host's
        { 2, -44100.0, 10, "" },
        { 2, nan, 10, "Cannot use f.wav: its sample rate is not a finite number; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { 2, std::numeric_limits<double>::infinity(), 10,
          "Cannot use f.wav: its sample rate is not a finite number; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { 0xffff8000u, 48000.0, 10, "Cannot use f.wav: it has -32768 channels; Halcyra reads files of 1 to 64 channels." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (AudioFileLimits::check (ReportingReader (c.channels, c.rate, c.length), "f.wav"), c.text)
            << c.channels << " ch, " << c.rate << " Hz, " << c.length << " samples";
}
