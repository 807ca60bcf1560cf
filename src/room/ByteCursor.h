#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace halcyra
{

/** Reads little-endian fields from a block of bytes that it does not own.

    Every read checks the bytes that remain first; the first read that runs short
    clears the ok flag, and from then on every read fails without looking at the data,
    so the first shortfall decides how a bank is reported. Nothing is ever read
    outside [data, data + size).
*/
class ByteCursor final
{
public:
    ByteCursor (const void* data, size_t size) noexcept;

    bool isOk() const noexcept                 { return ok; }
    size_t getRemaining() const noexcept       { return ok ? (size_t) (end - position) : 0; }
    const uint8_t* getPosition() const noexcept { return position; }

    /** Copies n bytes to destination and advances; on a shortfall copies nothing and
        clears the ok flag. */
    bool readBytes (void* destination, size_t n) noexcept;

    /** Advances over n bytes without copying them; clears ok on a shortfall. */
    bool skip (size_t n) noexcept;

    /** A 4-byte field; 0 when the read fails. */
    int32_t readInt32() noexcept;
    uint32_t readUInt32() noexcept;
    float readFloat() noexcept;

    /** A text stored as a uint32 byte count followed by that many UTF-8 bytes.
        A count of 0 leaves destination as it is. A count above maxTextBytes, or one
        that runs past the end, leaves destination as it is and clears ok. */
    void readText (juce::String& destination) noexcept;

    static constexpr uint32_t maxTextBytes = 65536;

private:
    const uint8_t* position;
    const uint8_t* end;
    bool ok = true;
};

} // namespace halcyra
