#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace halcyra::test
{

/** Rewrites the total sample count in the stream header of a FLAC file's bytes (the
    stream header first, as JUCE's and libsndfile's writers make it), so it claims
    totalSamples, up to 2^36 - 1 (0: a length not known when the header was written).
    False when the bytes are no such file. Header-only, so the fuzzers' seed writer
    and the benchmarks need no test library. */
inline bool setFlacTotal (juce::MemoryBlock& bytes, int64_t totalSamples)
{
    if (bytes.getSize() < 26 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
        return false;

    // "fLaC", the block header, then the stream header, whose 36-bit total takes the
    // low four bits of its 14th byte and the four bytes after it.
    auto* info = static_cast<uint8_t*> (bytes.getData()) + 8;
    info[13] = (uint8_t) ((info[13] & 0xf0) | ((totalSamples >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        info[14 + i] = (uint8_t) (totalSamples >> (24 - 8 * i));

    return true;
}

/** Rewrites the least block size the stream header of a FLAC file's bytes states (the
    stream header first), leaving its most as it is: the format lets the least leave
    out the last frame, which may be shorter, and some encoders state that frame's
    size there. False when the bytes are no such file. Header-only, as setFlacTotal. */
inline bool setFlacLeastBlockSize (juce::MemoryBlock& bytes, int blockSize)
{
    if (bytes.getSize() < 10 || std::memcmp (bytes.getData(), "fLaC", 4) != 0)
        return false;

    // The stream header opens with 16 bits of least block size, then 16 of most.
    auto* info = static_cast<uint8_t*> (bytes.getData()) + 8;
    info[0] = (uint8_t) (blockSize >> 8);
    info[1] = (uint8_t) blockSize;
    return true;
}

/** The start of a FLAC file of 16-bit samples at 44.1 kHz whose frames follow: "fLaC"
    and a stream header, the only metadata block, stating the least and most block
    sizes given, and neither frame sizes nor a total. Header-only, as setFlacTotal. */
inline std::vector<uint8_t> flacStreamHeader (int leastBlockSize, int mostBlockSize, int numChannels)
{
    constexpr int rate = 44100, bits = 16;

    // The block's header (the last, 34 bytes), then 16 bits each of least and most
    // block size, 24 each of least and most frame size, 20 of rate, 3 of channels less
    // one, 5 of bits less one, 36 of total, and 16 bytes of MD5.
    std::vector<uint8_t> bytes { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34,
                                 (uint8_t) (leastBlockSize >> 8), (uint8_t) leastBlockSize,
                                 (uint8_t) (mostBlockSize >> 8), (uint8_t) mostBlockSize,
                                 0, 0, 0, 0, 0, 0,
                                 (uint8_t) (rate >> 12), (uint8_t) (rate >> 4),
                                 (uint8_t) ((rate & 0x0f) << 4 | (numChannels - 1) << 1 | (bits - 1) >> 4),
                                 (uint8_t) (((bits - 1) & 0x0f) << 4), 0, 0, 0, 0 };
    bytes.resize (bytes.size() + 16, 0);
    return bytes;
}

/** Where the frames of a FLAC file's bytes start: past "fLaC" and the metadata blocks,
    each a byte whose top bit marks the last and a 24-bit size; at most size. */
inline size_t flacFramesStart (const uint8_t* bytes, size_t size)
{
    size_t position = 4;

    for (auto last = false; ! last && position + 4 <= size;)
    {
        last = (bytes[position] & 0x80) != 0;
        position += 4 + ((size_t) bytes[position + 1] << 16 | (size_t) bytes[position + 2] << 8 | bytes[position + 3]);
    }

    return position < size ? position : size;
}

} // namespace halcyra::test
