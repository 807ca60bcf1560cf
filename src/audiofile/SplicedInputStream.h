#pragma once

#include <juce_core/juce_core.h>

namespace halcyra
{

/** A stream made of bytes of its own (a header written for a decoder) followed by a
    window of another stream, read as one: position 0 is the first byte of the head,
    and the window's first byte follows its last.

    The source is not owned and must outlive this stream; the window's bounds are
    fixed at construction. Every read sets the source's position first, so several
    streams may share one source as long as one thread uses them at a time. */
class SplicedInputStream final : public juce::InputStream
{
public:
    SplicedInputStream (juce::MemoryBlock head, juce::InputStream& source, juce::int64 windowStart, juce::int64 windowLength);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    juce::int64 headLength() const;

    const juce::MemoryBlock head;
    juce::InputStream& source;
    const juce::int64 windowStart, windowLength;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplicedInputStream)
};

} // namespace halcyra
