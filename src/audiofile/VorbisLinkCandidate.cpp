/*
 * Gathers a possible next link's three Vorbis headers from the pages of its first page's logical
 * stream as the walk passes them, and calls it a link only once they are whole and libvorbis
 * builds a decoder from them.
 */
#include "VorbisLinkCandidate.h"

namespace halcyra
{

VorbisLinkCandidate::VorbisLinkCandidate (const ogg_page& firstPage, juce::int64 firstByte, const Walk& walkAtFirstPage)
    : byte (firstByte), walk (walkAtFirstPage)
{
    ogg_stream_init (&stream, ogg_page_serialno (&firstPage));
}

VorbisLinkCandidate::~VorbisLinkCandidate()
{
    ogg_stream_clear (&stream);
}

VorbisLinkCandidate::Outcome VorbisLinkCandidate::take (ogg_page& page)
{
    pastFirstPages = pastFirstPages || ! ogg_page_bos (&page);

    // Pages of other logical streams, or ones libogg refuses, leave the candidate waiting.
    if (ogg_page_serialno (&page) != stream.serialno || ogg_stream_pagein (&stream, &page) != 0)
        return Outcome::pending;

    ogg_packet packet;

    for (int result; ! headers.isWhole() && (result = ogg_stream_packetout (&stream, &packet)) != 0;)
        if (result < 0 || ! headers.take (packet))
            return Outcome::passedOver;

    if (! headers.isWhole())
        return Outcome::pending;

    // A setup header whose decoder fails to build passes the candidate over.
    return headers.canBuildDecoder() ? Outcome::startsALink : Outcome::passedOver;
}

} // namespace halcyra
