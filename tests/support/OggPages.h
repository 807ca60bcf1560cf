#pragma once

#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace halcyra::test::OggPages
{

/** Where each page of an Ogg stream that holds nothing but whole pages in a row (as an
    encoder writes it) starts. Header-only, so the fuzzers' seed writer can edit pages
    too. */
inline std::vector<size_t> startsOf (const std::vector<uint8_t>& bytes)
{
    constexpr size_t headerBytes = 27;
    std::vector<size_t> starts;

    for (size_t at = 0; at + headerBytes <= bytes.size() && std::memcmp (bytes.data() + at, "OggS", 4) == 0;)
    {
        const auto segments = (size_t) bytes[at + 26];
        auto size = headerBytes + segments;

        for (size_t i = 0; i < segments && at + headerBytes + i < bytes.size(); ++i)
            size += bytes[at + headerBytes + i];

        if (at + size > bytes.size())
            break;

        starts.push_back (at);
        at += size;
    }

    return starts;
}

/** The page that starts at byte `at` of bytes, its header and body pointing into them. */
inline ogg_page pageAt (std::vector<uint8_t>& bytes, size_t at)
{
    ogg_page page {};
    page.header = bytes.data() + at;
    page.header_len = 27 + bytes[at + 26];
    page.body = page.header + page.header_len;

    for (long i = 0; i < bytes[at + 26]; ++i)
        page.body_len += page.header[27 + i];

    return page;
}

/** Mends the CRC-32 of the page at `at` after its bytes were changed, so that libogg
    takes the page as it now is. */
inline void mendChecksum (std::vector<uint8_t>& bytes, size_t at)
{
    auto page = pageAt (bytes, at);
    ogg_page_checksum_set (&page);
}

} // namespace halcyra::test::OggPages
