/*
 * Designs one biquad from frequency, sample rate and Q, normalising every coefficient by a0, and
 * then filters whole buffers with it.
 */
#include "Biquad.h"

#include <cmath>

Biquad::Biquad (Type type, double frequency, double sampleRate, double q)
{
    constexpr double pi = 3.14159265358979323846;

    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;

    switch (type)
    {
        case Type::lowPass:  b0 = 0.5 * (1.0 - cosW0); b1 = 1.0 - cosW0;    b2 = b0;  break;
        case Type::highPass: b0 = 0.5 * (1.0 + cosW0); b1 = -(1.0 + cosW0); b2 = b0;  break;
        // The all-pass numerator mirrors its denominator, so b2 equals a0.
        case Type::allPass:  b0 = 1.0 - alpha;         b1 = -2.0 * cosW0;   b2 = a0;  break;
    }

    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 = -2.0 * cosW0 / a0;
    a2 = (1.0 - alpha) / a0;
}

void Biquad::process (std::vector<double>& signal) const noexcept
{
    // The state starts at zero on each call, so successive calls on pieces of one signal do not
    // continue from each other.
    double s1 = 0.0, s2 = 0.0;

    for (auto& x : signal)
    {
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        x = y;
    }
}
