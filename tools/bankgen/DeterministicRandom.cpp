/*
 * Generates a reproducible pseudo-random stream from a 64-bit seed. It scrambles four 64-bit state
 * words on each call, makes uniform doubles from the top 53 bits, and makes Gaussians two at a
 * time.
 */
#include "DeterministicRandom.h"

#include <cmath>

namespace
{
    std::uint64_t rotateLeft (std::uint64_t x, int k) noexcept
    {
        // k must lie in 1..63, which the calls with 7 and 45 keep, because a shift by 64 is
        // undefined.
        return (x << k) | (x >> (64 - k));
    }

    std::uint64_t splitMix64 (std::uint64_t& x) noexcept
    {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
}

DeterministicRandom::DeterministicRandom (std::uint64_t seed) noexcept
{
    // SplitMix64 expands the seed so that nearby seeds give unrelated streams.
    for (auto& word : state)
        word = splitMix64 (seed);
}

std::uint64_t DeterministicRandom::nextBits() noexcept
{
    const std::uint64_t result = rotateLeft (state[1] * 5, 7) * 9;
    const std::uint64_t t = state[1] << 17;

    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= t;
    state[3] = rotateLeft (state[3], 45);

    return result;
}

double DeterministicRandom::nextUniform() noexcept
{
    // The +0.5 keeps results strictly inside (0, 1): bits of 0 map to 2^-54, so the logarithm in
    // nextGaussian stays finite.
    return (double (nextBits() >> 11) + 0.5) * 0x1.0p-53;
}

double DeterministicRandom::nextGaussian() noexcept
{
    if (hasSpare)
    {
        hasSpare = false;
        return spareGaussian;
    }

    constexpr double twoPi = 6.28318530717958647692;
    const double radius = std::sqrt (-2.0 * std::log (nextUniform()));
    const double angle = twoPi * nextUniform();

    // Each pair of uniforms yields two normals, and the sine one is kept for the next call.
    spareGaussian = radius * std::sin (angle);
    hasSpare = true;
    return radius * std::cos (angle);
}
