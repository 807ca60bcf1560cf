/*
 * Checks that the readers SourceAudioFormat creates give back what was written, for each offered
 * format. They must report the rate, channel count and length, and give the same samples whatever
 * the size and order of the reads. They must read silence outside the file, read non-numbers as
 * zero, clamp huge values, and refuse kinds of file that are not offered. They must also skip ID3
 * tags and end an MPEG stream where its layer or frame size changes. Each test opens a file or a
 * byte vector through the two open helpers, then reads through the JUCE AudioFormatReader
 * interface.
 */
#include "AudioChecks.h"
#include "AudioFiles.h"
#include "ProcessorTestSupport.h"
#include "SourceAudioFormat.h"
#include "TempFolder.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // Half a step of a 24-bit sample: what writing the test signal rounds away.
    constexpr float step24 = 1.0f / (1 << 23);

    // Hands the released stream to createReaderFor, which deletes it if opening fails. The result
    // is null for any input the format refuses.
    std::unique_ptr<juce::AudioFormatReader> open (const juce::File& file)
    {
        return std::unique_ptr<juce::AudioFormatReader> (SourceAudioFormat().createReaderFor (file.createInputStream().release(), true));
    }

    // The MemoryInputStream keeps its own copy of the bytes, so the reader does not depend on the
    // caller's vector.
    std::unique_ptr<juce::AudioFormatReader> open (const std::vector<uint8_t>& bytes)
    {
        return std::unique_ptr<juce::AudioFormatReader> (
            SourceAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true));
    }

    // Sizes the buffer from lengthInSamples and reads from frame 0. Both channel flags are set, so
    // a mono reader fills every destination channel.
    juce::AudioBuffer<float> readWhole (juce::AudioFormatReader& reader, int numChannels)
    {
        juce::AudioBuffer<float> audio (numChannels, (int) reader.lengthInSamples);
        reader.read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    struct FormatCase
    {
        // When empty, the case writes a hand-made MP3, because no writer is used for that format.
        std::optional<AudioFileFormat> format;   // none: MP3, made by hand
        double rate;
        int channels;
        // The largest absolute difference per channel allowed between what was written and what
        // was read.
        float tolerance;
    };

    // Names each case in gtest failure messages by extension, rate and channel count.
    void PrintTo (const FormatCase& row, std::ostream* os)
    {
        *os << (row.format ? extensionOf (*row.format) : ".mp3") << " " << row.rate << " Hz " << row.channels << " ch";
    }

    class OfferedFormats : public ::testing::TestWithParam<FormatCase>
    {
    };
}

TEST_P (OfferedFormats, ReadWhatWasWrittenWithItsRateChannelsAndLength)
{
    const auto row = GetParam();
    const TempFolder folder ("halcyra-sndfile");
    const auto file = folder.file (juce::String ("in") + (row.format ? extensionOf (*row.format) : ".mp3"));
    // The MP3 is 100 frames of silence, 1152 samples each.
    const auto written = row.format ? testSignal (row.channels, (int) row.rate / 5, row.rate) : juce::AudioBuffer<float> (2, 100 * 1152);

    // Written formats go through writeAudioFile, and the MP3 case writes raw frame bytes instead.
    if (row.format)
    {
        writeAudioFile (file, *row.format, written, row.rate);
    }
    else
    {
        writeBytes (file, silentMp3 (100));
    }

    const auto reader = open (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, row.rate);
    EXPECT_EQ ((int) reader->numChannels, row.channels);
    EXPECT_TRUE (reader->usesFloatingPointData);
    // An ASSERT rather than an EXPECT, because the buffer read below is sized from this length and
    // the comparisons would not line up otherwise.
    ASSERT_EQ (reader->lengthInSamples, written.getNumSamples());

    const auto read = readWhole (*reader, row.channels);

    for (int ch = 0; ch < row.channels; ++ch)
    {
        // The MP3 holds silence, so its expected channel is all zeros, as long as what was read.
        const auto expected = row.format ? channel (written, ch) : std::vector<float> ((size_t) read.getNumSamples(), 0.0f);
        EXPECT_LE (maxAbsDifference (channel (read, ch), expected), row.tolerance) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Formats, OfferedFormats,
                          ::testing::Values (FormatCase { AudioFileFormat::wav, 48000.0, 2, step24 },
                                             FormatCase { AudioFileFormat::aiff, 44100.0, 1, step24 },
                                             FormatCase { AudioFileFormat::flac, 96000.0, 6, step24 },
                                             // Lossy at 128 kbit/s: near, not equal.
                                             FormatCase { AudioFileFormat::oggVorbis, 44100.0, 2, 0.05f },
                                             FormatCase { std::nullopt, 44100.0, 2, 0.0f }),
                          [] (const auto& row)
                          {
                              // Skips the extension's leading dot, since gtest test names take no
                              // punctuation: ".wav" becomes "wav".
                              return std::string (row.param.format ? extensionOf (*row.param.format) + 1 : "mp3");
                          });

// The read-ahead thread asks for pieces of its own size, and after a seek or at the
// loop point from anywhere; a mono file fills both sides of a stereo buffer.
TEST (SourceAudioFormatReader, GivesTheSameSamplesInPiecesOfAnySizeInAnyOrder)
{
    const TempFolder folder ("halcyra-sndfile");
    const auto file = folder.file ("noise.wav");
    // span is longer than the file by 12000 frames, so every piece pattern also reads past the
    // end.
    constexpr int length = 48000, span = 60000;
    writeAudioFile (file, AudioFileFormat::wav, noiseBuffer (1, length, 21), 48000.0);

    const auto reader = open (file);
    ASSERT_NE (reader, nullptr);
    const auto whole = readWhole (*reader, 1);

    for (const auto piece : { 1, 1000, 4096, 32768 })
    {
        for (const auto backwards : { false, true })
        {
            SCOPED_TRACE (juce::String (piece) + (backwards ? " backwards" : " forwards"));
            juce::AudioBuffer<float> stereo (2, span);
            // Zeroes the buffer, so the past-the-end check sees only what read writes there.
            stereo.applyGain (0.0f);
            // Rounds up. For a piece of 4096 there are (60000 + 4095) / 4096 = 15 pieces, and the
            // last starts at 57344 and reads 2656 frames.
            const auto pieces = (span + piece - 1) / piece;

            for (int n = 0; n < pieces; ++n)
            {
                // Backwards order makes every read start somewhere other than where the last one
                // ended, like a seek.
                const auto start = (backwards ? pieces - 1 - n : n) * piece;
                // Destination and reader start are the same, so each piece lands where a whole
                // read would put it.
                reader->read (&stereo, start, juce::jmin (piece, span - start), start, true, true);
            }

            for (int ch = 0; ch < 2; ++ch)
            {
                EXPECT_EQ (maxAbsDifference (stereo.getReadPointer (ch), whole.getReadPointer (0), length), 0.0f) << "channel " << ch;
                // Checks frames from length to span: everything read past the end must be zero.
                EXPECT_EQ (stereo.getMagnitude (ch, length, span - length), 0.0f) << "past the end, channel " << ch;
            }
        }
    }
}

TEST (SourceAudioFormatReader, ReadsAsSilenceWhatTheFileDoesNotHold)
{
    // The data chunk claims a million bytes and holds four samples.
    const auto bytes = handMadeWav ({}, { 0x00, 0x40, 0x00, 0xc0, 0x00, 0x20, 0x00, 0xe0 }, 1000000);
    const auto reader = open (bytes);
    ASSERT_NE (reader, nullptr);
    // The length comes from the four samples actually present, not from the size the chunk claims.
    EXPECT_EQ (reader->lengthInSamples, 4);

    juce::AudioBuffer<float> audio (1, 16);
    audio.applyGain (0.0f);
    // A nonzero value at the last frame shows that the read writes zeros there rather than leaving
    // the buffer untouched.
    audio.setSample (0, 15, 1.0f);
    // Starting at -6 puts six frames before the file, then the four samples at 6 to 9, then
    // silence for the rest.
    ASSERT_TRUE (reader->read (&audio, 0, 16, -6, true, true));

    const std::vector<float> expected { 0, 0, 0, 0, 0, 0, 0.5f, -0.5f, 0.25f, -0.25f, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ (channel (audio, 0), expected);

    // Dirties the buffer again, so the zero magnitude below proves the second read wrote silence.
    audio.setSample (0, 3, 1.0f);
    // A start 8 below the int64 maximum, where start plus 16 frames would pass that maximum.
    ASSERT_TRUE (reader->read (&audio, 0, 16, std::numeric_limits<juce::int64>::max() - 8, true, true));
    EXPECT_EQ (audio.getMagnitude (0, 0, 16), 0.0f) << "a start far past the end";
}

TEST (SourceAudioFormatReader, ReadsSamplesThatAreNotNumbersAsZeroAndAbsurdOnesAtPlus96dB)
{
    constexpr auto infinity = std::numeric_limits<float>::infinity();
    constexpr auto largest = std::numeric_limits<float>::max();
    // Format tag 3, IEEE float, with one channel at 48000 Hz and 32 bits. The fields go in the
    // same order as the cases in the refusal test.
    const auto bytes = handMadeWav ({ 3, 1, 48000, 32 },
                                    floatBytes ({ 0.5f, std::numeric_limits<float>::quiet_NaN(), infinity, -infinity, -0.25f, 4.0f,
                                                  65536.0f, 65537.0f, -largest, largest }));
    const auto reader = open (bytes);
    ASSERT_NE (reader, nullptr);

    // NaN and both infinities read as 0. Values up to 65536 (about +96 dB) pass unchanged, and
    // anything larger in magnitude is clamped to ±65536.
    EXPECT_EQ (channel (readWhole (*reader, 1), 0),
               (std::vector<float> { 0.5f, 0.0f, 0.0f, 0.0f, -0.25f, 4.0f, 65536.0f, 65536.0f, -65536.0f, 65536.0f }));
}

TEST (SourceAudioFormatReader, OpensNothingButTheOfferedKindsOfFile)
{
    // Built by a lambda, because the same bytes are needed for the refusal list, behind a tag, and
    // as a kept stream.
    const auto sunAu = [] {
        // A valid Sun audio file of one 16-bit sample: libsndfile reads it, the player
        // does not offer it.
        return std::vector<uint8_t> { '.', 's', 'n', 'd', 0, 0, 0, 24, 0, 0, 0, 2, 0, 0, 0, 3,
                                      0, 0, 0xbb, 0x80, 0, 0, 0, 1, 0x40, 0x00 };
    };

    // Each of these must give no reader at all.
    const struct { const char* name; std::vector<uint8_t> bytes; } cases[] = {
        { "no bytes", {} },
        { "text", { 'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o', ' ', 'a', 't', ' ', 'a', 'l', 'l' } },
        { "Sun audio", sunAu() },
        { "mu-law WAV", handMadeWav ({ 7, 1, 8000, 8 }, std::vector<uint8_t> (100, 0x7f)) },
        { "WAV of no channels", handMadeWav ({ 1, 0, 48000, 16 }, std::vector<uint8_t> (100, 0)) },
        { "WAV of no rate", handMadeWav ({ 1, 1, 0, 16 }, std::vector<uint8_t> (100, 0)) },
        { "RIFF of something else", { 'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' ' } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (open (c.bytes), nullptr) << c.name;

    // ID3 tags may stand before MPEG audio or FLAC, any number of them, with a footer
    // where version 4's flags announce one, and only before audio of an offered kind.
    const auto behindATag = [] (const std::vector<uint8_t>& audio, uint8_t version = 3, bool footer = false)
    {
        // An ID3v2 header: "ID3", version, revision 0, flags, where 0x10 announces a footer, and a
        // four-byte syncsafe size of 20 for the zeroed body that follows.
        std::vector<uint8_t> bytes { 'I', 'D', '3', version, 0, (uint8_t) (footer ? 0x10 : 0), 0, 0, 0, 20 };
        bytes.resize (bytes.size() + 20, 0);

        // The footer repeats the header backwards as "3DI" and follows the body.
        if (footer)
            bytes.insert (bytes.end(), { '3', 'D', 'I', version, 0, 0x10, 0, 0, 0, 20 });

        bytes.insert (bytes.end(), audio.begin(), audio.end());
        return bytes;
    };

    // Real FLAC bytes, made by writing a file and loading it back, so the tagged FLAC case has
    // valid audio behind its tags.
    const auto flac = [] {
        const TempFolder folder ("halcyra-tagged");
        const auto file = folder.file ("in.flac");
        writeAudioFile (file, AudioFileFormat::flac, testSignal (1, 1000, 48000.0), 48000.0);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return std::vector<uint8_t> (static_cast<const uint8_t*> (bytes.getData()), static_cast<const uint8_t*> (bytes.getData()) + bytes.getSize());
    }();

    // Expected lengths count only the audio, at 1152 samples per silent MP3 frame and 1000 frames
    // for the FLAC.
    const struct { const char* name; std::vector<uint8_t> bytes; juce::int64 length; } tagged[] = {
        { "MP3 behind a tag", behindATag (silentMp3 (10)), 10 * 1152 },
        { "MP3 behind a tag with a footer", behindATag (silentMp3 (10), 4, true), 10 * 1152 },
        { "MP3 behind three tags", behindATag (behindATag (behindATag (silentMp3 (10)), 4, true), 2), 10 * 1152 },
        { "FLAC behind two tags", behindATag (behindATag (flac), 4, true), 1000 },
    };

    // ASSERT stops at the first refused case, since its length cannot be checked.
    for (const auto& c : tagged)
    {
        const auto reader = open (c.bytes);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.length) << c.name;
    }

    // A tag before audio of a kind that is not offered still gives no reader.
    EXPECT_EQ (open (behindATag (sunAu())), nullptr);

    // A caller that keeps its stream after a failure gets it back unharmed.
    juce::MemoryInputStream kept (sunAu().data(), sunAu().size(), true);
    // With false, the reader must not take or delete the stream on failure, and the stream's
    // length must still be what was written.
    EXPECT_EQ (SourceAudioFormat().createReaderFor (&kept, false), nullptr);
    EXPECT_EQ (kept.getTotalLength(), (juce::int64) sunAu().size());
}

// libmpg123 sizes its output for the frames it has read; a stream that changes layer or
// frame size is handed to it only up to the change, however its frames are read.
TEST (SourceAudioFormatReader, EndsAnMpegStreamWhereAFrameOfAnotherLayerOrSizeBegins)
{
    // Builds count frames, each the given header followed by zeros up to frameBytes.
    const auto silentFrames = [] (std::vector<uint8_t> header, size_t frameBytes, int count)
    {
        std::vector<uint8_t> bytes;

        for (int i = 0; i < count; ++i)
        {
            bytes.insert (bytes.end(), header.begin(), header.end());
            // Pads with zeros from the end of the header to the frame size.
            bytes.resize (bytes.size() + frameBytes - header.size(), 0);
        }

        return bytes;
    };

    const auto followedBy = [] (std::vector<uint8_t> first, const std::vector<uint8_t>& second)
    {
        first.insert (first.end(), second.begin(), second.end());
        return first;
    };

    // MPEG-1 Layer I at 288 kbit/s and 44.1 kHz: 4 x floor (12 x 288000 / 44100) bytes
    // a frame. MPEG-2 Layer III at 64 kbit/s and 22.05 kHz: 72 x 64000 / 22050, 576
    // samples a frame.
    const auto layerOne = silentFrames ({ 0xff, 0xff, 0x90, 0x00 }, 312, 10);
    const auto halfSizeLayerThree = silentFrames ({ 0xff, 0xf3, 0x80, 0x00 }, 208, 10);

    const struct { const char* name; std::vector<uint8_t> bytes; juce::int64 length; } cases[] = {
        { "Layer III, then Layer I", followedBy (silentMp3 (10), layerOne), 10 * 1152 },
        { "Layer I, then Layer III", followedBy (layerOne, silentMp3 (10)), 10 * 384 },
        { "MPEG-1 Layer III, then MPEG-2", followedBy (silentMp3 (10), halfSizeLayerThree), 10 * 1152 },
        { "Layer III, then Layer I, then Layer III", followedBy (followedBy (silentMp3 (4), layerOne), silentMp3 (4)), 4 * 1152 },
    };

    for (const auto& c : cases)
    {
        const auto reader = open (c.bytes);
        ASSERT_NE (reader, nullptr) << c.name;
        EXPECT_EQ (reader->lengthInSamples, c.length) << c.name;

        const auto read = readWhole (*reader, 2);
        // Everything read from the frames before the change must be silence.
        EXPECT_EQ (peakMagnitude (read.getReadPointer (0), (size_t) read.getNumSamples()), 0.0f) << c.name;
    }
}
