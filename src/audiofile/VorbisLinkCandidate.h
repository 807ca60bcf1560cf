#pragma once

#include "VorbisHeaders.h"

namespace halcyra
{

/** While a chained Ogg Vorbis stream is measured: the first page of a Vorbis stream
    that may start the next link, and where the walk over the pages stood when it met
    that page. The stream's headers are gathered from its pages as the walk goes on, so
    that each page is read once however far the headers reach (a comment header of
    megabytes, a flood of first pages whose headers never come).

    It starts the next link where its three headers come whole and libvorbis can build
    a decoder from them. It is passed over where a header is missing or refused, where
    the next group of first pages begins first (a link's first pages come together, one
    for each of its logical streams), or where the stream ends first.

    Threading: one thread at a time. */
class VorbisLinkCandidate final
{
public:
    /** Where the walk stood at the candidate's first page: the frame the next link
        would start at, how many places to start afresh from it had kept, and whether
        the link being read had its headers whole. */
    struct Walk
    {
        juce::int64 position = 0;
        size_t numRestartPoints = 0;
        bool linkWasWhole = false;
    };

    VorbisLinkCandidate (const ogg_page& firstPage, juce::int64 firstByte, const Walk& walkAtFirstPage);
    ~VorbisLinkCandidate();

    enum class Outcome
    {
        pending,
        startsALink,
        passedOver
    };

    /** Takes the walk's next page (the first page included), of any logical stream,
        and tells what the candidate now is. */
    Outcome take (ogg_page& page);

    /** Whether a first page from now on begins the next group. */
    bool isPastItsFirstPages() const    { return pastFirstPages; }

    const juce::int64 byte;
    const Walk walk;

private:
    ogg_stream_state stream;
    VorbisHeaders headers;
    bool pastFirstPages = false;

    JUCE_DECLARE_NON_COPYABLE (VorbisLinkCandidate)
};

} // namespace halcyra
