#pragma once

#include <cstdint>
#include <vector>

namespace halcyra::test
{

/** An ID3v2.3 tag holding a title, its size stated `misstated` bytes off: more runs
    into whatever follows the tag, fewer leaves the tag's own last bytes (the title's
    end) before it, as careless tag writers leave them. Header-only, so the benchmarks
    need no test library. */
inline std::vector<uint8_t> id3Tag (int misstated = 0)
{
    // The title frame: its name, its size, its flags, then its text, after a byte
    // naming the text's encoding.
    constexpr int titleFrameBytes = 19;
    const auto size = titleFrameBytes + misstated;

    // The tag's own size takes seven bits a byte.
    return { 'I', 'D', '3', 3, 0, 0, 0, 0, (uint8_t) (size >> 7), (uint8_t) (size & 0x7f),
             'T', 'I', 'T', '2', 0, 0, 0, 9, 0, 0, 0, 'r', 'o', 'o', 'm', ' ', 'o', 'n', 'e' };
}

} // namespace halcyra::test
