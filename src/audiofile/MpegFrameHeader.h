#pragma once

#include <cstdint>
#include <optional>

namespace halcyra
{

/** The four bytes that open an MPEG audio frame (MPEG-1, 2 and 2.5, layers I to III),
    read, and the information frames encoders put first in a stream: a Xing or Info
    frame (LAME and most encoders) or a VBRI frame (Fraunhofer's). Both are frames of
    silence to a decoder that does not know them.

    Reads only the bytes it is handed; any thread. */
struct MpegFrameHeader
{
    int version = 1;           // 1, 2, or 25 for MPEG-2.5
    int layer = 3;
    int sampleRate = 44100;
    int samplesPerFrame = 1152;
    bool mono = false;

    /** Whether a 16-bit checksum follows the header. */
    bool checksummed = false;

    /** Whether a joint stereo frame codes some of its bands as intensity stereo. */
    bool intensityStereo = false;

    /** The whole frame's size, its header included; 0 for a free-format frame, whose
        size only the next frame's header tells. */
    int bytes = 0;

    /** The header in bytes, when they hold one: the sync, and a version, layer, bit
        rate and sample rate that are not the reserved values. */
    static std::optional<MpegFrameHeader> read (const uint8_t* bytes);

    /** Whether next can be the header of the frame after this one in the same stream:
        the same version, layer and sample rate. */
    bool isFollowedBy (const MpegFrameHeader& next) const;

    /** Whether the first size bytes of a frame, its header first, are a VBRI frame. */
    static bool isVbriFrame (const uint8_t* frame, int size);

    /** The number of audio frames the Xing or Info frame held in the first size bytes
        of a frame states, when it is one and states a number. */
    static std::optional<uint32_t> statedFrames (const uint8_t* frame, int size);

    /** Larger than any frame of any bit rate at any sample rate (the largest, Layer II
        at 160 kbit/s and 8 kHz, is 2881 bytes). */
    static constexpr int largestFrameBytes = 4096;
};

} // namespace halcyra
