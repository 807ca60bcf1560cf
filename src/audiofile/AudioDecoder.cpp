/*
 * Picks the decoder for a file by the kind of container AudioContainer::identify finds in it.
 * Every decoder also gets the shared stream check and a skip that decodes and discards.
 */
#include "AudioDecoder.h"

#include "AudioContainer.h"
#include "ChannelMix.h"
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

bool AudioDecoder::isOfTheStream (double rate, int channels) const
{
    // Rates must match exactly, and channels must fit as ChannelMix allows: a 44100 Hz mono frame
    // belongs to a 44100 Hz stereo stream, but a 48000 Hz one does not.
    return rate == sampleRate && ChannelMix::exists (channels, numChannels);
}

juce::int64 AudioDecoder::skip (juce::int64 numFrames)
{
    constexpr int blockFrames = 4096;
    std::vector<float> block ((size_t) numChannels * blockFrames);
    juce::int64 frames = 0;

    while (frames < numFrames)
    {
        // Frames are decoded into a scratch block of numChannels × 4096 floats, so 10000 frames go
        // as 4096, 4096, then 1808.
        const auto wanted = (int) juce::jmin ((juce::int64) blockFrames, numFrames - frames);
        const auto got = read (block.data(), wanted);

        if (got <= 0)
            break;

        frames += got;
    }

    return frames;
}

} // namespace halcyra
