/*
 * Fits a distance power law for peak levels through two calibration points and evaluates it.
 */
#include "PeakCalibration.h"

#include <cmath>
#include <stdexcept>

PeakCalibration::PeakCalibration (double nearestDistance, double nearestPeak, double farthestDistance, double farthestPeak)
    : referenceDistance (nearestDistance), referencePeak (nearestPeak)
{
    if (! (nearestDistance > 0.0 && farthestDistance > nearestDistance && nearestPeak > 0.0 && farthestPeak > 0.0))
        throw std::invalid_argument ("peak calibration needs two distinct positive distances and positive peaks");

    // The exponent comes from the two points. For example, peaks 2 at 1 m and 0.5 at 4 m give ln 4
    // / ln 4 = 1, so peakAt(2) = 1.
    power = std::log (nearestPeak / farthestPeak) / std::log (farthestDistance / nearestDistance);
}

double PeakCalibration::peakAt (double distance) const noexcept
{
    return referencePeak * std::pow (distance / referenceDistance, -power);
}
