/*
 * Builds the early room response by listing mirror images of the source one axis at a time and
 * then combining them. axisImages returns, for each axis, every image offset within reach together
 * with the reflection gain picked up along that axis. render crosses the three lists, drops images
 * beyond reach, and adds one band-limited impulse per image, weighted by 1/r and narrowed by air
 * absorption over its path.
 */
#include "ImageSourceModel.h"

#include <cmath>
#include <cstdlib>

ImageSourceModel::ImageSourceModel (Vec3 size, Surfaces s, double c, double rate, const AirAbsorption& a)
    : roomSize (size), surfaces (s), speedOfSound (c), sampleRate (rate), air (a), impulse (rate)
{
}

std::vector<ImageSourceModel::AxisImage> ImageSourceModel::axisImages (double source, double mic, double length,
                                                                       double lowFactor, double highFactor, double reach)
{
    // Along one axis the images sit at (1 - 2u) * source + 2nL. Image (n, u) has
    // met the wall at 0 |n - u| times and the wall at L |n| times.
    std::vector<AxisImage> images;
    // Each step of n moves the image by 2L, so this many steps cover the reach with one to spare.
    // For example, reach 21 m and L 5.741 m give ceil(1.83) + 1 = 3, so n runs from -3 to 3 and 14
    // candidates are tested.
    const int maxOrder = (int) std::ceil (reach / (2.0 * length)) + 1;

    for (int n = -maxOrder; n <= maxOrder; ++n)
    {
        for (int u = 0; u <= 1; ++u)
        {
            // u = 1 mirrors the source in the wall at 0. For example, n = 0, u = 1 puts the image
            // at -source with a single bounce, so its gain is lowFactor.
            const double offset = (u == 0 ? source : -source) + 2.0 * n * length - mic;

            if (std::abs (offset) <= reach)
                images.push_back ({ offset, std::pow (lowFactor, std::abs (n - u)) * std::pow (highFactor, std::abs (n)) });
        }
    }

    return images;
}

void ImageSourceModel::render (const Vec3& source, const Vec3& mic, double maxTime, std::vector<double>& buffer) const
{
    const double reach = maxTime * speedOfSound;
    const auto xs = axisImages (source.x, mic.x, roomSize.x, surfaces.wallXMin, surfaces.wallXMax, reach);
    const auto ys = axisImages (source.y, mic.y, roomSize.y, surfaces.wallYMin, surfaces.wallYMax, reach);
    const auto zs = axisImages (source.z, mic.z, roomSize.z, surfaces.floor, surfaces.ceiling, reach);

    const double samplesPerMetre = sampleRate / speedOfSound;

    for (const auto& ix : xs)
    {
        for (const auto& iy : ys)
        {
            const double horizontal2 = ix.offset * ix.offset + iy.offset * iy.offset;

            // If the horizontal offset alone is out of reach, no z image can bring it back, so the
            // whole inner loop is skipped.
            if (horizontal2 > reach * reach)
                continue;

            for (const auto& iz : zs)
            {
                const double distance = std::sqrt (horizontal2 + iz.offset * iz.offset);

                if (distance > reach)
                    continue;

                const double amplitude = ix.gain * iy.gain * iz.gain / distance;
                const double cutoff = air.bandwidthAfter (distance, impulse.maxCutoff());
                // distance * samplesPerMetre is the fractional arrival sample. At 48 kHz and 343
                // m/s, a 3.43 m path lands on sample 480.
                impulse.add (buffer, distance * samplesPerMetre, amplitude, cutoff);
            }
        }
    }
}
