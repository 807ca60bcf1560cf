#include "FlacFrameHeader.h"

namespace halcyra
{

namespace
{
    uint8_t crc8 (const uint8_t* bytes, int size)
    {
        uint8_t crc = 0;

        for (int i = 0; i < size; ++i)
        {
            crc ^= bytes[i];

            for (int bit = 0; bit < 8; ++bit)
                crc = (uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }

        return crc;
    }

    /** The bytes a coded number starting with lead takes, coded as UTF-8 is: a lead
        byte of n ones and a zero followed by n - 1 bytes, up to seven in all; 0 where
        lead starts no number. */
    int codedNumberBytes (uint8_t lead)
    {
        if ((lead & 0x80) == 0)
            return 1;

        auto ones = 0;

        while (ones < 8 && (lead & (0x80 >> ones)) != 0)
            ++ones;

        return ones >= 2 && ones <= 7 ? ones : 0;
    }
}

std::optional<FlacFrameHeader> FlacFrameHeader::read (const uint8_t* bytes, int size)
{
    if (size < 6 || bytes[0] != 0xff || (bytes[1] & 0xfe) != 0xf8)
        return {};

    const auto blockSizeCode = bytes[2] >> 4;
    const auto rateCode = bytes[2] & 0x0f;
    const auto channelCode = bytes[3] >> 4;
    const auto bitsCode = (bytes[3] >> 1) & 7;

    if (blockSizeCode == 0 || rateCode == 15 || channelCode > 10 || bitsCode == 3 || (bytes[3] & 1) != 0)
        return {};

    const auto numberBytes = codedNumberBytes (bytes[4]);
    const auto blockSizeBytes = blockSizeCode == 6 ? 1 : blockSizeCode == 7 ? 2 : 0;
    const auto rateBytes = rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    const auto crcAt = 4 + numberBytes + blockSizeBytes + rateBytes;

    if (numberBytes == 0 || crcAt >= size || crc8 (bytes, crcAt) != bytes[crcAt])
        return {};

    for (int i = 1; i < numberBytes; ++i)
        if ((bytes[4 + i] & 0xc0) != 0x80)
            return {};

    FlacFrameHeader header;
    header.numberedByFrame = (bytes[1] & 1) == 0;

    // The block size codes of the format: 192, 576 doubling, 256 doubling, or the size
    // less one in the one or two bytes after the number.
    const auto* sizeBytes = bytes + 4 + numberBytes;

    if (blockSizeCode == 1)
        header.blockSize = 192;
    else if (blockSizeCode <= 5)
        header.blockSize = 576 << (blockSizeCode - 2);
    else if (blockSizeCode == 6)
        header.blockSize = sizeBytes[0] + 1;
    else if (blockSizeCode == 7)
        header.blockSize = (sizeBytes[0] << 8 | sizeBytes[1]) + 1;
    else
        header.blockSize = 256 << (blockSizeCode - 8);

    return header;
}

} // namespace halcyra
