#pragma once

#include "MpegFrameHeader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace halcyra
{

/** Where libmpg123 has to start decoding for a move to give the samples of a frame
    that reading from the start gives there, found from each frame's size and its
    main data's start, recorded as the frames are counted.

    A Layer III frame's main data may begin in the frames before it (the bit
    reservoir: up to 511 bytes back in MPEG-1, 255 in MPEG-2 and 2.5, which at low bit
    rates spans many frames), and its first samples come out of the two granules
    before it: the transform's overlap and the synthesis filter's history. libmpg123
    decodes from where a move starts, and a frame whose reservoir reaches back past
    that start is decoded as silence; where frames carry a checksum, libmpg123 1.31
    also zeroes the first two bytes of such a frame's own main data, which the frames
    after it may read. Layers I and II hold no reservoir: two frames before cover the
    synthesis filter's history.

    Any thread, one at a time. */
class MpegReservoir final
{
public:
    /** Records the stream's next frame from its header and its body, the bytes
        after the header (the checksum first, where there is one), as libmpg123
        reads them. */
    void add (const MpegFrameHeader& header, const uint8_t* body, size_t bodyBytes);

    /** The latest frame from which libmpg123's decoding gives frame `target` and
        those after it as reading from the start gives them, where reading from the
        start decodes from frame `readFrom` on (after the first where the delays
        trimmed span frames): one from which the granules before the target find
        their whole reservoir, and read no byte that a frame silenced for want of its
        own reservoir overwrote; else readFrom itself. */
    juce::int64 firstFrameToDecode (juce::int64 target, juce::int64 readFrom) const;

private:
    struct Frame
    {
        uint16_t mainDataBytes;
        uint16_t mainDataBegin;
        bool checksummed;
    };

    /** Whether decoding from frame `from` gives the frames from `needed` to
        `target` as decoding from the first frame does. */
    bool decodesAsFromTheFirstFrame (juce::int64 from, juce::int64 needed, juce::int64 target) const;

    std::vector<Frame> frames;
    int layer = 3;
    int granulesPerFrame = 2;
    int reservoirBytes = 511;
};

} // namespace halcyra
