#pragma once

#include "VorbisDecoder.h"
#include "VorbisHeaders.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <array>
#include <vector>

namespace halcyra
{

/** libogg's and libvorbis's state for the link being read, and the packets of the page
    taken last: what the decoder's reading (VorbisDecoder.cpp), its walk over the pages
    (VorbisDecoderPages.cpp) and its links (VorbisDecoderLinks.cpp) share. Threading as
    the decoder's. */
struct VorbisDecoder::Library
{
    Library();
    ~Library();

    /** Forgets the link's headers and decoding state, ready for another link's. */
    void forgetLink();

    /** Builds the decoder once the link's headers are whole; false where libvorbis
        cannot, and the link then holds no audio. */
    bool startDecoding();

    /** Forgets the link being read, and takes another's headers from the packets kept
        of them, and its decoder. */
    void restore (const VorbisHeaders::Packets& kept);

    bool canDecode() const    { return synthesisReady; }

    /** Whether libogg joins the first packet on page, a page of the link's stream taken
        next, to the end of one begun on the page before it. Otherwise it passes over the
        part of a packet the page may start with, as when reading starts afresh there. */
    bool joinsAPacketBegunBefore (const ogg_page& page) const;

    /** Whether libogg drops the first packet on page, a page of the link's stream taken
        next that claims to continue a packet where the page before it ended its last
        (a damaged page): a packet lost without a note of lost pages. */
    bool dropsThePacketItContinues (const ogg_page& page) const;

    /** The samples in the block an audio packet holds, or -1 where it is no audio
        packet libvorbis can read (a header among them). */
    int blockSizeOf (ogg_packet& packet);

    /** Decodes the packet that follows the one taken before it, and returns the frames
        it decoded to (at most the block sizes say), their channels in pcm. Where that
        packet was passed over without decoding, it is decoded first, so the frames are
        exactly those of decoding the whole link. The frames stay valid until the next
        decode. */
    int decode (const ogg_packet& packet, float**& pcm);

    /** Keeps a packet passed over without decoding, to be decoded before the next. */
    void keepAsPrevious (const ogg_packet& packet);

    /** After lost pages, or a restart: no packet before the next is known. */
    void forgetPrevious();

    ogg_stream_state stream;
    VorbisHeaders headers;

    /** A packet of the page taken last, with its block size and the frames it decodes
        to; or where pages were lost before it. */
    struct PagePacket
    {
        ogg_packet packet {};
        int blockSize = -1;
        int blockBefore = -1;
        int frames = 0;
        bool isHole = false;
        bool restartsCount = false;
    };

    // A page's 255 lacing values end at most 255 packets, after a note of lost pages.
    std::array<PagePacket, 256> packets;
    int numPackets = 0;
    int nextPacket = 0;

    // Whether the first packet of the page taken last began on a page before it.
    bool firstPacketBegunBefore = false;

private:
    int feed (const ogg_packet& packet, float**& pcm);

    vorbis_dsp_state dsp {};
    vorbis_block block {};
    bool synthesisReady = false;
    bool primed = false;

    std::vector<unsigned char> previousBytes;
    ogg_packet previous {};
    bool hasPrevious = false;

    JUCE_DECLARE_NON_COPYABLE (Library)
};

} // namespace halcyra
