#include "ChecksumMending.h"

#include "FlacFrameBytes.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace halcyra::fuzz
{

namespace
{
    // An Ogg page header is 27 bytes, its last the number of lacing values after it.
    constexpr size_t oggHeaderBytes = 27;

    /** The bytes of the whole Ogg page at bytes, or 0 where none starts there or it
        runs past the end. */
    size_t oggPageSize (const uint8_t* bytes, size_t available)
    {
        if (available < oggHeaderBytes || std::memcmp (bytes, "OggS", 4) != 0)
            return 0;

        const size_t segments = bytes[oggHeaderBytes - 1];
        auto size = oggHeaderBytes + segments;

        if (size > available)
            return 0;

        for (size_t i = 0; i < segments; ++i)
            size += bytes[oggHeaderBytes + i];

        return size <= available ? size : 0;
    }

    /** The bytes of the FLAC frame header at bytes, its CRC-8 included, where a sync
        code starts there and the fields after it hold no reserved value, whatever its
        CRC-8; else 0. Reserved values are refused so that fewer chance sync codes in
        a frame's audio are taken for a frame. */
    size_t flacHeaderSize (const uint8_t* bytes, size_t available)
    {
        if (available < 6 || bytes[0] != 0xff || (bytes[1] & 0xfe) != 0xf8)
            return 0;

        const auto blockSizeCode = bytes[2] >> 4;
        const auto rateCode = bytes[2] & 0x0f;
        const auto channelCode = bytes[3] >> 4;
        const auto bitsCode = (bytes[3] >> 1) & 7;

        if (blockSizeCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (bytes[3] & 1) != 0)
            return 0;

        // A number coded as UTF-8 is: a lead byte of n ones and a zero, n - 1 bytes of
        // 10 and six bits each, up to seven bytes in all.
        const auto numberBytes = test::FlacFrameBytes::numberSize (bytes + 4);

        if ((numberBytes == 1 && (bytes[4] & 0x80) != 0) || numberBytes > 7)
            return 0;

        const auto size = 4 + numberBytes + (blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0)
                        + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0) + 1;

        if (size > available)
            return 0;

        for (size_t i = 1; i < numberBytes; ++i)
            if ((bytes[4 + i] & 0xc0) != 0x80)
                return 0;

        return size;
    }
}

void ChecksumMending::mend (uint8_t* bytes, size_t size)
{
    if (mendOggPages (bytes, size) > 0)
        return;

    // A FLAC stream opens with its marker; in other audio, a sync code followed by bytes
    // that parse as a frame header is chance, and its mending would change the audio.
    const uint8_t marker[] = { 'f', 'L', 'a', 'C' };
    auto* flac = std::search (bytes, bytes + size, std::begin (marker), std::end (marker));

    if (flac != bytes + size)
        mendFlacFrames (flac, size - (size_t) (flac - bytes));
}

int ChecksumMending::mendOggPages (uint8_t* bytes, size_t size)
{
    auto pages = 0;

    for (size_t start = 0; start < size;)
    {
        const auto pageSize = oggPageSize (bytes + start, size - start);

        if (pageSize == 0)
        {
            ++start;
            continue;
        }

        ogg_page page { bytes + start, (long) (oggHeaderBytes + bytes[start + oggHeaderBytes - 1]), nullptr, 0 };
        page.body = page.header + page.header_len;
        page.body_len = (long) pageSize - page.header_len;
        ogg_page_checksum_set (&page);

        ++pages;
        start += pageSize;
    }

    return pages;
}

void ChecksumMending::mendFlacFrames (uint8_t* bytes, size_t size)
{
    using namespace test::FlacFrameBytes;

    struct Frame
    {
        size_t start, headerSize;
    };

    std::vector<Frame> frames;

    for (size_t start = 0; start < size;)
    {
        const auto headerSize = flacHeaderSize (bytes + start, size - start);

        if (headerSize == 0)
        {
            ++start;
            continue;
        }

        frames.push_back ({ start, headerSize });
        start += headerSize;
    }

    for (size_t i = 0; i < frames.size(); ++i)
    {
        const auto start = frames[i].start;
        const auto end = i + 1 < frames.size() ? frames[i + 1].start : size;
        const auto crc8At = start + frames[i].headerSize - 1;
        bytes[crc8At] = crc8 (bytes + start, crc8At - start);

        // The CRC-16 takes the frame's last two bytes, after at least one of audio.
        if (end >= crc8At + 4)
        {
            const auto crc = crc16 (bytes + start, end - 2 - start);
            bytes[end - 2] = (uint8_t) (crc >> 8);
            bytes[end - 1] = (uint8_t) crc;
        }
    }
}

} // namespace halcyra::fuzz
