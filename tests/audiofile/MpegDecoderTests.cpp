#include "AudioDecoder.h"
#include "AudioFiles.h"
#include "DecoderMoves.h"
#include "MpegFrameHeader.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // The frames read after each move, and how many moves spread over the length.
    constexpr int span = 1500;
    constexpr int spread = 41;

    // How far a move's samples may stray from reading from the start's: libmpg123's
    // synthesis filter rounds a few steps of a float's last bit otherwise where it
    // starts from nothing a frame earlier or later.
    constexpr float tolerance = 1.0e-4f;

    // Every Layer III decoder gives its first sample 529 samples into the first frame.
    constexpr int decoderDelay = 529;

    /** Six seconds of noise whose level steps between loud and quiet every tenth of a
        second, so that LAME's frames keep drawing on the bit reservoir and filling it
        again. */
    juce::AudioBuffer<float> reservoirSignal (int channels, double rate)
    {
        auto audio = noiseBuffer (channels, (int) (6 * rate) + 321, 31);
        const auto step = (int) rate / 10;

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                audio.setSample (ch, i, audio.getSample (ch, i) * ((i / step) % 2 == 0 ? 1.6f : 0.1f));

        return audio;
    }

    /** An MP3 file's bytes, and where its first frame starts in the decoder's frames
        (negative: before the first, by the encoder's and the decoder's delays). */
    struct Mp3Bytes
    {
        std::vector<uint8_t> bytes;
        juce::int64 firstFrameStart;
    };

    Mp3Bytes encoded (int channels, double rate, Mp3Encoding encoding)
    {
        const TempFolder folder ("halcyra-mpeg-encode");
        const auto file = folder.file ("encoded.mp3");
        writeMp3 (file, reservoirSignal (channels, rate), rate, encoding);

        if (::testing::Test::HasFatalFailure())
            return {};

        // Where a frame is too small for LAME's Info tag, libsndfile writes none, and
        // no delay is trimmed.
        const auto bytes = bytesOf (file);
        const auto firstFrame = std::string (bytes.begin(), bytes.begin() + (std::ptrdiff_t) juce::jmin (bytes.size(), (size_t) 200));
        const auto statesDelay = firstFrame.find ("Info") != std::string::npos || firstFrame.find ("Xing") != std::string::npos;
        return { bytes, statesDelay ? -(juce::int64) (mp3EncoderDelay (bytes) + decoderDelay) : 0 };
    }

    /** What is done to one frame: libmpg123 refuses window switching with block type 0
        in the first granule's side information and decodes the frame to silence; it
        stops at a granule whose main data run past what the frame holds; more big
        values than a granule's 288 pairs make it read Huffman codes that are not
        there; past bytes before the frame that are no frame it searches for the frame
        and counts the bit reservoir anew. */
    enum class Damage
    {
        refusedBlockType,
        mainDataPastTheFrame,
        bigValuesPastTheGranule,
        junkBefore
    };

    void setBits (std::vector<uint8_t>& bytes, size_t position, int count, int value)
    {
        for (int bit = 0; bit < count; ++bit, ++position)
        {
            const auto mask = (uint8_t) (0x80 >> (position % 8));
            bytes[position / 8] = (uint8_t) (((value >> (count - 1 - bit)) & 1) != 0 ? bytes[position / 8] | mask : bytes[position / 8] & ~mask);
        }
    }

    // The frame the damaged files are damaged in; the moves go to the frames after it.
    constexpr int damagedFrame = 39;

    /** The MP3 with `damage` done to its audio frame `frame` (0: the first after the
        Info frame), the frames before and after it as they were. */
    Mp3Bytes damaged (Mp3Bytes mp3, int frame, Damage damage)
    {
        size_t start = 0;
        std::optional<MpegFrameHeader> header;

        for (int skipped = -1; skipped <= frame; ++skipped)
        {
            header = start + 4 <= mp3.bytes.size() ? MpegFrameHeader::read (mp3.bytes.data() + start) : std::nullopt;

            if (! header.has_value())
            {
                ADD_FAILURE() << "no frame at byte " << start;
                return mp3;
            }

            if (skipped < frame)
                start += (size_t) header->bytes;
        }

        const auto mpeg1 = header->version == 1;

        // The first granule's fields follow where the main data begin, the private bits
        // and MPEG-1's scfsi bits; in them, the main data's bits, the big values, the
        // global gain and scalefac_compress come before the window switching flag.
        const auto fields = 8 * (start + 4 + (header->checksummed ? 2 : 0)) + (size_t) (mpeg1 ? (header->mono ? 18 : 20) : (header->mono ? 9 : 10));
        const auto windowSwitching = fields + 12 + 9 + 8 + (mpeg1 ? 4 : 9);

        if (damage == Damage::junkBefore)
            mp3.bytes.insert (mp3.bytes.begin() + (std::ptrdiff_t) start, 33, 0x5a);
        else if (damage == Damage::refusedBlockType)
            setBits (mp3.bytes, windowSwitching, 3, 0b100);
        else if (damage == Damage::mainDataPastTheFrame)
            setBits (mp3.bytes, fields, 12, 4095);
        else
            setBits (mp3.bytes, fields + 12, 9, 511);

        return mp3;
    }

    Mp3Bytes unusualFile (const char* name, juce::int64 firstFrameStart)
    {
        return { bytesOf (juce::File (HALCYRA_UNUSUAL_AUDIO_DIR).getChildFile (name)), firstFrameStart };
    }

    struct Mp3File
    {
        const char* name;
        std::function<Mp3Bytes()> make;
        int samplesPerFrame;
    };

    void PrintTo (const Mp3File& row, std::ostream* os)   { *os << row.name; }

    constexpr auto cbr = SF_BITRATE_MODE_CONSTANT;
    constexpr auto vbr = SF_BITRATE_MODE_VARIABLE;
    constexpr auto abr = SF_BITRATE_MODE_AVERAGE;

    // LAME's delay in the files that state it: 576 samples, and the decoder's.
    constexpr juce::int64 lameStart = -(576 + decoderDelay);

    // libsndfile's compression level 0 is LAME's highest bit rate or quality, 1 its
    // lowest bit rate: 32 kbit/s at MPEG-1's rates, 8 kbit/s at MPEG-2's and 2.5's;
    // 0.9 is LAME's -V 9, its lowest VBR setting.
    const Mp3File mp3Files[] = {
        { "MPEG-1 stereo at 320 kbps", [] { return encoded (2, 44100.0, { cbr, 0.0 }); }, 1152 },
        { "MPEG-1 mono at 32 kbps", [] { return encoded (1, 48000.0, { cbr, 1.0 }); }, 1152 },
        { "MPEG-1 mono at LAME's lowest VBR setting", [] { return encoded (1, 44100.0, { vbr, 0.9 }); }, 1152 },
        { "MPEG-1 stereo at an average of 48 kbps", [] { return encoded (2, 44100.0, { abr, 0.95 }); }, 1152 },
        { "MPEG-2 mono at 8 kbps", [] { return encoded (1, 24000.0, { cbr, 1.0 }); }, 576 },
        { "MPEG-2 stereo at 8 kbps", [] { return encoded (2, 22050.0, { cbr, 1.0 }); }, 576 },
        { "MPEG-2 mono at LAME's lowest VBR setting", [] { return encoded (1, 22050.0, { vbr, 0.9 }); }, 576 },
        { "MPEG-2 stereo at 160 kbps", [] { return encoded (2, 22050.0, { cbr, 0.0 }); }, 576 },
        { "MPEG-2.5 mono at LAME's lowest VBR setting", [] { return encoded (1, 8000.0, { vbr, 0.9 }); }, 576 },
        { "MPEG-2.5 stereo at 8 kbps", [] { return encoded (2, 11025.0, { cbr, 1.0 }); }, 576 },
        { "LAME -V 9 resampled to 22.05 kHz", [] { return unusualFile ("mp3-lame-v9-mono.mp3", lameStart); }, 576 },
        { "64 kbps mono with checksums", [] { return unusualFile ("mp3-64k-mono-babycry.mp3", 0); }, 1152 },
        { "cut short", [] { return unusualFile ("lame-cut-short.mp3", lameStart); }, 1152 },
        { "starting inside a frame", [] { return unusualFile ("mpeg-starts-mid-frame.mp3", 0); }, 1152 },
        { "behind a tag that runs into its Info frame", [] { return unusualFile ("tag-runs-into-first-frame.mp3", 0); }, 1152 },

        // A frame libmpg123 decodes to nothing, or stops in, shapes the frames after it
        // no longer: they are shaped by the granules before it, and those that reach
        // back past a refused frame's own main data read what libmpg123's buffer held
        // from two frames before. After junk, reading from the start decodes the frames
        // whose reservoir reaches back past it as silence. The frames just after the
        // damaged one are moved to.
        { "MPEG-1 mono at 32 kbps with a frame libmpg123 refuses", [] {
              return damaged (encoded (1, 48000.0, { cbr, 1.0 }), damagedFrame, Damage::refusedBlockType); }, 1152 },
        { "MPEG-1 mono at 32 kbps with two frames libmpg123 refuses, one after the other", [] {
              return damaged (damaged (encoded (1, 48000.0, { cbr, 1.0 }), damagedFrame - 1, Damage::refusedBlockType), damagedFrame, Damage::refusedBlockType); }, 1152 },
        { "MPEG-2 mono at 8 kbps with a granule whose main data run past its frame", [] {
              return damaged (encoded (1, 24000.0, { cbr, 1.0 }), damagedFrame, Damage::mainDataPastTheFrame); }, 576 },
        { "MPEG-1 stereo at an average of 48 kbps with more big values than a granule holds", [] {
              return damaged (encoded (2, 44100.0, { abr, 0.95 }), damagedFrame, Damage::bigValuesPastTheGranule); }, 1152 },
        { "MPEG-2 mono at LAME's lowest VBR setting with bytes between two frames that are no frame", [] {
              return damaged (encoded (1, 22050.0, { vbr, 0.9 }), damagedFrame, Damage::junkBefore); }, 576 },
    };

    std::vector<float> readWhole (AudioDecoder& decoder)
    {
        std::vector<float> whole ((size_t) decoder.getLength() * (size_t) decoder.getNumChannels());
        EXPECT_EQ (decoder.read (whole.data(), (int) decoder.getLength()), decoder.getLength());
        return whole;
    }

    /** Moves all over the decoder's length, near its start and its end, and to and
        beside frames' first samples, the six after damagedFrame among them; each must
        give what reading from the start gave (`whole`) there. */
    void expectMovesGiveWhatReadingGives (AudioDecoder& decoder, const std::vector<float>& whole, juce::int64 firstFrameStart,
                                          int samplesPerFrame)
    {
        const auto length = decoder.getLength();
        const auto channels = (size_t) decoder.getNumChannels();
        MoveStarts starts;
        addSpreadOver (starts, length, spread, span);

        for (const auto start : { juce::int64 { 1 }, juce::int64 { 0 }, juce::int64 { 100 }, length - 1, length - 700 })
            starts.push_back ({ "near an end", start });

        for (const auto frame : { 1, 2, 3, 7, damagedFrame + 1, damagedFrame + 2, damagedFrame + 3, damagedFrame + 4, damagedFrame + 5, damagedFrame + 6, 90 })
            for (const auto beside : { 0, 1, -1 })
                if (const auto start = firstFrameStart + frame * (juce::int64) samplesPerFrame + beside; start >= 0 && start < length)
                    starts.push_back ({ "at a frame's first sample or beside it", start });

        const auto fromWhole = [&whole, channels] (juce::int64 start, int frames)
        {
            const auto from = whole.begin() + (std::ptrdiff_t) ((size_t) start * channels);
            return std::vector<float> (from, from + (std::ptrdiff_t) ((size_t) frames * channels));
        };

        expectMovesGive (decoder, starts, span, fromWhole, tolerance);

        // A move, then before any read another a frame or two back, as a slider
        // dragged back and forth moves: libmpg123 still stands among the frames it
        // decodes before the first target, which may start too late for the second.
        for (int frame = 10; frame < 60; ++frame)
        {
            const auto start = firstFrameStart + frame * (juce::int64) samplesPerFrame + 200;

            if (start < 0 || start >= length - span)
                continue;

            ASSERT_TRUE (decoder.seek (start + (1 + frame % 2) * (juce::int64) samplesPerFrame));
            expectMovesGive (decoder, { { "a frame or two back from a move", start } }, span, fromWhole, tolerance);
        }
    }

    class MpegMoves : public ::testing::TestWithParam<Mp3File>
    {
    };
}

// libmpg123 decodes a move's target after as many frames before it as the bit
// reservoir of the frames that shape it reaches back: wherever a move lands, at any
// bit rate, it gives what reading from the start gives there.
TEST_P (MpegMoves, GiveWhatReadingFromTheStartGivesAnywhere)
{
    const auto& row = GetParam();
    const TempFolder folder ("halcyra-mpeg-moves");
    const auto file = folder.file ("moves.mp3");
    const auto mp3 = row.make();
    writeBytes (file, mp3.bytes);

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    const auto whole = readWhole (*decoder);
    expectMovesGiveWhatReadingGives (*decoder, whole, mp3.firstFrameStart, row.samplesPerFrame);
}

INSTANTIATE_TEST_SUITE_P (LowAndHighBitRatesAndForeignFiles, MpegMoves, ::testing::ValuesIn (mp3Files),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A file in memory that reads only up to readableEnd while that is set, as a file
        on a drive that goes away part way through does; its length stays what it was. */
    class FileThatStopsReading final : public juce::InputStream
    {
    public:
        explicit FileThatStopsReading (std::vector<uint8_t> fileBytes)
            : bytes (std::move (fileBytes))
        {
        }

        std::optional<juce::int64> readableEnd;

        juce::int64 getTotalLength() override   { return (juce::int64) bytes.size(); }
        bool isExhausted() override             { return position >= end(); }
        juce::int64 getPosition() override      { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit (juce::int64 { 0 }, getTotalLength(), newPosition);
            return true;
        }

        int read (void* dest, int count) override
        {
            const auto got = (int) juce::jlimit (juce::int64 { 0 }, (juce::int64) count, end() - position);
            std::memcpy (dest, bytes.data() + position, (size_t) got);
            position += got;
            return got;
        }

    private:
        juce::int64 end() const   { return readableEnd.value_or ((juce::int64) bytes.size()); }

        std::vector<uint8_t> bytes;
        juce::int64 position = 0;
    };
}

// A read that stops inside a frame leaves libmpg123 inside that frame's bytes, counting
// the frame before it as its last: going on from there would take the next frame for
// that one. Once the file reads again, the first move after the failure, to the frame
// that failed or a few after it, gives what reading from the start gives.
TEST (MpegDecoder, MovesAfterAReadThatFailedGiveWhatReadingFromTheStartGives)
{
    constexpr double rate = 44100.0;
    constexpr int channels = 2, samplesPerFrame = 1152;
    const auto mp3 = encoded (channels, rate, { cbr, 0.5 });

    juce::MemoryInputStream intact (mp3.bytes.data(), mp3.bytes.size(), false);
    const auto reference = AudioDecoder::open (intact);
    ASSERT_NE (reference, nullptr);
    const auto whole = readWhole (*reference);

    FileThatStopsReading file (mp3.bytes);
    const auto decoder = AudioDecoder::open (file);
    ASSERT_NE (decoder, nullptr);
    const auto cut = (juce::int64) mp3.bytes.size() / 2;
    file.readableEnd = cut;
    const auto stopped = readWhole (*decoder);

    // Every frame from the one the file stopped in on is silence.
    const auto lastHeard = std::find_if (stopped.rbegin(), stopped.rend(), [] (float x) { return x != 0.0f; });
    const auto failedAt = (juce::int64) (stopped.rend() - lastHeard) / channels;
    ASSERT_LT (failedAt, decoder->getLength() - 8 * samplesPerFrame);

    for (const auto framesOn : { 0, 1, 2, 3, 4, 5, 6 })
    {
        file.readableEnd.reset();
        ASSERT_TRUE (decoder->seek (failedAt - span));
        file.readableEnd = cut;
        ASSERT_EQ (decoder->skip (2 * span), 2 * span);
        file.readableEnd.reset();

        const MoveStarts starts { { "the first move after the failure, frames after the one that failed", failedAt + framesOn * samplesPerFrame + 100 } };
        expectMovesGive (*decoder, starts, span, [&whole] (juce::int64 start, int frames)
        {
            const auto from = whole.begin() + (std::ptrdiff_t) (start * channels);
            return std::vector<float> (from, from + (std::ptrdiff_t) (frames * channels));
        }, tolerance);
    }
}
