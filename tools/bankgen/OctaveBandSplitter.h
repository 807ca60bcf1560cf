#pragma once

#include <vector>

/**
    Splits a signal into adjacent bands with a tree of fourth-order
    Linkwitz-Riley crossovers. Every band is passed through the all-pass
    sections of the crossovers it did not go through, so the bands always sum
    to one common all-pass version of the input: scaling all bands alike
    changes nothing but the phase, and band gains can be set independently
    without notches at the crossover points.
*/
class OctaveBandSplitter
{
public:
    /** Crossover frequencies in Hz, strictly ascending and below Nyquist. */
    OctaveBandSplitter (double sampleRate, std::vector<double> crossoverFrequencies);

    int numBands() const noexcept   { return (int) crossovers.size() + 1; }

    /** Returns numBands() signals the length of the input, lowest band first. */
    std::vector<std::vector<double>> split (const std::vector<double>& input) const;

private:
    double sampleRate;
    std::vector<double> crossovers;
};
