#include "VorbisDecoderLibrary.h"

namespace halcyra
{

VorbisDecoder::Library::Library()
{
    ogg_stream_init (&stream, 0);
}

VorbisDecoder::Library::~Library()
{
    forgetLink();
    ogg_stream_clear (&stream);
}

void VorbisDecoder::Library::forgetLink()
{
    if (synthesisReady)
    {
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&dsp);
        synthesisReady = false;
    }

    headers.forget();
    numPackets = nextPacket = 0;
    forgetPrevious();
}

bool VorbisDecoder::Library::startDecoding()
{
    if (synthesisReady || ! headers.buildDecoder (dsp))
        return synthesisReady;

    vorbis_block_init (&dsp, &block);
    synthesisReady = true;
    primed = false;
    return true;
}

void VorbisDecoder::Library::restore (const VorbisHeaders::Packets& kept)
{
    forgetLink();

    if (headers.takeAgain (kept))
        startDecoding();
}

bool VorbisDecoder::Library::joinsAPacketBegunBefore (const ogg_page& page) const
{
    // libogg joins only pages in sequence, and only where the packet before is unfinished:
    // segments after the last one that ends a packet.
    return ogg_page_continued (&page) && ogg_page_pageno (&page) == stream.pageno && stream.lacing_fill > stream.lacing_packet;
}

bool VorbisDecoder::Library::dropsThePacketItContinues (const ogg_page& page) const
{
    return ogg_page_continued (&page) && ogg_page_pageno (&page) == stream.pageno && stream.lacing_fill <= stream.lacing_packet;
}

int VorbisDecoder::Library::blockSizeOf (ogg_packet& packet)
{
    const auto size = vorbis_packet_blocksize (&headers.info, &packet);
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
        return 0;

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
