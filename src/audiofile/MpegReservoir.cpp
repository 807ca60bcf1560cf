#include "MpegReservoir.h"

#include "MpegReservoirDifference.h"
#include "MpegSideInfo.h"

namespace halcyra
{

namespace
{
    // The synthesis filter's history (480 samples) and the transform's overlap lie in
    // the two granules before a frame's first sample; a Layer I frame holds only 384
    // samples, so two frames cover them in every layer.
    constexpr int granulesBefore = 2;
    constexpr int framesBeforeWithoutReservoir = 2;

    // libmpg123 silences a frame that reaches back past the reservoir it counts; where
    // frames carry a checksum, it zeroes this many bytes of the frame's own main data.
    constexpr int bytesOverwrittenBySilencing = 2;

    /** What libmpg123 does with a frame, given the reservoir it counts before it:
        whether it silences the frame, how much reservoir it brings in, and whether it
        refuses the frame. */
    struct Treatment
    {
        bool silenced;
        int copied;   // reservoir bytes brought in
        bool refused;

        bool operator== (const Treatment& other) const
        {
            return silenced == other.silenced && copied == other.copied && refused == other.refused;
        }
    };
}

void MpegReservoir::add (const MpegFrameHeader& header, const uint8_t* body, size_t bodyBytes, bool junkBefore)
{
    layer = header.layer;
    const auto mpeg1 = header.version == 1;
    reservoirBytes = mpeg1 ? 511 : 255;

    if (layer != 3)
        return;

    const auto checksumBytes = header.checksummed ? 2 : 0;
    const auto channels = header.mono ? 1 : 2;
    const auto sideInfoBytes = checksumBytes + MpegSideInfo::bytesOf (mpeg1, channels);

    // libmpg123 takes no frame too short for its side information, and hands over
    // the bytes of every frame it takes; a stream where it did not is not followed,
    // and moves in it decode from where reading from the start does.
    if (body == nullptr || bodyBytes < (size_t) sideInfoBytes || bodyBytes > 0xffff)
    {
        modelled = false;
        return;
    }

    const auto sideInfo = MpegSideInfo::read (body + checksumBytes, bodyBytes - (size_t) checksumBytes, mpeg1, channels, header.intensityStereo);

    // The granules decoded where the frame brings in all of its reservoir.
    const auto granules = sideInfo.granulesDecoded (8L * ((long) bodyBytes - sideInfoBytes + sideInfo.mainDataBegin));

    Frame frame {};
    frame.bodyBytes = (uint16_t) bodyBytes;
    frame.mainDataBegin = (uint16_t) sideInfo.mainDataBegin;
    frame.sideInfoBytes = (uint8_t) sideInfoBytes;
    frame.flags = (uint8_t) ((header.checksummed ? checksummed : 0) | (sideInfo.refused ? refused : 0) | (junkBefore ? afterJunk : 0)
                             | granules << granulesShift);
    frames.push_back (frame);
}

void MpegReservoir::readFrom (juce::int64 firstFrame)
{
    first = firstFrame;
    lowestRead = 0;
    lastReachingPast = -1;
    auto counted = 0, inOrder = 0;

    for (auto i = first; i < (juce::int64) frames.size(); ++i)
    {
        auto& frame = frames[(size_t) i];

        if (i > first && (frame.flags & afterJunk) != 0)
            counted = 0;

        frame.countedFromStart = (uint16_t) counted;
        const auto silenced = frame.mainDataBegin > counted;
        const auto copied = silenced ? counted : frame.mainDataBegin;

        // A frame silenced, or one that reaches back past the main data in order and
        // decodes what the encoder did not write there, may stop at any granule: it is
        // taken as synthesising none.
        auto decodesOthers = silenced;

        if ((frame.flags & refused) != 0 && ! silenced)
        {
            // A refused frame's buffer holds its side information before its main data.
            inOrder = mainDataBytes (frame);
        }
        else
        {
            if (copied > inOrder)
            {
                lastReachingPast = i;
                decodesOthers = true;
            }

            inOrder = silenced && (frame.flags & checksummed) != 0
                          ? juce::jmax (0, mainDataBytes (frame) - bytesOverwrittenBySilencing)
                          : juce::jmin (copied, inOrder) + mainDataBytes (frame);
        }

        if (decodesOthers)
            frame.flags = (uint8_t) (frame.flags & ((1 << granulesShift) - 1));

        frame.inOrderFromStart = (uint16_t) inOrder;

        if (i > first)
            lowestRead = juce::jmin (lowestRead, frames[(size_t) i - 1].bodyBytes - frame.mainDataBegin);

        counted = juce::jmin (reservoirBytes, counted + mainDataBytes (frame));
    }
}

juce::int64 MpegReservoir::firstFrameToDecode (juce::int64 target) const
{
    if (layer != 3)
        return juce::jmax (first, target - framesBeforeWithoutReservoir);

    if (! modelled || frames.empty())
        return first;

    target = juce::jmin (target, (juce::int64) frames.size() - 1);

    // The frame holding the second-last granule synthesised before the target.
    auto needed = target;

    for (auto granules = 0; needed > first && granules < granulesBefore;)
        granules += frames[(size_t) --needed].flags >> granulesShift;

    if (needed <= first)
        return first;

    // No later frame than the one whose main data the needed frame's reservoir begins
    // in: the frames before a move's first are not in libmpg123's buffers.
    auto latest = needed;

    for (int reach = frames[(size_t) needed].mainDataBegin; reach > 0 && latest > first;)
        reach -= mainDataBytes (frames[(size_t) --latest]);

    // Decoding from earlier never does worse: it counts more reservoir, and fewer of
    // its bytes may differ. Step back further each time until a frame will do, then
    // find the latest between.
    auto fails = latest + 1;
    auto does = latest;

    for (juce::int64 step = 1; does > first && ! decodesAsFromTheStart (does, needed); step *= 2)
    {
        fails = does;
        does = juce::jmax (first, does - step);
    }

    while (fails - does > 1)
    {
        const auto middle = does + (fails - does) / 2;

        if (decodesAsFromTheStart (middle, needed))
            does = middle;
        else
            fails = middle;
    }

    return does;
}

bool MpegReservoir::decodesAsFromTheStart (juce::int64 from, juce::int64 needed) const
{
    if (from <= first)
        return true;

    MpegReservoirDifference difference;
    auto counted = 0;

    const auto treatmentOf = [] (const Frame& frame, int reservoir)
    {
        const auto silenced = frame.mainDataBegin > reservoir;
        const auto isRefused = (frame.flags & refused) != 0 && ! silenced;
        return Treatment { silenced, isRefused ? 0 : silenced ? reservoir : frame.mainDataBegin, isRefused };
    };

    for (auto i = from; i < (juce::int64) frames.size(); ++i)
    {
        const auto& frame = frames[(size_t) i];

        if (i > from && (frame.flags & afterJunk) != 0)
            counted = 0;

        const auto move = treatmentOf (frame, counted);
        const auto fromStart = treatmentOf (frame, frame.countedFromStart);
        const auto alike = move == fromStart;

        if (i >= needed && ! alike)
            return false;

        difference.takeNextBuffer();
        const auto sideInfoEnd = (int) frame.sideInfoBytes;

        // Silencing writes over the side information after the checksum, and as many
        // bytes after it as the checksum takes.
        if (! alike)
            difference.mark ((frame.flags & checksummed) != 0 ? 2 : 0, sideInfoEnd + ((frame.flags & checksummed) != 0 ? 2 : 0));

        // Reservoir one decoding brings in and the other does not may differ; what both
        // bring in comes from the same bytes of the buffer before.
        const auto both = juce::jmin (move.copied, fromStart.copied);
        difference.mark (sideInfoEnd - juce::jmax (move.copied, fromStart.copied), sideInfoEnd - both);

        if (both > 0)
            difference.copyFromBufferBefore (sideInfoEnd, both, frames[(size_t) i - 1].bodyBytes);

        if (i >= needed && ! fromStart.refused && difference.differs (sideInfoEnd - fromStart.copied, frame.bodyBytes))
            return false;

        counted = juce::jmin (reservoirBytes, counted + mainDataBytes (frame));
        difference.forgetBelow (lowestRead);

        // From here both count the reservoir alike and treat every frame alike. A frame
        // that reaches back no further than the main data in order reads only bytes
        // that are alike, and leaves them so; one that reaches further may read any.
        const auto countedAlike = counted == juce::jmin (reservoirBytes, frame.countedFromStart + mainDataBytes (frame));

        if (i >= needed && countedAlike && ! difference.differs (frame.bodyBytes - frame.inOrderFromStart, frame.bodyBytes)
            && (i >= lastReachingPast || difference.isEmpty()))
            return true;
    }

    return true;
}

} // namespace halcyra
