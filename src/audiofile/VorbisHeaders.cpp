#include "VorbisHeaders.h"

#include <cstring>

namespace halcyra
{

VorbisHeaders::VorbisHeaders()
{
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
}

VorbisHeaders::~VorbisHeaders()
{
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
}

bool VorbisHeaders::take (const ogg_packet& packet)
{
    if (isWhole() || vorbis_synthesis_headerin (&info, &comment, const_cast<ogg_packet*> (&packet)) != 0)
        return false;

    // libvorbis takes the headers only in their order: identification, comment, setup.
    if (count != 1)
        (count == 0 ? packets.identification : packets.setup).assign (packet.packet, packet.packet + packet.bytes);

    ++count;
    return true;
}

bool VorbisHeaders::takeAgain (const Packets& kept)
{
    forget();

    // The packet type, "vorbis", an empty vendor string, no comments, the framing bit.
    unsigned char emptyComment[] = { 3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1 };

    const auto packetOf = [] (const std::vector<unsigned char>& bytes, bool isFirst)
    {
        ogg_packet packet {};
        packet.packet = const_cast<unsigned char*> (bytes.data());
        packet.bytes = (long) bytes.size();
        packet.b_o_s = isFirst ? 1 : 0;
        return packet;
    };

    ogg_packet commentPacket {};
    commentPacket.packet = emptyComment;
    commentPacket.bytes = (long) sizeof (emptyComment);

    return take (packetOf (kept.identification, true)) && take (commentPacket) && take (packetOf (kept.setup, false));
}

void VorbisHeaders::forget()
{
    // A failed build leaves the codebooks' table empty but allocated and the rest of the
    // setup as it was, and a refused header leaves the part read or none: clearing
    // frees each part once.
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);

    packets = {};
    count = 0;
    buildFailed = false;
}

bool VorbisHeaders::startsAStream (const ogg_page& page)
{
    return page.body_len >= 7 && page.body[0] == 1 && std::memcmp (page.body + 1, "vorbis", 6) == 0;
}

bool VorbisHeaders::buildDecoder (vorbis_dsp_state& dsp)
{
    if (! isWhole() || buildFailed)
        return false;

    // On failing, libvorbis clears dsp itself.
    buildFailed = vorbis_synthesis_init (&dsp, &info) != 0;
    return ! buildFailed;
}

bool VorbisHeaders::canBuildDecoder()
{
    vorbis_dsp_state dsp {};

    if (! buildDecoder (dsp))
        return false;

    vorbis_dsp_clear (&dsp);
    return true;
}

} // namespace halcyra
