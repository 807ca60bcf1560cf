#include "AudioChecks.h"
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "Id3Tag.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "SndfileWriter.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    using Bytes = std::vector<uint8_t>;

    constexpr double rate = 44100.0;
    constexpr int written = 88200;
    const auto writtenSignal = testSignal (2, written, rate);

    // An MPEG-1 Layer III frame holds 1152 samples; a decoder's synthesis delays them
    // by 529, which the delay a LAME header states does not count.
    constexpr int mpegFrame = 1152;
    constexpr int decoderDelay = 529;

    Bytes joined (const std::vector<Bytes>& parts)
    {
        Bytes bytes;

        for (const auto& part : parts)
            bytes.insert (bytes.end(), part.begin(), part.end());

        return bytes;
    }

    Bytes writtenAs (const std::function<void (const juce::File&)>& write)
    {
        const TempFolder folder ("halcyra-unusual-source");
        const auto file = folder.file ("source");
        write (file);
        return bytesOf (file);
    }

    Bytes wavBytes()   { return writtenAs ([] (auto& f) { writeAudioFile (f, AudioFileFormat::wav, writtenSignal, rate); }); }
    Bytes oggBytes()   { return writtenAs ([] (auto& f) { writeAudioFile (f, AudioFileFormat::oggVorbis, writtenSignal, rate); }); }

    /** AIFC holding little-endian 16-bit samples ("sowt"), as macOS tools write it. */
    Bytes aifcBytes()
    {
        return writtenAs ([] (auto& f)
        {
            ASSERT_TRUE (writeWithSndfile (f, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, writtenSignal, rate));
        });
    }

    /** A sine sweeping from 100 Hz to 2 kHz on both channels: unlike a steady tone,
        it matches itself shifted by no number of samples but 0. */
    juce::AudioBuffer<float> sweepSignal()
    {
        juce::AudioBuffer<float> sweep (2, written);

        for (int i = 0; i < written; ++i)
        {
            const auto t = i / rate;
            const auto phase = juce::MathConstants<double>::twoPi * (100.0 * t + 475.0 * t * t);
            sweep.setSample (0, i, (float) (0.4 * std::sin (phase)));
            sweep.setSample (1, i, (float) (0.4 * std::cos (phase)));
        }

        return sweep;
    }

    const auto sweep = sweepSignal();

    /** The Info frame, then the audio frames of the sweep, as LAME writes them. */
    std::vector<Bytes> mp3Frames()
    {
        const TempFolder folder ("halcyra-unusual-mp3");
        const auto file = folder.file ("source.mp3");
        writeMp3 (file, sweep, rate);
        return mp3FramesOf (file);
    }

    /** A VBRI frame, as Fraunhofer's encoders put one first: a frame of the stream's
        kind holding no audio, its tag 32 bytes after the header. */
    Bytes vbriFrame (const Bytes& like, int numFrames)
    {
        Bytes frame (like.size(), 0);
        std::copy_n (like.begin(), 4, frame.begin());
        const uint8_t tag[] = { 'V', 'B', 'R', 'I', 0, 1, 0x04, 0x51, 0, 75,
                                0, 0, 0x7f, 0xff, (uint8_t) (numFrames >> 24), (uint8_t) (numFrames >> 16),
                                (uint8_t) (numFrames >> 8), (uint8_t) numFrames };
        std::copy (std::begin (tag), std::end (tag), frame.begin() + 36);
        return frame;
    }

    /** How many samples later than in `signal` its audio stands in `read` (negative:
        earlier): the shift, up to two MPEG frames either way, at which the two agree
        best over a stretch near the start. A lossy codec's error does not move it. */
    int lagBehind (const juce::AudioBuffer<float>& read, const juce::AudioBuffer<float>& signal)
    {
        constexpr int most = 2 * mpegFrame, stretch = 4096;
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

    /** An unusual file and what the player must make of it: `frames` frames, as many as
        its structure holds counted without its decoder, and the very samples of `plain`,
        the same audio in its usual form, from the first sample on. Where the file
        states its encoder's delay, its audio is also the written signal's from the
        first sample, within what the codec loses. */
    struct Made
    {
        Bytes bytes;
        juce::int64 frames;
        Bytes plain;
        const char* plainName;
        bool startsAsWritten = false;
    };

    struct UnusualFile
    {
        const char* name;
        std::function<Made()> make;
    };

    void PrintTo (const UnusualFile& row, std::ostream* os)   { *os << row.name; }

    Made namedOtherwise (Bytes bytes, const char* plainName)
    {
        return { bytes, written, bytes, plainName };
    }

    const UnusualFile unusualFiles[] = {
        { "Ogg Vorbis.oga", [] { return namedOtherwise (oggBytes(), "plain.ogg"); } },
        { "little-endian.aifc", [] { return namedOtherwise (aifcBytes(), "plain.aiff"); } },
        { "wav.wave", [] { return namedOtherwise (wavBytes(), "plain.wav"); } },
        { "CAPITALS.WAV", [] { return namedOtherwise (wavBytes(), "plain.wav"); } },
        { "no extension", [] { return namedOtherwise (wavBytes(), "plain.wav"); } },
        { "wav named.mp3", [] { return namedOtherwise (wavBytes(), "plain.wav"); } },
        { "mp3 named.wav", []
          {
              auto made = namedOtherwise (joined (mp3Frames()), "plain.mp3");
              made.startsAsWritten = true;
              return made;
          } },
        { "behind a tag that runs into the first frame.mp3", []
          {
              // The Info frame goes: the stream no header describes starts with the delay.
              const auto frames = mp3Frames();
              const std::vector<Bytes> audio (frames.begin() + 1, frames.end());
              const std::vector<Bytes> afterTheFirst (frames.begin() + 2, frames.end());
              auto bytes = id3Tag (2);
              const auto stream = joined (audio);
              bytes.insert (bytes.end(), stream.begin(), stream.end());
              return Made { bytes, (juce::int64) afterTheFirst.size() * mpegFrame, joined (afterTheFirst), "plain.mp3" };
          } },
        { "behind a tag that stops short of the first frame.mp3", []
          {
              const auto frames = mp3Frames();
              const auto audio = joined (std::vector<Bytes> (frames.begin() + 1, frames.end()));
              auto bytes = id3Tag (-2);
              bytes.insert (bytes.end(), audio.begin(), audio.end());
              return Made { bytes, (juce::int64) (frames.size() - 1) * mpegFrame, audio, "plain.mp3" };
          } },
        { "behind a VBRI frame.mp3", []
          {
              const auto frames = mp3Frames();
              const auto audio = joined (std::vector<Bytes> (frames.begin() + 1, frames.end()));
              auto bytes = vbriFrame (frames[1], (int) frames.size() - 1);
              bytes.insert (bytes.end(), audio.begin(), audio.end());
              return Made { bytes, (juce::int64) (frames.size() - 1) * mpegFrame, audio, "plain.mp3" };
          } },
        { "cut short after 20 frames.mp3", []
          {
              // A partial download: the LAME header counts every frame, the file holds 20.
              const auto frames = mp3Frames();
              const std::vector<Bytes> kept (frames.begin(), frames.begin() + 20);
              const auto delay = mp3EncoderDelay (frames[0]);
              return Made { joined (kept), 19 * mpegFrame - delay - decoderDelay, joined (frames), "whole.mp3", true };
          } },
    };

    /** The standalone app on a small room, and a folder for its files. */
    class UnusualFileTest : public ::testing::Test
    {
    protected:
        UnusualFileTest()
        {
            rooms.add ("layered.bin", layeredRoomSpec (480));
            processor->selectRoom (processor->catalogue.indexOfId ("layered"));
            prepareAsWrapper (*processor, rate, 256);
        }

        /** Loads file, and bounces it to the length it was loaded with and the room's tail. */
        void expectLoadsAndBounces (const juce::File& file, juce::int64 frames)
        {
            ASSERT_EQ (processor->loadAudioFile (file), "");
            EXPECT_EQ (processor->readerSource->getTotalLength(), frames) << "the frames the file holds";
            EXPECT_EQ (decodedFrames (file), frames) << "reading the file to its end";

            const auto target = folder.file ("bounce.wav");
            ASSERT_EQ (processor->renderToFile (target), "");
            const auto tail = (int) std::ceil ((float) processor->getTailLengthSeconds() * (float) rate);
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

TEST_P (UnusualFiles, PlayFromTheirFirstSampleAtTheLengthTheyHoldAndBounce)
{
    const auto& row = GetParam();
    const auto made = row.make();
    const auto file = folder.file (row.name);
    const auto plainFile = folder.file (made.plainName);
    writeBytes (file, made.bytes);
    writeBytes (plainFile, made.plain);

    ASSERT_NO_FATAL_FAILURE (expectLoadsAndBounces (file, made.frames));

    const auto read = readAudioFile (file);
    const auto plain = readAudioFile (plainFile);
    const auto compared = (size_t) juce::jmin (read.getNumSamples(), plain.getNumSamples());
    ASSERT_GT (compared, 0u);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxAbsDifference (read.getReadPointer (ch), plain.getReadPointer (ch), compared), 0.0f)
            << "the audio of its plain form, from the first sample on";

    if (made.startsAsWritten)
    {
        EXPECT_EQ (lagBehind (read, sweep), 0) << "the written signal from its first sample";
    }
}

INSTANTIATE_TEST_SUITE_P (ByWhatTheyHold, UnusualFiles, ::testing::ValuesIn (unusualFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A file that other people's tools wrote, and what ffmpeg, an independent decoder,
        makes of it: its frames, and the first whose magnitude passes 0.001. */
    struct ForeignFile
    {
        const char* name;
        juce::int64 frames;
        int firstAudible;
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

    ASSERT_NO_FATAL_FAILURE (expectLoadsAndBounces (file, row.frames));

    const auto read = readAudioFile (file);
    auto firstAudible = read.getNumSamples();

    for (int ch = 0; ch < read.getNumChannels(); ++ch)
        firstAudible = juce::jmin (firstAudible, (int) firstIndexAbove (read.getReadPointer (ch), (size_t) read.getNumSamples(), 0.001f));

    EXPECT_EQ (firstAudible, row.firstAudible) << "where the audio starts";
}

INSTANTIATE_TEST_SUITE_P (WhatFfmpegDecodes, ForeignFiles,
                          ::testing::Values (ForeignFile { "vorbis-named.oga", 88200, 0 },
                                             ForeignFile { "sowt.aifc", 11025, 0 },
                                             ForeignFile { "tag-runs-into-first-frame.mp3", 89856, 246 },
                                             ForeignFile { "vbri-header.mp3", 89856, 246 },
                                             ForeignFile { "lame-cut-short.mp3", 43823, 0 },
                                             ForeignFile { "id3v24-footer.mp3", 8000, 0 }),
                          [] (const auto& row) { return testNameOf (row.param.name); });
