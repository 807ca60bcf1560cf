#pragma once

#include <cstddef>
#include <cstdint>

namespace halcyra
{

/** A Layer III frame's side information, read as libmpg123 (1.31) reads it, and what
    its decoding then does with the frame: whether it refuses it, and how many of its
    granules it decodes and synthesises.

    libmpg123 refuses a frame whose side information states window switching with
    block type 0: it decodes the frame to silence without bringing in the bit
    reservoir or synthesising a granule, so the frames after it are shaped by the
    granules before it. It stops a frame at the first granule whose main data reach
    past what it holds, or whose scale factors take more bits than the granule
    states: that granule and the rest of the frame are not synthesised. Big values
    beyond a granule's 288 pairs make libmpg123 read Huffman codes the granule does
    not hold, which usually stops it too; such a granule is counted as one that stops.
    Huffman data that damage makes overrun a granule's length are only found by
    decoding them, and are not foreseen.

    Reads only the bytes it is handed; any thread. */
class MpegSideInfo final
{
public:
    /** The side information at `bytes` (after the checksum, where there is one), of
        which `available` bytes are there (at least bytesOf), of a frame of MPEG-1 (two
        granules) or MPEG-2 or 2.5 (one), of one channel or two; `intensityStereo` is a
        joint stereo frame's intensity stereo flag. */
    static MpegSideInfo read (const uint8_t* bytes, size_t available, bool mpeg1, int channels, bool intensityStereo);

    /** The side information's size in bytes, the checksum left out. */
    static constexpr int bytesOf (bool mpeg1, int channels)   { return mpeg1 ? (channels == 1 ? 17 : 32) : (channels == 1 ? 9 : 17); }

    /** How far back in bytes, from the end of the side information, the frame's main
        data begin. */
    int mainDataBegin = 0;

    /** Whether libmpg123 refuses the frame and decodes it to silence. */
    bool refused = false;

    /** The leading granules libmpg123 decodes and synthesises, where the frame finds
        `bits` bits of main data (what it brings in from the reservoir and its own). */
    int granulesDecoded (long bits) const
    {
        auto decoded = 0;

        while (! refused && decoded < granules && ! stops[decoded] && bitsThrough[decoded] <= bits)
            ++decoded;

        return decoded;
    }

private:
    int granules = 2;

    // The main data's bits up to the end of each granule, both channels counted, and
    // whether a granule stops libmpg123 whatever the bits there are.
    long bitsThrough[2] {};
    bool stops[2] {};
};

} // namespace halcyra
