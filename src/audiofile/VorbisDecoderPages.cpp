#include "VorbisDecoderLibrary.h"

#include <cstring>

namespace halcyra
{

namespace
{
    /** Whether a link's first page starts a Vorbis stream: its first packet is a Vorbis
        identification header. */
    bool startsVorbis (const ogg_page& page)
    {
        return page.body_len >= 7 && page.body[0] == 1 && std::memcmp (page.body + 1, "vorbis", 6) == 0;
    }

    /** Whether a packet starts on the page, rather than the page holding only the middle
        or end of one begun before it. */
    bool startsAPacket (const ogg_page& page)
    {
        const auto segments = (int) page.header[26];

        if (segments == 0)
            return false;

        if (! ogg_page_continued (&page))
            return true;

        for (int i = 0; i < segments - 1; ++i)
            if (page.header[27 + i] < 255)
                return true;

        return false;
    }

    // Far beyond the longest stream that is played (2^40 frames), and short of where
    // adding two positions could overflow: a damaged page may state any position.
    constexpr juce::int64 farthest = juce::int64 { 1 } << 50;
}

bool VorbisDecoder::measure()
{
    links.assign (1, Link {});
    restartPoints.clear();
    streamEnd = unmeasured;
    measuring = true;
    pages.moveTo (0);
    startLink (0);
    readToTheEnd();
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
    linkEnded = false;
    dropOwed = 0;
    linkEnd = unmeasured;
    lastBlock = -1;
    trustPosition = false;
    position = links[(size_t) index].start;
    library->forgetLink();
    ogg_stream_reset (&library->stream);
}

void VorbisDecoder::restartAt (const RestartPoint& point)
{
    silenceOwed = 0;
    pendingFrom = pendingEnd = 0;
    ended = false;

    if (point.isLinkStart || point.link != link || library->headersRead < 3)
    {
        pages.moveTo (links[(size_t) point.link].firstByte);
        startLink (point.link);

        if (point.isLinkStart)
            return;

        // Decoding from the middle of a link needs its headers.
        while (library->headersRead < 3 && ! ended && nextPage())
        {
        }
    }

    pages.moveTo (point.byte);
    ogg_stream_reset (&library->stream);
    library->numPackets = library->nextPacket = 0;
    library->forgetPrevious();
    pastFirstPages = true;
    audioStarted = true;
    linkEnded = false;
    dropOwed = 0;
    linkEnd = unmeasured;
    lastBlock = point.previousBlock;
    position = point.position;
    trustPosition = true;
}

bool VorbisDecoder::nextPage()
{
    ogg_page page;

    if (! pages.next (page))
        return false;

    const auto byte = pages.getPageStart();

    // A link's first pages start each of its logical streams; a first page after any
    // other may start the next link of a chain.
    if (ogg_page_bos (&page))
    {
        if (pastFirstPages)
        {
            const auto next = beginNextLink (page, byte);

            if (next == NextLink::passedOver)
                return true;

            if (next == NextLink::endsTheStream)
                return false;
        }

        if (! hasSerial && startsVorbis (page))
        {
            serial = ogg_page_serialno (&page);
            hasSerial = true;
            ogg_stream_reset_serialno (&library->stream, serial);
        }
    }
    else
    {
        pastFirstPages = true;
    }

    if (hasSerial && ogg_page_serialno (&page) == serial && ! linkEnded)
        takePage (page, byte);

    return true;
}

VorbisDecoder::NextLink VorbisDecoder::beginNextLink (const ogg_page& page, juce::int64 byte)
{
    if (! measuring)
    {
        // The walk over the pages found where the links start and where the stream ends.
        if (link + 1 < (int) links.size() && links[(size_t) link + 1].firstByte == byte)
        {
            startLink (link + 1);
            return NextLink::begun;
        }

        return byte == streamEnd ? NextLink::endsTheStream : NextLink::passedOver;
    }

    // Only a Vorbis stream whose headers come whole starts a link: any other first page
    // (a damaged stream's) is passed over, and the link read goes on.
    if (! startsVorbis (page) || ! Library::headersComeWhole (*stream, byte, ogg_page_serialno (&page)))
        return NextLink::passedOver;

    // The link before never came whole, so nothing after it is of the stream.
    if (library->headersRead < 3)
    {
        streamEnd = byte;
        return NextLink::endsTheStream;
    }

    links.push_back ({ byte, position, 0 });
    startLink (link + 1);
    return NextLink::begun;
}

bool VorbisDecoder::acceptLink()
{
    // The walk over the pages accepted every link reading meets.
    if (! measuring)
        return true;

    // The first link's format is the stream's; each after it must be of the stream.
    const auto channels = library->info.channels;
    const auto rate = (double) library->info.rate;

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

    restartPoints.push_back ({ links[(size_t) link].firstByte, link, links[(size_t) link].start, -1, true });
    return true;
}

void VorbisDecoder::takePage (ogg_page& page, juce::int64 byte)
{
    auto& lib = *library;
    lib.numPackets = lib.nextPacket = 0;

    if (ogg_stream_pagein (&lib.stream, &page) != 0)
        return;

    while (lib.numPackets < (int) lib.packets.size())
    {
        ogg_packet packet;
        const auto result = ogg_stream_packetout (&lib.stream, &packet);

        if (result == 0)
            break;

        // The link's three headers come first, whole: a link missing one, with one
        // libvorbis refuses, or not of the stream's format, ends the stream.
        if (lib.headersRead < 3)
        {
            if (result < 0 || ! lib.takeHeader (packet) || (lib.headersRead == 3 && ! acceptLink()))
            {
                if (measuring)
                    streamEnd = links[(size_t) link].firstByte;

                ended = linkEnded = true;
                return;
            }

            continue;
        }

        // A packet decodes to the second half of the block before it overlapped with
        // the first half of its own: the first after a start or after lost pages
        // decodes to nothing. One libvorbis cannot read is passed over.
        auto& taken = lib.packets[(size_t) lib.numPackets++];
        taken.packet = packet;
        taken.isHole = result < 0;
        taken.blockBefore = taken.isHole ? -1 : lastBlock;
        taken.blockSize = taken.isHole ? -1 : lib.blockSizeOf (packet);
        taken.frames = taken.blockSize < 0 || lastBlock < 0 ? 0 : (lastBlock + taken.blockSize) / 4;

        if (taken.isHole)
            lastBlock = -1;
        else if (taken.blockSize > 0)
            lastBlock = taken.blockSize;
    }

    if (lib.numPackets > 0)
    {
        const auto started = audioStarted;
        placePage (page);

        if (measuring && started)
            keepRestartPoint (page, byte);
    }
}

void VorbisDecoder::placePage (const ogg_page& page)
{
    const auto& lib = *library;
    juce::int64 frames = 0;
    auto firstFrames = 0, lastFrames = 0;
    auto holdsAudio = false;

    for (int i = 0; i < lib.numPackets; ++i)
    {
        const auto& taken = lib.packets[(size_t) i];
        frames += taken.frames;
        holdsAudio = holdsAudio || taken.blockSize > 0;
        firstFrames = firstFrames > 0 ? firstFrames : taken.frames;

        if (taken.blockSize > 0)
            lastFrames = taken.frames;
    }

    // A page's granule position is where the audio of the last packet that ends on it
    // ends, counted in the link's own frames.
    const auto granule = (juce::int64) ogg_page_granulepos (&page);
    const auto isStated = juce::isPositiveAndBelow (granule, farthest);
    const auto isLast = ogg_page_eos (&page) != 0;
    auto& current = links[(size_t) link];

    if (! audioStarted)
    {
        if (! holdsAudio)
            return;

        // The first page of audio says where the link's audio starts: at a position
        // past 0 (a stream joined after its start), or before it, where frames before
        // 0 are left out (at most those of the first packet that gives any). A link
        // that fits on one page states its end there, and is cut at its end instead.
        auto firstGranule = isStated ? granule - frames : 0;

        if (isLast)
            firstGranule = juce::jmax (juce::int64 { 0 }, firstGranule);

        audioStarted = true;
        dropOwed = juce::jlimit (juce::int64 { 0 }, (juce::int64) firstFrames, -firstGranule);

        if (measuring)
            current.startGranule = juce::jmax (juce::int64 { 0 }, firstGranule);
    }
    else if (isStated && ! isLast && ! trustPosition)
    {
        // After lost pages, or where a damaged stream skips ahead, the frames stand
        // where the page says: silence up to them. A stream never moves back.
        const auto standsAt = juce::jmin (farthest, current.start + granule - frames - current.startGranule);

        if (standsAt > position + silenceOwed)
            silenceOwed = standsAt - position;
    }

    trustPosition = false;

    // The last page states where the link ends, which cuts its last packet short (an
    // encoder makes up the last block with samples that are not the stream's); it
    // neither cuts more nor adds any.
    if (isLast)
    {
        linkEnded = true;
        const auto pageEnd = position + silenceOwed + frames - dropOwed;

        if (isStated)
            linkEnd = juce::jlimit (pageEnd - lastFrames, pageEnd, current.start + granule - current.startGranule);
    }
}

void VorbisDecoder::keepRestartPoint (const ogg_page& page, juce::int64 byte)
{
    // A few pages apart: a move walks at most this far without decoding.
    constexpr juce::int64 strideBytes = 1 << 13;

    const auto& lib = *library;

    if (ogg_page_eos (&page) || dropOwed > 0 || ! startsAPacket (page)
        || (! restartPoints.empty() && byte < restartPoints.back().byte + strideBytes))
        return;

    // Reading afresh from the page, libogg passes over the end of a packet begun on an
    // earlier page: its frames, and those of any packet after lost pages, come before
    // the first packet that starts here.
    auto first = 0;
    auto startsAt = position + silenceOwed;

    if (ogg_page_continued (&page) && lib.numPackets > 0 && ! lib.packets[0].isHole)
        startsAt += lib.packets[(size_t) first++].frames;

    const auto previousBlock = first < lib.numPackets ? lib.packets[(size_t) first].blockBefore : lastBlock;
    restartPoints.push_back ({ byte, link, startsAt, previousBlock, false });
}

} // namespace halcyra
