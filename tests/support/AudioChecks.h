#pragma once

#include <cstddef>
#include <vector>

namespace halcyra::test
{

/** Largest |a[i] - b[i]| over the shorter of the two. */
float maxAbsDifference (const float* a, const float* b, size_t n);
float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b);

/** Largest |x[i]|. */
float peakMagnitude (const float* x, size_t n);

/** Index of the first sample whose magnitude exceeds threshold, or -1. */
long firstIndexAbove (const float* x, size_t n, float threshold);
inline long firstNonZeroIndex (const float* x, size_t n)  { return firstIndexAbove (x, n, 0.0f); }

bool hasNoNaNs (const float* x, size_t n);

/** True when every sample is a finite number: no NaN and no infinity. */
bool isAllFinite (const float* x, size_t n);

/** The first `length` samples of input convolved with response, computed directly in
    double precision: the reference the engine is held against. */
std::vector<float> directConvolution (const std::vector<float>& input, const float* response,
                                      size_t responseLength, size_t length);

} // namespace halcyra::test
