#include "AudioChecks.h"
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"
#include "UnusualFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    // Not the files' rate, so that a file is seen to play at its own.
    constexpr double hostRate = 48000.0;

    /** How many samples later than in `signal` its audio stands in `read` (negative:
        earlier): the shift, up to two MPEG frames either way, at which the two agree
        best over a stretch near the start. A lossy codec's error does not move it. */
    int lagBehind (const juce::AudioBuffer<float>& read, const juce::AudioBuffer<float>& signal)
    {
        constexpr int most = 2 * 1152, stretch = 4096;
        auto best = 0;
        auto bestError = std::numeric_limits<double>::max();

        for (int lag = -most; lag <= most; ++lag)
        {
            auto error = 0.0;

            for (int i = most; i < most + stretch; ++i)
                error += juce::square ((double) read.getSample (0, i + lag) - signal.getSample (0, i));

            if (error < bestError)
                std::tie (best, bestError) = std::make_tuple (lag, error);
        }

        return best;
    }

    /** The standalone app on a small room, and a folder for its files. */
    class UnusualFileTest : public ::testing::Test
    {
    protected:
        UnusualFileTest()
        {
            rooms.add ("layered.bin", layeredRoomSpec (480));
            processor->selectRoom (processor->catalogue.indexOfId ("layered"));
            prepareAsWrapper (*processor, hostRate, 256);
        }

        /** Loads file, and bounces it to the length it was loaded with and the room's tail. */
        void expectLoadsAndBounces (const juce::File& file, juce::int64 frames, double sampleRate)
        {
            ASSERT_EQ (processor->loadAudioFile (file), "");
            EXPECT_EQ (processor->readerSource->getTotalLength(), frames) << "the frames the file holds";
            EXPECT_EQ (processor->fileSampleRate, sampleRate);
            EXPECT_EQ (decodedFrames (file), frames) << "reading the file to its end";

            const auto target = folder.file ("bounce.wav");
            ASSERT_EQ (processor->renderToFile (target), "");
            const auto tail = (int) std::ceil ((float) processor->getTailLengthSeconds() * (float) sampleRate);
            EXPECT_EQ (readAudioFile (target).getNumSamples(), frames + tail) << "the bounce: the audio and the room's tail";
        }

        RoomFolder rooms;
        TempFolder folder { "halcyra-unusual" };
        std::unique_ptr<HalcyraAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    };

    class UnusualFiles : public UnusualFileTest,
                         public ::testing::WithParamInterface<UnusualFile>
    {
    };
}

namespace halcyra::test
{
    void PrintTo (const UnusualFile& row, std::ostream* os)   { *os << row.name; }
}

TEST_P (UnusualFiles, PlayFromTheirFirstSampleAtTheLengthTheyHoldAndBounce)
{
    const auto& row = GetParam();
    const auto made = row.make();
    const auto file = folder.file (row.name);
    writeBytes (file, made.bytes);

    ASSERT_NO_FATAL_FAILURE (expectLoadsAndBounces (file, made.frames, made.sampleRate));

    const auto read = readAudioFile (file);
    const auto compared = (size_t) juce::jmin (read.getNumSamples(), made.expected.getNumSamples());
    ASSERT_GT (compared, 0u);
    ASSERT_EQ (read.getNumChannels(), made.expected.getNumChannels());

    for (int ch = 0; ch < read.getNumChannels(); ++ch)
        EXPECT_LE (maxAbsDifference (read.getReadPointer (ch), made.expected.getReadPointer (ch), compared), made.tolerance)
            << "channel " << ch << ": the audio it holds, at its level, from the first sample on";

    if (made.startsAsWritten)
    {
        EXPECT_EQ (lagBehind (read, unusualFileSweep()), 0) << "the written signal from its first sample";
    }
}

INSTANTIATE_TEST_SUITE_P (ByWhatTheyHold, UnusualFiles, ::testing::ValuesIn (unusualFiles()),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** An MPEG stream of two encodings joined, the second of other channels, and the
        level the second part must keep: a stereo part averaged for a mono stream, a
        mono part on both sides of a stereo one. */
    struct ChannelChange
    {
        const char* name;
        int firstChannels, thenChannels;
        float thenLevel;
    };

    void PrintTo (const ChannelChange& row, std::ostream* os)   { *os << row.name; }

    class MpegChannelChanges : public UnusualFileTest,
                               public ::testing::WithParamInterface<ChannelChange>
    {
    };
}

// libmpg123 mixes a frame of other channels to the stream's: its level is its own, not
// the sum of its channels, nor one of them alone.
TEST_P (MpegChannelChanges, PlayTheSecondPartAtItsOwnLevel)
{
    const auto& row = GetParam();
    constexpr int length = 88200, mpegFrame = 1152;

    // The test signal's channels are sines of other frequencies at the same level: the
    // average of two holds half their power.
    const auto first = folder.file ("first.mp3"), then = folder.file ("then.mp3");
    writeMp3 (first, testSignal (row.firstChannels, length, rate), rate);
    writeMp3 (then, testSignal (row.thenChannels, length, rate), rate);
    auto firstFrames = mp3FramesOf (first), thenFrames = mp3FramesOf (then);
    std::vector<uint8_t> bytes;

    for (auto* frames : { &firstFrames, &thenFrames })
        for (auto frame = frames->begin() + 1; frame != frames->end(); ++frame)
            bytes.insert (bytes.end(), frame->begin(), frame->end());

    const auto file = folder.file (row.name);
    writeBytes (file, bytes);
    const auto frames = (juce::int64) (firstFrames.size() + thenFrames.size() - 2) * mpegFrame;
    ASSERT_NO_FATAL_FAILURE (expectLoadsAndBounces (file, frames, rate));

    const auto read = readAudioFile (file);
    ASSERT_EQ (read.getNumChannels(), row.firstChannels);
    const auto thenStart = (int) (firstFrames.size() - 1) * mpegFrame + 4 * mpegFrame;

    for (int ch = 0; ch < read.getNumChannels(); ++ch)
    {
        EXPECT_NEAR (read.getRMSLevel (ch, 4 * mpegFrame, length / 2), 0.4f / std::sqrt (2.0f), 0.01f) << "the first part";
        EXPECT_NEAR (read.getRMSLevel (ch, thenStart, length / 2), row.thenLevel, 0.01f) << "the second part";
    }
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, MpegChannelChanges,
                          ::testing::Values (ChannelChange { "stereo then mono.mp3", 2, 1, 0.4f / std::sqrt (2.0f) },
                                             ChannelChange { "mono then stereo.mp3", 1, 2, 0.2f }),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A file that other people's tools wrote, and what an independent decoder makes
        of it: its frames, channels and rate, the first frame whose magnitude passes
        0.001, and its peak. The decoder is ffmpeg, but for FLAC whose stream header
        ffmpeg does not take (`flac -d`), for MPEG audio that starts inside a frame,
        whose first whole frame's reservoir lies before the file's start (ffmpeg plays
        part of that frame, mpg123, libmpg123 as here, none of it), and for Ogg Vorbis
        whose positions say its first frames stand before 0 (ffmpeg plays them, `oggdec`
        leaves them out as the format says), and for chained Ogg Vorbis whose later link
        is of other channels (libvorbisfile, each link as it decodes alone). */
    struct ForeignFile
    {
        const char* name;
        juce::int64 frames;
        int channels;
        double sampleRate;
        int firstAudible;
        float peak;
    };

    void PrintTo (const ForeignFile& row, std::ostream* os)   { *os << row.name; }

    class ForeignFiles : public UnusualFileTest,
                         public ::testing::WithParamInterface<ForeignFile>
    {
    };
}

TEST_P (ForeignFiles, PlayAsAnIndependentDecoderDoes)
{
    const auto& row = GetParam();
    const auto file = folder.file (row.name);
    juce::File (HALCYRA_UNUSUAL_AUDIO_DIR).getChildFile (row.name).copyFileTo (file);

    ASSERT_NO_FATAL_FAILURE (expectLoadsAndBounces (file, row.frames, row.sampleRate));

    const auto read = readAudioFile (file);
    EXPECT_EQ (read.getNumChannels(), row.channels);
    auto firstAudible = read.getNumSamples();

    for (int ch = 0; ch < read.getNumChannels(); ++ch)
        firstAudible = juce::jmin (firstAudible, (int) firstIndexAbove (read.getReadPointer (ch), (size_t) read.getNumSamples(), 0.001f));

    EXPECT_EQ (firstAudible, row.firstAudible) << "where the audio starts";
    EXPECT_NEAR (read.getMagnitude (0, read.getNumSamples()), row.peak, 0.0001f) << "its level";
}

INSTANTIATE_TEST_SUITE_P (WhatAnIndependentDecoderMakesOfThem, ForeignFiles,
                          ::testing::Values (ForeignFile { "vorbis-named.oga", 88200, 2, 44100.0, 0, 0.5214f },
                                             ForeignFile { "sowt.aifc", 11025, 2, 44100.0, 0, 0.5176f },
                                             ForeignFile { "tag-runs-into-first-frame.mp3", 89856, 2, 44100.0, 246, 0.5879f },
                                             ForeignFile { "vbri-header.mp3", 89856, 2, 44100.0, 246, 0.5879f },
                                             ForeignFile { "lame-cut-short.mp3", 43823, 2, 44100.0, 0, 0.5879f },
                                             ForeignFile { "id3v24-footer.mp3", 8000, 1, 44100.0, 0, 0.5114f },
                                             ForeignFile { "mpeg-starts-mid-frame.mp3", 66816, 2, 44100.0, 1291, 0.5722f },
                                             ForeignFile { "mpeg-rate-changes.mp3", 67968, 2, 44100.0, 653, 0.5010f },
                                             ForeignFile { "mp3-lame-v9-mono.mp3", 132300, 1, 22050.0, 0, 0.4324f },
                                             ForeignFile { "mp3-64k-mono-babycry.mp3", 115200, 1, 44100.0, 1105, 1.0137f },
                                             ForeignFile { "flac-blocksize-understated.flac", 66150, 2, 44100.0, 1, 0.5054f },
                                             ForeignFile { "flac-channels-overstated.flac", 66150, 1, 44100.0, 1, 0.5013f },
                                             ForeignFile { "flac-rate-zero.flac", 66150, 1, 44100.0, 1, 0.5013f },
                                             ForeignFile { "flac-least-block-size-of-last-frame.flac", 269010, 2, 44100.0, 0, 0.2439f },
                                             ForeignFile { "flac-old-format-variable-blocks.flac", 1133090, 2, 44100.0, 0, 0.6447f },
                                             ForeignFile { "flac-one-block-of-65536.flac", 202347, 1, 44100.0, 23151, 0.8736f },
                                             ForeignFile { "ogg-chain-rate-and-channels.ogg", 48000, 2, 48000.0, 0, 0.6027f },
                                             ForeignFile { "vorbis-granules-start-at-1h.ogg", 220500, 1, 44100.0, 0, 0.1732f },
                                             ForeignFile { "vorbis-chain-half-second-link.ogg", 154350, 1, 44100.0, 0, 0.5141f },
                                             ForeignFile { "vorbis-audio-on-header-page.ogg", 57825, 2, 44100.0, 0, 0.9820f },
                                             ForeignFile { "vorbis-audio-on-header-page-starts-before-0.ogg", 1958041, 2, 44100.0, 36641, 0.5650f },
                                             ForeignFile { "vorbis-last-six-pages-marked-last.ogg", 441000, 2, 44100.0, 0, 0.3412f },
                                             ForeignFile { "vorbis-chain-link-with-1mb-comment.ogg", 74150, 2, 44100.0, 0, 0.4848f },
                                             ForeignFile { "vorbis-comment-3mb.ogg", 132300, 2, 44100.0, 0, 0.4887f }),
                          [] (const auto& row) { return testNameOf (row.param.name); });
