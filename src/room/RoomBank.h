#pragma once

#include "Point3.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace halcyra
{

/** One measured room in memory: its box, the positions of its sources and of its
    measured microphone spots (grouped in height layers), its texts, one impulse
    response for every pair of source and microphone position, the level of each
    response and the room's reference level.

    The response of source s at microphone position p has the index
    k = s * numPositions + p; its samples are the irLength floats of irData starting
    at k * irLength (computed in 64 bits) and its level is irLevels[k].

    A bank is filled once by parseRoomBank() and never changed afterwards, so a loaded
    bank may be read from any thread without a lock. `loaded` tells a usable room from a
    default-constructed one.
*/
struct RoomBank
{
    bool loaded = false;
    int32_t sampleRate = 0;
    int32_t irLength = 0;
    int32_t numPositions = 0;
    int32_t numSources = 0;
    int32_t numHeights = 0;
    int32_t sampleFormat = 0;
    float speedOfSound = 0.0f;
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f, zMin = 0.0f, zMax = 0.0f;
    juce::String name;
    juce::String description;
    std::vector<Point3> micPositions;
    std::vector<Point3> sourcePositions;
    std::vector<int32_t> positionHeight;
    std::vector<float> heightValues;
    std::vector<float> irData;
    std::vector<float> irLevels;
    float referenceLevel = 1.0f;

    /** Index of the measured microphone position nearest to (x, y) in metres, over x
        and y only, among the positions of layer heightIndex; among all positions when
        that layer has none; -1 when the bank has no position or x or y is NaN. Ties go
        to the lowest index. Any thread; allocates nothing. */
    int findNearestPosition (float x, float y, int heightIndex) const noexcept;

    /** The first sample of response (source, position); the caller keeps the indices
        in range. */
    const float* getResponse (int sourceIndex, int positionIndex) const noexcept;

    /** The level of response (source, position). */
    float getResponseLevel (int sourceIndex, int positionIndex) const noexcept;

    /** Fills irLevels with the L2 norm of every response and sets referenceLevel to the
        upper median of the levels (1.0 when there is none or it is not positive).
        Called by the reader once the samples are in place. */
    void computeLevels();
};

} // namespace halcyra
