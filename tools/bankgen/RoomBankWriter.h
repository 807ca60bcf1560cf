#pragma once

#include "RoomBankLayout.h"

#include <cstdint>
#include <string>
#include <vector>

/**
    Assembles a ROOMBNK3 file: header, texts, geometry, per-response scales and
    16-bit payload, all little-endian without padding.

    Responses are stored in sample format 1: sample j of response k decodes as
    int16 * scale[k]. Each response is quantised so that its largest magnitude
    is exactly 32767, so scale[k] = physical peak / 32767.
*/
class RoomBankWriter
{
public:
    static constexpr int fullScale = 32767;

    explicit RoomBankWriter (const RoomBankLayout& layout);

    /**
        Quantises one response (layout.irLength samples, not all zero) and
        records its physical peak amplitude. Different indices may be set from
        different threads at the same time.
    */
    void setResponse (int responseIndex, const std::vector<double>& samples, double physicalPeak);

    /** The complete file image; every response must have been set. */
    std::vector<std::uint8_t> serialise() const;

    /** Writes serialise() to the path, throwing std::runtime_error on failure. */
    void writeTo (const std::string& path) const;

private:
    const RoomBankLayout& layout;
    std::vector<float> scales;
    std::vector<std::int16_t> payload;
    std::vector<char> responseIsSet;
};
