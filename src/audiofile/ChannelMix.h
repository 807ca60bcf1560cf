#pragma once

namespace halcyra::ChannelMix
{

/** Whether a frame, or a chained stream's link, of `from` channels can be heard in a
    stream whose first frame has `to`: where the counts agree, a mono one on both sides
    of a stereo stream, a stereo one averaged for a mono stream. Any other pair has no
    mix, and the stream ends there. */
inline bool exists (int from, int to)
{
    return from == to || (from == 1 && to == 2) || (from == 2 && to == 1);
}

/** Sample i of the stream's channel ch, at its own level, from a frame of `from`
    channels that `exists` allows in a stream of `to`: frame[c][i] is the frame's
    sample of channel c, in units of which scale makes full scale 1. */
template <typename Frame>
float sample (const Frame& frame, int from, int to, int ch, int i, float scale)
{
    if (from == to)
        return (float) frame[ch][i] * scale;

    if (from == 1)
        return (float) frame[0][i] * scale;

    return ((float) frame[0][i] + (float) frame[1][i]) * (0.5f * scale);
}

} // namespace halcyra::ChannelMix
