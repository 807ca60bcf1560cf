/*
 * Makes a diffuse tail from seeded Gaussian noise and cross-fades it into an early response. The
 * constructor checks that there is one decay rate per band and converts the fade times to samples.
 * apply first measures the early response's energy per band over the fade. It then colours and
 * splits the noise, decays each band from the fade start, and scales each band to that energy.
 * Finally it blends the two with equal-power fades and replaces everything after the fade with
 * tail.
 */
#include "LateReverbTail.h"

#include "DeterministicRandom.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace
{
    constexpr double halfPi = 1.57079632679489661923;
}

LateReverbTail::LateReverbTail (double rate, std::vector<double> crossoverFrequencies,
                                std::vector<double> rates, double fadeStart, double fadeEnd,
                                Biquad source)
    : sampleRate (rate),
      splitter (rate, std::move (crossoverFrequencies)),
      decayRates (std::move (rates)),
      sourceResponse (source),
      fadeStartSample ((int) std::lround (fadeStart * rate)),
      fadeEndSample ((int) std::lround (fadeEnd * rate))
{
    if ((int) decayRates.size() != splitter.numBands())
        throw std::invalid_argument ("one decay rate per band is needed");

    if (fadeStartSample < 0 || fadeEndSample <= fadeStartSample)
        throw std::invalid_argument ("the cross-fade must have positive length");
}

std::vector<double> LateReverbTail::bandEnergiesOverFade (const std::vector<std::vector<double>>& bands) const
{
    std::vector<double> energies;

    for (const auto& band : bands)
    {
        double sum = 0.0;

        // Reads only samples fadeStartSample to fadeEndSample - 1, so each band must be at least
        // fadeEndSample long; the length check in apply ensures this.
        for (int n = fadeStartSample; n < fadeEndSample; ++n)
            sum += band[(size_t) n] * band[(size_t) n];

        energies.push_back (sum);
    }

    return energies;
}

void LateReverbTail::apply (std::vector<double>& response, std::uint64_t seed) const
{
    const size_t length = response.size();

    if ((int) length <= fadeEndSample)
        throw std::invalid_argument ("the response is shorter than the cross-fade");

    // Only the part up to the end of the fade is analysed: anything later in
    // the early response is incomplete and gets faded out anyway.
    const std::vector<double> earlyHead (response.begin(), response.begin() + fadeEndSample);
    const auto earlyEnergies = bandEnergiesOverFade (splitter.split (earlyHead));

    DeterministicRandom random (seed);
    std::vector<double> noise (length);

    for (auto& x : noise)
        x = random.nextGaussian();

    // Colouring the noise before the split gives it the same source spectrum as the early part
    // inside each band, so the energy match below compares like with like.
    sourceResponse.process (noise);

    auto bands = splitter.split (noise);

    for (size_t b = 0; b < bands.size(); ++b)
    {
        // This is the per-sample factor of the amplitude decay. For example, 9.21 nepers/s at 48
        // kHz gives about 0.999808, which falls to 1/1000 after 0.75 s.
        const double perSample = std::exp (-decayRates[b] / sampleRate);
        double envelope = 1.0;

        // The envelope is 1 at the fade start, so the level is set there by the matching below;
        // noise before the fade is never used.
        for (size_t n = (size_t) fadeStartSample; n < length; ++n)
        {
            bands[b][n] *= envelope;
            envelope *= perSample;
        }
    }

    const auto tailEnergies = bandEnergiesOverFade (bands);
    std::vector<double> tail (length, 0.0);

    for (size_t b = 0; b < bands.size(); ++b)
    {
        // Equal energy needs an amplitude gain equal to the square root of the energy ratio; for
        // example, early 4 and tail 1 give a gain of 2. A band with no tail energy contributes
        // nothing rather than dividing by zero.
        const double gain = tailEnergies[b] > 0.0 ? std::sqrt (earlyEnergies[b] / tailEnergies[b]) : 0.0;

        for (size_t n = (size_t) fadeStartSample; n < length; ++n)
            tail[n] += gain * bands[b][n];
    }

    // Early part and tail are uncorrelated, so equal-power fades keep the
    // expected energy constant through the hand-over.
    const double fadeLength = double (fadeEndSample - fadeStartSample);

    for (int n = fadeStartSample; n < fadeEndSample; ++n)
    {
        // progress runs from 0 at the fade start towards 1. For a fade from sample 1440 to 2880,
        // sample 2160 gives 0.5, and both weights are about 0.707, whose squares sum to 1.
        const double progress = double (n - fadeStartSample) / fadeLength;
        auto& y = response[(size_t) n];
        y = y * std::cos (halfPi * progress) + tail[(size_t) n] * std::sin (halfPi * progress);
    }

    // Past the fade the response is pure tail, so any image energy rendered after fadeEnd is
    // discarded.
    std::copy (tail.begin() + fadeEndSample, tail.end(), response.begin() + fadeEndSample);
}
