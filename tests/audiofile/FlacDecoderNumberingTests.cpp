#include "AudioChecks.h"
#include "AudioDecoder.h"
#include "DecoderMoves.h"
#include "FlacFrameBytes.h"
#include "FlacHeader.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // The frames read after each move, and how many moves spread over the length.
    constexpr int span = 600;
    constexpr int spread = 17;

    /** How a made stream's frames are numbered: by frame, as a stream of one block size
        numbers them; by sample without the mark, as early encoders of variable block
        sizes wrote them; or by sample with it. */
    enum class Numbering
    {
        byFrame,
        bySampleUnmarked,
        bySampleMarked
    };

    /** A stereo stream of frames holding their 16-bit samples as they are, of the block
        sizes given in turn, numbered from firstNumber on as `numbering` says, under a
        stream header stating the least and most block sizes given. The frames at the
        indices in `lost` are left out, as damage leaves frames out; their place stays. */
    struct MadeStream
    {
        const char* name;
        Numbering numbering;
        std::vector<int> blockSizes;
        int least, most;
        int64_t firstNumber = 0;
        std::vector<size_t> lost = {};
    };

    void PrintTo (const MadeStream& row, std::ostream* os)   { *os << row.name; }

    constexpr int madeChannels = 2;

    /** The sample a made stream holds at position (counted from its first frame) on a
        channel: a sine of the channel's own pitch, never silent for long. */
    int16_t madeSample (juce::int64 position, int channel)
    {
        return (int16_t) std::lround (std::sin ((double) (position + 1) * (0.013 + 0.007 * channel)) * 12000.0);
    }

    /** Where each frame of a made stream starts, counted from its first, lost ones
        included, and where the last ends. */
    std::vector<juce::int64> frameStartsOf (const MadeStream& row)
    {
        std::vector<juce::int64> starts { 0 };

        for (const auto blockSize : row.blockSizes)
            starts.push_back (starts.back() + blockSize);

        return starts;
    }

    std::vector<uint8_t> bytesOfMade (const MadeStream& row)
    {
        auto bytes = flacStreamHeader (row.least, row.most, madeChannels);
        const auto starts = frameStartsOf (row);

        for (size_t i = 0; i < row.blockSizes.size(); ++i)
        {
            if (std::find (row.lost.begin(), row.lost.end(), i) != row.lost.end())
                continue;

            std::vector<std::vector<int16_t>> channels (madeChannels, std::vector<int16_t> ((size_t) row.blockSizes[i]));

            for (int ch = 0; ch < madeChannels; ++ch)
                for (int k = 0; k < row.blockSizes[i]; ++k)
                    channels[(size_t) ch][(size_t) k] = madeSample (starts[i] + k, ch);

            const auto number = row.firstNumber + (row.numbering == Numbering::byFrame ? (int64_t) i : starts[i]);
            const auto frame = FlacFrameBytes::verbatimFrame (number, row.numbering == Numbering::bySampleMarked, channels);
            bytes.insert (bytes.end(), frame.begin(), frame.end());
        }

        return bytes;
    }

    /** What reading a made stream from start must give, interleaved: its samples where
        its frames stand, silence where frames were lost. */
    std::vector<float> expectedOfMade (const MadeStream& row, juce::int64 start, int frames)
    {
        const auto starts = frameStartsOf (row);
        std::vector<float> expected ((size_t) frames * madeChannels);

        for (int i = 0; i < frames; ++i)
        {
            const auto at = start + i;
            const auto frame = (size_t) (std::upper_bound (starts.begin(), starts.end(), at) - starts.begin() - 1);
            const auto isLost = std::find (row.lost.begin(), row.lost.end(), frame) != row.lost.end();

            for (int ch = 0; ch < madeChannels; ++ch)
                expected[(size_t) (i * madeChannels + ch)] = isLost ? 0.0f : (float) madeSample (at, ch) / 32768.0f;
        }

        return expected;
    }

    class MadeStreams : public ::testing::TestWithParam<MadeStream>
    {
    };

    // Block sizes of 576 to 4608 in no order, as an early encoder of variable block
    // sizes chose them, the last frame short.
    const std::vector<int> variable { 4608, 2304, 2304, 576, 1152, 4608, 4608, 576, 2304, 1152, 4608, 576, 2304, 3000 };
    const std::vector<int> firstSmaller { 1152, 4608, 2304, 576, 4608, 1152, 2304, 4608, 576, 1000 };
    const std::vector<int> fixed { 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 4096, 1000 };

    const MadeStream madeStreams[] = {
        { "by sample unmarked stating least and most", Numbering::bySampleUnmarked, variable, 576, 4608 },
        { "by sample unmarked stating one size", Numbering::bySampleUnmarked, variable, 4608, 4608 },
        { "by sample unmarked stating the first frame's size", Numbering::bySampleUnmarked, firstSmaller, 1152, 1152 },
        { "by sample unmarked from sample 1000000", Numbering::bySampleUnmarked, variable, 576, 4608, 1000000 },
        { "by sample unmarked its second frame lost", Numbering::bySampleUnmarked, variable, 576, 4608, 0, { 1 } },
        { "by sample unmarked after a first frame of one sample", Numbering::bySampleUnmarked, { 1, 4608, 576, 2304, 4608, 1152, 900 }, 1, 4608 },
        { "by sample marked", Numbering::bySampleMarked, variable, 576, 4608 },
        { "by frame", Numbering::byFrame, fixed, 4096, 4096 },
        { "by frame from frame 1000", Numbering::byFrame, fixed, 4096, 4096, 1000 },
        { "by frame its second frame lost", Numbering::byFrame, fixed, 4096, 4096, 0, { 1 } },
        { "by frame in blocks of 65536", Numbering::byFrame, { 65536, 65536, 65536, 5739 }, 0, 0 },
        { "by frame in blocks of one sample", Numbering::byFrame, std::vector<int> (300, 1), 1, 1 },
        { "one frame", Numbering::byFrame, { 4096 }, 4096, 4096 },
        { "one frame numbered 7", Numbering::byFrame, { 4096 }, 4096, 4096, 7 },
        { "one frame of 65536", Numbering::byFrame, { 65536 }, 0, 0 },
    };
}

// Whatever block sizes the stream header states, the frames say whether their numbers
// count frames or samples: each frame stands where its number puts it, counted from the
// first frame's, read from the start or reached by a move.
TEST_P (MadeStreams, PlaceEveryFrameWhereItsNumberPutsIt)
{
    const auto& row = GetParam();
    const TempFolder folder ("halcyra-made-flac");
    const auto file = folder.file ("made.flac");
    writeBytes (file, bytesOfMade (row));

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    const auto length = frameStartsOf (row).back();
    ASSERT_EQ (decoder->getLength(), length);
    ASSERT_EQ (decoder->getNumChannels(), madeChannels);

    std::vector<float> whole ((size_t) length * madeChannels);
    ASSERT_EQ (decoder->read (whole.data(), (int) length), length);
    EXPECT_EQ (maxAbsDifference (whole, expectedOfMade (row, 0, (int) length)), 0.0f) << "read from the start";

    // Either side of where each frame starts, the edges, and spread over the length.
    const auto moveSpan = (int) juce::jmin ((juce::int64) span, length);
    MoveStarts starts { { "the start", 0 }, { "the end", length - moveSpan } };

    for (const auto frameStart : frameStartsOf (row))
        for (const auto start : { frameStart, frameStart - 1 })
            if (start > 0 && start < length)
                starts.push_back ({ "either side of a frame's start", start });

    addSpreadOver (starts, length, spread, moveSpan);
    expectMovesGive (*decoder, starts, moveSpan, [&row] (juce::int64 start, int frames) { return expectedOfMade (row, start, frames); });
}

INSTANTIATE_TEST_SUITE_P (BySampleByFrameAndWhereFewFramesTell, MadeStreams, ::testing::ValuesIn (madeStreams),
                          [] (const auto& row) { return testNameOf (row.param.name); });
