#include "AudioChecks.h"
#include "AudioFiles.h"
#include "FlacFrames.h"
#include "HalcyraAudioProcessor.h"
#include "LoopingReaderSource.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "TempFolder.h"
#include "TestNames.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;

    // Two seconds of the test signal are written into every file.
    constexpr int written = 88200;

    // How far a lossy file's real length may lie from what was written: the encoder's
    // delay and padding, up to two MPEG frames, or a Vorbis long block.
    constexpr juce::int64 mpegSlack = 2 * 1152;
    constexpr juce::int64 vorbisSlack = 2048;

    const auto writtenSignal = testSignal (2, written, rate);

    /** A file whose header tells its length truly, too long, too short or not at all,
        or whose frames are numbered past a gap, and what the player must make of it:
        exactly `exact` frames where the codec keeps every sample, else within `slack`
        of what was written; where frames were numbered ahead, the audio written at
        `movedFrom` is read at `movedTo`, silence before it. */
    struct LengthCase
    {
        const char* name;
        std::function<void (const juce::File&)> make;
        juce::int64 exact = -1;
        juce::int64 slack = 0;
        juce::int64 movedFrom = -1;
        juce::int64 movedTo = -1;
    };

    void PrintTo (const LengthCase& row, std::ostream* os)
    {
        *os << row.name;
    }

    void writeFlac (const juce::File& file)   { writeAudioFile (file, AudioFileFormat::flac, writtenSignal, rate); }
    void writeOgg (const juce::File& file)    { writeAudioFile (file, AudioFileFormat::oggVorbis, writtenSignal, rate); }
    void writeMp3 (const juce::File& file)    { test::writeMp3 (file, writtenSignal, rate); }

    /** The number of MPEG frames the Info header of a freshly written file counts. */
    uint32_t mp3Frames()
    {
        // The encoder's delay and padding make the stream longer than its samples.
        return (uint32_t) (written / 1152 + 2);
    }

    // JUCE's FLAC writer encodes blocks of 4096 frames. libFLAC fills a gap between
    // two frames with silence up to 50 blocks (or five seconds).
    constexpr juce::int64 flacBlock = 4096;
    constexpr int flacFilled = 50;
    constexpr int firstFrameAhead = 10;

    /** A FLAC file of the signal whose frames from the tenth on are numbered `ahead`
        blocks further on, as if a stretch of the stream had been lost: libFLAC fills
        part of the gap, or all of it, in the same call as the frame after it. */
    void writeFlacNumberedAhead (const juce::File& file, int ahead)
    {
        writeFlac (file);
        auto flac = FlacFrames::of (bytesOf (file));

        for (auto i = (size_t) firstFrameAhead; i < flac.frames.size(); ++i)
            flac.renumber (i, flac.numberOf (i) + ahead);

        writeBytes (file, flac.bytes());
    }

    // The signal up to a short block, so that a short frame ends the first stream.
    constexpr int shortFrameEnd = firstFrameAhead * (int) flacBlock + 8;

    /** The first frames of the signal, the last of them 8 frames long, then the
        frames of the rest of it, numbered on after a gap of `ahead` blocks and the
        rest of the short frame's block: two streams spliced together. libFLAC fills no
        gap after a frame shorter than 16. */
    void writeFlacSplicedAfterShortFrame (const juce::File& file, int ahead)
    {
        juce::AudioBuffer<float> first (2, shortFrameEnd), rest (2, written - shortFrameEnd);

        for (int ch = 0; ch < 2; ++ch)
        {
            first.copyFrom (ch, 0, writtenSignal, ch, 0, shortFrameEnd);
            rest.copyFrom (ch, 0, writtenSignal, ch, shortFrameEnd, written - shortFrameEnd);
        }

        writeAudioFile (file, AudioFileFormat::flac, first, rate);
        auto flac = FlacFrames::of (bytesOf (file));

        writeAudioFile (file, AudioFileFormat::flac, rest, rate);
        const auto restFrames = FlacFrames::of (bytesOf (file));

        for (size_t i = 0; i < restFrames.frames.size(); ++i)
        {
            flac.frames.push_back (restFrames.frames[i]);
            flac.renumber (flac.frames.size() - 1, firstFrameAhead + 1 + ahead + (int64_t) i);
        }

        writeBytes (file, flac.bytes());
    }

    /** A 24-bit stereo WAV of the signal, cut in the middle of the frame after the
        frames of its audio it keeps. */
    void writeWavCutAfter (const juce::File& file, int framesKept)
    {
        writeAudioFile (file, AudioFileFormat::wav, writtenSignal, rate);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* start = static_cast<const char*> (bytes.getData());
        const auto dataChunk = std::search (start, start + bytes.getSize(), "data", "data" + 4) - start;
        ASSERT_LT (dataChunk, (std::ptrdiff_t) bytes.getSize());
        bytes.setSize ((size_t) dataChunk + 8 + (size_t) framesKept * 6 + 4);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    const LengthCase lengthCases[] = {
        { "true.flac", writeFlac, written },
        { "claims too long.flac", [] (auto& f) { writeFlac (f); claimFlacLength (f, (int64_t) written * 1000); }, written },
        { "claims too short.flac", [] (auto& f) { writeFlac (f); claimFlacLength (f, written / 3); }, written },
        { "claims nothing.flac", [] (auto& f) { writeFlac (f); claimFlacLength (f, 0); }, written },
        { "cut short.wav", [] (auto& f) { writeWavCutAfter (f, 30000); }, 30000 },
        { "numbered 10 blocks ahead.flac", [] (auto& f) { writeFlacNumberedAhead (f, 10); }, written + 10 * flacBlock, 0,
          firstFrameAhead * flacBlock, (firstFrameAhead + 10) * flacBlock },
        { "numbered as far ahead as libFLAC fills.flac", [] (auto& f) { writeFlacNumberedAhead (f, flacFilled); },
          written + flacFilled * flacBlock, 0, firstFrameAhead * flacBlock, (firstFrameAhead + flacFilled) * flacBlock },
        { "numbered 1000 blocks ahead.flac", [] (auto& f) { writeFlacNumberedAhead (f, 1000); }, written + 1000 * flacBlock, 0,
          firstFrameAhead * flacBlock, (firstFrameAhead + 1000) * flacBlock },
        { "numbered on after a short frame.flac", [] (auto& f) { writeFlacSplicedAfterShortFrame (f, 0); },
          (firstFrameAhead + 1) * flacBlock + written - shortFrameEnd, 0, shortFrameEnd, (firstFrameAhead + 1) * flacBlock },
        { "numbered 1000 blocks ahead after a short frame.flac", [] (auto& f) { writeFlacSplicedAfterShortFrame (f, 1000); },
          (firstFrameAhead + 1001) * flacBlock + written - shortFrameEnd, 0, shortFrameEnd, (firstFrameAhead + 1001) * flacBlock },
        { "true.mp3", writeMp3, -1, mpegSlack },
        { "claims too long.mp3", [] (auto& f) { writeMp3 (f); claimMp3Frames (f, mp3Frames() * 50); }, -1, mpegSlack },
        { "claims too short.mp3", [] (auto& f) { writeMp3 (f); claimMp3Frames (f, mp3Frames() / 3); }, -1, mpegSlack },
        { "claims nothing.mp3", [] (auto& f) { writeMp3 (f); claimMp3Frames (f, std::nullopt); }, -1, mpegSlack },
        { "no info header.mp3", [] (auto& f) { writeMp3 (f); removeMp3InfoFrame (f); }, -1, mpegSlack },
        { "true.ogg", writeOgg, -1, vorbisSlack },
        { "claims too long.ogg", [] (auto& f) { writeOgg (f); claimOggLength (f, (int64_t) written * 1000); }, -1, vorbisSlack },
        { "claims too short.ogg", [] (auto& f) { writeOgg (f); claimOggLength (f, written / 3); }, -1, vorbisSlack },
        { "claims nothing.ogg", [] (auto& f) { writeOgg (f); claimOggLength (f, -1); }, -1, vorbisSlack },
    };


    /** The standalone app on a small room, and a folder for its files. */
    class FileLengths : public ::testing::TestWithParam<LengthCase>
    {
    protected:
        FileLengths()
        {
            rooms.add ("layered.bin", layeredRoomSpec (480));
            processor->selectRoom (processor->catalogue.indexOfId ("layered"));
            prepareAsWrapper (*processor, rate, blockSize);
        }

        RoomFolder rooms;
        TempFolder folder { "halcyra-lengths" };
        std::unique_ptr<HalcyraAudioProcessor> processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    };
}

TEST_P (FileLengths, AreTheAudioTheFileHoldsForThePlayerTheLoopAndTheBounce)
{
    const auto& row = GetParam();
    const auto file = folder.file (row.name);
    ASSERT_NO_FATAL_FAILURE (row.make (file));

    ASSERT_EQ (processor->loadAudioFile (file), "");
    const auto length = processor->readerSource->getTotalLength();

    if (row.exact >= 0)
        EXPECT_EQ (length, row.exact);
    else
        EXPECT_LE (std::abs (length - written), row.slack);

    EXPECT_EQ (length, decodedFrames (file)) << "reading the file to its end";
    EXPECT_EQ (std::llround (processor->getPlaybackLength() * rate), length) << "the player's length";

    // The whole file as the player reads it: its audio runs on to the end it reports.
    const std::unique_ptr<juce::AudioFormatReader> reader (processor->formatManager.createReaderFor (file));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> whole (2, (int) length);
    reader->read (&whole, 0, (int) length, 0, true, true);
    EXPECT_GT (whole.getMagnitude (0, (int) length - 1500, 1000), 0.3f) << "the audio before the end is there";

    if (row.movedTo >= 0)
    {
        const auto from = (int) row.movedFrom, to = (int) row.movedTo;
        EXPECT_EQ (whole.getMagnitude (to - 100, 100), 0.0f) << "silence before the audio after the gap";

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (maxAbsDifference (whole.getReadPointer (ch, to), writtenSignal.getReadPointer (ch, from), 2000), 1.0e-5f)
                << "the audio after the gap stands where its frame's number puts it";
    }

    // Looping, the frame after the last is the first. The frames before it are read
    // after a move there, as the loop reads them: an MP3 decoder's first frame after a
    // move is not the one it gives reading on.
    juce::AudioBuffer<float> end (2, 500);
    reader->read (&end, 0, 500, length - 500, true, true);
    LoopingReaderSource loop (reader.get(), false);
    loop.setLooping (true);
    loop.setNextReadPosition (length - 500);
    juce::AudioBuffer<float> wrap (2, 1000);
    loop.getNextAudioBlock (juce::AudioSourceChannelInfo (wrap));

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (maxAbsDifference (wrap.getReadPointer (ch), end.getReadPointer (ch), 500), 0.0f) << "before the loop point";
        EXPECT_EQ (maxAbsDifference (wrap.getReadPointer (ch, 500), whole.getReadPointer (ch), 500), 0.0f) << "after the loop point";
    }

    const auto target = folder.file ("bounce.wav");
    ASSERT_EQ (processor->renderToFile (target), "");
    const auto tail = (int) std::ceil ((float) processor->getTailLengthSeconds() * (float) rate);
    EXPECT_EQ (readAudioFile (target).getNumSamples(), length + tail) << "the bounce: the audio and the room's tail";
}

INSTANTIATE_TEST_SUITE_P (ClaimsOfEveryKind, FileLengths, ::testing::ValuesIn (lengthCases),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A lossless or Vorbis file of ten seconds of the test signal with one byte spoiled
        half way through its audio, and the same file unspoiled. */
    struct DamagedStream
    {
        const char* name;
        AudioFileFormat format;
    };

    void PrintTo (const DamagedStream& row, std::ostream* os)   { *os << row.name; }

    class DamagedStreams : public ::testing::TestWithParam<DamagedStream>
    {
    protected:
        TempFolder folder { "halcyra-damaged-streams" };
    };
}

// A frame or page lost in the middle costs its own audio, read as silence, and no more:
// the length stays, and everything after it stands where it stood.
TEST_P (DamagedStreams, LoseOnlyTheirDamagedPartAndKeepTheRestInPlace)
{
    const auto& row = GetParam();
    const auto intact = folder.file (juce::String ("intact") + extensionOf (row.format));
    const auto damaged = folder.file (juce::String ("damaged") + extensionOf (row.format));
    writeAudioFile (intact, row.format, testSignal (2, (int) rate * 10, rate), rate);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (intact.loadFileAsData (bytes));
    static_cast<uint8_t*> (bytes.getData())[bytes.getSize() / 2] ^= 0x5a;
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto expected = readAudioFile (intact);
    const auto read = readAudioFile (damaged);
    ASSERT_EQ (read.getNumSamples(), expected.getNumSamples());
    EXPECT_EQ (decodedFrames (damaged), read.getNumSamples());

    const auto quarter = read.getNumSamples() / 4;

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (maxAbsDifference (read.getReadPointer (ch), expected.getReadPointer (ch), (size_t) quarter), 0.0f) << "before the damage";
        EXPECT_EQ (maxAbsDifference (read.getReadPointer (ch, 3 * quarter), expected.getReadPointer (ch, 3 * quarter), (size_t) quarter), 0.0f)
            << "after the damage";
        EXPECT_GT (maxAbsDifference (read.getReadPointer (ch, quarter), expected.getReadPointer (ch, quarter), (size_t) (2 * quarter)), 0.1f)
            << "the damage is read as something else";
    }
}

INSTANTIATE_TEST_SUITE_P (LosslessAndVorbis, DamagedStreams,
                          ::testing::Values (DamagedStream { "flac", AudioFileFormat::flac }, DamagedStream { "ogg", AudioFileFormat::oggVorbis }),
                          [] (const auto& row) { return std::string (row.param.name); });
