#include "MpegFrameHeader.h"

#include <cstring>

namespace halcyra
{

namespace
{
    // Bit rates in kbit/s by bit-rate index, for MPEG-1 layers I, II and III, then for
    // MPEG-2 and 2.5 layer I and layers II and III (ISO 11172-3 and 13818-3).
    constexpr int kilobitsPerSecond[5][15] = {
        { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
        { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 },
        { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
        { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 }
    };

    constexpr int mpeg1SampleRates[3] = { 44100, 48000, 32000 };

    uint32_t bigEndian32 (const uint8_t* bytes)
    {
        return (uint32_t) bytes[0] << 24 | (uint32_t) bytes[1] << 16 | (uint32_t) bytes[2] << 8 | bytes[3];
    }

    /** Where a Layer III frame's Xing or Info tag stands: after the header and the
        side information, whose size depends on the version and the channels (a
        checksum, where there is one, is counted in, as decoders look for it). */
    int xingTagOffset (const MpegFrameHeader& header)
    {
        const auto sideInfo = header.version == 1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
        return 4 + sideInfo;
    }

    // Fraunhofer's encoders put the VBRI tag 32 bytes after the header, whatever the
    // version and channels.
    constexpr int vbriTagOffset = 36;
}

std::optional<MpegFrameHeader> MpegFrameHeader::read (const uint8_t* bytes)
{
    const auto versionBits = (bytes[1] >> 3) & 3;
    const auto layerBits = (bytes[1] >> 1) & 3;
    const auto bitRateIndex = bytes[2] >> 4;
    const auto rateIndex = (bytes[2] >> 2) & 3;

    if (bytes[0] != 0xff || (bytes[1] & 0xe0) != 0xe0 || versionBits == 1 || layerBits == 0 || bitRateIndex == 15 || rateIndex == 3)
        return {};

    MpegFrameHeader header;
    header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    header.layer = 4 - layerBits;
    header.sampleRate = mpeg1SampleRates[rateIndex] / (header.version == 1 ? 1 : header.version == 2 ? 2 : 4);
    header.samplesPerFrame = header.layer == 1 ? 384 : header.layer == 3 && header.version != 1 ? 576 : 1152;
    header.mono = (bytes[3] >> 6) == 3;
    header.checksummed = (bytes[1] & 1) == 0;
    header.intensityStereo = (bytes[3] >> 6) == 1 && ((bytes[3] >> 4) & 1) != 0;

    const auto table = header.version == 1 ? header.layer - 1 : header.layer == 1 ? 3 : 4;
    const auto bitRate = kilobitsPerSecond[table][bitRateIndex] * 1000;
    const auto padding = (bytes[2] >> 1) & 1;

    // A frame's size is its share of the bit rate: a slot is four bytes in layer I,
    // one in the others.
    if (bitRate == 0)
        header.bytes = 0;
    else if (header.layer == 1)
        header.bytes = (12 * bitRate / header.sampleRate + padding) * 4;
    else
        header.bytes = header.samplesPerFrame / 8 * bitRate / header.sampleRate + padding;

    return header;
}

bool MpegFrameHeader::isFollowedBy (const MpegFrameHeader& next) const
{
    return next.version == version && next.layer == layer && next.sampleRate == sampleRate;
}

bool MpegFrameHeader::isVbriFrame (const uint8_t* frame, int size)
{
    const auto header = size >= 4 ? read (frame) : std::nullopt;
    return header.has_value() && size >= vbriTagOffset + 4 && std::memcmp (frame + vbriTagOffset, "VBRI", 4) == 0;
}

std::optional<uint32_t> MpegFrameHeader::statedFrames (const uint8_t* frame, int size)
{
    const auto header = size >= 4 ? read (frame) : std::nullopt;

    if (! header.has_value() || header->layer != 3)
        return {};

    // The tag's name, four bytes of flags, then the frame count where the lowest flag
    // says it is there.
    const auto tag = xingTagOffset (*header);

    if (size < tag + 12 || (std::memcmp (frame + tag, "Xing", 4) != 0 && std::memcmp (frame + tag, "Info", 4) != 0)
        || (bigEndian32 (frame + tag + 4) & 1) == 0)
        return {};

    return bigEndian32 (frame + tag + 8);
}

} // namespace halcyra
