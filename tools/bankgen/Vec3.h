#pragma once

#include <cmath>

/** A point or displacement in room coordinates, in metres. */
struct Vec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    Vec3 operator- (const Vec3& other) const noexcept   { return { x - other.x, y - other.y, z - other.z }; }
    double length() const noexcept                        { return std::sqrt (x * x + y * y + z * z); }
};

/** Straight-line distance between two points, in metres. */
inline double distanceBetween (const Vec3& a, const Vec3& b) noexcept
{
    return (a - b).length();
}
