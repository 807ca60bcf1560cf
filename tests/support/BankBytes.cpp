/*
 * Serialises a TestBankSpec into bank bytes. ByteWriter appends little-endian fields.
 * makeBankBytes writes the magic, the header numbers and the box, then the name and description as
 * the version allows, the positions and layer heights, and finally every response's samples. Spec
 * vectors that are left short are filled with defaults. Samples come from spec.samples where
 * present and from testSample otherwise, and format 1 quantises them to int16 against per-response
 * scales written just before them.
 */
#include "BankBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace halcyra::test
{

namespace
{
    struct ByteWriter
    {
        std::vector<uint8_t> bytes;

        void raw (const void* data, size_t n)
        {
            const auto* p = static_cast<const uint8_t*> (data);
            bytes.insert (bytes.end(), p, p + n);
        }

        // Least significant byte first; i32 and f32 reuse it on the value's bit pattern.
        void u32 (uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes.push_back ((uint8_t) (v >> (8 * i)));
        }

        void i32 (int32_t v)   { uint32_t u; std::memcpy (&u, &v, 4); u32 (u); }
        void f32 (float v)     { uint32_t u; std::memcpy (&u, &v, 4); u32 (u); }
        void i16 (int16_t v)   { bytes.push_back ((uint8_t) (v & 0xff)); bytes.push_back ((uint8_t) (((uint16_t) v) >> 8)); }

        // A 32-bit length, then the characters with no terminator.
        void text (const std::string& s)
        {
            u32 ((uint32_t) s.size());
            raw (s.data(), s.size());
        }
    };
}

float testSample (int64_t k, int64_t i)
{
    // A sine of the index and the response number under an exp(-0.05 i) decay; k = 0, i = 0 gives
    // sin(0.37) ≈ 0.362.
    return (float) std::sin (0.37 * (double) (i + 1) + 1.3 * (double) k) * std::exp (-0.05 * (double) i);
}

std::vector<uint8_t> makeBankBytes (const TestBankSpec& spec)
{
    ByteWriter w;
    const std::string magic = "ROOMBNK" + std::to_string (spec.version);
    // Only the first 8 bytes go out, which for version 3 are exactly ROOMBNK3.
    w.raw (magic.data(), 8);
    w.i32 (spec.sampleRate);
    w.i32 (spec.irLength);
    w.i32 (spec.numPositions);
    w.i32 (spec.numSources);
    w.i32 (spec.numHeights);
    w.i32 (spec.sampleFormat);
    w.f32 (spec.speedOfSound);

    for (auto v : spec.box)
        w.f32 (v);

    // Version 1 has neither string, and version 2 has only the name.
    if (spec.version >= 2) w.text (spec.name);
    if (spec.version >= 3) w.text (spec.description);

    for (int p = 0; p < spec.numPositions; ++p)
    {
        // Positions missing from the spec are filled in: mic p = 2 goes to (1.5, 1.5, 1.2).
        const auto point = p < (int) spec.micPositions.size() ? spec.micPositions[(size_t) p]
                                                               : Point3 { 0.5f + 0.5f * (float) p, 1.5f, 1.2f };
        w.f32 (point.x); w.f32 (point.y); w.f32 (point.z);
    }

    for (int s = 0; s < spec.numSources; ++s)
    {
        const auto point = s < (int) spec.sourcePositions.size() ? spec.sourcePositions[(size_t) s]
                                                                 : Point3 { 2.0f, 0.5f + 0.7f * (float) s, 1.4f };
        w.f32 (point.x); w.f32 (point.y); w.f32 (point.z);
    }

    for (int p = 0; p < spec.numPositions; ++p)
        w.i32 (p < (int) spec.positionHeight.size() ? spec.positionHeight[(size_t) p] : 0);

    for (int h = 0; h < spec.numHeights; ++h)
        w.f32 (h < (int) spec.heightValues.size() ? spec.heightValues[(size_t) h] : 1.2f);

    const auto numResponses = (int64_t) spec.numSources * spec.numPositions;
    // Indexes spec.samples as one block of irLength samples per response. Anything past its end
    // falls back to testSample, so a partial list sets only the leading samples.
    auto sampleAt = [&] (int64_t k, int64_t i)
    {
        const auto index = (size_t) (k * spec.irLength + i);
        return index < spec.samples.size() ? spec.samples[index] : testSample (k, i);
    };

    if (spec.sampleFormat == 1)
    {
        std::vector<float> scales ((size_t) numResponses, 1.0f / 32767.0f);

        for (size_t k = 0; k < scales.size() && k < spec.scales.size(); ++k)
            scales[k] = spec.scales[k];

        for (auto s : scales)
            w.f32 (s);

        for (int64_t k = 0; k < numResponses; ++k)
            for (int64_t i = 0; i < spec.irLength; ++i)
                w.i16 ((int16_t) std::lround (std::clamp (sampleAt (k, i) / scales[(size_t) k], -32768.0f, 32767.0f)));
    }
    else
    {
        for (int64_t k = 0; k < numResponses; ++k)
            for (int64_t i = 0; i < spec.irLength; ++i)
                w.f32 (sampleAt (k, i));
    }

    return std::move (w.bytes);
}

} // namespace halcyra::test
