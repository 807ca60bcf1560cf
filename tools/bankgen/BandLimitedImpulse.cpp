#include "BandLimitedImpulse.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Sidelobes around -60 dB; over 32 taps the transition band is then about
    // 0.12 fs wide.
    constexpr double kaiserBeta = 6.0;

    double besselI0 (double x) noexcept
    {
        double sum = 1.0, term = 1.0;
        const double quarterX2 = 0.25 * x * x;

        for (int k = 1; k < 50 && term > 1.0e-17 * sum; ++k)
        {
            term *= quarterX2 / double (k * k);
            sum += term;
        }

        return sum;
    }
}

BandLimitedImpulse::BandLimitedImpulse (double rate)
    : sampleRate (rate),
      // At 0.4 fs the transition band ends short of Nyquist, and the first
      // pre-ringing lobe of an impulse stays below a quarter of its largest
      // sample at any fractional position, so its onset reads at the true
      // arrival time.
      maxCutoffHz (0.40 * rate)
{
}

void BandLimitedImpulse::add (std::vector<double>& buffer, double position, double amplitude, double cutoffHz) const
{
    const double bandwidth = 2.0 * std::min (cutoffHz, maxCutoffHz) / sampleRate; // fraction of the sample rate
    const int firstTap = (int) std::floor (position) - halfWidth + 1;

    std::array<double, 2 * halfWidth> taps {};
    double tapSum = 0.0;

    for (int i = 0; i < 2 * halfWidth; ++i)
    {
        const double offset = double (firstTap + i) - position;
        const double edge = offset / double (halfWidth);

        if (std::abs (edge) >= 1.0)
            continue;

        const double arg = pi * bandwidth * offset;
        const double sinc = std::abs (arg) < 1.0e-12 ? 1.0 : std::sin (arg) / arg;
        taps[(size_t) i] = sinc * besselI0 (kaiserBeta * std::sqrt (1.0 - edge * edge));
        tapSum += taps[(size_t) i];
    }

    // Normalising by the tap sum rather than analytically keeps the DC gain
    // exactly one for every fractional position and cut-off.
    const double gain = amplitude / tapSum;

    for (int i = 0; i < 2 * halfWidth; ++i)
    {
        const int n = firstTap + i;

        if (n >= 0 && n < (int) buffer.size())
            buffer[(size_t) n] += gain * taps[(size_t) i];
    }
}
