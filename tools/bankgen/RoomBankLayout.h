#pragma once

#include "Vec3.h"

#include <string>
#include <vector>

/**
    Everything about the built-in room bank except its impulse responses:
    stream parameters, room bounds, names and the measurement geometry.

    Coordinates are stored as the single-precision values that go into the
    file, so the simulation sees exactly the geometry a reader of the bank
    will reconstruct.
*/
struct RoomBankLayout
{
    struct Point
    {
        float x, y, z;

        Vec3 toVec3() const noexcept   { return { double (x), double (y), double (z) }; }
    };

    int sampleRate = 0;
    int irLength = 0;
    float speedOfSound = 0.0f;
    Point roomMin {}, roomMax {};

    std::string name;
    std::string description;

    std::vector<Point> micPositions;
    std::vector<Point> sourcePositions;

    /** One layer index per mic position, and the height of each layer. */
    std::vector<int> heightLayerOfMic;
    std::vector<float> layerHeights;

    int numPositions() const noexcept     { return (int) micPositions.size(); }
    int numSources() const noexcept       { return (int) sourcePositions.size(); }
    int numResponses() const noexcept     { return numPositions() * numSources(); }

    /** Responses are source-major: response k is source k / numPositions at mic k % numPositions. */
    int responseIndex (int source, int position) const noexcept   { return source * numPositions() + position; }

    Vec3 roomSize() const noexcept        { return roomMax.toVec3() - roomMin.toVec3(); }

    /** Direct source-to-mic distance of a response, in metres. */
    double directDistance (int responseIndex) const;

    /** The dEchorate room with ceiling and all four walls reflective. */
    static RoomBankLayout createBuiltInRoom();
};
