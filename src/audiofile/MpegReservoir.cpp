#include "MpegReservoir.h"

namespace halcyra
{

namespace
{
    // The synthesis filter's history (480 samples) and the transform's overlap lie in
    // the two granules before a frame's first sample; a Layer I frame holds only 384
    // samples, so two frames cover them in every layer.
    constexpr int granulesBefore = 2;
    constexpr int framesBeforeWithoutReservoir = 2;

    // libmpg123 silences a frame whose reservoir reaches back past where decoding
    // started, and where frames carry a checksum it zeroes this many bytes of that
    // frame's own main data.
    constexpr int bytesOverwrittenBySilencing = 2;
}

void MpegReservoir::add (const MpegFrameHeader& header, const uint8_t* body, size_t bodyBytes)
{
    layer = header.layer;
    granulesPerFrame = header.version == 1 ? 2 : 1;
    reservoirBytes = header.version == 1 ? 511 : 255;

    if (layer != 3)
        return;

    // The side information after the checksum (ISO 11172-3 and 13818-3) opens with
    // where the main data begins, in bytes back from the end of the side
    // information: 9 bits in MPEG-1, 8 in MPEG-2 and 2.5. A frame too short to say
    // is taken as reaching as far back as any can.
    const auto checksumBytes = header.checksummed ? 2 : 0;
    const auto sideInfoBytes = header.version == 1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
    Frame frame { 0, (uint16_t) reservoirBytes, header.checksummed };

    if (body != nullptr && bodyBytes >= (size_t) (checksumBytes + sideInfoBytes))
    {
        const auto* sideInfo = body + checksumBytes;
        frame.mainDataBegin = (uint16_t) (header.version == 1 ? sideInfo[0] << 1 | sideInfo[1] >> 7 : sideInfo[0]);
        frame.mainDataBytes = (uint16_t) (bodyBytes - (size_t) (checksumBytes + sideInfoBytes));
    }

    frames.push_back (frame);
}

juce::int64 MpegReservoir::firstFrameToDecode (juce::int64 target, juce::int64 readFrom) const
{
    if (layer != 3 || frames.empty())
        return juce::jmax (readFrom, target - framesBeforeWithoutReservoir);

    target = juce::jmin (target, (juce::int64) frames.size() - 1);
    const auto needed = juce::jmax (readFrom, target - granulesBefore / granulesPerFrame);

    // Decoding from earlier never does worse in a stream whose frames' main data
    // follow one another. From where the main data before `needed` holds twice the
    // reservoir and the bytes silencing overwrites, every frame silenced for want of
    // its reservoir, and every byte it overwrote, lies before what `needed` reads.
    // Every legal frame holds a byte of main data, so a damaged stream of empty
    // frames is not searched further back than that many frames.
    const auto mostBefore = 2 * reservoirBytes + bytesOverwrittenBySilencing;
    auto earliest = needed;

    for (juce::int64 bytes = 0; earliest > readFrom && bytes < mostBefore && needed - earliest < mostBefore;)
        bytes += frames[(size_t) --earliest].mainDataBytes;

    // Where not even that gives the frames whole (reading from the start does not
    // either, where it starts after the first frame, or the stream is damaged), it
    // comes closest.
    if (! decodesAsFromTheFirstFrame (earliest, needed, target))
        return earliest;

    auto latest = needed;

    while (earliest < latest)
    {
        const auto middle = earliest + (latest - earliest + 1) / 2;

        if (decodesAsFromTheFirstFrame (middle, needed, target))
            earliest = middle;
        else
            latest = middle - 1;
    }

    return earliest;
}

bool MpegReservoir::decodesAsFromTheFirstFrame (juce::int64 from, juce::int64 needed, juce::int64 target) const
{
    if (from == 0)
        return true;

    // libmpg123's own count of the reservoir, from nothing where decoding starts, and
    // the main data's bytes counted from there.
    juce::int64 reservoir = 0, position = 0, overwrittenEnd = 0;

    for (auto i = from; i <= target; ++i)
    {
        const auto& frame = frames[(size_t) i];
        const auto silenced = frame.mainDataBegin > reservoir;

        if (i >= needed && (silenced || position - frame.mainDataBegin < overwrittenEnd))
            return false;

        if (silenced && frame.checksummed)
            overwrittenEnd = position + juce::jmin ((int) frame.mainDataBytes, bytesOverwrittenBySilencing);

        reservoir = juce::jmin ((juce::int64) reservoirBytes, reservoir + frame.mainDataBytes);
        position += frame.mainDataBytes;
    }

    return true;
}

} // namespace halcyra
