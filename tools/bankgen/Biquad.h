#pragma once

#include <vector>

/**
    A second-order IIR section (RBJ designs via the bilinear transform),
    run in transposed direct form II over whole buffers in double precision.
*/
class Biquad
{
public:
    enum class Type { lowPass, highPass, allPass };

    /** Designs the section; frequency must lie strictly between 0 and Nyquist. */
    Biquad (Type type, double frequency, double sampleRate, double q);

    /** Butterworth quality factor, 1 / sqrt 2. */
    static constexpr double butterworthQ = 0.70710678118654752440;

    /** Filters the signal in place, starting from rest. */
    void process (std::vector<double>& signal) const noexcept;

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};
