#pragma once

#include <cstdint>

/**
    Seeded xoshiro256** generator with its own uniform and Gaussian
    conversions, so a given seed yields the same sequence with any standard
    library (std:: distributions are implementation-defined).
*/
class DeterministicRandom
{
public:
    explicit DeterministicRandom (std::uint64_t seed) noexcept;

    std::uint64_t nextBits() noexcept;

    /** Uniform in the open interval (0, 1). */
    double nextUniform() noexcept;

    /** Standard normal deviate (Box-Muller). */
    double nextGaussian() noexcept;

private:
    std::uint64_t state[4];
    double spareGaussian = 0.0;
    bool hasSpare = false;
};
