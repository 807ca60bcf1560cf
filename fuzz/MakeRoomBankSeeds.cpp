// Writes the starting corpus for room_bank_fuzzer: small valid banks of every version
// and sample format, and a few that stop or go wrong at each stage the reader reports.
//
//     make_room_bank_seeds <output folder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

struct BankWriter
{
    std::vector<uint8_t> bytes;

    void raw (const void* data, size_t n)
    {
        const auto* p = static_cast<const uint8_t*> (data);
        bytes.insert (bytes.end(), p, p + n);
    }

    void u32 (uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) (v >> (8 * i)));
    }

    void i32 (int32_t v)  { uint32_t u; std::memcpy (&u, &v, 4); u32 (u); }
    void f32 (float v)    { uint32_t u; std::memcpy (&u, &v, 4); u32 (u); }
    void i16 (int16_t v)  { const auto u = (uint16_t) v; bytes.push_back ((uint8_t) (u & 0xff)); bytes.push_back ((uint8_t) (u >> 8)); }

    void text (const std::string& s)
    {
        u32 ((uint32_t) s.size());
        raw (s.data(), s.size());
    }
};

struct Seed
{
    int version = 3;
    int sampleFormat = 0;
    int32_t irLength = 6;
    int32_t numPositions = 3;
    int32_t numSources = 2;
    int32_t numHeights = 2;
    std::string name = "Seed Room";
    std::string description = "A small bank for the fuzzer.";
};

std::vector<uint8_t> makeBank (const Seed& seed)
{
    BankWriter w;
    const auto magic = "ROOMBNK" + std::to_string (seed.version);
    w.raw (magic.data(), 8);
    w.i32 (48000);
    w.i32 (seed.irLength);
    w.i32 (seed.numPositions);
    w.i32 (seed.numSources);
    w.i32 (seed.numHeights);
    w.i32 (seed.sampleFormat);
    w.f32 (343.0f);

    for (float v : { 0.0f, 4.0f, 0.0f, 3.0f, 0.0f, 2.5f })
        w.f32 (v);

    if (seed.version >= 2) w.text (seed.name);
    if (seed.version >= 3) w.text (seed.description);

    for (int p = 0; p < seed.numPositions; ++p)
    {
        w.f32 (0.5f + 0.75f * (float) p);
        w.f32 (1.5f - 0.25f * (float) p);
        w.f32 (p % 2 == 0 ? 1.0f : 1.6f);
    }

    for (int s = 0; s < seed.numSources; ++s)
    {
        w.f32 (3.0f);
        w.f32 (0.5f + (float) s);
        w.f32 (1.4f);
    }

    for (int p = 0; p < seed.numPositions; ++p)
        w.i32 (p % seed.numHeights);

    for (int h = 0; h < seed.numHeights; ++h)
        w.f32 (1.0f + 0.6f * (float) h);

    const auto numResponses = seed.numSources * seed.numPositions;

    if (seed.sampleFormat == 1)
        for (int k = 0; k < numResponses; ++k)
            w.f32 (1.0f / (32767.0f * (float) (k + 1)));

    for (int k = 0; k < numResponses; ++k)
    {
        for (int i = 0; i < seed.irLength; ++i)
        {
            const auto value = std::cos (0.9 * i + k) * std::exp (-0.4 * i);

            if (seed.sampleFormat == 1)
                w.i16 ((int16_t) std::lround (32767.0 * value));
            else
                w.f32 ((float) value);
        }
    }

    return std::move (w.bytes);
}

bool writeSeed (const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (folder / name, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return (bool) out;
}

std::vector<uint8_t> cut (std::vector<uint8_t> bytes, size_t length)
{
    bytes.resize (length);
    return bytes;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }

    const std::filesystem::path folder (argv[1]);
    std::filesystem::create_directories (folder);
    bool ok = true;

    for (int version = 1; version <= 3; ++version)
    {
        for (int sampleFormat = 0; sampleFormat <= 1; ++sampleFormat)
        {
            Seed seed;
            seed.version = version;
            seed.sampleFormat = sampleFormat;
            ok &= writeSeed (folder, "v" + std::to_string (version) + "-format" + std::to_string (sampleFormat) + ".bin",
                             makeBank (seed));
        }
    }

    Seed single;
    single.irLength = 1;
    single.numPositions = 1;
    single.numSources = 1;
    single.numHeights = 1;
    single.sampleFormat = 1;
    ok &= writeSeed (folder, "v3-one-sample.bin", makeBank (single));

    const auto full = makeBank (Seed {});
    const auto payloadBytes = (size_t) (2 * 3 * 6 * 4);
    ok &= writeSeed (folder, "cut-in-header.bin", cut (full, 40));
    ok &= writeSeed (folder, "cut-in-name.bin", cut (full, 66));
    ok &= writeSeed (folder, "cut-in-arrays.bin", cut (full, full.size() - payloadBytes - 5));
    ok &= writeSeed (folder, "cut-in-payload.bin", cut (full, full.size() - 1));

    auto overlongName = cut (makeBank (Seed {}), 60);
    for (uint8_t b : { 0x01, 0x00, 0x01, 0x00 })   // 65537: more than a name may hold
        overlongName.push_back (b);
    overlongName.resize (overlongName.size() + 64, 'x');
    ok &= writeSeed (folder, "overlong-name.bin", overlongName);

    auto foreign = full;
    std::memcpy (foreign.data(), "ROOMBNK4", 8);
    ok &= writeSeed (folder, "bad-magic.bin", foreign);

    if (! ok)
    {
        std::fprintf (stderr, "could not write the seeds into %s\n", folder.c_str());
        return 1;
    }

    return 0;
}
