/*
 * Keeps, for each of libmpg123's two buffers, a short sorted list of byte ranges that may differ
 * between two decodings, and switches between the lists as frames take buffers in turn. A new
 * buffer drops its ranges from 0 on, mark adds ranges, a copy carries the buffer before's ranges
 * into the reservoir before 0, and forgetBelow trims what nothing reads. A list that runs out of
 * room widens one range over a gap rather than dropping any, so it only ever overcounts.
 */
#include "MpegReservoirDifference.h"

#include <algorithm>
#include <limits>

namespace halcyra
{

namespace
{
    // Farther than any offset in a buffer: what may differ at first.
    constexpr int farthest = std::numeric_limits<int>::max() / 2;
}

MpegReservoirDifference::Ranges::Ranges()
{
    // Every offset a buffer can have lies inside this one range.
    ranges[0] = { -farthest, farthest };
    count = 1;
}

void MpegReservoirDifference::Ranges::add (int from, int to)
{
    if (from >= to)
        return;

    // Count is at most room before this, so the one spare slot always takes the new range.
    ranges[(size_t) count++] = { from, to };
    std::sort (ranges.begin(), ranges.begin() + count, [] (const Range& a, const Range& b) { return a.from < b.from; });

    auto kept = 0;

    for (int i = 1; i < count; ++i)
    {
        // Touching ranges join too: [0, 4) and [4, 9) become [0, 9).
        if (ranges[(size_t) i].from <= ranges[(size_t) kept].to)
            ranges[(size_t) kept].to = std::max (ranges[(size_t) kept].to, ranges[(size_t) i].to);
        else
            ranges[(size_t) ++kept] = ranges[(size_t) i];
    }

    count = kept + 1;

    // At most one range too many is possible here, so one join is enough.
    if (count <= room)
        return;

    // Joining the two nearest ranges counts the fewest bytes more as differing.
    auto nearest = 0;

    // The gaps are differences of offsets within plus or minus farthest, which stay within int.
    for (int i = 1; i + 1 < count; ++i)
        if (ranges[(size_t) i + 1].from - ranges[(size_t) i].to < ranges[(size_t) nearest + 1].from - ranges[(size_t) nearest].to)
            nearest = i;

    ranges[(size_t) nearest].to = ranges[(size_t) nearest + 1].to;
    // Moves the ranges after the joined pair down one slot to close the hole.
    std::copy (ranges.begin() + nearest + 2, ranges.begin() + count, ranges.begin() + nearest + 1);
    --count;
}

void MpegReservoirDifference::Ranges::remove (int from, int to)
{
    if (from >= to)
        return;

    // Rebuilt through add from a copy, so a split that leaves one range too many joins the nearest
    // two again.
    const auto before = *this;
    count = 0;

    for (const auto& range : before)
    {
        if (range.to <= from || range.from >= to)
        {
            add (range.from, range.to);
            continue;
        }

        // The pieces either side of [from, to); add drops whichever comes out empty.
        add (range.from, std::min (range.to, from));
        add (std::max (range.from, to), range.to);
    }
}

bool MpegReservoirDifference::Ranges::overlaps (int from, int to) const
{
    return std::any_of (begin(), end(), [from, to] (const Range& range) { return range.from < to && range.to > from; });
}

void MpegReservoirDifference::takeNextBuffer()
{
    current = 1 - current;
    // Offsets below 0 stay, since the reservoir a frame brings in lies there.
    buffers[current].remove (0, farthest);
}

void MpegReservoirDifference::mark (int from, int to)
{
    buffers[current].add (from, to);
}

void MpegReservoirDifference::copyFromBufferBefore (int to, int bytes, int end)
{
    auto& destination = buffers[current];
    const auto& source = buffers[1 - current];
    // For example, with to 0, bytes 100 and end 300, a source range [250, 280) lands at [-50,
    // -20); source ranges outside [200, 300) come out empty and add drops them.
    destination.remove (to - bytes, to);

    for (const auto& range : source)
        destination.add (std::max (range.from, end - bytes) + to - end, std::min (range.to, end) + to - end);
}

bool MpegReservoirDifference::differs (int from, int to) const
{
    return buffers[current].overlaps (from, to);
}

void MpegReservoirDifference::forgetBelow (int offset)
{
    for (auto& buffer : buffers)
        buffer.remove (-farthest, offset);
}

bool MpegReservoirDifference::isEmpty() const
{
    return buffers[0].isEmpty() && buffers[1].isEmpty();
}

} // namespace halcyra
