#pragma once

/**
    Absolute level of the bank: the physical peak amplitude of a response as a
    power law of its source-to-mic distance, peak = A * d^-p, pinned to given
    peaks at the nearest and the farthest pair. Simulated responses are
    normalised to their own peak and then given this one, so the level falls
    smoothly and strictly with distance whatever the reflections do to the
    simulated peaks.
*/
class PeakCalibration
{
public:
    /** Both distances and peaks positive, nearestDistance < farthestDistance. */
    PeakCalibration (double nearestDistance, double nearestPeak, double farthestDistance, double farthestPeak);

    double peakAt (double distance) const noexcept;

private:
    double referenceDistance, referencePeak, power;
};
