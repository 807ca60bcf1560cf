#include "ShoeboxSimulator.h"

#include <cmath>

namespace
{
    constexpr double ln1000 = 6.90775527898213705205; // 60 dB of energy decay, in nepers of amplitude

    // Octave bands 125 Hz .. 16 kHz, split halfway (geometrically) between centres.
    constexpr double lowestBandCentre = 125.0;
    constexpr int numBands = 8;

    // Reverberation times of the live configuration in the 500 Hz to 4 kHz
    // octaves, continued downwards at the same gentle rise per octave.
    constexpr double measuredReverbTimes[] = { 0.79, 0.77, 0.75, 0.73, 0.68, 0.81 };
    constexpr int numMeasuredBands = (int) (sizeof (measuredReverbTimes) / sizeof (measuredReverbTimes[0]));

    // Pressure reflection factors. The floor carries the absorber, so the image
    // decay is steep at first and then slows as the nearly horizontal paths take
    // over. Walls and ceiling are hard enough for that slowing decay to pass
    // through the reverberation times above around the hand-over to the tail.
    constexpr ImageSourceModel::Surfaces surfaces { 0.95, 0.95, 0.95, 0.95, 0.45, 0.92 };

    // The image method covers the first 60 ms; the tail fades in from 30 ms,
    // when reflections already arrive several per millisecond.
    constexpr double fadeStart = 0.030;
    constexpr double fadeEnd = 0.060;

    // Low-frequency roll-off of the source, as of a sealed-box loudspeaker.
    // No source radiates a static pressure; without the roll-off the
    // all-positive image impulses pile up a slowly varying offset under the
    // early response, which the tail matching would then carry on as a loud,
    // slowly decaying bottom octave.
    constexpr double sourceRollOffFrequency = 80.0;

    double bandCentre (int band)   { return lowestBandCentre * std::pow (2.0, band); }

    std::vector<double> crossoverFrequencies()
    {
        std::vector<double> frequencies;

        for (int band = 0; band + 1 < numBands; ++band)
            frequencies.push_back (bandCentre (band) * std::sqrt (2.0));

        return frequencies;
    }

    std::vector<double> decayRatesFor (const AirAbsorption& air, double speedOfSound)
    {
        std::vector<double> rates;

        for (int band = 0; band < numMeasuredBands; ++band)
            rates.push_back (ln1000 / measuredReverbTimes[band]);

        // Above the measured range the surfaces are taken to absorb as in the top
        // measured octave, and air absorption, which grows roughly with the square
        // of frequency, makes up the difference.
        const int top = numMeasuredBands - 1;
        const double surfaceRate = rates.back() - air.decayRate (bandCentre (top), speedOfSound);

        for (int band = numMeasuredBands; band < numBands; ++band)
            rates.push_back (surfaceRate + air.decayRate (bandCentre (band), speedOfSound));

        return rates;
    }
}

ShoeboxSimulator::ShoeboxSimulator (Vec3 roomSize, double c, double rate, int length)
    : sampleRate (rate),
      responseLength (length),
      air (20.0, 50.0),
      bandDecayRates (decayRatesFor (air, c)),
      sourceResponse (Biquad::Type::highPass, sourceRollOffFrequency, rate, Biquad::butterworthQ),
      imageSources (roomSize, surfaces, c, rate, air),
      tail (rate, crossoverFrequencies(), bandDecayRates, fadeStart, fadeEnd, sourceResponse)
{
}

std::vector<double> ShoeboxSimulator::simulate (const Vec3& source, const Vec3& mic, std::uint64_t seed) const
{
    std::vector<double> response ((size_t) responseLength, 0.0);

    // Images arriving just after the fade still leak kernel taps into it.
    const double imageReach = fadeEnd + BandLimitedImpulse::halfWidth / sampleRate;
    imageSources.render (source, mic, imageReach, response);

    sourceResponse.process (response);
    tail.apply (response, seed);
    return response;
}

std::vector<double> ShoeboxSimulator::bandReverbTimes() const
{
    std::vector<double> times;

    for (auto rate : bandDecayRates)
        times.push_back (ln1000 / rate);

    return times;
}
