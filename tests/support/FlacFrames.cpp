#include "FlacFrames.h"

#include "FlacFrameBytes.h"
#include "FlacHeader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace halcyra::test
{

using namespace FlacFrameBytes;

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

        if (headerSize (bytes.data() + start, bytes.size() - start) == 0)
        {
            ADD_FAILURE() << "no frame header at byte " << start;
            return result;
        }

        auto end = start + 2;

        for (; end < bytes.size(); ++end)
            if (headerSize (bytes.data() + end, bytes.size() - end) != 0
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
    auto frame = renumbered (frames[i], number);
    ASSERT_FALSE (frame.empty()) << "frame " << i;
    frames[i] = std::move (frame);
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
