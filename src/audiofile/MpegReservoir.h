#pragma once

#include "MpegFrameHeader.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace halcyra
{

/** Where libmpg123 has to start decoding for a move to give the samples that reading
    from the start gives, found from each frame's size and side information, recorded
    as the frames are counted.

    What a Layer III frame decodes to in libmpg123 (1.31), as followed here:
    - Its first samples come out of the last two granules synthesised before it (the
      transform's overlap and the synthesis filter's history): the frame before in
      MPEG-1, the two before in MPEG-2 and 2.5, further back where frames between are
      refused or stopped (MpegSideInfo). A frame that reaches back past the main data
      in order (below) decodes what its encoder did not write there and may stop
      anywhere; so may one silenced; neither is counted on to synthesise a granule.
    - Its main data begin up to 511 bytes back in the frames before it (255 in MPEG-2
      and 2.5: the bit reservoir). libmpg123 keeps each frame's bytes in one of two
      buffers, taken in turn, and copies as much as the frame reaches back from the
      end of the buffer before in front of the frame's own main data. It counts the
      reservoir from where it started decoding: a frame that reaches back further is
      decoded as silence, its side information overwritten (where frames carry a
      checksum, the first two bytes of its main data too), and brings in only what
      was counted. A refused frame brings in nothing, so the frame after it that
      reaches back past the refused frame's own main data reads what the buffer held
      from two frames before. libmpg123 counts anew after bytes that are not a frame.

    A move decodes from a frame with libmpg123's state reset, as reading from the
    start does from its first frame. It gives what reading from the start gives where,
    from the frame holding the second-last granule synthesised before the target on,
    both treat every frame alike and every frame reads the same bytes. Which bytes of
    the two buffers may differ is followed frame by frame from the move's first frame
    (MpegReservoirDifference), until both count the reservoir alike and nothing a
    later frame reads can differ.

    Layers I and II hold no reservoir: two frames before cover the synthesis filter's
    history.

    Any thread, one at a time. */
class MpegReservoir final
{
public:
    /** Records the stream's next frame from its header and its body, the bytes after
        the header (the checksum first, where there is one), as libmpg123 reads them;
        `afterJunk`: libmpg123 found other bytes than a frame before it. */
    void add (const MpegFrameHeader& header, const uint8_t* body, size_t bodyBytes, bool afterJunk);

    /** Works out what reading from the start does, where it decodes from frame `first`
        on (after the first where the delays trimmed span frames). Call once all frames
        are added, before firstFrameToDecode. */
    void readFrom (juce::int64 first);

    /** The latest frame from which libmpg123's decoding gives frame `target` and the
        frames after it as reading from the start gives them; the frame reading from
        the start decodes from where no later one does. */
    juce::int64 firstFrameToDecode (juce::int64 target) const;

private:
    struct Frame
    {
        uint16_t bodyBytes;          // libmpg123's frame size: the bytes after the header
        uint16_t mainDataBegin;
        uint16_t countedFromStart;   // the reservoir libmpg123 counts before the frame, reading from the start
        uint16_t inOrderFromStart;   // the bytes at the end of the frame's buffer that hold the stream's main data in order, then
        uint8_t sideInfoBytes;       // the checksum included, as libmpg123 counts them
        uint8_t flags;
    };

    static constexpr uint8_t checksummed = 1, refused = 2, afterJunk = 4;
    static constexpr int granulesShift = 3;

    static int mainDataBytes (const Frame& frame)   { return frame.bodyBytes - frame.sideInfoBytes; }

    /** Whether decoding from frame `from` gives frames `needed` on as reading from
        the start does. */
    bool decodesAsFromTheStart (juce::int64 from, juce::int64 needed) const;

    std::vector<Frame> frames;
    int layer = 3;
    int reservoirBytes = 511;
    bool modelled = true;

    juce::int64 first = 0;

    // Below this offset in a buffer no frame reads, and after this frame no frame
    // reading from the start reaches past the main data in order.
    int lowestRead = 0;
    juce::int64 lastReachingPast = -1;
};

} // namespace halcyra
