#pragma once

/**
    Atmospheric sound absorption after ISO 9613-1 (pure-tone attenuation by
    classical absorption plus oxygen and nitrogen relaxation).
*/
class AirAbsorption
{
public:
    /** Air at the given temperature (degrees Celsius), relative humidity (%) and standard pressure. */
    AirAbsorption (double temperatureCelsius, double relativeHumidityPercent);

    /** Level attenuation in dB per metre at the given frequency in Hz. */
    double attenuationDbPerMetre (double frequency) const noexcept;

    /** Amplitude decay rate in nepers per second for sound travelling at the given speed. */
    double decayRate (double frequency, double speedOfSound) const noexcept;

    /**
        The frequency at which a path of the given length has lost 3 dB to the air,
        limited to maxFrequency. Attenuation rises monotonically with frequency,
        so this is the bandwidth the air leaves a reflection that travelled that far.
    */
    double bandwidthAfter (double pathLength, double maxFrequency) const noexcept;

private:
    double temperatureRatio = 1.0;   // T / 293.15 K
    double oxygenRelaxation = 0.0;   // Hz
    double nitrogenRelaxation = 0.0; // Hz
    double classicalTerm = 0.0, oxygenStrength = 0.0, nitrogenStrength = 0.0;
};
