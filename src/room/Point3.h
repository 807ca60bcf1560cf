#pragma once

namespace halcyra
{

/** A point in a room's own frame, in metres: x and y span the floor plan, z is the
    height above the floor. */
struct Point3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

} // namespace halcyra
