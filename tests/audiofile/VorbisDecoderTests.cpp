#include "AudioChecks.h"
#include "AudioDecoder.h"
#include "AudioFiles.h"
#include "DecoderMoves.h"
#include "OggPages.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
#include "TestBanks.h"
#include "TestNames.h"
#include "VorbisReading.h"
#include "VorbisWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 44100.0;

    std::vector<uint8_t> oggOf (const juce::AudioBuffer<float>& signal)
    {
        const TempFolder folder ("halcyra-vorbis-link");
        const auto file = folder.file ("link.ogg");
        writeAudioFile (file, AudioFileFormat::oggVorbis, signal, rate);
        return bytesOf (file);
    }

    std::vector<uint8_t> joined (std::vector<uint8_t> first, const std::vector<uint8_t>& then)
    {
        first.insert (first.end(), then.begin(), then.end());
        return first;
    }

    /** An Ogg Vorbis file, and the frame where its second link starts, if it has one. */
    struct VorbisFile
    {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
        juce::int64 linkStart = -1;
    };

    void PrintTo (const VorbisFile& row, std::ostream* os)   { *os << row.name; }

    // Neither link ends on a page's or a block's boundary.
    constexpr int firstLink = 3 * 44100 + 77;
    constexpr int secondLink = 2 * 44100 + 1234;

    std::vector<uint8_t> unusualFile (const char* name)   { return bytesOf (juce::File (HALCYRA_UNUSUAL_AUDIO_DIR).getChildFile (name)); }
    std::vector<uint8_t> hostileFile (const char* name)   { return bytesOf (juce::File (HALCYRA_HOSTILE_AUDIO_DIR).getChildFile (name)); }

    /** A stream whose pages from the fourth on each claim to continue a packet where
        the page before ends its last one: libogg drops the first packet of each such
        page, as a damaged stream may make it. */
    std::vector<uint8_t> pagesClaimingToContinuePackets()
    {
        auto bytes = vorbisStream (testSignal (2, 10 * 44100, rate), rate);
        const auto starts = OggPages::startsOf (bytes);

        for (size_t i = 4; i < starts.size(); ++i)
        {
            const auto before = OggPages::pageAt (bytes, starts[i - 1]);

            if (before.header[26 + before.header[26]] < 255)
            {
                bytes[starts[i] + 5] |= 1;
                OggPages::mendChecksum (bytes, starts[i]);
            }
        }

        return bytes;
    }

    /** bytes, a stream's pages, with the positions `count` of its pages state from
        page `first` on (counted from the end where negative) moved by `frames`. */
    std::vector<uint8_t> withPositionsMoved (std::vector<uint8_t> bytes, int first, int count, juce::int64 frames)
    {
        const auto starts = OggPages::startsOf (bytes);
        const auto from = first < 0 ? starts.size() - (size_t) -first : (size_t) first;

        for (auto i = from; i < juce::jmin (starts.size(), from + (size_t) count); ++i)
        {
            const auto at = starts[i];
            auto granule = (juce::int64) ogg_page_granulepos (&static_cast<const ogg_page&> (OggPages::pageAt (bytes, at)));
            granule += frames;

            for (int b = 0; b < 8; ++b)
                bytes[at + 6 + (size_t) b] = (uint8_t) ((uint64_t) granule >> (8 * b));

            OggPages::mendChecksum (bytes, at);
        }

        return bytes;
    }

    /** A stream whose last four pages are marked last, the first of which states a
        position 300 frames short of what its packets give. */
    std::vector<uint8_t> pageMarkedLastCutsShortBeforeMore()
    {
        return withPositionsMoved (vorbisStream (testSignal (2, 12 * 44100 + 99, rate), rate, { 0, false, false, 1, 0, 4 }), -4, 1, -300);
    }

    /** A stream one of whose pages says its packets end 448 frames later than they do,
        the pages after it in line again (Debian's hedgewars music has a few such
        pages). */
    std::vector<uint8_t> pagePositionedAhead()
    {
        return withPositionsMoved (vorbisStream (testSignal (2, 12 * 44100, rate), rate), 5, 1, 448);
    }

    /** Audio positioned from -104, its first packet alone on its page after three empty
        packets, whose positions from half way on count from 0 (as Debian's hyperrogue
        music is laid out). */
    std::vector<uint8_t> emptyPacketsThenPositionsFromBefore0()
    {
        return withPositionsMoved (vorbisStream (testSignal (2, 12 * 44100, rate), rate, { -104, false, false, 1, 0, 1, true, 3 }), 6, 100, 104);
    }

    /** A take joined to the end of another's audio as the same stream, its own first
        packet after three empty packets alone on its page at -104: libvorbis, losing
        count at the empty packets, leaves out that packet's frames the position puts
        before 0 (one of Debian's hyperrogue tracks is made so). */
    std::vector<uint8_t> secondTakePositionedFromBefore0()
    {
        auto bytes = vorbisStream (testSignal (2, 3 * 44100, rate), rate, { 0, false, false, 1, 0, 0 });
        const auto second = vorbisStream (noiseBuffer (2, 4 * 44100, 7), rate, { -104, false, false, 1, 0, 0, true, 3 });
        const auto starts = OggPages::startsOf (bytes);
        const auto lastPage = starts.back();
        bytes[lastPage + 5] &= (uint8_t) ~4;
        OggPages::mendChecksum (bytes, lastPage);

        const auto secondStarts = OggPages::startsOf (second);
        auto pageNumber = (uint32_t) starts.size();
        bytes.insert (bytes.end(), second.begin() + (std::ptrdiff_t) secondStarts[2], second.end());

        for (const auto at : OggPages::startsOf (bytes))
        {
            if (at < lastPage + 1)
                continue;

            for (int b = 0; b < 4; ++b)
                bytes[at + 18 + (size_t) b] = (uint8_t) (pageNumber >> (8 * b));

            ++pageNumber;
            OggPages::mendChecksum (bytes, at);
        }

        return bytes;
    }

    /** A link of three seconds, then count first pages of Vorbis streams whose headers
        never come, as a damaged or hostile file floods them. */
    std::vector<uint8_t> linkThenFirstPages (int count)
    {
        return joined (vorbisStream (testSignal (1, 3 * 44100, rate), rate), vorbisFirstPagesAlone (count, 100));
    }

    const VorbisFile vorbisFiles[] = {
        { "plain", [] { return oggOf (testSignal (2, 10 * 44100 + 321, rate)); } },
        { "chain of two stereo links", [] { return joined (oggOf (testSignal (2, firstLink, rate)), oggOf (noiseBuffer (2, secondLink, 5))); },
          firstLink },
        { "chain of a stereo and a mono link", [] { return joined (oggOf (testSignal (2, firstLink, rate)), oggOf (noiseBuffer (1, secondLink, 6))); },
          firstLink },
        { "page lost half way", []
          {
              // One byte spoiled: libogg drops the page it is in, and the frames after it
              // stand where their pages say.
              auto bytes = oggOf (testSignal (2, 10 * 44100, rate));
              bytes[bytes.size() / 2] ^= 0x5a;
              return bytes;
          } },
        { "pages claiming to continue packets", pagesClaimingToContinuePackets },
        { "link then a flood of first pages", [] { return linkThenFirstPages (2000); } },
        { "recording that starts an hour in", [] { return unusualFile ("vorbis-granules-start-at-1h.ogg"); } },
        { "chain that opens with a link on one page", [] { return unusualFile ("vorbis-chain-half-second-link.ogg"); }, 22050 },
        { "early encoder's audio on the page that ends the headers", [] { return unusualFile ("vorbis-audio-on-header-page.ogg"); } },
        { "music whose positions start before 0", [] { return unusualFile ("vorbis-audio-on-header-page-starts-before-0.ogg"); } },
        { "six last pages marked last", [] { return unusualFile ("vorbis-last-six-pages-marked-last.ogg"); } },
        { "chain that ends at a link of another rate", [] { return unusualFile ("ogg-chain-rate-and-channels.ogg"); } },
        { "named oga", [] { return unusualFile ("vorbis-named.oga"); } },
        { "page wrongly claiming to continue a packet", [] { return hostileFile ("vorbis-continued-flag-wrong.ogg"); } },
        { "chain whose middle link has a comment of a megabyte", [] { return unusualFile ("vorbis-chain-link-with-1mb-comment.ogg"); }, 44100 },
        { "comment of three megabytes", [] { return unusualFile ("vorbis-comment-3mb.ogg"); } },
        { "short link then twenty thousand first pages", [] { return hostileFile ("ogg-first-pages-flood.ogg"); } },
        { "page positioned ahead of its packets", pagePositionedAhead },
        { "empty packets then positions from -104 that come back to 0", emptyPacketsThenPositionsFromBefore0 },
        { "second take positioned from -104 after empty packets", secondTakePositionedFromBefore0 },
    };

    class VorbisMoves : public ::testing::TestWithParam<VorbisFile>
    {
    };
}

// Moves start afresh from a page before the frame and decode on from there: wherever
// they land, they give what reading from the start gives there, sample for sample.
TEST_P (VorbisMoves, GiveWhatReadingFromTheStartGivesAnywhere)
{
    const auto& row = GetParam();
    const TempFolder folder ("halcyra-vorbis-moves");
    const auto file = folder.file ("moves.ogg");
    writeBytes (file, row.make());

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    const auto whole = readWhole (*decoder);
    expectMovesGiveWhatReadingGives (*decoder, whole, row.linkStart > 0 ? std::vector<juce::int64> { row.linkStart } : std::vector<juce::int64> {});
}

INSTANTIATE_TEST_SUITE_P (PlainChainedDamagedAndForeign, VorbisMoves, ::testing::ValuesIn (vorbisFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A link of a stream the tests lay out: its frames of stereo audio, how they lie on
        its pages, and how many of its first frames libvorbis leaves out as standing
        before 0 (none where the packet they would come from gives none). */
    struct VorbisLink
    {
        int frames;
        VorbisPages pages;
        int beforeZero = 0;
    };

    struct VorbisStream
    {
        const char* name;
        std::vector<VorbisLink> links;
    };

    void PrintTo (const VorbisStream& row, std::ostream* os)   { *os << row.name; }

    class VorbisStreams : public ::testing::TestWithParam<VorbisStream>
    {
    };

    // A short link's audio fits on one page; the others fill a few dozen.
    constexpr int shortLink = 11025 + 321;
    constexpr int longLink = 2 * 44100 + 77;

    // An hour at 44.1 kHz, where a recording of a live stream may start.
    constexpr juce::int64 anHourIn = 3600 * 44100;

    // Megabytes, as a cover picture in a comment header takes; one page holds 64 kB.
    constexpr int largeComment = 3 << 20;

    const VorbisStream vorbisStreams[] = {
        { "positions from 0", { { longLink, {} } } },
        { "a comment of megabytes", { { longLink, { 0, false, false, 1, largeComment } } } },
        { "three links the middle with a comment of megabytes",
          { { longLink, {} }, { longLink, { 0, false, false, 1, largeComment } }, { shortLink, { 0, false, true } } } },
        { "three links each with a comment of megabytes",
          { { shortLink, { 0, false, true, 1, largeComment } }, { longLink, { 0, true, false, 1, largeComment } },
            { longLink, { 0, false, false, 1, largeComment } } } },
        { "its last four pages marked last", { { longLink, { 0, false, false, 1, 0, 4 } } } },
        { "two links their last three pages marked last", { { longLink, { 0, false, false, 1, 0, 3 } }, { longLink, { 0, true, false, 1, 0, 3 } } } },
        { "positions from 4096", { { longLink, { 4096 } } } },
        { "positions from an hour in", { { longLink, { anHourIn } } } },
        { "audio on the page that ends the headers", { { longLink, { 0, true } } } },
        { "one packet on the page that ends the headers and positions from -128", { { longLink, { -128, true, false, 1, 0, 1, true }, 128 } } },
        { "chain of links positioned from -128 with one packet on the page that ends their headers",
          { { longLink, { -128, true, false, 1, 0, 1, true }, 128 }, { longLink, { -128, true, false, 1, 0, 1, true }, 128 } } },
        { "one packet alone on the first page of audio and positions from -104", { { longLink, { -104, false, false, 1, 0, 1, true } } } },
        { "chain of links positioned from -104 with one packet alone on their first page of audio",
          { { longLink, { -104, false, false, 1, 0, 1, true } }, { longLink, { -104, false, false, 1, 0, 1, true } } } },
        { "two links the first on one page", { { shortLink, { 0, false, true } }, { longLink, {} } } },
        { "three links the middle on one page", { { longLink, {} }, { shortLink, { 0, false, true } }, { longLink, {} } } },
        { "three links the last on one page", { { longLink, {} }, { longLink, { 0, true } }, { shortLink, { 0, false, true } } } },
        { "three links each on one page", { { shortLink, { 0, false, true } }, { shortLink, { 0, false, true } }, { shortLink, { 0, false, true } } } },
    };
}

// Each link plays as it decodes on its own, whatever positions its pages state and
// however its packets lie on them, but for the frames libvorbis leaves out there: the
// stream's length is its links' lengths, its samples theirs one after another, and
// moves land on any frame exactly.
TEST_P (VorbisStreams, PlayEachLinkAsItDecodesOnItsOwnAndMoveExactly)
{
    const auto& row = GetParam();
    const TempFolder folder ("halcyra-vorbis-streams");
    std::vector<uint8_t> bytes;
    std::vector<juce::int64> boundaries;
    juce::AudioBuffer<float> expected (2, 0);

    for (size_t i = 0; i < row.links.size(); ++i)
    {
        const auto& link = row.links[i];
        const auto audio = i == 0 ? testSignal (2, link.frames, rate) : noiseBuffer (2, link.frames, (unsigned) i);
        auto pages = link.pages;
        pages.serial = (int) i + 1;
        const auto linkBytes = vorbisStream (audio, rate, pages);
        bytes.insert (bytes.end(), linkBytes.begin(), linkBytes.end());

        const auto plain = folder.file ("plain " + juce::String ((int) i) + ".ogg");
        writeBytes (plain, vorbisStream (audio, rate, { 0, false, false, pages.serial }));
        const auto part = decodedByVorbisfile (plain);
        ASSERT_EQ (part.getNumSamples(), link.frames) << "link " << i << " on its own";

        const auto start = expected.getNumSamples();
        const auto kept = part.getNumSamples() - link.beforeZero;

        if (start > 0)
            boundaries.push_back (start);
        expected.setSize (2, start + kept, true);

        for (int ch = 0; ch < 2; ++ch)
            expected.copyFrom (ch, start, part, ch, link.beforeZero, kept);
    }

    const auto file = folder.file ("stream.ogg");
    writeBytes (file, bytes);
    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    ASSERT_EQ (decoder->getLength(), expected.getNumSamples());

    const auto whole = readWhole (*decoder);
    EXPECT_EQ (maxAbsDifference (whole, interleaved (expected, 0, expected.getNumSamples())), 0.0f) << "the links' samples, one after another";
    expectMovesGiveWhatReadingGives (*decoder, whole, boundaries);
}

INSTANTIATE_TEST_SUITE_P (PositionsPagesAndChains, VorbisStreams, ::testing::ValuesIn (vorbisStreams),
                          [] (const auto& row) { return testNameOf (row.param.name); });

namespace
{
    /** A stream libvorbisfile, the library's own reader, plays right, whose positions
        say its first frames stand before 0, disagree with its packets or each other,
        or several of whose last pages are marked last: real music, and streams laid
        out like it. */
    struct VorbisfileReference
    {
        const char* name;
        std::function<std::vector<uint8_t>()> make;
    };

    void PrintTo (const VorbisfileReference& row, std::ostream* os)   { *os << row.name; }

    class StreamsLibvorbisfilePlaysRight : public ::testing::TestWithParam<VorbisfileReference>
    {
    };

    const VorbisfileReference streamsLibvorbisfilePlaysRight[] = {
        { "music whose positions start before 0", [] { return unusualFile ("vorbis-audio-on-header-page-starts-before-0.ogg"); } },
        { "six last pages marked last", [] { return unusualFile ("vorbis-last-six-pages-marked-last.ogg"); } },
        { "recording that starts an hour in", [] { return unusualFile ("vorbis-granules-start-at-1h.ogg"); } },
        { "named oga", [] { return unusualFile ("vorbis-named.oga"); } },
        { "a page marked last cut short before more", pageMarkedLastCutsShortBeforeMore },
        { "a page positioned ahead of its packets", pagePositionedAhead },
        { "empty packets then positions from -104 that come back to 0", emptyPacketsThenPositionsFromBefore0 },
        { "a second take positioned from -104 after empty packets", secondTakePositionedFromBefore0 },
    };
}

// Every sample is libvorbisfile's, in its place: the frames it leaves out at the start
// or where it counts afresh left out, none added where a page's position runs ahead,
// each page marked last cut as it cuts it, and the pages after it read on.
TEST_P (StreamsLibvorbisfilePlaysRight, PlayAsLibvorbisfileDecodesThem)
{
    const TempFolder folder ("halcyra-vorbisfile");
    const auto file = folder.file ("stream.ogg");
    writeBytes (file, GetParam().make());
    const auto expected = decodedByVorbisfile (file);
    ASSERT_GT (expected.getNumSamples(), 0);

    juce::FileInputStream stream (file);
    const auto decoder = AudioDecoder::open (stream);
    ASSERT_NE (decoder, nullptr);
    ASSERT_EQ (decoder->getNumChannels(), expected.getNumChannels());
    ASSERT_EQ (decoder->getLength(), expected.getNumSamples());
    EXPECT_EQ (maxAbsDifference (readWhole (*decoder), interleaved (expected, 0, expected.getNumSamples())), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (ForeignAndLaidOutLikeThem, StreamsLibvorbisfilePlaysRight, ::testing::ValuesIn (streamsLibvorbisfilePlaysRight),
                          [] (const auto& row) { return testNameOf (row.param.name); });
