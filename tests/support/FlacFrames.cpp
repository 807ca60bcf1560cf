#include "FlacFrames.h"

#include "FlacHeader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace halcyra::test
{

namespace
{
    // The stream header follows "fLaC" and its block's four-byte header: 16 bits of
    // least and 16 of most block size, 24 bits each of least and most frame size, then
    // 20 bits of sample rate, 3 of channels less one, 5 of bits per sample less one and
    // 36 of total.
    uint8_t* streamInfoIn (std::vector<uint8_t>& metadata)
    {
        return metadata.data() + 8;
    }

    uint8_t crc8 (const uint8_t* bytes, size_t size)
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

    uint16_t crc16 (const uint8_t* bytes, size_t size)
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

    /** How many bytes the number at bytes takes: it is coded like UTF-8, a lead byte
        of n ones followed by n - 1 bytes, in up to seven bytes. */
    size_t numberSize (const uint8_t* bytes)
    {
        auto ones = (size_t) 0;

        while (ones < 8 && (bytes[0] & (0x80 >> ones)) != 0)
            ++ones;

        return ones == 0 ? 1 : ones;
    }

    int64_t readNumber (const uint8_t* bytes)
    {
        const auto size = numberSize (bytes);
        auto number = (int64_t) (size == 1 ? bytes[0] : bytes[0] & (0xff >> (size + 1)));

        for (size_t k = 1; k < size; ++k)
            number = number << 6 | (bytes[k] & 0x3f);

        return number;
    }

    std::vector<uint8_t> codedNumber (int64_t number)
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

    /** The size of the frame header at bytes, its checksum included, when the bytes
        hold one whose checksum is good, else 0. */
    size_t frameHeaderSize (const uint8_t* bytes, size_t available)
    {
        if (available < 6 || bytes[0] != 0xff || (bytes[1] & 0xfe) != 0xf8)
            return 0;

        const auto blockSizeCode = bytes[2] >> 4;
        const auto rateCode = bytes[2] & 0x0f;
        const auto size = 4 + numberSize (bytes + 4) + (blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0)
                        + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0);

        return size < available && crc8 (bytes, size) == bytes[size] ? size + 1 : 0;
    }
}

FlacFrames FlacFrames::of (const std::vector<uint8_t>& bytes)
{
    FlacFrames result;

    if (bytes.size() < 8 || std::memcmp (bytes.data(), "fLaC", 4) != 0)
    {
        ADD_FAILURE() << "not a FLAC file";
        return result;
    }

    auto position = flacFramesStart (bytes.data(), bytes.size());
    result.metadata.assign (bytes.begin(), bytes.begin() + (std::ptrdiff_t) position);

    // A frame runs to the next good header after which its own checksum is good.
    while (position < bytes.size())
    {
        const auto start = position;

        if (frameHeaderSize (bytes.data() + start, bytes.size() - start) == 0)
        {
            ADD_FAILURE() << "no frame header at byte " << start;
            return result;
        }

        auto end = start + 2;

        for (; end < bytes.size(); ++end)
            if (frameHeaderSize (bytes.data() + end, bytes.size() - end) != 0
                && crc16 (bytes.data() + start, end - start - 2) == (bytes[end - 2] << 8 | bytes[end - 1]))
                break;

        result.frames.emplace_back (bytes.begin() + (std::ptrdiff_t) start, bytes.begin() + (std::ptrdiff_t) end);
        position = end;
    }

    return result;
}

std::vector<uint8_t> FlacFrames::bytes() const
{
    auto result = metadata;

    for (const auto& frame : frames)
        result.insert (result.end(), frame.begin(), frame.end());

    return result;
}

int64_t FlacFrames::numberOf (size_t i) const
{
    return readNumber (frames[i].data() + 4);
}

void FlacFrames::renumber (size_t i, int64_t number)
{
    auto& frame = frames[i];
    const auto headerSize = frameHeaderSize (frame.data(), frame.size());
    ASSERT_NE (headerSize, 0u) << "frame " << i;

    // The header with the new number in place of the old, then its checksum; then the
    // frame's body, then the checksum of the whole.
    std::vector<uint8_t> renumbered (frame.begin(), frame.begin() + 4);
    const auto coded = codedNumber (number);
    renumbered.insert (renumbered.end(), coded.begin(), coded.end());
    renumbered.insert (renumbered.end(), frame.begin() + 4 + (std::ptrdiff_t) numberSize (frame.data() + 4),
                       frame.begin() + (std::ptrdiff_t) headerSize - 1);
    renumbered.push_back (crc8 (renumbered.data(), renumbered.size()));
    renumbered.insert (renumbered.end(), frame.begin() + (std::ptrdiff_t) headerSize, frame.end() - 2);

    const auto crc = crc16 (renumbered.data(), renumbered.size());
    renumbered.push_back ((uint8_t) (crc >> 8));
    renumbered.push_back ((uint8_t) crc);
    frame = std::move (renumbered);
}

void FlacFrames::appendNumberedOn (const FlacFrames& other)
{
    for (const auto& frame : other.frames)
    {
        const auto number = numberOf (frames.size() - 1) + 1;
        frames.push_back (frame);
        renumber (frames.size() - 1, number);
    }
}

void FlacFrames::stateBlockSize (int blockSize)
{
    auto* info = streamInfoIn (metadata);
    info[0] = info[2] = (uint8_t) (blockSize >> 8);
    info[1] = info[3] = (uint8_t) blockSize;
}

void FlacFrames::stateSampleRate (int sampleRate)
{
    auto* info = streamInfoIn (metadata);
    info[10] = (uint8_t) (sampleRate >> 12);
    info[11] = (uint8_t) (sampleRate >> 4);
    info[12] = (uint8_t) ((info[12] & 0x0f) | ((sampleRate & 0x0f) << 4));
}

void FlacFrames::stateChannels (int numChannels)
{
    auto* info = streamInfoIn (metadata);
    info[12] = (uint8_t) ((info[12] & 0xf1) | ((numChannels - 1) << 1));
}

} // namespace halcyra::test
