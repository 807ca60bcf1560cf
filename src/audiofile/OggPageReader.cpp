#include "OggPageReader.h"

#include <algorithm>

namespace halcyra
{

OggPageReader::OggPageReader (juce::InputStream& source)
    : stream (source)
{
    ogg_sync_init (&sync);
}

OggPageReader::~OggPageReader()
{
    ogg_sync_clear (&sync);
}

void OggPageReader::moveTo (juce::int64 byte)
{
    ogg_sync_reset (&sync);
    streamEnded = ! stream.setPosition (byte);
    unreadStart = stream.getPosition();
}

bool OggPageReader::next (ogg_page& page)
{
    // A few pages at a time; libogg's buffer grows for a larger one.
    constexpr int chunkBytes = 1 << 13;

    // The largest page the format allows: a header, 255 lacing values of 255 bytes each.
    constexpr int largestPageBytes = 27 + 255 + 255 * 255;

    for (;;)
    {
        const auto found = ogg_sync_pageseek (&sync, &page);

        if (found > 0)
        {
            pageStart = unreadStart;
            unreadStart += found;
            return true;
        }

        if (found < 0)
        {
            unreadStart -= found;
            continue;
        }

        if (streamEnded)
            return false;

        auto* buffer = ogg_sync_buffer (&sync, chunkBytes);
        const auto got = buffer != nullptr ? stream.read (buffer, chunkBytes) : 0;

        if (got > 0)
        {
            ogg_sync_wrote (&sync, got);
            continue;
        }

        // libogg waits for the whole of what a page header near the end claims, even
        // where that runs past the end of the stream, and whole pages may lie within
        // it: zeros in place of the missing bytes fail the claimed page's CRC, and
        // libogg then finds the pages after its header. Zeros hold no page of their own.
        streamEnded = true;

        if (auto* padding = ogg_sync_buffer (&sync, largestPageBytes))
        {
            std::fill_n (padding, largestPageBytes, 0);
            ogg_sync_wrote (&sync, largestPageBytes);
        }
    }
}

} // namespace halcyra
