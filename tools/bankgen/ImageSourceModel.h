#pragma once

#include "AirAbsorption.h"
#include "BandLimitedImpulse.h"
#include "Vec3.h"

#include <vector>

/**
    Early part of a shoebox room response by the Allen-Berkley image method.

    Every image of the source within reach contributes one band-limited
    impulse at its exact (fractional) arrival time, with amplitude equal to the
    product of the pressure reflection factors of the surfaces it bounced off
    times 1/r spherical spreading, and a bandwidth narrowed by the air
    absorption over its path. The direct sound is the image of order zero.
*/
class ImageSourceModel
{
public:
    /** Pressure reflection factors of the six surfaces, frequency independent. */
    struct Surfaces
    {
        double wallXMin, wallXMax, wallYMin, wallYMax, floor, ceiling;
    };

    ImageSourceModel (Vec3 roomSize, Surfaces surfaces, double speedOfSound, double sampleRate,
                      const AirAbsorption& air);

    /**
        Adds all images arriving no later than maxTime seconds into the buffer,
        whose sample 0 is the moment the source fires. Source and mic must lie
        inside the room, whose corner is at the origin.
    */
    void render (const Vec3& source, const Vec3& mic, double maxTime, std::vector<double>& buffer) const;

private:
    struct AxisImage
    {
        double offset; // image coordinate minus mic coordinate
        double gain;   // product of the reflection factors met along this axis
    };

    static std::vector<AxisImage> axisImages (double source, double mic, double length,
                                              double lowFactor, double highFactor, double reach);

    Vec3 roomSize;
    Surfaces surfaces;
    double speedOfSound, sampleRate;
    const AirAbsorption& air;
    BandLimitedImpulse impulse;
};
