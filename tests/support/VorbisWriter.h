#pragma once

#include "OggPages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace halcyra::test
{

/** How a Vorbis stream's packets lie on its Ogg pages: the position its audio starts at
    (a recording of a live stream starts where the broadcast stood, say an hour in; an
    encoder may place the first frames before 0), whether its first audio packets share
    the page that ends its headers (as an early encoder wrote them), whether all its
    audio lies on one page, its serial number, the bytes of a comment its comment header
    holds besides (a cover picture takes megabytes), how many of its last pages are
    marked as the stream's last (an encoder marks one; some marked several),
    whether its first audio packet ends a page (as Debian's wesnoth music has it), and
    how many empty packets come just before that packet (the encoder of Debian's
    hyperrogue music wrote three). */
struct VorbisPages
{
    juce::int64 firstPosition = 0;
    bool audioOnHeaderPage = false;
    bool audioOnOnePage = false;
    int serial = 1;
    int commentBytes = 0;
    int pagesMarkedLast = 1;
    bool firstPacketAlone = false;
    int emptyPacketsFirst = 0;
};

/** A Vorbis stream of audio at sampleRate, encoded by libvorbisenc (quality 0.4) and laid
    out on pages as `pages` says; the same audio gives the same packets however they lie.
    Header-only, so the fuzzers' seed writer needs no test library. */
inline std::vector<uint8_t> vorbisStream (const juce::AudioBuffer<float>& audio, double sampleRate, const VorbisPages& pages = {})
{
    std::vector<uint8_t> bytes;
    const auto channels = audio.getNumChannels();

    vorbis_info info;
    vorbis_info_init (&info);

    if (vorbis_encode_init_vbr (&info, channels, (long) sampleRate, 0.4f) != 0)
    {
        vorbis_info_clear (&info);
        return bytes;
    }

    vorbis_comment comment;
    vorbis_comment_init (&comment);

    if (pages.commentBytes > 0)
    {
        const auto picture = "METADATA_BLOCK_PICTURE=" + std::string ((size_t) pages.commentBytes, 'A');
        vorbis_comment_add (&comment, picture.c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_analysis_init (&dsp, &info);
    vorbis_block block;
    vorbis_block_init (&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init (&stream, pages.serial);

    const auto write = [&bytes] (const ogg_page& page)
    {
        bytes.insert (bytes.end(), page.header, page.header + page.header_len);
        bytes.insert (bytes.end(), page.body, page.body + page.body_len);
    };

    ogg_page page;
    ogg_packet identification, commentHeader, setup;
    vorbis_analysis_headerout (&dsp, &comment, &identification, &commentHeader, &setup);

    for (auto* header : { &identification, &commentHeader, &setup })
        ogg_stream_packetin (&stream, header);

    if (! pages.audioOnHeaderPage)
        while (ogg_stream_flush (&stream, &page) != 0)
            write (page);

    // In blocks, with the end marked once all is in.
    constexpr int blockFrames = 1024;

    for (int start = 0;; start += blockFrames)
    {
        const auto frames = juce::jlimit (0, blockFrames, audio.getNumSamples() - start);
        auto** buffer = vorbis_analysis_buffer (&dsp, juce::jmax (1, frames));

        for (int ch = 0; ch < channels; ++ch)
            std::copy_n (audio.getReadPointer (ch, juce::jmin (start, audio.getNumSamples())), frames, buffer[ch]);

        vorbis_analysis_wrote (&dsp, frames);

        while (vorbis_analysis_blockout (&dsp, &block) == 1)
        {
            vorbis_analysis (&block, nullptr);
            vorbis_bitrate_addblock (&block);
            ogg_packet packet;

            while (vorbis_bitrate_flushpacket (&dsp, &packet) != 0)
            {
                packet.granulepos += pages.firstPosition;

                for (int i = 0; i < pages.emptyPacketsFirst && packet.packetno == 3; ++i)
                {
                    ogg_packet empty {};
                    ogg_stream_packetin (&stream, &empty);
                }

                ogg_stream_packetin (&stream, &packet);

                while (pages.firstPacketAlone && packet.packetno == 3 && ogg_stream_flush (&stream, &page) != 0)
                    write (page);

                while (! pages.audioOnOnePage && ogg_stream_pageout (&stream, &page) != 0)
                    write (page);
            }
        }

        if (frames == 0)
            break;
    }

    while (ogg_stream_flush (&stream, &page) != 0)
        write (page);

    ogg_stream_clear (&stream);
    vorbis_block_clear (&block);
    vorbis_dsp_clear (&dsp);
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);

    const auto starts = OggPages::startsOf (bytes);

    for (size_t i = (size_t) juce::jmax (0, (int) starts.size() - pages.pagesMarkedLast); i < starts.size(); ++i)
    {
        bytes[starts[i] + 5] |= 4;
        OggPages::mendChecksum (bytes, starts[i]);
    }

    return bytes;
}

/** `count` first pages of Vorbis streams whose headers never come, serial numbers from
    firstSerial on: each holds an identification header, and no page of its stream
    follows. */
inline std::vector<uint8_t> vorbisFirstPagesAlone (int count, int firstSerial)
{
    juce::AudioBuffer<float> silence (1, 64);
    silence.clear();
    auto page = vorbisStream (silence, 44100.0);
    page.resize (OggPages::startsOf (page).at (1));
    std::vector<uint8_t> bytes;
    bytes.reserve (page.size() * (size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto serial = (uint32_t) (firstSerial + i);

        for (int b = 0; b < 4; ++b)
            page[14 + (size_t) b] = (uint8_t) (serial >> (8 * b));

        OggPages::mendChecksum (page, 0);
        bytes.insert (bytes.end(), page.begin(), page.end());
    }

    return bytes;
}

} // namespace halcyra::test
