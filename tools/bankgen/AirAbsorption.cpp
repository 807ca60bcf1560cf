/*
 * Precomputes the terms of the absorption formula for one temperature and humidity, so
 * attenuationDbPerMetre only has to evaluate one classical and two relaxation terms per frequency.
 * decayRate and bandwidthAfter are both built on attenuationDbPerMetre.
 */
#include "AirAbsorption.h"

#include <cmath>

AirAbsorption::AirAbsorption (double temperatureCelsius, double relativeHumidityPercent)
{
    const double kelvin = temperatureCelsius + 273.15;
    temperatureRatio = kelvin / 293.15;

    // Molar concentration of water vapour (%) from the saturation vapour pressure
    // at the triple-point-referenced temperature, at standard atmospheric pressure.
    const double saturationExponent = -6.8346 * std::pow (273.16 / kelvin, 1.261) + 4.6151;
    const double h = relativeHumidityPercent * std::pow (10.0, saturationExponent);

    // Both relaxation frequencies, in Hz, grow with humidity h, so damper air moves both
    // relaxation peaks upward.
    oxygenRelaxation = 24.0 + 4.04e4 * h * (0.02 + h) / (0.391 + h);
    nitrogenRelaxation = std::pow (temperatureRatio, -0.5)
                       * (9.0 + 280.0 * h * std::exp (-4.170 * (std::pow (temperatureRatio, -1.0 / 3.0) - 1.0)));

    const double relaxationScale = std::pow (temperatureRatio, -2.5);
    classicalTerm = 1.84e-11 * std::sqrt (temperatureRatio);
    oxygenStrength = relaxationScale * 0.01275 * std::exp (-2239.1 / kelvin);
    nitrogenStrength = relaxationScale * 0.1068 * std::exp (-3352.0 / kelvin);
}

double AirAbsorption::attenuationDbPerMetre (double f) const noexcept
{
    const double f2 = f * f;
    const double oxygen = oxygenStrength / (oxygenRelaxation + f2 / oxygenRelaxation);
    const double nitrogen = nitrogenStrength / (nitrogenRelaxation + f2 / nitrogenRelaxation);

    return 8.686 * f2 * (classicalTerm + oxygen + nitrogen);
}

double AirAbsorption::decayRate (double f, double speedOfSound) const noexcept
{
    // dB/m -> Np/m, times metres travelled per second.
    return attenuationDbPerMetre (f) / 8.686 * speedOfSound;
}

double AirAbsorption::bandwidthAfter (double pathLength, double maxFrequency) const noexcept
{
    constexpr double lossAtBandEdge = 3.0;

    // Attenuation rises with frequency, so if maxFrequency itself loses no more than 3 dB over the
    // path, the whole band survives.
    if (attenuationDbPerMetre (maxFrequency) * pathLength <= lossAtBandEdge)
        return maxFrequency;

    double low = 0.0, high = maxFrequency;

    // Bisection keeps low at a loss of at most 3 dB and high above it. Forty halvings of a 20 kHz
    // range leave an interval under 2e-8 Hz.
    for (int i = 0; i < 40; ++i)
    {
        const double mid = 0.5 * (low + high);
        (attenuationDbPerMetre (mid) * pathLength > lossAtBandEdge ? high : low) = mid;
    }

    return 0.5 * (low + high);
}
