#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halcyra::test::FlacFrameBytes
{

/** The checksums of a FLAC frame: CRC-8 (polynomial 0x07) over its header, CRC-16
    (polynomial 0x8005) over the whole frame before it. */
inline uint8_t crc8 (const uint8_t* bytes, size_t size)
{
    uint8_t crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= bytes[i];

        for (int bit = 0; bit < 8; ++bit)
            crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }

    return crc;
}

inline uint16_t crc16 (const uint8_t* bytes, size_t size)
{
    uint16_t crc = 0;

    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (uint16_t) (bytes[i] << 8);

        for (int bit = 0; bit < 8; ++bit)
            crc = (uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }

    return crc;
}

/** How many bytes the number at bytes takes: it is coded like UTF-8, a lead byte of n
    ones followed by n - 1 bytes, in up to seven bytes. */
inline size_t numberSize (const uint8_t* bytes)
{
    auto ones = (size_t) 0;

    while (ones < 8 && (bytes[0] & (0x80 >> ones)) != 0)
        ++ones;

    return ones == 0 ? 1 : ones;
}

inline int64_t readNumber (const uint8_t* bytes)
{
    const auto size = numberSize (bytes);
    auto number = (int64_t) (size == 1 ? bytes[0] : bytes[0] & (0xff >> (size + 1)));

    for (size_t k = 1; k < size; ++k)
        number = number << 6 | (bytes[k] & 0x3f);

    return number;
}

inline std::vector<uint8_t> codedNumber (int64_t number)
{
    if (number < 0x80)
        return { (uint8_t) number };

    // n bytes hold 5n + 1 bits.
    auto size = 2;

    while (number >= int64_t { 1 } << (5 * size + 1))
        ++size;

    std::vector<uint8_t> bytes { (uint8_t) (((0xff << (8 - size)) & 0xff) | (number >> (6 * (size - 1)))) };

    for (int k = size - 2; k >= 0; --k)
        bytes.push_back ((uint8_t) (0x80 | ((number >> (6 * k)) & 0x3f)));

    return bytes;
}

/** The size of the frame header at bytes, its checksum included, when the bytes hold
    one whose checksum is good, else 0. */
inline size_t headerSize (const uint8_t* bytes, size_t available)
{
    if (available < 6 || bytes[0] != 0xff || (bytes[1] & 0xfe) != 0xf8)
        return 0;

    const auto blockSizeCode = bytes[2] >> 4;
    const auto rateCode = bytes[2] & 0x0f;
    const auto size = 4 + numberSize (bytes + 4) + (blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0)
                    + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0);

    return size < available && crc8 (bytes, size) == bytes[size] ? size + 1 : 0;
}

/** The frame with the number given in its header (a frame number where the stream's
    block size is fixed, else the number of its first sample), its checksums made
    good again; empty when frame holds no frame header. Header-only, so the fuzzers'
    seed writer and the benchmarks need no test library. */
inline std::vector<uint8_t> renumbered (const std::vector<uint8_t>& frame, int64_t number)
{
    const auto header = headerSize (frame.data(), frame.size());

    if (header == 0 || frame.size() < header + 2)
        return {};

    // The header with the new number in place of the old, then its checksum; then the
    // frame's body, then the checksum of the whole.
    std::vector<uint8_t> result (frame.begin(), frame.begin() + 4);
    const auto coded = codedNumber (number);
    result.insert (result.end(), coded.begin(), coded.end());
    result.insert (result.end(), frame.begin() + 4 + (std::ptrdiff_t) numberSize (frame.data() + 4),
                   frame.begin() + (std::ptrdiff_t) header - 1);
    result.push_back (crc8 (result.data(), result.size()));
    result.insert (result.end(), frame.begin() + (std::ptrdiff_t) header, frame.end() - 2);

    const auto crc = crc16 (result.data(), result.size());
    result.push_back ((uint8_t) (crc >> 8));
    result.push_back ((uint8_t) crc);
    return result;
}

/** A frame holding the samples given as they are (one vector per channel, 1 to 8 of
    them, each of 1 to 65536 samples), 16 bits each at 44.1 kHz, numbered `number`:
    its header marks the number as a sample's where markedBySample says so (as
    frames of variable block size are marked), else leaves it as a frame's (as a
    stream of one block size does, and as early encoders of variable block sizes did
    whatever the number counted). */
inline std::vector<uint8_t> verbatimFrame (int64_t number, bool markedBySample, const std::vector<std::vector<int16_t>>& channels)
{
    const auto blockSize = channels.front().size();

    // Sync and the mark; the block size less one in the 16 bits after the number (code
    // 7) and 44.1 kHz (code 9); channels coded apart, of 16 bits (code 4).
    std::vector<uint8_t> frame { 0xff, (uint8_t) (markedBySample ? 0xf9 : 0xf8), 0x79, (uint8_t) ((channels.size() - 1) << 4 | 4 << 1) };
    const auto coded = codedNumber (number);
    frame.insert (frame.end(), coded.begin(), coded.end());
    frame.push_back ((uint8_t) ((blockSize - 1) >> 8));
    frame.push_back ((uint8_t) (blockSize - 1));
    frame.push_back (crc8 (frame.data(), frame.size()));

    // Each channel's subframe: a byte saying its samples are stored as they are, then
    // the samples, most significant byte first.
    for (const auto& channel : channels)
    {
        frame.push_back (0x02);

        for (const auto sample : channel)
        {
            frame.push_back ((uint8_t) ((uint16_t) sample >> 8));
            frame.push_back ((uint8_t) sample);
        }
    }

    const auto crc = crc16 (frame.data(), frame.size());
    frame.push_back ((uint8_t) (crc >> 8));
    frame.push_back ((uint8_t) crc);
    return frame;
}

} // namespace halcyra::test::FlacFrameBytes
