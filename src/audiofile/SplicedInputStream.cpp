/*
 * Joins an in-memory byte block and a fixed window of another stream into one seekable stream. Its
 * position is kept here, and each read serves head bytes first, then seeks the source to the
 * matching window offset for the rest.
 */
#include "SplicedInputStream.h"

namespace halcyra
{

SplicedInputStream::SplicedInputStream (juce::MemoryBlock headBytes, juce::InputStream& sourceStream,
                                        juce::int64 start, juce::int64 length)
    : head (std::move (headBytes)), source (sourceStream), windowStart (start), windowLength (juce::jmax (juce::int64 { 0 }, length))
{
}

juce::int64 SplicedInputStream::headLength() const
{
    return (juce::int64) head.getSize();
}

juce::int64 SplicedInputStream::getTotalLength()
{
    return headLength() + windowLength;
}

bool SplicedInputStream::isExhausted()
{
    return position >= getTotalLength();
}

juce::int64 SplicedInputStream::getPosition()
{
    return position;
}

bool SplicedInputStream::setPosition (juce::int64 newPosition)
{
    // Out-of-range positions are clamped, never refused.
    position = juce::jlimit (juce::int64 { 0 }, getTotalLength(), newPosition);
    return true;
}

int SplicedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* dest = static_cast<char*> (destBuffer);
    auto done = 0;

    if (maxBytesToRead <= 0)
        return 0;

    if (position < headLength())
    {
        done = (int) juce::jmin ((juce::int64) maxBytesToRead, headLength() - position);
        std::memcpy (dest, static_cast<const char*> (head.getData()) + position, (size_t) done);
        position += done;
    }

    // With a 44-byte head, position 40 and 10 bytes asked for, 4 come from the head and 6 from the
    // window's start.
    const auto fromWindow = (int) juce::jmin ((juce::int64) (maxBytesToRead - done), getTotalLength() - position);

    // If the source cannot seek, only the head bytes already copied are returned.
    if (fromWindow > 0 && source.setPosition (windowStart + position - headLength()))
    {
        // The source may hold less than it did when the window was measured (the file
        // changed on disk): what it gives is what there is.
        const auto got = juce::jmax (0, source.read (dest + done, fromWindow));
        done += got;
        position += got;
    }

    return done;
}

} // namespace halcyra
