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

    // Where a page header keeps its flags, granule position, serial and sequence
    // numbers, and how many lacing values follow it.
    constexpr size_t flagsAt = 5, granuleAt = 6, serialAt = 14, sequenceAt = 18, segmentsAt = 26;
    constexpr uint8_t continuedFlag = 1, lastFlag = 4;

    struct Page
    {
        size_t start, size;
    };

    /** The pages of a stream's bytes, which hold nothing but whole pages. */
    std::vector<Page> pagesOf (const Bytes& bytes)
    {
        std::vector<Page> pages;

        for (size_t start = 0; start + segmentsAt < bytes.size();)
        {
            const size_t segments = bytes[start + segmentsAt];
            auto size = segmentsAt + 1 + segments;

            for (size_t i = 0; i < segments; ++i)
                size += bytes[start + segmentsAt + 1 + i];

            pages.push_back ({ start, size });
            start += size;
        }

        return pages;
    }

    uint64_t readLittleEndian (const Bytes& bytes, size_t at, int count)
    {
        uint64_t value = 0;

        for (int i = count - 1; i >= 0; --i)
            value = value << 8 | bytes[at + (size_t) i];

        return value;
    }

    void writeLittleEndian (Bytes& bytes, size_t at, uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes[at + (size_t) i] = (uint8_t) (value >> (8 * i));
    }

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
        ogg_stream_init (&state, (int) readLittleEndian (stream, serialAt, 4));
        std::vector<Bytes> packets;
        ogg_page page;
        ogg_packet packet;

        while (packets.size() < 3 && ogg_sync_pageout (&sync, &page) == 1)
        {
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
        auto bytes = vorbisStream (sines (1, 2000), rate, { 0, false, true, 1 });
        const auto other = vorbisStream (sines (1, 100), rate, { 0, false, false, 2 });
        const Bytes firstPage (other.begin(), other.begin() + (std::ptrdiff_t) pagesOf (other).front().size);

        for (uint32_t serial = 100; bytes.size() + firstPage.size() <= largestSeed; ++serial)
        {
            const auto at = bytes.size();
            bytes.insert (bytes.end(), firstPage.begin(), firstPage.end());
            writeLittleEndian (bytes, at + serialAt, serial, 4);
        }

        ChecksumMending::mendOggPages (bytes.data(), bytes.size());
        return bytes;
    }

    /** The stream with its comment header replaced by one holding a tag of about
        tagBytes, its pages after the headers renumbered to follow the new ones. */
    Bytes withLargeComment (const Bytes& stream, size_t tagBytes)
    {
        const auto headers = headerPackets (stream);
        const auto pages = pagesOf (stream);

        // The headers were flushed: the setup header ends its page.
        const auto setupEnd = (size_t) (std::search (stream.begin(), stream.end(), headers[2].begin(), headers[2].end()) - stream.begin())
                            + headers[2].size();
        const auto audioPage = (size_t) (std::find_if (pages.begin(), pages.end(), [&] (auto p) { return p.start >= setupEnd; }) - pages.begin());

        vorbis_comment comment;
        vorbis_comment_init (&comment);
        vorbis_comment_add_tag (&comment, "DESCRIPTION", std::string (tagBytes, 'x').c_str());
        ogg_packet commentPacket, setupPacket {};
        vorbis_commentheader_out (&comment, &commentPacket);
        setupPacket.packet = const_cast<unsigned char*> (headers[2].data());
        setupPacket.bytes = (long) headers[2].size();
        setupPacket.packetno = 2;

        // The new header pages follow the identification page, which is kept.
        ogg_stream_state state;
        ogg_stream_init (&state, (int) readLittleEndian (stream, serialAt, 4));
        state.b_o_s = 1;
        state.pageno = 1;
        ogg_stream_packetin (&state, &commentPacket);
        ogg_stream_packetin (&state, &setupPacket);

        Bytes bytes (stream.begin(), stream.begin() + (std::ptrdiff_t) pages[1].start);
        ogg_page page;

        while (ogg_stream_flush (&state, &page) != 0)
        {
            bytes.insert (bytes.end(), page.header, page.header + page.header_len);
            bytes.insert (bytes.end(), page.body, page.body + page.body_len);
        }

        const auto sequence = (uint64_t) state.pageno;
        ogg_stream_clear (&state);
        ogg_packet_clear (&commentPacket);
        vorbis_comment_clear (&comment);

        for (auto i = audioPage; i < pages.size(); ++i)
        {
            const auto at = bytes.size();
            bytes.insert (bytes.end(), stream.begin() + (std::ptrdiff_t) pages[i].start,
                          stream.begin() + (std::ptrdiff_t) (pages[i].start + pages[i].size));
            writeLittleEndian (bytes, at + sequenceAt, sequence + (i - audioPage), 4);
        }

        ChecksumMending::mendOggPages (bytes.data(), bytes.size());
        return bytes;
    }

    /** Three links, the middle one's comment as large as the seed's size allows. */
    Bytes chainWithLargeComment()
    {
        const auto first = vorbisStream (sines (2, 4000), rate, { 0, false, false, 5 });
        const auto middle = vorbisStream (sines (1, 3000), rate, { 0, false, false, 6 });
        const auto last = vorbisStream (sines (2, 50), rate, { 0, false, false, 7 });

        // What the tag adds besides its own bytes: its name and length, and the lacing
        // values and page headers of pages of up to 255 x 255 bytes.
        const auto room = largestSeed - first.size() - middle.size() - last.size();
        const auto tagBytes = room - room / 255 - 3 * 282;
        return joined ({ first, withLargeComment (middle, tagBytes), last });
    }

    /** Audio on the page that ends the headers, and each page after it stating a
        position 128 frames short of what its packets give: the stream starts before 0. */
    Bytes startsBeforeZero()
    {
        auto bytes = vorbisStream (sines (2, 8000), rate, { 0, true });
        const auto pages = pagesOf (bytes);

        for (size_t i = 2; i < pages.size(); ++i)
            writeLittleEndian (bytes, pages[i].start + granuleAt, readLittleEndian (bytes, pages[i].start + granuleAt, 8) - 128, 8);

        ChecksumMending::mendOggPages (bytes.data(), bytes.size());
        return bytes;
    }

    /** The last six pages all marked as the stream's last. */
    Bytes severalPagesMarkedLast()
    {
        auto bytes = vorbisStream (noise (1, 150000), rate);
        const auto pages = pagesOf (bytes);

        for (auto i = pages.size() - std::min (pages.size() - 2, (size_t) 6); i < pages.size(); ++i)
            bytes[pages[i].start + flagsAt] |= lastFlag;

        ChecksumMending::mendOggPages (bytes.data(), bytes.size());
        return bytes;
    }

    /** A page flagged as continuing a packet that the page before it ended. */
    Bytes continuedFlagWrong()
    {
        auto bytes = vorbisStream (noise (1, 100000), rate);
        const auto pages = pagesOf (bytes);

        // From the middle, past the headers' pages.
        for (auto i = std::max ((size_t) 3, pages.size() / 2); i < pages.size(); ++i)
        {
            const auto& before = pages[i - 1];

            if (bytes[before.start + segmentsAt] > 0 && bytes[before.start + segmentsAt + bytes[before.start + segmentsAt]] < 255)
            {
                bytes[pages[i].start + flagsAt] |= continuedFlag;
                break;
            }
        }

        ChecksumMending::mendOggPages (bytes.data(), bytes.size());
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

        const auto plainPages = pagesOf (plain);
        const Bytes beforeLastPage (plain.begin(), plain.begin() + (std::ptrdiff_t) plainPages.back().start);
        const Bytes lastPage (plain.begin() + (std::ptrdiff_t) plainPages.back().start, plain.end());
        const Bytes anotherFirstPage (onePage.begin(), onePage.begin() + (std::ptrdiff_t) pagesOf (onePage).front().size);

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
