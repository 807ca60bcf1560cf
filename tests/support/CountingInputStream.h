#pragma once

#include <juce_core/juce_core.h>

namespace halcyra::test
{

/** Reads another stream and counts the bytes read from it: a test bounds the work of
    reading a file by that count, never by time. The source must outlive it. */
class CountingInputStream final : public juce::InputStream
{
public:
    explicit CountingInputStream (juce::InputStream& sourceStream) : source (sourceStream) {}

    juce::int64 getTotalLength() override        { return source.getTotalLength(); }
    bool isExhausted() override                  { return source.isExhausted(); }
    juce::int64 getPosition() override           { return source.getPosition(); }
    bool setPosition (juce::int64 position) override   { return source.setPosition (position); }

    int read (void* dest, int numBytes) override
    {
        const auto got = source.read (dest, numBytes);
        bytesRead += juce::jmax (0, got);
        return got;
    }

    juce::int64 bytesRead = 0;

private:
    juce::InputStream& source;

    JUCE_DECLARE_NON_COPYABLE (CountingInputStream)
};

} // namespace halcyra::test
