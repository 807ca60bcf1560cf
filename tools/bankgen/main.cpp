// halcyra_bankgen <output-path>
//
// Generates the built-in room bank by simulation and writes it to the given
// path. The output depends only on the code: fixed seeds, no clocks, and each
// response is computed independently, so the thread count does not matter.

#include "PeakCalibration.h"
#include "RoomBankLayout.h"
#include "RoomBankWriter.h"
#include "ShoeboxSimulator.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
    // Base seed for the tails. Response k uses tailSeed + k, so each pair gets its own noise, and
    // the result does not depend on which thread computes it.
    constexpr std::uint64_t tailSeed = 0x48616c6379726131ull;

    // Peak levels of the nearest and the farthest source/mic pair, as the
    // amplitudes that map to int16 full scale.
    constexpr double nearestPairPeak = 6.5e-7 * RoomBankWriter::fullScale;
    // Because the stored scale is peak / 32767, these two peaks give scales of exactly 6.5e-7 and
    // 6.0e-8 before float rounding.
    constexpr double farthestPairPeak = 6.0e-8 * RoomBankWriter::fullScale;

    PeakCalibration calibrationFor (const RoomBankLayout& layout)
    {
        std::vector<double> distances;

        for (int k = 0; k < layout.numResponses(); ++k)
            distances.push_back (layout.directDistance (k));

        // If every distance were equal, PeakCalibration would throw, because it needs the farthest
        // distance strictly beyond the nearest.
        const auto [nearest, farthest] = std::minmax_element (distances.begin(), distances.end());
        return { *nearest, nearestPairPeak, *farthest, farthestPairPeak };
    }

    void generate (const RoomBankLayout& layout, RoomBankWriter& writer)
    {
        const ShoeboxSimulator simulator (layout.roomSize(), layout.speedOfSound, layout.sampleRate, layout.irLength);
        const auto calibration = calibrationFor (layout);

        // hardware_concurrency may return 0, so this guarantees at least one worker and caps the
        // count at 16.
        const int numThreads = (int) std::clamp (std::thread::hardware_concurrency(), 1u, 16u);
        std::vector<std::thread> workers;
        std::exception_ptr failure;
        std::mutex failureLock;

        for (int t = 0; t < numThreads; ++t)
        {
            workers.emplace_back ([&, t]
            {
                try
                {
                    // Strided assignment: with 4 threads, thread 1 takes indices 1, 5, 9 and so
                    // on, so each index is handled by exactly one worker.
                    for (int k = t; k < layout.numResponses(); k += numThreads)
                    {
                        const auto& source = layout.sourcePositions[(size_t) (k / layout.numPositions())];
                        const auto& mic = layout.micPositions[(size_t) (k % layout.numPositions())];

                        const auto response = simulator.simulate (source.toVec3(), mic.toVec3(), tailSeed + (std::uint64_t) k);
                        // Distinct values of k write disjoint slots of the writer, so the workers
                        // take no lock here.
                        writer.setResponse (k, response, calibration.peakAt (layout.directDistance (k)));
                    }
                }
                catch (...)
                {
                    const std::lock_guard<std::mutex> lock (failureLock);

                    // Only the first exception is kept. This worker stops its own loop, while the
                    // others carry on with their indices.
                    if (! failure)
                        failure = std::current_exception();
                }
            });
        }

        // Every thread must be joined before returning, because destroying a joinable std::thread
        // calls std::terminate; it also ensures all writes are done before the rethrow or the file
        // write.
        for (auto& worker : workers)
            worker.join();

        if (failure)
            std::rethrow_exception (failure);
    }
}

int main (int argc, char** argv)
{
    // Exits with 2 for wrong usage and 1 for any failure during generation or writing.
    if (argc != 2)
    {
        std::cerr << "usage: halcyra_bankgen <output-path>\n";
        return 2;
    }

    try
    {
        const auto layout = RoomBankLayout::createBuiltInRoom();
        RoomBankWriter writer (layout);
        generate (layout, writer);
        writer.writeTo (argv[1]);
    }
    catch (const std::exception& e)
    {
        std::cerr << "halcyra_bankgen: " << e.what() << '\n';
        return 1;
    }

    return 0;
}
