#include "AudioChecks.h"
#include "AudioDecoder.h"
#include "AudioFiles.h"
#include "DecoderMoves.h"
#include "FlacFrameBytes.h"
#include "FlacFrames.h"
#include "FlacHeader.h"
#include "FlacWriter.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    // The frames read after each move, and how many moves spread over the length.
    constexpr int span = 600;
    constexpr int spread = 17;

    // Days of audio at any rate, and a jump libFLAC fills with silence itself (it fills
    // up to 50 blocks).
    constexpr juce::int64 farAhead = 100000000;
    constexpr juce::int64 nearAhead = 10;

    // 24 blocks, the last of them a third short.
    constexpr int blocks = 24;

    /** Where a stream's frames jump ahead: its last frame alone, or every frame from
        the middle on, so that audio follows the gap. */
    enum class Jump
    {
        lastFrame,
        fromTheMiddle
    };

    struct FarFrames
    {
        int channels;
        int blockSize;
        Jump jump;
        juce::int64 ahead;
    };

    std::string nameOf (const FarFrames& row)
    {
        return std::to_string (row.channels) + "ch_blocks_of_" + std::to_string (row.blockSize)
             + (row.ahead == 0 ? "_intact"
                               : (row.jump == Jump::lastFrame ? "_last_frame_" : "_from_the_middle_") + std::to_string (row.ahead) + "_blocks_ahead");
    }

    void PrintTo (const FarFrames& row, std::ostream* os)   { *os << nameOf (row); }

    /** The signal as 24-bit FLAC keeps it. */
    juce::AudioBuffer<float> stepped (const juce::AudioBuffer<float>& audio)
    {
        auto result = audio;

        for (int ch = 0; ch < result.getNumChannels(); ++ch)
            for (int i = 0; i < result.getNumSamples(); ++i)
                result.setSample (ch, i, (float) std::round (result.getSample (ch, i) * (1 << 23)) / (float) (1 << 23));

        return result;
    }

    /** A FLAC stream of the signal whose frames from one on are numbered blocks ahead,
        as if a long stretch of it had been lost (or none, intact); where that frame
        stood and where it stands now, and the stream's length. */
    class FramesFarAhead : public ::testing::TestWithParam<FarFrames>
    {
    protected:
        void SetUp() override
        {
            const auto& row = GetParam();
            signal = stepped (testSignal (row.channels, blocks * row.blockSize - row.blockSize / 3, rate));
            const auto file = folder.file ("far.flac");
            ASSERT_TRUE (writeFlac (file, signal, rate, row.blockSize));

            auto flac = FlacFrames::of (bytesOf (file));
            ASSERT_EQ (flac.frames.size(), (size_t) blocks);
            const auto firstMoved = row.jump == Jump::lastFrame ? blocks - 1 : blocks / 2;

            for (auto i = (size_t) firstMoved; i < flac.frames.size(); ++i)
                flac.renumber (i, flac.numberOf (i) + row.ahead);

            writeBytes (file, flac.bytes());
            movedFrom = (juce::int64) firstMoved * row.blockSize;
            movedTo = movedFrom + row.ahead * row.blockSize;
            length = movedTo + signal.getNumSamples() - movedFrom;

            stream = std::make_unique<juce::FileInputStream> (file);
            decoder = AudioDecoder::open (*stream);
            ASSERT_NE (decoder, nullptr);
        }

        /** What reading frames from start must give, interleaved: the signal where
            frames stand, silence in the gap. */
        std::vector<float> expectedAt (juce::int64 start, int frames) const
        {
            const auto channels = signal.getNumChannels();
            std::vector<float> expected ((size_t) frames * (size_t) channels);

            for (int i = 0; i < frames; ++i)
            {
                const auto at = start + i;
                const auto from = at < movedFrom ? at : at < movedTo ? -1 : at - (movedTo - movedFrom);

                for (int ch = 0; ch < channels; ++ch)
                    expected[(size_t) (i * channels + ch)] = from >= 0 ? signal.getSample (ch, (int) from) : 0.0f;
            }

            return expected;
        }

        TempFolder folder { "halcyra-far-frames" };
        juce::AudioBuffer<float> signal;
        std::unique_ptr<juce::FileInputStream> stream;
        std::unique_ptr<AudioDecoder> decoder;
        juce::int64 movedFrom = 0, movedTo = 0, length = 0;
    };
}

// A gap between frames holds no bytes: a move into it, or past it, lands where
// reading from the start would be, however far its frames claim it reaches; in an
// intact stream, every move lands on its frame.
TEST_P (FramesFarAhead, AreReachedByAMoveAtTheirPlaceWithSilenceBeforeThem)
{
    ASSERT_EQ (decoder->getLength(), length);

    MoveStarts starts {
        { "half way into the gap", movedFrom + (movedTo - movedFrom) / 2 },
        { "inside the frames past the gap", movedTo + (length - movedTo) / 2 - span },
        { "the frames before the gap", movedFrom - span },
        { "across the end of the gap", movedTo - span / 2 },
        { "the last frames", length - span },
        { "three quarters of the way", juce::jmin (length * 3 / 4, length - span) },
        { "across the start of the gap", movedFrom - span / 2 },
        { "the start", 0 },
    };

    addSpreadOver (starts, length, spread, span);
    expectMovesGive (*decoder, starts, span, [this] (juce::int64 start, int frames) { return expectedAt (start, frames); });
}

namespace
{
    std::vector<FarFrames> farFrames()
    {
        std::vector<FarFrames> rows;

        for (const auto channels : { 1, 2, 8 })
            for (const auto blockSize : { 1152, 4096 })
            {
                rows.push_back ({ channels, blockSize, Jump::lastFrame, 0 });

                for (const auto jump : { Jump::lastFrame, Jump::fromTheMiddle })
                    for (const auto ahead : { farAhead, nearAhead })
                        rows.push_back ({ channels, blockSize, jump, ahead });
            }

        return rows;
    }
}

INSTANTIATE_TEST_SUITE_P (IntactOrNearOrFarInMonoStereoAndEightChannels, FramesFarAhead, ::testing::ValuesIn (farFrames()),
                          [] (const auto& row) { return nameOf (row.param); });

namespace
{
    /** The least block size a stream header states: as libFLAC's encoder writes it (the
        block size, as its most), the last, shorter frame's size, as some encoders
        write it, or the least the format allows. */
    enum class Least
    {
        asWritten,
        lastFrame,
        sixteen
    };

    struct StatedLeast
    {
        int blockSize;
        Least least;
    };

    std::string nameOf (const StatedLeast& row)
    {
        return "blocks_of_" + std::to_string (row.blockSize)
             + (row.least == Least::asWritten ? "_as_written" : row.least == Least::lastFrame ? "_least_the_last_frame" : "_least_16");
    }

    void PrintTo (const StatedLeast& row, std::ostream* os)   { *os << nameOf (row); }

    class StatedLeastBlockSize : public ::testing::TestWithParam<StatedLeast>
    {
    };
}

// A stream of fixed block size numbers its frames by frame, and the format lets the
// stream header's least block size leave out the last, shorter frame: whatever least
// it states, every frame stands at its number times the block size, read from the
// start or reached by a move.
TEST_P (StatedLeastBlockSize, LeavesEveryFrameAtItsNumberTimesTheBlockSize)
{
    const auto& row = GetParam();
    const auto signal = stepped (testSignal (2, blocks * row.blockSize - row.blockSize / 3, rate));
    const auto length = (juce::int64) signal.getNumSamples();
    const TempFolder folder ("halcyra-least-block-size");
    const auto file = folder.file ("least.flac");
    ASSERT_TRUE (writeFlac (file, signal, rate, row.blockSize));

    if (row.least != Least::asWritten)
    {
        juce::MemoryBlock bytes;
        const auto least = row.least == Least::lastFrame ? (int) (length % row.blockSize) : 16;
        ASSERT_TRUE (file.loadFileAsData (bytes) && setFlacLeastBlockSize (bytes, least)
                     && file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    ASSERT_EQ (decoder->getLength(), length);

    std::vector<float> whole ((size_t) length * (size_t) signal.getNumChannels());
    ASSERT_EQ (decoder->read (whole.data(), (int) length), length);
    EXPECT_EQ (maxAbsDifference (whole, interleaved (signal, 0, (int) length)), 0.0f) << "read from the start";

    // Either side of where each frame starts, then the ends and spread over the length.
    MoveStarts starts;

    for (auto frameStart = (juce::int64) row.blockSize; frameStart < length; frameStart += row.blockSize)
        for (const auto start : { frameStart, frameStart - 1 })
            starts.push_back ({ "either side of a frame's start", juce::jmin (start, length - span) });

    starts.push_back ({ "the start", 0 });
    starts.push_back ({ "the last frames", length - span });
    addSpreadOver (starts, length, spread, span);
    expectMovesGive (*decoder, starts, span, [&signal] (juce::int64 start, int frames) { return interleaved (signal, start, frames); });
}

INSTANTIATE_TEST_SUITE_P (AsWrittenAsTheLastFrameAndAsSixteen, StatedLeastBlockSize,
                          ::testing::Values (StatedLeast { 4096, Least::asWritten }, StatedLeast { 4096, Least::lastFrame },
                                             StatedLeast { 4096, Least::sixteen }, StatedLeast { 1152, Least::asWritten },
                                             StatedLeast { 1152, Least::lastFrame }, StatedLeast { 1152, Least::sixteen }),
                          [] (const auto& row) { return nameOf (row.param); });

namespace
{
    /** A FLAC file and the frames it plays: of the test data, or laid out here. */
    struct FlacFile
    {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        juce::int64 frames;
    };

    void PrintTo (const FlacFile& row, std::ostream* os)   { *os << row.name; }

    class FlacFiles : public ::testing::TestWithParam<FlacFile>
    {
    };

    std::function<std::vector<uint8_t>()> dataFile (const char* folder, const char* name)
    {
        return [folder, name] { return bytesOf (juce::File (folder).getChildFile (name)); };
    }

    /** Frames of stereo noise stored as they are, numbered by frame: nine of 4096 and a
        last of 1000, the one before the last silent but for its last three samples.
        Those read as the start of a frame header, whose last bytes would be the
        frame's checksum and the first two of the last frame's header: a search for a
        frame that starts in the silence takes them for a header, and finds the
        header's checksum wrong only when the last frame's sync has gone by. */
    std::vector<uint8_t> lastFrameBehindAHeaderInTheAudio()
    {
        constexpr int frames = 10, blockSize = 4096, lastBlockSize = 1000, channels = 2;

        // Sync and the mark of a number counting samples; a block size in the 16 bits
        // after the number (code 7), a rate in the 16 after it (code 14); two channels
        // of 16 bits; number 0; the first byte of the block size.
        const int16_t headerStart[] = { (int16_t) 0xfff9, 0x7e18, 0x0000 };

        auto bytes = flacStreamHeader (blockSize, blockSize, channels);
        juce::Random random (17);

        for (int i = 0; i < frames; ++i)
        {
            std::vector<std::vector<int16_t>> samples (channels, std::vector<int16_t> ((size_t) (i + 1 < frames ? blockSize : lastBlockSize)));

            for (auto& channel : samples)
                for (auto& sample : channel)
                    sample = i == frames - 2 ? int16_t { 0 } : (int16_t) random.nextInt ({ -12000, 12000 });

            if (i == frames - 2)
                std::copy (std::begin (headerStart), std::end (headerStart), samples.back().end() - std::size (headerStart));

            const auto frame = FlacFrameBytes::verbatimFrame (i, false, samples);
            bytes.insert (bytes.end(), frame.begin(), frame.end());
        }

        return bytes;
    }

    const FlacFile flacFiles[] = {
        { "flac-old-format-variable-blocks.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-old-format-variable-blocks.flac"), 1133090 },
        { "flac-one-block-of-65536.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-one-block-of-65536.flac"), 202347 },
        { "flac-least-block-size-of-last-frame.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-least-block-size-of-last-frame.flac"), 269010 },
        { "flac-blocksize-understated.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-blocksize-understated.flac"), 66150 },
        { "flac-channels-overstated.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-channels-overstated.flac"), 66150 },
        { "flac-rate-zero.flac", dataFile (HALCYRA_UNUSUAL_AUDIO_DIR, "flac-rate-zero.flac"), 66150 },
        { "flac-frames-skip-ahead.flac", dataFile (HALCYRA_HOSTILE_AUDIO_DIR, "flac-frames-skip-ahead.flac"), 32 },
        { "flac-numbered-from-one.flac", dataFile (HALCYRA_HOSTILE_AUDIO_DIR, "flac-numbered-from-one.flac"), 904 },
        { "flac-read-stops-at-damage.flac", dataFile (HALCYRA_HOSTILE_AUDIO_DIR, "flac-read-stops-at-damage.flac"), 5000 },
        { "flac-spliced-frames.flac", dataFile (HALCYRA_HOSTILE_AUDIO_DIR, "flac-spliced-frames.flac"), 600 },
        { "last frame behind a header in the audio", lastFrameBehindAHeaderInTheAudio, 9 * 4096 + 1000 },
    };
}

// Moves start afresh at the frame that holds their target: wherever they land, in a
// valid file or a damaged one, they give what reading from the start gives there.
TEST_P (FlacFiles, MoveToWhatReadingFromTheStartGives)
{
    const auto& row = GetParam();
    const auto bytes = row.bytes();
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    ASSERT_EQ (decoder->getLength(), row.frames);

    const auto channels = (size_t) decoder->getNumChannels();
    std::vector<float> whole ((size_t) row.frames * channels);
    ASSERT_EQ (decoder->read (whole.data(), (int) row.frames), row.frames);

    const auto moveSpan = (int) juce::jmin ((juce::int64) span, row.frames / 2);
    MoveStarts starts { { "the start", 0 }, { "one in", 1 }, { "the end", row.frames - moveSpan }, { "the last frame", row.frames - 1 } };
    addSpreadOver (starts, row.frames, juce::jmin (59, moveSpan), moveSpan);
    expectMovesGive (*decoder, starts, moveSpan, [&whole, channels] (juce::int64 start, int frames)
    {
        const auto from = whole.begin() + (std::ptrdiff_t) ((size_t) start * channels);
        return std::vector<float> (from, from + (std::ptrdiff_t) ((size_t) frames * channels));
    });
}

INSTANTIATE_TEST_SUITE_P (UnusualDamagedAndLaidOut, FlacFiles, ::testing::ValuesIn (flacFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });
