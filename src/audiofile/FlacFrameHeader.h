#pragma once

#include <cstdint>
#include <optional>

namespace halcyra
{

/** The header that opens a FLAC frame, read as far as where the frame stands in its
    stream is concerned: whether it is numbered by frame (a stream of fixed block
    size) or by its first sample, and how many samples it holds.

    Reads only the bytes it is handed; any thread. */
struct FlacFrameHeader
{
    /** True where the stream's block size is fixed and frames are numbered by frame:
        a frame then stands at its number times the block size. */
    bool numberedByFrame = true;
    int blockSize = 0;

    /** The header at the start of the size bytes, when they hold one whose fields
        are not reserved values and whose checksum holds. */
    static std::optional<FlacFrameHeader> read (const uint8_t* bytes, int size);

    /** The most bytes a frame header takes: sync and codes, a coded number of up to
        seven bytes, two of block size, two of rate and the checksum. */
    static constexpr int largestBytes = 16;
};

} // namespace halcyra
