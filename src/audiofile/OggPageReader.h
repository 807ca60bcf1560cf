#pragma once

#include <juce_core/juce_core.h>

#include <ogg/ogg.h>

namespace halcyra
{

/** Reads an Ogg stream's pages in order, from any byte: libogg finds each page and
    checks it by its CRC, and bytes that belong to no whole page are passed over. Knows
    the byte each page starts at, so that reading can later start afresh there.

    Threading: one thread at a time. The stream must outlive the reader. */
class OggPageReader final
{
public:
    explicit OggPageReader (juce::InputStream& stream);
    ~OggPageReader();

    /** Reading goes on from byte. */
    void moveTo (juce::int64 byte);

    /** The next whole page, or false where the stream ends. The page's bytes stay valid
        until the next call. */
    bool next (ogg_page& page);

    /** The byte the page next() gave last starts at. */
    juce::int64 getPageStart() const    { return pageStart; }

private:
    juce::InputStream& stream;
    ogg_sync_state sync;

    // The byte the bytes libogg holds and has not yet looked at start at.
    juce::int64 unreadStart = 0;
    juce::int64 pageStart = 0;
    bool streamEnded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OggPageReader)
};

} // namespace halcyra
