#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace halcyra::FileBytes
{

/** Reads exactly numBytes at offset of file into dest; false when the file ends
    before, or the offset is not one it can go to. */
inline bool readAt (juce::InputStream& file, juce::int64 offset, void* dest, int numBytes)
{
    return offset >= 0 && file.setPosition (offset) && file.getPosition() == offset && file.read (dest, numBytes) == numBytes;
}

/** Moves file as a C library's seek would, offset counted from its start, from where it
    stands or from its end as whence says (SEEK_SET, SEEK_CUR, SEEK_END), and returns the
    position it went to. A damaged header can ask for any offset: one that would land
    before the start or past the end returns -1 and leaves file where it was. */
inline juce::int64 seek (juce::InputStream& file, juce::int64 offset, int whence)
{
    const auto length = file.getTotalLength();
    const auto base = whence == SEEK_CUR ? file.getPosition() : whence == SEEK_END ? length : 0;

    if (offset < -base || offset > length - base || ! file.setPosition (base + offset))
        return -1;

    return base + offset;
}

inline bool tagIs (const uint8_t* bytes, const char* tag)
{
    return std::memcmp (bytes, tag, 4) == 0;
}

inline uint32_t bigEndian32 (const uint8_t* bytes)
{
    return (uint32_t) bytes[0] << 24 | (uint32_t) bytes[1] << 16 | (uint32_t) bytes[2] << 8 | bytes[3];
}

inline uint32_t littleEndian32 (const uint8_t* bytes)
{
    return (uint32_t) bytes[3] << 24 | (uint32_t) bytes[2] << 16 | (uint32_t) bytes[1] << 8 | bytes[0];
}

inline uint64_t littleEndian64 (const uint8_t* bytes)
{
    return (uint64_t) littleEndian32 (bytes + 4) << 32 | littleEndian32 (bytes);
}

/** Appends value to bytes in the given byte order, numBytes of it. */
inline void append (juce::MemoryOutputStream& out, uint64_t value, int numBytes, bool bigEndian)
{
    for (int i = 0; i < numBytes; ++i)
        out.writeByte ((char) (value >> (8 * (bigEndian ? numBytes - 1 - i : i))));
}

} // namespace halcyra::FileBytes
