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

/** The stream a decoding library's callbacks were handed as their user data. */
inline juce::InputStream& streamOf (void* user)
{
    return *static_cast<juce::InputStream*> (user);
}

/** Reads up to count bytes into dest, as many as the stream gives: InputStream::read
    takes an int, so a larger request goes in pieces. */
inline int64_t readUpTo (juce::InputStream& stream, void* dest, int64_t count)
{
    auto* bytes = static_cast<char*> (dest);
    int64_t done = 0;

    while (done < count)
    {
        const auto got = stream.read (bytes + done, (int) juce::jmin (count - done, int64_t { 1 } << 30));

        if (got <= 0)
            break;

        done += got;
    }

    return done;
}

inline bool tagIs (const uint8_t* bytes, const char* tag)
{
    return std::memcmp (bytes, tag, 4) == 0;
}

} // namespace halcyra::FileBytes
