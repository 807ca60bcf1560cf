#pragma once

#include <vector>

/**
    Places band-limited impulses at fractional sample positions: a
    Kaiser-windowed sinc, 32 taps wide, whose cut-off can be lowered per
    impulse to band-limit it further. The kernel has exactly unity gain at DC and is
    symmetric about the impulse position, so the arrival time is preserved
    exactly whatever the cut-off.
*/
class BandLimitedImpulse
{
public:
    BandLimitedImpulse (double sampleRate);

    /** Half the kernel length; an impulse touches samples within this distance of its position. */
    static constexpr int halfWidth = 16;

    /** Highest cut-off the kernel supports with a clean transition band below Nyquist. */
    double maxCutoff() const noexcept   { return maxCutoffHz; }

    /**
        Adds amplitude * kernel centred on the (fractional) sample position,
        with the given cut-off in Hz (clamped to maxCutoff()). Taps falling
        outside the buffer are dropped.
    */
    void add (std::vector<double>& buffer, double position, double amplitude, double cutoffHz) const;

private:
    double sampleRate;
    double maxCutoffHz;
};
