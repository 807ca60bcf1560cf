/*
 * Benchmarks the room bank: parsing the built-in bank against a plain memcpy of the same bytes,
 * and nearest-position lookups in a parsed bank. Both byte benchmarks report bytes processed, so
 * their throughputs compare directly. The lookup benchmark draws 1024 points once, then cycles
 * through them.
 */
#include "RoomBankReader.h"

#include <BinaryData.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

using namespace halcyra;

namespace
{
    // Parsing and copying work on the same bytes, so their ratio is machine-independent.
    void BM_ParseBuiltInBank (benchmark::State& state)
    {
        for (auto _ : state)
        {
            // Made anew each iteration, so every parse fills an empty bank.
            RoomBank bank;
            juce::String error;
            benchmark::DoNotOptimize (parseRoomBank (bank, BinaryData::roombank_bin, (size_t) BinaryData::roombank_binSize, error));
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * BinaryData::roombank_binSize);
    }

    void BM_MemcpyBuiltInBank (benchmark::State& state)
    {
        std::vector<char> copy ((size_t) BinaryData::roombank_binSize);

        for (auto _ : state)
        {
            std::memcpy (copy.data(), BinaryData::roombank_bin, copy.size());
            // ClobberMemory keeps the copy from being dropped as a dead store.
            benchmark::ClobberMemory();
        }

        state.SetBytesProcessed ((int64_t) state.iterations() * BinaryData::roombank_binSize);
    }

    void BM_FindNearestPosition (benchmark::State& state)
    {
        RoomBank bank;
        juce::String error;
        parseRoomBank (bank, BinaryData::roombank_bin, (size_t) BinaryData::roombank_binSize, error);

        // A fixed seed gives every run the same points, all within the bank's x and y bounds.
        std::mt19937 rng (3);
        std::uniform_real_distribution<float> x (bank.xMin, bank.xMax), y (bank.yMin, bank.yMax);
        std::vector<std::pair<float, float>> points (1024);

        for (auto& p : points)
            p = { x (rng), y (rng) };

        size_t i = 0;

        for (auto _ : state)
        {
            // Masking with 1023 wraps over the 1024 points without a modulo; i = 1025 gives point
            // 1.
            const auto& p = points[i++ & 1023];
            benchmark::DoNotOptimize (bank.findNearestPosition (p.first, p.second, 0));
        }
    }
}

// Milliseconds for the whole-bank passes; the lookup keeps the default nanoseconds.
BENCHMARK (BM_ParseBuiltInBank)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MemcpyBuiltInBank)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_FindNearestPosition);
