/*
 * Sample-level checks for test audio: largest differences and peaks, the first loud sample, NaN
 * and finiteness tests, and a direct double-precision convolution used as the reference for faster
 * results.
 */
#include "AudioChecks.h"

#include <algorithm>
#include <cmath>

namespace halcyra::test
{

float maxAbsDifference (const float* a, const float* b, size_t n)
{
    // Starts at zero, so n of zero gives 0, and a NaN difference loses to std::max and does not
    // raise the result.
    float worst = 0.0f;

    for (size_t i = 0; i < n; ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));

    return worst;
}

float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Only the shorter length is compared, so trailing samples of the longer vector never count.
    return maxAbsDifference (a.data(), b.data(), std::min (a.size(), b.size()));
}

float peakMagnitude (const float* x, size_t n)
{
    float peak = 0.0f;

    for (size_t i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

long firstIndexAbove (const float* x, size_t n, float threshold)
{
    for (size_t i = 0; i < n; ++i)
        if (std::abs (x[i]) > threshold)
            return (long) i;

    return -1;
}

bool hasNoNaNs (const float* x, size_t n)
{
    return std::none_of (x, x + n, [] (float v) { return std::isnan (v); });
}

bool isAllFinite (const float* x, size_t n)
{
    return std::all_of (x, x + n, [] (float v) { return std::isfinite (v); });
}

std::vector<float> directConvolution (const std::vector<float>& input, const float* response,
                                      size_t responseLength, size_t length)
{
    std::vector<float> out (length, 0.0f);

    for (size_t i = 0; i < length; ++i)
    {
        double sum = 0.0;
        // At most i + 1 taps, so i - j never drops below zero; output sample 0 uses only
        // response[0] * input[0].
        const auto taps = std::min (responseLength, i + 1);

        for (size_t j = 0; j < taps; ++j)
            if (i - j < input.size())
                sum += (double) response[j] * (double) input[i - j];

        out[i] = (float) sum;
    }

    return out;
}

} // namespace halcyra::test
