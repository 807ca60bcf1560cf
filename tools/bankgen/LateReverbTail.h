#pragma once

#include "Biquad.h"
#include "OctaveBandSplitter.h"

#include <cstdint>
#include <vector>

/**
    Diffuse late reverberation: Gaussian noise split into bands, each decaying
    exponentially at its own rate, cross-faded in over the end of an early
    response. Each band is scaled so that its energy over the cross-fade equals
    the early response's energy in the same band over the same interval, so
    the level and spectrum carry on through the hand-over.
*/
class LateReverbTail
{
public:
    /**
        decayRates holds one amplitude decay rate (nepers per second) per band
        of the splitter built from crossoverFrequencies, lowest band first.
        The cross-fade runs from fadeStart to fadeEnd seconds. The noise is
        coloured by sourceResponse, which should be whatever the early part has
        been filtered with, so that both share the source's spectrum within
        each band.
    */
    LateReverbTail (double sampleRate, std::vector<double> crossoverFrequencies,
                    std::vector<double> decayRates, double fadeStart, double fadeEnd,
                    Biquad sourceResponse);

    /**
        Cross-fades the response into a tail made from the given seed. The
        response must hold the complete early part up to the end of the fade;
        samples before the fade are left alone, samples after it become tail.
    */
    void apply (std::vector<double>& response, std::uint64_t seed) const;

private:
    std::vector<double> bandEnergiesOverFade (const std::vector<std::vector<double>>& bands) const;

    double sampleRate;
    OctaveBandSplitter splitter;
    std::vector<double> decayRates;
    Biquad sourceResponse;
    int fadeStartSample, fadeEndSample;
};
