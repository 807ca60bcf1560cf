/*
 * Seek-and-read checks for AudioDecoder. addSpreadOver picks start frames, expectMovesGive seeks
 * to each and compares what it reads with an expected interleaved block, and interleaved builds
 * such blocks from a buffer.
 */
#include "DecoderMoves.h"

#include "AudioChecks.h"

#include <gtest/gtest.h>

namespace halcyra::test
{

void addSpreadOver (MoveStarts& starts, juce::int64 length, int count, int span)
{
    // A step prime to any count the tests use visits every place once, out of order.
    constexpr int step = 7;

    for (int i = 0; i < count; ++i)
        starts.push_back ({ "spread over the length", ((i * step) % count) * (length - span) / count + i });
}

void expectMovesGive (AudioDecoder& decoder, const MoveStarts& starts, int span,
                      const std::function<std::vector<float> (juce::int64 start, int frames)>& expectedAt, float tolerance)
{
    std::vector<float> read ((size_t) span * (size_t) decoder.getNumChannels());

    for (const auto& [where, start] : starts)
    {
        // Clipped so a start near the end reads only the frames left.
        const auto frames = (int) juce::jmin ((juce::int64) span, decoder.getLength() - start);
        read.resize ((size_t) frames * (size_t) decoder.getNumChannels());
        // A failed seek or a short read ends the whole check, while a sample mismatch only records
        // a failure and moves on to the next start.
        ASSERT_TRUE (decoder.seek (start)) << where << " (frame " << start << ")";
        ASSERT_EQ (decoder.read (read.data(), frames), frames) << where << " (frame " << start << ")";
        EXPECT_LE (maxAbsDifference (read, expectedAt (start, frames)), tolerance) << where << " (frame " << start << ")";
    }
}

std::vector<float> interleaved (const juce::AudioBuffer<float>& audio, juce::int64 start, int frames)
{
    const auto channels = audio.getNumChannels();
    std::vector<float> result ((size_t) frames * (size_t) channels);

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            result[(size_t) i * (size_t) channels + (size_t) ch] = audio.getSample (ch, (int) start + i);

    return result;
}

} // namespace halcyra::test
