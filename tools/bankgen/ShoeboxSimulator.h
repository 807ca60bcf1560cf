#pragma once

#include "AirAbsorption.h"
#include "Biquad.h"
#include "ImageSourceModel.h"
#include "LateReverbTail.h"
#include "Vec3.h"

#include <cstdint>
#include <vector>

/**
    Room impulse responses of the built-in shoebox: ceiling and four walls
    reflective, floor absorptive. The early part comes from the image method;
    from 30 ms on it is cross-faded into a diffuse tail with the room's octave-band
    reverberation times, extended above 4 kHz by air absorption. Both parts
    carry the source's low-frequency roll-off.

    The returned pressure is for a point source whose direct sound has unit
    amplitude at 1 m; sample 0 is the moment the source fires.
*/
class ShoeboxSimulator
{
public:
    ShoeboxSimulator (Vec3 roomSize, double speedOfSound, double sampleRate, int responseLength);

    /**
        Simulates one source/mic pair. The seed selects the tail's noise, so
        equal seeds give identical responses. Safe to call from several threads.
    */
    std::vector<double> simulate (const Vec3& source, const Vec3& mic, std::uint64_t seed) const;

    /** Reverberation time of each tail band in seconds, lowest band first. */
    std::vector<double> bandReverbTimes() const;

private:
    double sampleRate;
    int responseLength;
    AirAbsorption air;
    std::vector<double> bandDecayRates;
    Biquad sourceResponse;
    ImageSourceModel imageSources;
    LateReverbTail tail;
};
