#include "OggVorbisSeeds.h"

#include "ChecksumMending.h"
#include "SeedAudio.h"
#include "VorbisWriter.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halcyra::fuzz::OggVorbisSeeds
{

namespace
{
    using Bytes = std::vector<uint8_t>;
    using test::vorbisStream;

    constexpr double rate = 44100.0;

    // The fuzzer reads no more of an input than this.
    constexpr size_t largestSeed = 65536;

    // Where a page header keeps its flags.
    constexpr size_t flagsAt = 5;
    constexpr uint8_t continuedFlag = 1;

    Bytes joined (std::initializer_list<Bytes> parts)
    {
        Bytes bytes;

        for (const auto& part : parts)
            bytes.insert (bytes.end(), part.begin(), part.end());

        return bytes;
    }

    /** The stream's identification, comment and setup headers, as libogg gives them. */
    std::vector<Bytes> headerPackets (const Bytes& stream)
    {
        ogg_sync_state sync;
        ogg_sync_init (&sync);
        std::copy (stream.begin(), stream.end(), ogg_sync_buffer (&sync, (long) stream.size()));
        ogg_sync_wrote (&sync, (long) stream.size());

        ogg_stream_state state;
        ogg_stream_init (&state, 0);
        std::vector<Bytes> packets;
        ogg_page page;
        ogg_packet packet;

        while (packets.size() < 3 && ogg_sync_pageout (&sync, &page) == 1)
        {
            if (ogg_page_bos (&page))
                ogg_stream_reset_serialno (&state, ogg_page_serialno (&page));

            ogg_stream_pagein (&state, &page);

            while (packets.size() < 3 && ogg_stream_packetout (&state, &packet) == 1)
                packets.emplace_back (packet.packet, packet.packet + packet.bytes);
        }

        ogg_stream_clear (&state);
        ogg_sync_clear (&sync);
        return packets;
    }

    /** Whether libvorbis takes the three headers but cannot build a decoder from them. */
    bool buildsNoDecoder (std::vector<Bytes>& headers)
    {
        vorbis_info info;
        vorbis_comment comment;
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
        auto accepted = true;

        for (size_t i = 0; i < headers.size() && accepted; ++i)
        {
            ogg_packet packet {};
            packet.packet = headers[i].data();
            packet.bytes = (long) headers[i].size();
            packet.b_o_s = i == 0 ? 1 : 0;
            packet.packetno = (ogg_int64_t) i;
            accepted = vorbis_synthesis_headerin (&info, &comment, &packet) == 0;
        }

        vorbis_dsp_state dsp;
        const auto builds = accepted && vorbis_synthesis_init (&dsp, &info) == 0;

        if (builds)
            vorbis_dsp_clear (&dsp);

        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        return accepted && ! builds;
    }

    /** A stream whose setup header libvorbis takes but builds no decoder from: one bit
        of a codebook's code lengths changed, as damage leaves it. Empty where no such
        bit is found. */
    Bytes setupWithoutDecoder()
    {
        auto stream = vorbisStream (sines (2, 6000), rate);
        auto headers = headerPackets (stream);

        if (headers.size() != 3)
            return {};

        auto& setup = headers[2];
        const auto setupAt = std::search (stream.begin(), stream.end(), setup.begin(), setup.end()) - stream.begin();

        // Past the packet's type and "vorbis", the codebook count and the first
        // codebook's sync, dimensions, entries and ordering: its code lengths.
        constexpr size_t lengthsAt = 18;

        for (auto at = lengthsAt; at < setup.size() && (size_t) setupAt < stream.size(); ++at)
        {
            for (const auto bit : { 0x01, 0x10 })
            {
                setup[at] ^= (uint8_t) bit;

                if (buildsNoDecoder (headers))
                {
                    stream[(size_t) setupAt + at] ^= (uint8_t) bit;
                    ChecksumMending::mendOggPages (stream.data(), stream.size());
                    return stream;
                }

                setup[at] ^= (uint8_t) bit;
            }
        }

        return {};
    }

    /** A short link, then the first pages of other streams whose headers never follow,
        as many as fit. */
    Bytes floodOfFirstPages()
    {
        const auto link = vorbisStream (sines (1, 2000), rate, { 0, false, true, 1 });
        const auto pageBytes = test::vorbisFirstPagesAlone (1, 100).size();
        return joined ({ link, test::vorbisFirstPagesAlone ((int) ((largestSeed - link.size()) / pageBytes), 100) });
    }

    /** Three links, the middle one's comment as large as the seed's size allows. */
    Bytes chainWithLargeComment()
    {
        const auto first = vorbisStream (sines (2, 4000), rate, { 0, false, false, 5 });
        const auto last = vorbisStream (sines (2, 50), rate, { 0, false, false, 7 });
        const auto middle = [] (int commentBytes) { return vorbisStream (sines (1, 3000), rate, { 0, false, false, 6, commentBytes }); };

        // The comment's pages add a lacing value for every 255 bytes and a header for
        // every 255 x 255: what is left over after a first try is taken off its size.
        const auto room = (int) (largestSeed - first.size() - last.size() - middle (0).size());
        auto commentBytes = room - room / 255 - 2 * 282;
        auto bytes = joined ({ first, middle (commentBytes), last });

        if (bytes.size() > largestSeed)
            bytes = joined ({ first, middle (commentBytes - 2 * (int) (bytes.size() - largestSeed)), last });

        return bytes;
    }

    /** One audio packet on the page that ends the headers, and positions from -128:
        the stream's first 128 frames stand before 0. */
    Bytes startsBeforeZero()
    {
        return vorbisStream (sines (2, 8000), rate, { -128, true, false, 1, 0, 1, true });
    }

    /** The last six pages all marked as the stream's last. */
    Bytes severalPagesMarkedLast()
    {
        return vorbisStream (noise (1, 150000), rate, { 0, false, false, 1, 0, 6 });
    }

    /** A page flagged as continuing a packet that the page before it ended. */
    Bytes continuedFlagWrong()
    {
        auto bytes = vorbisStream (noise (1, 100000), rate);
        const auto starts = test::OggPages::startsOf (bytes);

        // From the middle, past the headers' pages.
        for (auto i = std::max ((size_t) 3, starts.size() / 2); i < starts.size(); ++i)
        {
            const auto before = test::OggPages::pageAt (bytes, starts[i - 1]);
            const auto segments = before.header[26];

            if (segments > 0 && before.header[26 + segments] < 255)
            {
                bytes[starts[i] + flagsAt] |= continuedFlag;
                test::OggPages::mendChecksum (bytes, starts[i]);
                break;
            }
        }

        return bytes;
    }

    /** Positions from an hour in, audio on the page that ends the headers, a chain of
        links that fit on one page around one that does not, and a stream with another
        stream's first page (whose headers never follow) before its last page. */
    std::vector<std::pair<const char*, Bytes>> layouts()
    {
        const auto onePage = vorbisStream (sines (1, 2000), rate, { 0, false, true, 2 });
        const auto plain = vorbisStream (sines (1, 9000), rate, { 0, false, false, 3 });
        const auto lastOnePage = vorbisStream (sines (1, 1000), rate, { 0, false, true, 4 });

        const auto lastPageStart = (std::ptrdiff_t) test::OggPages::startsOf (plain).back();
        const Bytes beforeLastPage (plain.begin(), plain.begin() + lastPageStart);
        const Bytes lastPage (plain.begin() + lastPageStart, plain.end());
        const Bytes anotherFirstPage (onePage.begin(), onePage.begin() + (std::ptrdiff_t) test::OggPages::startsOf (onePage).at (1));

        return { { "positions-from-an-hour-in.ogg", vorbisStream (sines (1, 6000), rate, { 3600 * 44100 }) },
                 { "audio-on-the-header-page.ogg", vorbisStream (sines (2, 6000), rate, { 0, true }) },
                 { "links-on-one-page.ogg", joined ({ onePage, plain, lastOnePage }) },
                 { "another-streams-first-page-inside.ogg", joined ({ beforeLastPage, anotherFirstPage, lastPage }) } };
    }
}

bool write (const juce::File& folder)
{
    auto seeds = layouts();
    seeds.insert (seeds.end(), { { "setup-builds-no-decoder.ogg", setupWithoutDecoder() },
                                 { "flood-of-first-pages.ogg", floodOfFirstPages() },
                                 { "chain-link-with-large-comment.ogg", chainWithLargeComment() },
                                 { "audio-on-the-header-page-starts-before-0.ogg", startsBeforeZero() },
                                 { "six-pages-marked-last.ogg", severalPagesMarkedLast() },
                                 { "continued-flag-wrong.ogg", continuedFlagWrong() } });

    return std::all_of (seeds.begin(), seeds.end(), [&folder] (const auto& seed)
    {
        return ! seed.second.empty() && seed.second.size() <= largestSeed
            && folder.getChildFile (seed.first).replaceWithData (seed.second.data(), seed.second.size());
    });
}

} // namespace halcyra::fuzz::OggVorbisSeeds
