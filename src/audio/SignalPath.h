#pragma once

#include "RoomBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The steps that the live signal path (processBlock and its position feed) and the
    offline render share, written once so that the two give the same samples. Any
    thread; nothing here allocates. */
namespace halcyra::SignalPath
{
    /** The gain of an output trim in decibels; at or below -100 dB the output is silent
        rather than merely very quiet. */
    inline float trimGain (float trimDb) noexcept
    {
        constexpr float silenceTrimDb = -100.0f;
        return trimDb > silenceTrimDb ? std::pow (10.0f, trimDb * 0.05f) : 0.0f;
    }

    /** out = (wetShare x wet + (1 - wetShare) x dry) x gain, sample by sample; out may be
        dry itself. */
    inline void mixAndTrim (float* out, const float* dry, const float* wet, float wetShare, float gain, int n) noexcept
    {
        const auto dryShare = 1.0f - wetShare;

        for (int i = 0; i < n; ++i)
            out[i] = (wetShare * wet[i] + dryShare * dry[i]) * gain;
    }

    /** The point in metres, on the floor plan (z is 0), at fractions u and v (each held
        to 0..1) of the room's box. */
    inline Point3 pointInBox (const RoomBank& room, float u, float v) noexcept
    {
        return { (room.xMax - room.xMin) * juce::jlimit (0.0f, 1.0f, u) + room.xMin,
                 (room.yMax - room.yMin) * juce::jlimit (0.0f, 1.0f, v) + room.yMin,
                 0.0f };
    }
}
