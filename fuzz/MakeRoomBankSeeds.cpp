// Writes the starting corpus for room_bank_fuzzer: small valid banks of every version
// and sample format, and a few that stop or go wrong at each stage the reader reports.
//
//     make_room_bank_seeds <output folder>

#include "BankBytes.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using halcyra::test::TestBankSpec;
using halcyra::test::makeBankBytes;

// Small enough to mutate quickly, with two layers so the layer search has work.
TestBankSpec seedSpec (int version, int sampleFormat)
{
    // Fields left unset keep the defaults of TestBankSpec; the three entries of positionHeight put
    // the second spot alone on layer 1.
    TestBankSpec spec;
    spec.version = version;
    spec.sampleFormat = sampleFormat;
    spec.irLength = 6;
    spec.numHeights = 2;
    spec.positionHeight = { 0, 1, 0 };
    spec.name = "Seed Room";
    spec.description = "A small bank for the fuzzer.";
    return spec;
}

// The file is truncated or created, and the result is the stream's state after the write, so a
// failure to open or to write gives false.
bool writeSeed (const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::ofstream out (folder / name, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), (std::streamsize) bytes.size());
    return (bool) out;
}

// Takes the bytes by value, so the caller's vector stays whole. A shorter length drops the tail; a
// longer one would pad with zero bytes.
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
    // Combining with &= lets every seed be attempted even after one fails, and the failure is
    // reported once at the end.
    bool ok = true;

    // Three versions by two formats give six seeds, named as in v2-format1.bin.
    for (int version = 1; version <= 3; ++version)
    {
        for (int sampleFormat = 0; sampleFormat <= 1; ++sampleFormat)
        {
            ok &= writeSeed (folder, "v" + std::to_string (version) + "-format" + std::to_string (sampleFormat) + ".bin",
                             makeBankBytes (seedSpec (version, sampleFormat)));
        }
    }

    // The smallest bank the spec allows, with one of every count.
    auto single = seedSpec (3, 1);
    single.irLength = 1;
    single.numPositions = 1;
    single.numSources = 1;
    single.numHeights = 1;
    single.positionHeight = { 0 };
    ok &= writeSeed (folder, "v3-one-sample.bin", makeBankBytes (single));

    // The version 3, format 0 bank is the base that every damaged seed below is cut from or
    // edited.
    const auto full = makeBankBytes (seedSpec (3, 0));
    const auto payloadBytes = (size_t) (2 * 3 * 6 * 4);
    ok &= writeSeed (folder, "cut-in-header.bin", cut (full, 40));
    ok &= writeSeed (folder, "cut-in-name.bin", cut (full, 66));
    // Ending payloadBytes plus 5 bytes before the end stops the file short of the payload, inside
    // the arrays that come before it.
    ok &= writeSeed (folder, "cut-in-arrays.bin", cut (full, full.size() - payloadBytes - 5));
    ok &= writeSeed (folder, "cut-in-payload.bin", cut (full, full.size() - 1));

    // The four bytes make the length 0x00010001 in little-endian order, but only 64 bytes follow
    // it.
    auto overlongName = cut (full, 60);
    for (uint8_t b : { 0x01, 0x00, 0x01, 0x00 })   // 65537: more than a name may hold
        overlongName.push_back (b);
    overlongName.resize (overlongName.size() + 64, 'x');
    ok &= writeSeed (folder, "overlong-name.bin", overlongName);

    auto foreign = full;
    // Only the first eight bytes change; the rest of the bank stays valid.
    std::memcpy (foreign.data(), "ROOMBNK4", 8);
    ok &= writeSeed (folder, "bad-magic.bin", foreign);

    if (! ok)
    {
        std::fprintf (stderr, "could not write the seeds into %s\n", folder.c_str());
        return 1;
    }

    return 0;
}
