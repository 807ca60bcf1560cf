#include "OctaveBandSplitter.h"

#include "Biquad.h"

#include <cstddef>
#include <utility>

namespace
{
    // A Linkwitz-Riley section is a Butterworth filter applied twice; its low
    // and high outputs sum to the Butterworth all-pass of the same frequency.
    void linkwitzRiley (Biquad::Type type, double frequency, double sampleRate, std::vector<double>& signal)
    {
        const Biquad section (type, frequency, sampleRate, Biquad::butterworthQ);
        section.process (signal);
        section.process (signal);
    }
}

OctaveBandSplitter::OctaveBandSplitter (double rate, std::vector<double> frequencies)
    : sampleRate (rate), crossovers (std::move (frequencies))
{
}

std::vector<std::vector<double>> OctaveBandSplitter::split (const std::vector<double>& input) const
{
    std::vector<std::vector<double>> bands ((size_t) numBands());
    std::vector<double> rest = input;

    // Peel bands off from the top; the remainder feeds the next lower crossover.
    for (int i = (int) crossovers.size() - 1; i >= 0; --i)
    {
        const double frequency = crossovers[(size_t) i];
        auto& band = bands[(size_t) i + 1];

        band = rest;
        linkwitzRiley (Biquad::Type::highPass, frequency, sampleRate, band);
        linkwitzRiley (Biquad::Type::lowPass, frequency, sampleRate, rest);

        const Biquad allPass (Biquad::Type::allPass, frequency, sampleRate, Biquad::butterworthQ);

        for (size_t higher = (size_t) i + 2; higher < bands.size(); ++higher)
            allPass.process (bands[higher]);
    }

    bands[0] = std::move (rest);
    return bands;
}
