/*
 * Queries a filled bank: the measured position nearest a floor point, and the samples and level of
 * a response found by the flat index s * numPositions + p. computeLevels derives every response's
 * L2 level and the median reference level once the reader has placed the samples.
 */
#include "RoomBank.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace halcyra
{

int RoomBank::findNearestPosition (float x, float y, int heightIndex) const noexcept
{
    auto best = std::numeric_limits<float>::max();
    int result = -1;

    // A strict comparison keeps the lowest index on ties, and lets a NaN distance
    // never win, so a NaN coordinate answers -1.
    auto scan = [&] (bool sameLayerOnly)
    {
        // The scan runs over numPositions entries, so micPositions and positionHeight must hold at
        // least that many.
        for (int i = 0; i < numPositions; ++i)
        {
            if (sameLayerOnly && positionHeight[(size_t) i] != heightIndex)
                continue;

            const auto& p = micPositions[(size_t) i];
            const auto dx = p.x - x;
            const auto dy = p.y - y;
            const auto d = dx * dx + dy * dy;

            if (best > d)
            {
                best = d;
                result = i;
            }
        }
    };

    // The requested layer is scanned first, and every position only when that layer matched none.
    scan (true);

    if (result < 0)
        scan (false);

    return result;
}

const float* RoomBank::getResponse (int sourceIndex, int positionIndex) const noexcept
{
    // The products are formed in 64 bits, so a large bank's sample offset does not overflow int.
    const auto k = (int64_t) sourceIndex * numPositions + positionIndex;
    return irData.data() + k * (int64_t) irLength;
}

float RoomBank::getResponseLevel (int sourceIndex, int positionIndex) const noexcept
{
    return irLevels[(size_t) ((int64_t) sourceIndex * numPositions + positionIndex)];
}

void RoomBank::computeLevels()
{
    const auto numResponses = (size_t) ((int64_t) numSources * numPositions);
    // A negative irLength counts as 0, which gives every response a level of 0.
    const auto length = (size_t) std::max (irLength, 0);
    irLevels.assign (numResponses, 0.0f);

    // Each response is summed in order in double precision, so a level never depends
    // on how the loop is scheduled; interleaving responses keeps the adders busy.
    constexpr size_t lanes = 8;
    size_t k = 0;

    // Whole groups of eight responses are summed side by side, and the loop after this one sums
    // the remainder one at a time.
    for (; k + lanes <= numResponses; k += lanes)
    {
        double sums[lanes] = {};
        const float* rows[lanes];

        for (size_t lane = 0; lane < lanes; ++lane)
            rows[lane] = irData.data() + (k + lane) * length;

        for (size_t i = 0; i < length; ++i)
            for (size_t lane = 0; lane < lanes; ++lane)
                sums[lane] += (double) rows[lane][i] * (double) rows[lane][i];

        for (size_t lane = 0; lane < lanes; ++lane)
            irLevels[k + lane] = (float) std::sqrt (sums[lane]);
    }

    for (; k < numResponses; ++k)
    {
        double sum = 0.0;
        const auto* row = irData.data() + k * length;

        for (size_t i = 0; i < length; ++i)
            sum += (double) row[i] * (double) row[i];

        irLevels[k] = (float) std::sqrt (sum);
    }

    referenceLevel = 1.0f;

    if (irLevels.empty())
        return;

    // The levels are sorted in a copy, so irLevels keeps the order of the response index.
    auto sorted = irLevels;
    std::sort (sorted.begin(), sorted.end());
    // The upper median. For example, with four levels, index 2 picks the third smallest.
    const auto middle = sorted[sorted.size() / 2];

    // When the median level is zero, for example when every sample is zero, the reference level
    // stays 1.
    if (middle > 0.0f)
        referenceLevel = middle;
}

} // namespace halcyra
