#include "MpegSideInfo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstring>

namespace halcyra
{

namespace
{
    // The largest side information: MPEG-1 stereo.
    constexpr int mostSideInfoBytes = 32;

    /** The side information's fields, read from the first byte's highest bit on, eight
        bytes at a time: from the frame's own bytes where the main data after it leave
        room, else from a copy with room. */
    class Bits
    {
    public:
        Bits (const uint8_t* source, size_t available)
            : bytes (source)
        {
            if (available < mostSideInfoBytes + sizeof (juce::uint64))
            {
                copy.fill (0);
                std::memcpy (copy.data(), source, available);
                bytes = copy.data();
            }
        }

        /** The `count` bits (up to 57) from bit `position` on. */
        juce::uint64 at (int position, int count) const
        {
            juce::uint64 window;
            std::memcpy (&window, bytes + (position >> 3), sizeof (window));
            return (juce::ByteOrder::swapIfLittleEndian (window) << (position & 7)) >> (64 - count);
        }

    private:
        const uint8_t* bytes;
        std::array<uint8_t, mostSideInfoBytes + sizeof (juce::uint64)> copy;
    };

    // A granule holds 576 lines: at most 288 pairs of big values.
    constexpr int mostBigValues = 288;

    // The most bits any granule's scale factors take: short blocks in MPEG-2's first
    // partition for intensity stereo, 12 bands of each length 4, 5 and 5.
    constexpr int mostScaleFactorBits = 168;

    // MPEG-1: the scale factors' bit lengths in bands 0 to 10 and 11 to 20, by
    // scalefac_compress.
    constexpr int mpeg1LengthsLow[16] = { 0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4 };
    constexpr int mpeg1LengthsHigh[16] = { 0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3 };

    // MPEG-2 and 2.5: the scale factors in each of the four band groups, by block
    // (long, short, mixed) and by the partition scalefac_compress picks: three for a
    // channel without intensity stereo, three for one with it.
    constexpr int mpeg2GroupSizes[3][6][4] = {
        { { 6, 5, 5, 5 }, { 6, 5, 7, 3 }, { 11, 10, 0, 0 }, { 7, 7, 7, 0 }, { 6, 6, 6, 3 }, { 8, 8, 5, 0 } },
        { { 9, 9, 9, 9 }, { 9, 9, 12, 6 }, { 18, 18, 0, 0 }, { 12, 12, 12, 0 }, { 12, 9, 9, 6 }, { 15, 12, 9, 0 } },
        { { 6, 9, 9, 9 }, { 6, 9, 12, 6 }, { 15, 18, 0, 0 }, { 6, 15, 12, 0 }, { 6, 12, 9, 6 }, { 6, 18, 9, 0 } }
    };

    // Each granule's fields for a channel, as far as they are read here: the main
    // data's bits (12), the big values (9), the global gain (8), scalefac_compress (4
    // in MPEG-1, 9 in MPEG-2 and 2.5), window switching (1), then where it is on the
    // block type (2) and whether the block is mixed (1).
    constexpr int fieldsRead = 42;

    struct Granule
    {
        Granule (juce::uint64 fields, int compressBits)
            : part23Bits ((int) (fields >> (fieldsRead - 12))),
              bigValues ((int) (fields >> (fieldsRead - 21)) & 0x1ff),
              scaleFactorCompress ((int) (fields >> (fieldsRead - 29 - compressBits)) & ((1 << compressBits) - 1)),
              windowSwitching (((fields >> (fieldsRead - 30 - compressBits)) & 1) != 0),
              blockType (windowSwitching ? (int) (fields >> (fieldsRead - 32 - compressBits)) & 3 : 0),
              mixed (windowSwitching && ((fields >> (fieldsRead - 33 - compressBits)) & 1) != 0)
        {
        }

        int part23Bits, bigValues, scaleFactorCompress;
        bool windowSwitching;
        int blockType;
        bool mixed;
    };

    int mpeg1ScaleFactorBits (const Granule& g, int granule, int scfsi)
    {
        const auto low = mpeg1LengthsLow[g.scaleFactorCompress];
        const auto high = mpeg1LengthsHigh[g.scaleFactorCompress];

        if (g.blockType == 2)
            return (low + high) * 18 - (g.mixed ? low : 0);

        if (granule == 0)
            return (low + high) * 10 + low;

        // The second granule takes the bands its scfsi bits name from the first.
        return ((scfsi & 8) == 0 ? low * 6 : 0) + ((scfsi & 4) == 0 ? low * 5 : 0) + ((scfsi & 2) == 0 ? high * 5 : 0)
             + ((scfsi & 1) == 0 ? high * 5 : 0);
    }

    int mpeg2ScaleFactorBits (const Granule& g, bool intensity)
    {
        int lengths[4] {};
        auto partition = 0;
        auto c = intensity ? g.scaleFactorCompress >> 1 : g.scaleFactorCompress;

        if (! intensity && c < 400)
            lengths[0] = c / 80, lengths[1] = c / 16 % 5, lengths[2] = c / 4 % 4, lengths[3] = c % 4;
        else if (! intensity && c < 500)
            c -= 400, partition = 1, lengths[0] = c / 20, lengths[1] = c / 4 % 5, lengths[2] = c % 4;
        else if (! intensity)
            c -= 500, partition = 2, lengths[0] = c / 3, lengths[1] = c % 3;
        else if (c < 180)
            partition = 3, lengths[0] = c / 36, lengths[1] = c / 6 % 6, lengths[2] = c % 6;
        else if (c < 244)
            c -= 180, partition = 4, lengths[0] = c / 16, lengths[1] = c / 4 % 4, lengths[2] = c % 4;
        else
            c -= 244, partition = 5, lengths[0] = c / 3, lengths[1] = c % 3;

        const auto block = g.blockType == 2 ? (g.mixed ? 2 : 1) : 0;
        auto bits = 0;

        for (int group = 0; group < 4; ++group)
            bits += mpeg2GroupSizes[block][partition][group] * lengths[group];

        return bits;
    }
}

MpegSideInfo MpegSideInfo::read (const uint8_t* bytes, size_t available, bool mpeg1, int channels, bool intensityStereo)
{
    MpegSideInfo info;
    info.granules = mpeg1 ? 2 : 1;
    const Bits bits (bytes, available);
    info.mainDataBegin = (int) bits.at (0, mpeg1 ? 9 : 8);

    // After where the main data begin and the private bits come MPEG-1's scfsi bits,
    // four for each channel, then each granule's fields for each channel in turn.
    const auto scfsiStart = mpeg1 ? (channels == 1 ? 14 : 12) : 0;
    auto position = mpeg1 ? scfsiStart + 4 * channels : (channels == 1 ? 9 : 10);
    const auto fieldsBits = mpeg1 ? 59 : 63;
    const auto compressBits = mpeg1 ? 4 : 9;
    long through = 0;

    for (int gr = 0; gr < info.granules; ++gr)
    {
        for (int ch = 0; ch < channels; ++ch, position += fieldsBits)
        {
            const Granule g (bits.at (position, fieldsRead), compressBits);

            if (g.windowSwitching && g.blockType == 0)
            {
                info.refused = true;
                return info;
            }

            // libmpg123 takes a granule without main data for one without scale factors;
            // granules of more bits hold any.
            const auto scaleFactorsFit = g.part23Bits == 0 || g.part23Bits >= mostScaleFactorBits
                                      || (mpeg1 ? mpeg1ScaleFactorBits (g, gr, (int) bits.at (scfsiStart + 4 * ch, 4))
                                                : mpeg2ScaleFactorBits (g, intensityStereo && ch == 1))
                                             <= g.part23Bits;
            info.stops[gr] = info.stops[gr] || ! scaleFactorsFit || g.bigValues > mostBigValues;
            through += g.part23Bits;
        }

        info.bitsThrough[gr] = through;
    }

    return info;
}

} // namespace halcyra
