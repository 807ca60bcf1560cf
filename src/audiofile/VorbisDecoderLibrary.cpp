#include "VorbisDecoderLibrary.h"

namespace halcyra
{

VorbisDecoder::Library::Library()
{
    ogg_stream_init (&stream, 0);
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
}

VorbisDecoder::Library::~Library()
{
    forgetLink();
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    ogg_stream_clear (&stream);
}

bool VorbisDecoder::Library::headersComeWhole (juce::InputStream& stream, juce::int64 byte, int serial)
{
    const auto resumeFrom = stream.getPosition();
    Library ahead;
    ogg_stream_reset_serialno (&ahead.stream, serial);
    OggPageReader reader (stream);
    reader.moveTo (byte);
    ogg_page page;
    auto pastFirstPages = false;
    auto readable = true;

    // Headers come at a stream's start: a few kilobytes, or some hundreds where a
    // video stream beside it takes turns with it.
    constexpr juce::int64 mostBytesToHeaders = 1 << 20;

    while (readable && ahead.headersRead < 3 && reader.next (page))
    {
        if ((ogg_page_bos (&page) && pastFirstPages) || reader.getPageStart() - byte > mostBytesToHeaders)
            break;

        pastFirstPages = pastFirstPages || ! ogg_page_bos (&page);

        if (ogg_page_serialno (&page) != serial || ogg_stream_pagein (&ahead.stream, &page) != 0)
            continue;

        ogg_packet packet;

        for (int result; readable && ahead.headersRead < 3 && (result = ogg_stream_packetout (&ahead.stream, &packet)) != 0;)
            readable = result > 0 && ahead.takeHeader (packet);
    }

    stream.setPosition (resumeFrom);
    return readable && ahead.headersRead == 3;
}

void VorbisDecoder::Library::forgetLink()
{
    if (synthesisReady)
    {
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&dsp);
        synthesisReady = false;
    }

    if (headersRead > 0)
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    headersRead = 0;
    numPackets = nextPacket = 0;
    forgetPrevious();
}

bool VorbisDecoder::Library::takeHeader (ogg_packet& packet)
{
    if (vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
        return false;

    ++headersRead;
    return true;
}

int VorbisDecoder::Library::blockSizeOf (ogg_packet& packet)
{
    const auto size = vorbis_packet_blocksize (&info, &packet);
    return size > 0 ? (int) size : -1;
}

void VorbisDecoder::Library::forgetPrevious()
{
    primed = false;
    hasPrevious = false;
}

void VorbisDecoder::Library::keepAsPrevious (const ogg_packet& packet)
{
    // The packet's bytes are libogg's only until it takes the next page.
    previousBytes.assign (packet.packet, packet.packet + packet.bytes);
    previous = packet;
    previous.packet = previousBytes.data();
    hasPrevious = true;
    primed = false;
}

int VorbisDecoder::Library::feed (const ogg_packet& packet, float**& pcm)
{
    // Where the frames stand, and where a link's audio is cut, is the decoder's to say:
    // libvorbis is handed no position, so it cuts nothing.
    auto unplaced = packet;
    unplaced.granulepos = -1;
    unplaced.e_o_s = 0;

    if (vorbis_synthesis (&block, &unplaced) != 0 || vorbis_synthesis_blockin (&dsp, &block) != 0)
        return 0;

    const auto frames = juce::jmax (0, vorbis_synthesis_pcmout (&dsp, &pcm));

    // libvorbis keeps the frames where they are until the next block comes in.
    vorbis_synthesis_read (&dsp, frames);
    return frames;
}

int VorbisDecoder::Library::decode (const ogg_packet& packet, float**& pcm)
{
    if (! synthesisReady)
    {
        if (vorbis_synthesis_init (&dsp, &info) != 0)
            return 0;

        vorbis_block_init (&dsp, &block);
        synthesisReady = true;
        primed = false;
    }

    // A packet decodes to the second half of the block before it, overlapped with the
    // first half of its own: after a restart the first packet decodes to nothing, and
    // every one after it exactly as when the link is decoded whole.
    if (! primed)
    {
        vorbis_synthesis_restart (&dsp);

        if (hasPrevious)
            feed (previous, pcm);
    }

    primed = true;
    hasPrevious = false;
    return feed (packet, pcm);
}

} // namespace halcyra
