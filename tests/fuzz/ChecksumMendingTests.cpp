#include "AudioFiles.h"
#include "ChecksumMending.h"
#include "FlacFrames.h"
#include "FlacWriter.h"
#include "TempFolder.h"
#include "VorbisWriter.h"

#include <gtest/gtest.h>

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    /** Every page libogg takes from bytes, each its header's and body's bytes. */
    std::vector<std::vector<uint8_t>> pagesLibOggTakes (const std::vector<uint8_t>& bytes)
    {
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        auto* buffer = ogg_sync_buffer (&sync, (long) bytes.size());
        std::copy (bytes.begin(), bytes.end(), buffer);
        ogg_sync_wrote (&sync, (long) bytes.size());

        std::vector<std::vector<uint8_t>> pages;
        ogg_page page;

        for (int result; (result = ogg_sync_pageout (&sync, &page)) != 0;)
        {
            if (result < 0)
                continue;

            pages.emplace_back (page.header, page.header + page.header_len);
            pages.back().insert (pages.back().end(), page.body, page.body + page.body_len);
        }

        ogg_sync_clear (&sync);
        return pages;
    }

    std::vector<uint8_t> vorbisBytes()
    {
        return vorbisStream (testSignal (2, 100000, rate), rate);
    }

    /** What libFLAC's stream decoder makes of a FLAC file's bytes: the first channel's
        samples of every frame it decodes, and how many errors it reports. */
    struct FlacDecoding
    {
        std::vector<FLAC__int32> samples;
        int errors = 0;
    };

    FlacDecoding decodeWithLibFlac (const std::vector<uint8_t>& bytes)
    {
        struct Source
        {
            const std::vector<uint8_t>& bytes;
            size_t position = 0;
            FlacDecoding decoding;
        } source { bytes, 0, {} };

        const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* size, void* data)
        {
            auto& from = *static_cast<Source*> (data);
            *size = std::min (*size, from.bytes.size() - from.position);
            std::copy_n (from.bytes.data() + from.position, *size, buffer);
            from.position += *size;
            return *size == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        };

        const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const channels[], void* data)
        {
            auto& samples = static_cast<Source*> (data)->decoding.samples;
            samples.insert (samples.end(), channels[0], channels[0] + frame->header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };

        const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
        {
            ++static_cast<Source*> (data)->decoding.errors;
        };

        auto* decoder = FLAC__stream_decoder_new();
        EXPECT_EQ (FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, &source),
                   FLAC__STREAM_DECODER_INIT_STATUS_OK);
        FLAC__stream_decoder_process_until_end_of_stream (decoder);
        FLAC__stream_decoder_delete (decoder);
        return source.decoding;
    }
}

TEST (ChecksumMending, ChangedOggPagesPassLibOggWithTheirChangesOnceMended)
{
    const auto original = vorbisBytes();
    const auto originalPages = pagesLibOggTakes (original);
    ASSERT_GT (originalPages.size(), 3u);

    // In every page a bit of its position and a byte in the middle of its body: the
    // position changes no length, the body byte no header.
    auto changed = original;
    size_t start = 0;

    for (const auto& page : originalPages)
    {
        const auto headerBytes = (size_t) 27 + page[26];
        changed[start + 6] ^= 1;
        changed[start + headerBytes + (page.size() - headerBytes) / 2] ^= 0x5a;
        start += page.size();
    }

    ASSERT_EQ (start, original.size());
    EXPECT_TRUE (pagesLibOggTakes (changed).empty());

    EXPECT_EQ (fuzz::ChecksumMending::mendOggPages (changed.data(), changed.size()), (int) originalPages.size());
    const auto mendedPages = pagesLibOggTakes (changed);
    ASSERT_EQ (mendedPages.size(), originalPages.size());

    start = 0;

    for (size_t i = 0; i < mendedPages.size(); ++i)
    {
        // The changed bytes all there: all but the checksum field, bytes 22 to 25.
        const auto& page = mendedPages[i];
        const auto at = changed.begin() + (std::ptrdiff_t) start;
        EXPECT_TRUE (std::equal (page.begin(), page.begin() + 22, at)) << "page " << i;
        EXPECT_TRUE (std::equal (page.begin() + 26, page.end(), at + 26)) << "page " << i;
        EXPECT_NE (page, originalPages[i]);
        start += page.size();
    }
}

TEST (ChecksumMending, AnOggPageCutShortIsLeftAsItIsAndNoByteBeyondIsTouched)
{
    const auto original = vorbisBytes();
    const auto pages = pagesLibOggTakes (original);
    const auto lastPageStart = original.size() - pages.back().size();

    // The last page cut in its body, its body changed where it still is.
    std::vector<uint8_t> cut (original.begin(), original.begin() + (std::ptrdiff_t) (original.size() - 10));
    cut[cut.size() - 1] ^= 0x5a;
    const auto before = cut;

    EXPECT_EQ (fuzz::ChecksumMending::mendOggPages (cut.data(), cut.size()), (int) pages.size() - 1);
    EXPECT_TRUE (std::equal (cut.begin() + (std::ptrdiff_t) lastPageStart, cut.end(), before.begin() + (std::ptrdiff_t) lastPageStart));
    EXPECT_EQ (pagesLibOggTakes (cut).size(), pages.size() - 1);
}

TEST (ChecksumMending, ChangedFlacFramesDecodeInLibFlacWithTheirChangesOnceMended)
{
    // A level held still, which libFLAC's encoder codes as one constant per frame: the
    // constant can be changed without changing the frame's length. An odd level, so
    // that the encoder takes no low zero bits out of it.
    constexpr int blockSize = 1024;
    constexpr int blocks = 8;
    juce::AudioBuffer<float> level (1, blockSize * blocks);
    std::fill_n (level.getWritePointer (0), level.getNumSamples(), 8193.0f / 32768.0f);

    const TempFolder folder ("halcyra-checksum-mending");
    const auto file = folder.file ("level.flac");
    ASSERT_TRUE (writeFlac (file, level, rate, blockSize, 16));
    auto flac = FlacFrames::of (bytesOf (file));
    ASSERT_EQ (flac.frames.size(), (size_t) blocks);

    // In every frame's header the sample rate code turned to "as the stream header
    // states", and its constant (after the subframe's type byte) set to another.
    constexpr FLAC__int32 newLevel = 0x1234;

    for (auto& frame : flac.frames)
    {
        const auto typeAt = frame.size() - 5;
        ASSERT_EQ (frame[typeAt], 0) << "not a constant subframe";
        frame[2] = (uint8_t) (frame[2] & 0xf0);
        frame[typeAt + 1] = (uint8_t) (newLevel >> 8);
        frame[typeAt + 2] = (uint8_t) newLevel;
    }

    auto changed = flac.bytes();
    EXPECT_EQ (decodeWithLibFlac (changed).samples.size(), 0u);

    fuzz::ChecksumMending::mend (changed.data(), changed.size());
    const auto mended = decodeWithLibFlac (changed);
    EXPECT_EQ (mended.errors, 0);
    ASSERT_EQ (mended.samples.size(), (size_t) (blockSize * blocks));
    EXPECT_TRUE (std::all_of (mended.samples.begin(), mended.samples.end(), [] (auto s) { return s == newLevel; }));
}

TEST (ChecksumMending, AudioOfAnotherKindIsLeftAsItIsWhereItHoldsWhatLooksLikeAFlacFrame)
{
    // Quiet 16-bit PCM, as in a WAV file, whose bytes happen to hold a FLAC sync code and
    // a frame header that parses (fixed blocks of 4,096 at 44.1 kHz, mono, 16 bits).
    std::vector<uint8_t> pcm (4000);

    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = (uint8_t) (i % 2 == 0 ? 0x10 + i % 7 : 0xff);

    const uint8_t header[] = { 0xff, 0xf8, 0xc9, 0x08, 0x00, 0x00 };
    std::copy (std::begin (header), std::end (header), pcm.begin() + 1001);
    const auto before = pcm;

    fuzz::ChecksumMending::mend (pcm.data(), pcm.size());
    EXPECT_EQ (pcm, before);

    fuzz::ChecksumMending::mendFlacFrames (pcm.data(), pcm.size());
    EXPECT_NE (pcm, before) << "the bytes hold no frame header, so the case shows nothing";
}
