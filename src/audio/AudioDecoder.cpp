#include "AudioDecoder.h"

#include "AudioContainer.h"
#include "FlacDecoder.h"
#include "MpegDecoder.h"
#include "SndfileDecoder.h"
#include "VorbisDecoder.h"

#include <vector>

namespace halcyra
{

std::unique_ptr<AudioDecoder> AudioDecoder::open (juce::InputStream& file)
{
    const auto container = AudioContainer::identify (file);

    if (! container.has_value())
        return nullptr;

    switch (container->kind)
    {
        case AudioContainer::Kind::waveOrAiff: return SndfileDecoder::open (file, *container);
        case AudioContainer::Kind::flac:       return FlacDecoder::open (file, *container);
        case AudioContainer::Kind::oggVorbis:  return VorbisDecoder::open (file, *container);
        case AudioContainer::Kind::mpeg:       return MpegDecoder::open (file, *container);
    }

    return nullptr;
}

juce::int64 AudioDecoder::measureLength (juce::int64 largest)
{
    // Counting reads this many samples at a time, whatever the channel count.
    constexpr int countingSamples = 16384;

    const auto channels = juce::jmax (1, numChannels);
    const auto countingFrames = juce::jmax (1, countingSamples / channels);
    std::vector<float> frames ((size_t) countingFrames * (size_t) channels);

    const auto holds = [&] (juce::int64 frame) { return seek (frame) && read (frames.data(), 1) == 1; };
    const auto endsAt = [&] (juce::int64 length) { return length > 0 && seek (length - 1) && read (frames.data(), 2) == 1; };

    if (claimIsCounted && claimedLength >= 0)
        return claimedLength;

    // The usual case, a true claim, costs one move and one frame.
    if (claimedLength > 0 && endsAt (claimedLength))
        return claimedLength;

    if (! holds (0))
        return 0;

    // The end lies after lo, a frame the file holds, and at or before hi, one it does
    // not: below a claim that is too long, else found by doubling from the claim.
    juce::int64 lo = 0, hi = 0;

    if (claimedLength > 1 && ! holds (claimedLength - 1))
    {
        hi = claimedLength - 1;
    }
    else
    {
        lo = juce::jmax (juce::int64 { 0 }, claimedLength - 1);

        for (hi = juce::jmax (juce::int64 { 1 }, lo * 2); holds (hi); hi *= 2)
        {
            lo = hi;

            if (lo >= largest)
                return lo + 1;
        }
    }

    while (hi - lo > 1)
    {
        const auto middle = lo + (hi - lo) / 2;
        (holds (middle) ? lo : hi) = middle;
    }

    if (endsAt (lo + 1))
        return lo + 1;

    // The decoder cannot be moved to where the end is (no decoder seeks past its own
    // idea of the length), or its moves and its reading disagree: count on from near
    // the end where it can get there, else from the last frame found, else from the
    // start.
    auto from = seekNearTheEnd();

    if (from <= lo)
        from = seek (lo) ? lo : seek (0) ? 0 : -1;

    if (from < 0)
        return 0;

    auto length = from;

    for (int got; length <= largest && (got = read (frames.data(), countingFrames)) > 0;)
        length += got;

    return length;
}

} // namespace halcyra
