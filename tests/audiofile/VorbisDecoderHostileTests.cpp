#include "AudioChecks.h"
#include "AudioDecoder.h"
#include "AudioFiles.h"
#include "CountingInputStream.h"
#include "DecoderMoves.h"
#include "OggPages.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"
#include "VorbisReading.h"
#include "VorbisWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    std::vector<uint8_t> joined (std::vector<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> bytes;

        for (const auto& part : parts)
            bytes.insert (bytes.end(), part.begin(), part.end());

        return bytes;
    }

    /** Whether libvorbis takes the three headers of the stream's first link, and then
        cannot build a decoder from them. */
    bool headersTakenButNoDecoder (const std::vector<uint8_t>& bytes)
    {
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        auto* buffer = ogg_sync_buffer (&sync, (long) bytes.size());
        std::memcpy (buffer, bytes.data(), bytes.size());
        ogg_sync_wrote (&sync, (long) bytes.size());

        ogg_stream_state stream;
        ogg_stream_init (&stream, 0);
        vorbis_info info;
        vorbis_info_init (&info);
        vorbis_comment comment;
        vorbis_comment_init (&comment);

        auto headers = 0;
        ogg_page page;
        ogg_packet packet;

        for (auto first = true; headers < 3 && ogg_sync_pageout (&sync, &page) == 1; first = false)
        {
            if (first)
                ogg_stream_reset_serialno (&stream, ogg_page_serialno (&page));

            if (ogg_stream_pagein (&stream, &page) == 0)
                while (headers < 3 && ogg_stream_packetout (&stream, &packet) == 1 && vorbis_synthesis_headerin (&info, &comment, &packet) == 0)
                    ++headers;
        }

        auto noDecoder = false;

        if (headers == 3)
        {
            vorbis_dsp_state dsp;
            noDecoder = vorbis_synthesis_init (&dsp, &info) != 0;

            if (! noDecoder)
                vorbis_dsp_clear (&dsp);
        }

        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        ogg_stream_clear (&stream);
        ogg_sync_clear (&sync);
        return noDecoder;
    }

    /** Streams like `stream` whose setup header libvorbis reads but cannot build a
        decoder from, as libvorbis finds more short codes in a codebook than a code tree
        holds: each has one byte of its first codebook's code lengths zeroed, and the
        page's checksum mended. */
    std::vector<std::vector<uint8_t>> withSetupsLibvorbisCannotBuild (const std::vector<uint8_t>& stream)
    {
        // The setup header: its type, "vorbis", the count of codebooks, then the first
        // codebook's sync, sizes and flags (8 bytes), and its code lengths.
        constexpr uint8_t setupStart[] = { 5, 'v', 'o', 'r', 'b', 'i', 's' };
        constexpr size_t firstLengths = 7 + 1 + 8, lengthBytes = 48, wanted = 4;

        const auto setup = (size_t) (std::search (stream.begin(), stream.end(), std::begin (setupStart), std::end (setupStart)) - stream.begin());
        const auto starts = OggPages::startsOf (stream);
        const auto page = *(std::upper_bound (starts.begin(), starts.end(), setup) - 1);
        std::vector<std::vector<uint8_t>> spoiled;

        for (auto at = setup + firstLengths; at < setup + firstLengths + lengthBytes && spoiled.size() < wanted; ++at)
        {
            auto bytes = stream;
            bytes[at] = 0;
            OggPages::mendChecksum (bytes, page);

            if (bytes[at] != stream[at] && headersTakenButNoDecoder (bytes))
                spoiled.push_back (std::move (bytes));
        }

        return spoiled;
    }

    /** Where a link whose decoder libvorbis cannot build stands among plain links. */
    struct SetupLayout
    {
        const char* name;
        int plainBefore, plainAfter;
    };

    void PrintTo (const SetupLayout& row, std::ostream* os)   { *os << row.name; }

    class SetupsWithoutADecoder : public ::testing::TestWithParam<SetupLayout>
    {
    };

    constexpr int plainLink = 44100 + 77;
}

// libvorbis reads such a setup header, then cannot build a decoder from it, and leaves
// the headers unfit for another build: the link holds no audio, found when the file is
// opened, and the plain links around it play as they decode on their own.
TEST_P (SetupsWithoutADecoder, HoldNoAudioAndTheLinksAroundThemPlay)
{
    const auto& row = GetParam();
    const auto spoiledLinks = withSetupsLibvorbisCannotBuild (vorbisStream (testSignal (2, plainLink, rate), rate, { 0, false, false, 100 }));
    ASSERT_FALSE (spoiledLinks.empty()) << "setup headers libvorbis reads but cannot build a decoder from";

    const TempFolder folder ("halcyra-vorbis-setups");
    std::vector<std::vector<uint8_t>> before, after;
    juce::AudioBuffer<float> expected (2, 0);

    for (int i = 0; i < row.plainBefore + row.plainAfter; ++i)
    {
        const auto link = vorbisStream (noiseBuffer (2, plainLink, (unsigned) i), rate, { 0, false, false, i + 1 });
        (i < row.plainBefore ? before : after).push_back (link);

        const auto plain = folder.file ("plain.ogg");
        writeBytes (plain, link);
        const auto part = decodedByVorbisfile (plain);
        const auto start = expected.getNumSamples();
        expected.setSize (2, start + part.getNumSamples(), true);

        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, start, part, ch, 0, part.getNumSamples());
    }

    for (const auto& spoiled : spoiledLinks)
    {
        auto parts = before;
        parts.push_back (spoiled);
        parts.insert (parts.end(), after.begin(), after.end());
        const auto file = folder.file ("stream.ogg");
        writeBytes (file, joined (parts));

        juce::FileInputStream stream (file);
        const auto decoder = AudioDecoder::open (stream);
        ASSERT_NE (decoder, nullptr);
        ASSERT_EQ (decoder->getLength(), expected.getNumSamples());

        if (expected.getNumSamples() > 0)
        {
            const auto whole = readWhole (*decoder);
            EXPECT_EQ (maxAbsDifference (whole, interleaved (expected, 0, expected.getNumSamples())), 0.0f);
            expectMovesGiveWhatReadingGives (*decoder, whole, {});
        }
    }
}

INSTANTIATE_TEST_SUITE_P (AloneAndInChains, SetupsWithoutADecoder,
                          ::testing::Values (SetupLayout { "alone", 0, 0 }, SetupLayout { "first of three links", 0, 2 },
                                             SetupLayout { "between two links", 1, 1 }, SetupLayout { "last of two links", 1, 0 }),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** Thousands of first pages of Vorbis streams whose headers never come, laid among
        the pages of a plain link, as a damaged or hostile file floods them. */
    struct FirstPageFlood
    {
        const char* name;
        std::function<std::vector<uint8_t> (const std::vector<uint8_t>& link)> make;
    };

    void PrintTo (const FirstPageFlood& row, std::ostream* os)   { *os << row.name; }

    class FirstPageFloods : public ::testing::TestWithParam<FirstPageFlood>
    {
    };

    constexpr int floodPages = 20000;

    /** A page of another logical stream, that is no first page: one of the first pages
        of the flood, its first-page flag cleared. */
    std::vector<uint8_t> pageOfAnotherStream (int serial)
    {
        auto bytes = vorbisFirstPagesAlone (1, serial);
        bytes[5] = 0;
        OggPages::mendChecksum (bytes, 0);
        return bytes;
    }

    const FirstPageFlood firstPageFloods[] = {
        { "after the link", [] (const auto& link) { return joined ({ link, vorbisFirstPagesAlone (floodPages, 100) }); } },
        { "amid the link's pages", [] (const auto& link)
          {
              const auto split = link.begin() + (std::ptrdiff_t) OggPages::startsOf (link).at (3);
              return joined ({ { link.begin(), split }, vorbisFirstPagesAlone (floodPages, 100), { split, link.end() } });
          } },
        { "each after a page of another stream", [] (const auto& link)
          {
              auto firstPages = vorbisFirstPagesAlone (floodPages / 2, 100);
              const auto starts = OggPages::startsOf (firstPages);
              const auto other = pageOfAnotherStream (99);
              std::vector<std::vector<uint8_t>> parts { link };

              for (size_t i = 0; i < starts.size(); ++i)
              {
                  parts.push_back (other);
                  parts.emplace_back (firstPages.begin() + (std::ptrdiff_t) starts[i],
                                      i + 1 < starts.size() ? firstPages.begin() + (std::ptrdiff_t) starts[i + 1] : firstPages.end());
              }

              return joined (parts);
          } },
    };
}

// The walk over the pages at open reads each page at most twice whatever the pages
// hold: a file of thousands of first pages opens reading a few times its bytes, where
// a look-ahead from each first page would read them thousands of times over. The link
// among them plays as it does alone.
TEST_P (FirstPageFloods, OpenReadingAFewTimesTheirBytesAndPlayTheirLinkAsAlone)
{
    const auto link = vorbisStream (testSignal (1, 3 * 44100, rate), rate);
    const auto bytes = GetParam().make (link);

    juce::MemoryInputStream alone (link.data(), link.size(), false);
    const auto reference = AudioDecoder::open (alone);
    ASSERT_NE (reference, nullptr);
    const auto expected = readWhole (*reference);

    juce::MemoryInputStream memory (bytes.data(), bytes.size(), false);
    CountingInputStream counted (memory);
    const auto decoder = AudioDecoder::open (counted);
    ASSERT_NE (decoder, nullptr);
    EXPECT_LE (counted.bytesRead, 3 * (juce::int64) bytes.size()) << "bytes read to open a file of " << bytes.size();
    ASSERT_EQ (decoder->getLength(), reference->getLength());
    EXPECT_EQ (maxAbsDifference (readWhole (*decoder), expected), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (AfterAmidAndApart, FirstPageFloods, ::testing::ValuesIn (firstPageFloods),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A chain of links of two seconds, and the link among them whose comment header
        holds a picture of megabytes. */
    struct LargeHeaders
    {
        const char* name;
        int numLinks, withPicture;
    };

    void PrintTo (const LargeHeaders& row, std::ostream* os)   { *os << row.name; }

    class LargeHeadersOfALink : public ::testing::TestWithParam<LargeHeaders>
    {
    };

    constexpr int linkFrames = 2 * 44100 + 77;

    std::vector<uint8_t> chainOf (const LargeHeaders& row, int pictureBytes)
    {
        std::vector<std::vector<uint8_t>> links;

        for (int i = 0; i < row.numLinks; ++i)
            links.push_back (vorbisStream (noiseBuffer (2, linkFrames, (unsigned) i), rate, { 0, false, false, i + 1, i == row.withPicture ? pictureBytes : 0 }));

        return joined (links);
    }

    /** The bytes the decoder reads from the file of bytes: to open it, to read it whole
        from the start, and for each move to one of starts and a read of span frames
        there. */
    struct BytesRead
    {
        juce::int64 opening = 0, reading = 0;
        std::vector<juce::int64> moves;
    };

    BytesRead bytesRead (const std::vector<uint8_t>& bytes, const MoveStarts& starts, int span)
    {
        juce::MemoryInputStream memory (bytes.data(), bytes.size(), false);
        CountingInputStream counted (memory);
        const auto decoder = AudioDecoder::open (counted);
        BytesRead read;

        if (decoder == nullptr)
            return read;

        read.opening = std::exchange (counted.bytesRead, 0);
        readWhole (*decoder);
        read.reading = std::exchange (counted.bytesRead, 0);
        std::vector<float> block ((size_t) span * (size_t) decoder->getNumChannels());

        for (const auto& start : starts)
        {
            decoder->seek (start.second);
            decoder->read (block.data(), span);
            read.moves.push_back (std::exchange (counted.bytesRead, 0));
        }

        return read;
    }
}

// Reading and moves build a link's decoder from the headers kept when the file was
// opened: a comment header of megabytes (a cover picture) is read when the file is
// opened, and reading from the start, or from a move, reads what it reads without the
// picture, give or take the page that ends the headers.
TEST_P (LargeHeadersOfALink, AreReadOnlyWhenTheFileIsOpened)
{
    const auto& row = GetParam();
    constexpr int pictureBytes = 3 << 20, span = 1500;

    // The page that ends the headers holds up to 64 kB of the picture (255 segments
    // of 255 bytes), and pages are read 8 kB at a time.
    constexpr juce::int64 aPageAndARead = 27 + 255 + 255 * 255 + 8192;

    MoveStarts starts;
    addSpreadOver (starts, row.numLinks * linkFrames, 41, span);

    for (int i = 0; i < row.numLinks; ++i)
        for (const auto start : { i * linkFrames, i * linkFrames + 1, i * linkFrames + 700 })
            starts.push_back ({ "beside where a link starts", start });

    const auto plain = bytesRead (chainOf (row, 0), starts, span);
    const auto pictured = bytesRead (chainOf (row, pictureBytes), starts, span);
    ASSERT_EQ (plain.moves.size(), starts.size());
    ASSERT_EQ (pictured.moves.size(), starts.size());

    EXPECT_GE (pictured.opening, pictureBytes) << "the picture, read when the file is opened";
    EXPECT_LE (pictured.reading, plain.reading + row.numLinks * aPageAndARead) << "reading from the start";

    for (size_t i = 0; i < starts.size(); ++i)
        EXPECT_LE (pictured.moves[i], plain.moves[i] + aPageAndARead) << starts[i].first << " (frame " << starts[i].second << ")";
}

INSTANTIATE_TEST_SUITE_P (OneLinkAndChains, LargeHeadersOfALink,
                          ::testing::Values (LargeHeaders { "one link", 1, 0 }, LargeHeaders { "first of three links", 3, 0 },
                                             LargeHeaders { "middle of three links", 3, 1 }),
                          [] (const auto& row) { return testNameOf (row.param.name); });
