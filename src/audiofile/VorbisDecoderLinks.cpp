#include "VorbisDecoderLibrary.h"

#include <algorithm>

namespace halcyra
{

bool VorbisDecoder::measure()
{
    links.assign (1, Link {});
    restartPoints.clear();
    streamEnd = unmeasured;
    measuring = true;
    pages.moveTo (0);
    startLink (0);
    readToTheEnd();
    candidate.reset();
    measuring = false;

    // A link whose headers never came whole (the stream ends first) holds nothing.
    links.resize ((size_t) std::count_if (restartPoints.begin(), restartPoints.end(),
                                          [] (const RestartPoint& p) { return p.isLinkStart; }));
    length = position;
    return ! links.empty();
}

void VorbisDecoder::startLink (int index)
{
    link = index;
    hasSerial = false;
    pastFirstPages = false;
    audioStarted = false;
    dropOwed = 0;
    dropFrom = 0;
    granuleOffset = 0;
    lostPages = false;
    countLost = false;
    countRestarted = false;
    linkEnd = unmeasured;
    lastBlock = -1;
    trustPosition = false;
    position = links[(size_t) index].start;

    if (measuring)
    {
        library->forgetLink();
        heldLink = -1;
    }
    else
    {
        holdLink (index);
    }

    ogg_stream_reset (&library->stream);
}

void VorbisDecoder::holdLink (int index)
{
    // Reading never reads a link's headers from the file again, which may take
    // megabytes: the link's decoder is built from the headers kept, or is the one held.
    if (heldLink != index)
    {
        const auto& held = links[(size_t) index];

        if (held.decodes)
            library->restore (held.headers);
        else
            library->forgetLink();

        heldLink = index;
    }

    library->numPackets = library->nextPacket = 0;
    library->forgetPrevious();
}

void VorbisDecoder::restartAt (const RestartPoint& point)
{
    silenceOwed = 0;
    pendingFrom = pendingEnd = 0;
    ended = false;
    startLink (point.link);
    pages.moveTo (point.byte);
    serial = links[(size_t) point.link].serial;
    hasSerial = true;
    ogg_stream_reset_serialno (&library->stream, serial);
    pastFirstPages = point.pastFirstPages;

    if (point.isLinkStart)
        return;

    audioStarted = true;
    lastBlock = point.previousBlock;
    granuleOffset = point.granuleOffset;
    position = point.position;
    trustPosition = true;
}

VorbisDecoder::NextLink VorbisDecoder::beginNextLink (const ogg_page&, juce::int64 byte)
{
    // The walk over the pages found where the links start and where the stream ends.
    // The next link's headers are held already: reading goes on from the page that
    // ends them, however many pages they take.
    if (link + 1 < (int) links.size() && links[(size_t) link + 1].firstByte == byte)
    {
        restartAt (restartPoints[links[(size_t) link + 1].startPoint]);
        return NextLink::begun;
    }

    return byte == streamEnd ? NextLink::endsTheStream : NextLink::passedOver;
}

VorbisDecoder::NextLink VorbisDecoder::watchForNextLink (ogg_page& page, juce::int64 byte, bool mayStartALink)
{
    if (mayStartALink)
    {
        // Of a group of first pages, the first that starts a Vorbis stream may start the
        // next link; one of an earlier group whose headers never came whole did not.
        if (candidate != nullptr && candidate->isPastItsFirstPages())
            candidate.reset();

        if (candidate == nullptr && VorbisHeaders::startsAStream (page))
            candidate = std::make_unique<VorbisLinkCandidate> (page, byte, VorbisLinkCandidate::Walk { position, restartPoints.size(),
                                                                                                       library->headers.isWhole() });
    }

    if (candidate != nullptr)
    {
        const auto outcome = candidate->take (page);

        if (outcome == VorbisLinkCandidate::Outcome::startsALink)
            return goBackToCandidate();

        if (outcome == VorbisLinkCandidate::Outcome::passedOver)
            candidate.reset();
    }

    return NextLink::passedOver;
}

VorbisDecoder::NextLink VorbisDecoder::goBackToCandidate()
{
    const auto firstByte = candidate->byte;
    const auto walk = candidate->walk;
    candidate.reset();

    // Whatever the walk counted since the candidate's first page was not of the link
    // before: that link ended there.
    restartPoints.resize (walk.numRestartPoints);
    position = walk.position;
    silenceOwed = 0;

    // The link before never came whole, so nothing after it is of the stream.
    if (! walk.linkWasWhole)
    {
        streamEnd = firstByte;
        return NextLink::endsTheStream;
    }

    Link next;
    next.firstByte = firstByte;
    next.start = position;
    links.push_back (std::move (next));
    startLink (link + 1);
    pages.moveTo (firstByte);
    return NextLink::begun;
}

bool VorbisDecoder::acceptLink (juce::int64 byte)
{
    // The first link's format is the stream's; each after it must be of the stream.
    const auto channels = library->headers.info.channels;
    const auto rate = (double) library->headers.info.rate;

    if (link == 0)
    {
        if (channels < 1 || rate <= 0.0)
            return false;

        numChannels = channels;
        sampleRate = rate;
    }
    else if (! isOfTheStream (rate, channels))
    {
        return false;
    }

    auto& accepted = links[(size_t) link];
    accepted.decodes = library->startDecoding();
    accepted.headers = std::move (library->headers.packets);
    heldLink = link;

    // Reading the link from its start goes on from the page that ends its headers,
    // with the headers known.
    accepted.startPoint = restartPoints.size();
    restartPoints.push_back ({ byte, link, accepted.start, -1, 0, true, pastFirstPages });
    return true;
}

} // namespace halcyra
