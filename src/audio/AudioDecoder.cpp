/*
 * Picks a decoder for an audio stream by identifying its container first and then handing the same
 * stream and the identification to the decoder for that kind. If the container is not recognised,
 * the result is nullptr.
 */
#include "AudioDecoder.h"

#include "AudioContainer.h"
#include "FlacDecoder.h"
#include "MpegDecoder.h"
#include "SndfileDecoder.h"
#include "VorbisDecoder.h"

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

    // Reached only when kind holds a value other than the four cases.
    return nullptr;
}

} // namespace halcyra
