#include "ByteCursor.h"

#include <cstring>

namespace halcyra
{

ByteCursor::ByteCursor (const void* data, size_t size) noexcept
    : position (static_cast<const uint8_t*> (data)),
      end (static_cast<const uint8_t*> (data) + (data != nullptr ? size : 0))
{
}

bool ByteCursor::readBytes (void* destination, size_t n) noexcept
{
    if (! ok || (size_t) (end - position) < n)
    {
        ok = false;
        return false;
    }

    if (n > 0)
        std::memcpy (destination, position, n);

    position += n;
    return true;
}

bool ByteCursor::skip (size_t n) noexcept
{
    if (! ok || (size_t) (end - position) < n)
    {
        ok = false;
        return false;
    }

    position += n;
    return true;
}

uint32_t ByteCursor::readUInt32() noexcept
{
    uint8_t bytes[4];

    if (! readBytes (bytes, sizeof (bytes)))
        return 0;

    return (uint32_t) bytes[0] | ((uint32_t) bytes[1] << 8) | ((uint32_t) bytes[2] << 16) | ((uint32_t) bytes[3] << 24);
}

int32_t ByteCursor::readInt32() noexcept
{
    const auto bits = readUInt32();
    int32_t value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

float ByteCursor::readFloat() noexcept
{
    const auto bits = readUInt32();
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void ByteCursor::readText (juce::String& destination) noexcept
{
    const auto length = readUInt32();

    if (! ok || length == 0)
        return;

    if (length > maxTextBytes)
    {
        // No writer of banks makes a text this long, so the header cannot be trusted:
        // the text is not taken, and every later read fails, which the reader reports
        // as a corrupt header.
        ok = false;
        return;
    }

    if ((size_t) (end - position) < length)
    {
        ok = false;
        return;
    }

    // JUCE's UTF-8 decoder peeks one byte past a truncated multi-byte sequence, so the
    // text is decoded from a zero-padded copy instead of straight from the file.
    juce::HeapBlock<char> padded ((size_t) length + 4, true);
    readBytes (padded.get(), length);
    destination = juce::String::fromUTF8 (padded.get(), (int) length);
}

} // namespace halcyra
