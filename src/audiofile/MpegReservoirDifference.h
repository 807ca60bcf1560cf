#pragma once

#include <array>

namespace halcyra
{

/** The bytes of libmpg123's two Layer III frame buffers that may hold something else
    in one decoding of a stream than in another (a move's against reading from the
    start), as offsets from where each buffer's frame body begins: the reservoir a
    frame brings in lies before 0, its side information and main data from 0 on.

    At first every byte may differ. A frame's body is the same in both, and a buffer
    is never read past the body in it, so the buffer a frame takes differs from 0 on
    in nothing. The rest is told by the caller: the bytes one decoding writes and the
    other does not, and the reservoir both copy alike from the buffer before.

    Never allocates; it may count more bytes as differing than do, never fewer. Any
    thread, one at a time. */
class MpegReservoirDifference final
{
public:
    /** The next frame takes the buffer that the frame before the last one left. */
    void takeNextBuffer();

    /** Bytes [from, to) of the current buffer may differ. */
    void mark (int from, int to);

    /** Both decodings copy the `bytes` before offset `end` of the buffer before into
        the `bytes` before offset `to` of the current one. */
    void copyFromBufferBefore (int to, int bytes, int end);

    /** Whether any of bytes [from, to) of the current buffer may differ. */
    bool differs (int from, int to) const;

    /** Forgets what may differ below `offset` in both buffers, where nothing reads. */
    void forgetBelow (int offset);

    /** Whether nothing in either buffer may differ. */
    bool isEmpty() const;

private:
    /** Disjoint ranges in ascending order; where they run out of room, two are joined
        with what lies between. */
    class Ranges
    {
    public:
        Ranges();

        void add (int from, int to);
        void remove (int from, int to);
        bool overlaps (int from, int to) const;
        bool isEmpty() const   { return count == 0; }

        struct Range
        {
            int from, to;
        };

        const Range* begin() const   { return ranges.data(); }
        const Range* end() const     { return ranges.data() + count; }

    private:
        static constexpr int room = 16;
        std::array<Range, room + 1> ranges {};
        int count = 0;
    };

    Ranges buffers[2];
    int current = 0;
};

} // namespace halcyra
