#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace halcyra::test
{

/** An MPEG-1 Layer III stream of numFrames silent frames at 44.1 kHz, stereo,
    128 kbit/s: every frame a header and all-zero side information, which decodes
    to 1152 samples of silence. Header-only, so the fuzzers' seed writer needs no
    test library. */
inline std::vector<uint8_t> silentMp3 (int numFrames)
{
    // 144 x 128000 / 44100 bytes per frame, rounded down as the unpadded frames are.
    constexpr size_t frameBytes = 417;
    const uint8_t header[] = { 0xff, 0xfb, 0x90, 0x00 };

    std::vector<uint8_t> bytes;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        bytes.insert (bytes.end(), std::begin (header), std::end (header));
        bytes.resize (bytes.size() + frameBytes - sizeof (header), 0);
    }

    return bytes;
}

} // namespace halcyra::test
