#include "VorbisDecoderLibrary.h"

#include <cstring>

namespace halcyra
{

namespace
{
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

bool VorbisDecoder::nextPage()
{
    ogg_page page;

    if (! pages.next (page))
        return false;

    const auto byte = pages.getPageStart();

    // A link's first pages start each of its logical streams; a first page after any
    // other may start the next link of a chain, and is no page of the link read. A
    // link begun is read on from elsewhere: the walk over the pages goes back to its
    // first page, reading to the page that ends its headers.
    const auto mayStartALink = ogg_page_bos (&page) != 0 && pastFirstPages;

    if (measuring || mayStartALink)
    {
        const auto next = measuring ? watchForNextLink (page, byte, mayStartALink) : beginNextLink (page, byte);

        if (mayStartALink || next != NextLink::passedOver)
            return next != NextLink::endsTheStream;
    }

    if (! ogg_page_bos (&page))
    {
        pastFirstPages = true;
    }
    else if (! hasSerial && VorbisHeaders::startsAStream (page))
    {
        serial = ogg_page_serialno (&page);
        hasSerial = true;
        ogg_stream_reset_serialno (&library->stream, serial);

        if (measuring)
            links[(size_t) link].serial = serial;
    }

    if (hasSerial && ogg_page_serialno (&page) == serial)
        takePage (page, byte);

    return true;
}

void VorbisDecoder::takePage (ogg_page& page, juce::int64 byte)
{
    auto& lib = *library;
    lib.numPackets = lib.nextPacket = 0;
    const auto joins = lib.joinsAPacketBegunBefore (page);
    const auto dropsAPacket = lib.dropsThePacketItContinues (page);

    if (ogg_stream_pagein (&lib.stream, &page) != 0)
        return;

    lib.firstPacketBegunBefore = joins;
    lostPages = lostPages || dropsAPacket;

    while (lib.numPackets < (int) lib.packets.size())
    {
        ogg_packet packet;
        const auto result = ogg_stream_packetout (&lib.stream, &packet);

        if (result == 0)
            break;

        // The link's three headers come first, whole: a link missing one, with one
        // libvorbis refuses, or not of the stream's format, ends the stream. Reading
        // holds the link's headers already, and passes them over as packets of no audio.
        if (measuring && ! lib.headers.isWhole())
        {
            if (result < 0 || ! lib.headers.take (packet) || (lib.headers.isWhole() && ! acceptLink (byte)))
            {
                streamEnd = links[(size_t) link].firstByte;
                ended = true;
                return;
            }

            continue;
        }

        // A link libvorbis cannot build a decoder for holds no audio.
        if (! lib.canDecode())
            continue;

        // A packet decodes to the second half of the block before it overlapped with
        // the first half of its own: the first after a start or after lost pages
        // decodes to nothing. One libvorbis cannot read is passed over.
        auto& taken = lib.packets[(size_t) lib.numPackets++];
        taken.packet = packet;
        taken.isHole = result < 0;
        taken.blockBefore = taken.isHole ? -1 : lastBlock;
        taken.blockSize = taken.isHole ? -1 : lib.blockSizeOf (packet);
        taken.frames = taken.blockSize < 0 || lastBlock < 0 ? 0 : (lastBlock + taken.blockSize) / 4;

        taken.restartsCount = countLost && taken.blockSize > 0;

        if (taken.isHole)
        {
            lastBlock = -1;
            lostPages = true;
        }
        else if (taken.blockSize > 0)
        {
            lastBlock = taken.blockSize;
            countLost = false;
        }
        else if (lastBlock >= 0)
        {
            countLost = true;
        }
    }

    if (lib.numPackets > 0)
    {
        const auto started = audioStarted;
        const auto offsetBefore = granuleOffset;
        placePage (page, byte);

        if (measuring && started)
            keepRestartPoint (page, byte, offsetBefore);
    }
}

void VorbisDecoder::placePage (const ogg_page& page, juce::int64 byte)
{
    // The cut a page marked last made was of its own packets.
    linkEnd = unmeasured;

    const auto& lib = *library;
    juce::int64 frames = 0, framesAfterCountRestart = -1;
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

        if (framesAfterCountRestart >= 0)
            framesAfterCountRestart += taken.frames;
        else if (taken.restartsCount)
            framesAfterCountRestart = 0;
    }

    // A page's granule position is where the audio of the last packet that ends on it
    // ends, counted in the link's own frames; libvorbis sees it only where that packet
    // is one it decodes.
    const auto granule = (juce::int64) ogg_page_granulepos (&page);
    const auto isStated = juce::isPositiveAndBelow (granule, farthest);
    const auto isCounted = granule != -1 && granule > -farthest && granule < farthest && lib.packets[(size_t) lib.numPackets - 1].blockSize > 0;
    const auto isLast = ogg_page_eos (&page) != 0;
    auto& current = links[(size_t) link];

    if (! audioStarted)
    {
        // The page that ends the headers, where its audio gives no frames (one packet,
        // which Debian's wesnoth music places where the next page disagrees), is no
        // page of audio: libvorbisfile starts reading after it.
        const auto endsTheHeaders = byte == restartPoints[links[(size_t) link].startPoint].byte;

        if (! holdsAudio || (frames == 0 && endsTheHeaders))
            return;

        // The first page of audio says where the link's audio starts: at a position
        // past 0 (a stream joined after its start), or before it, where frames before
        // 0 are left out (at most those of the first packet that gives any), as
        // libvorbis trims a stream's start. A link that fits on one page states its
        // end there, and is cut at its end instead.
        auto firstGranule = isStated ? granule - frames : 0;

        if (isLast)
            firstGranule = juce::jmax (juce::int64 { 0 }, firstGranule);

        audioStarted = true;
        dropOwed = juce::jlimit (juce::int64 { 0 }, (juce::int64) firstFrames, -firstGranule);
        dropFrom = 0;

        if (measuring)
            current.startGranule = juce::jmax (juce::int64 { 0 }, firstGranule);

        granuleOffset = current.start - current.startGranule;
    }
    else if (isStated && ! isLast && ! trustPosition && lostPages)
    {
        // After lost pages the frames stand where the next page that states a position
        // says: silence up to them. A stream never moves back. Elsewhere a position
        // that runs ahead of the packets adds nothing, as libvorbis adds nothing
        // (Debian's hedgewars music holds a few such pages).
        const auto standsAt = juce::jmin (farthest, current.start + granule - frames - current.startGranule);

        if (standsAt > position + silenceOwed)
            silenceOwed = standsAt - position;
    }

    trustPosition = false;

    if (isStated)
        lostPages = false;

    const auto pageEnd = position + silenceOwed + frames - dropOwed;

    // libvorbis loses count of its frames where a packet it cannot decode comes between
    // two it decodes (one of Debian's hyperrogue tracks holds empty packets there), and
    // counts them afresh from the end of the next.
    if (framesAfterCountRestart >= 0)
    {
        granuleOffset = pageEnd - framesAfterCountRestart;
        countRestarted = true;
    }

    if (! isCounted)
        return;

    // The last page states where the link ends, which cuts its last packet short (an
    // encoder makes up the last block with samples that are not the stream's); it
    // neither cuts more nor adds any. A page marked last that more of the link's pages
    // follow cuts its own packets so. libvorbis counts that end from the position the
    // page before stated, not from the link's start: a stream positioned from before 0
    // whose first packet gives no frames to leave out plays them all, to its end. The
    // first position after libvorbis lost count says which frames of the packet it ends
    // stand before where the count started afresh: those are left out, as at a
    // stream's start.
    const auto countedEnd = granule + granuleOffset;

    if (isLast)
    {
        linkEnd = juce::jlimit (pageEnd - lastFrames, pageEnd, countedEnd);
    }
    else if (countRestarted && countedEnd < pageEnd && dropOwed == 0)
    {
        dropOwed = juce::jmin ((juce::int64) lastFrames, pageEnd - countedEnd);
        dropFrom = lib.numPackets - 1;
    }

    countRestarted = false;
    granuleOffset = juce::jmin (position + silenceOwed + frames - dropOwed, linkEnd) - granule;
}

void VorbisDecoder::keepRestartPoint (const ogg_page& page, juce::int64 byte, juce::int64 offsetBefore)
{
    // A few pages apart: a move walks at most this far without decoding.
    constexpr juce::int64 strideBytes = 1 << 13;

    const auto& lib = *library;

    // A page that leaves the pages after it something a fresh start there would not
    // know of (frames to leave out, lost pages, a count libvorbis lost) is no place to
    // start from.
    if (ogg_page_eos (&page) || dropOwed > 0 || lostPages || countLost || countRestarted || ! startsAPacket (page)
        || (! restartPoints.empty() && byte < restartPoints.back().byte + strideBytes))
        return;

    // Reading afresh from the page, libogg passes over the end of a packet begun on an
    // earlier page: where it joined that end to its packet here, that packet's frames
    // come before the first packet that starts here. (Where the page only claims to
    // continue a packet, libogg passed over its first packet here as well.) The note
    // of lost pages before the page gives no frames.
    auto first = 0;
    auto startsAt = position + silenceOwed;

    if (lib.firstPacketBegunBefore)
        startsAt += lib.packets[(size_t) first++].frames;

    const auto previousBlock = first < lib.numPackets ? lib.packets[(size_t) first].blockBefore : lastBlock;
    restartPoints.push_back ({ byte, link, startsAt, previousBlock, offsetBefore, false, pastFirstPages });
}

} // namespace halcyra
