/*
 * Decodes WAV, RF64 and AIFF data through libsndfile's virtual I/O over the stream the container
 * opens, and accepts only integer and float subtypes. open reads the format once and keeps the
 * channels, rate, bits and length. reopen rewinds the stream and opens libsndfile afresh, and
 * fails where the channel count has changed. seek falls back on reopen where libsndfile cannot
 * reach the frame.
 */
#include "SndfileDecoder.h"

#include "FileBytes.h"

#include <sndfile.h>

namespace halcyra
{

namespace
{
    bool isOfferedFormat (int format)
    {
        const auto subtype = format & SF_FORMAT_SUBMASK;
        const auto isPcmOrFloat = subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_16
                               || subtype == SF_FORMAT_PCM_24 || subtype == SF_FORMAT_PCM_32 || subtype == SF_FORMAT_FLOAT
                               || subtype == SF_FORMAT_DOUBLE;

        // Any other container type is refused, whatever its subtype.
        switch (format & SF_FORMAT_TYPEMASK)
        {
            case SF_FORMAT_WAV:
            case SF_FORMAT_WAVEX:
            case SF_FORMAT_RF64:
            case SF_FORMAT_AIFF:
                return isPcmOrFloat;
            default:
                return false;
        }
    }

    unsigned int bitsOf (int format)
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:  return 8;
            case SF_FORMAT_PCM_24:  return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:   return 32;
            case SF_FORMAT_DOUBLE:  return 64;
            // Of the subtypes isOfferedFormat accepts, only PCM_16 reaches here.
            default:                return 16;
        }
    }

    // libsndfile reaches the file only through these.
    using FileBytes::streamOf;

    sf_count_t streamLength (void* user)
    {
        // A stream whose length JUCE does not know reports a negative one, which is given to
        // libsndfile as 0.
        return juce::jmax (juce::int64 { 0 }, streamOf (user).getTotalLength());
    }

    sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
    {
        return FileBytes::seek (streamOf (user), offset, whence);
    }

    sf_count_t streamRead (void* destination, sf_count_t count, void* user)
    {
        return FileBytes::readUpTo (streamOf (user), destination, count);
    }

    sf_count_t streamTell (void* user)
    {
        return streamOf (user).getPosition();
    }

    // Files are only read, and libsndfile asks for a writer only in its writing modes.
    SF_VIRTUAL_IO streamIo { streamLength, streamSeek, streamRead, nullptr, streamTell };
}

SndfileDecoder::SndfileDecoder (std::unique_ptr<juce::InputStream> source)
    : stream (std::move (source))
{
}

SndfileDecoder::~SndfileDecoder()
{
    close();
}

std::unique_ptr<SndfileDecoder> SndfileDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    std::unique_ptr<SndfileDecoder> decoder (new SndfileDecoder (container.openStream (file)));
    SF_INFO info {};

    // A file of no channels is refused along with one whose format is not offered.
    if (! decoder->reopen (info) || ! isOfferedFormat (info.format) || info.channels < 1)
        return nullptr;

    // Set only after the first open, so the channel check in reopen applies to later opens.
    decoder->numChannels = info.channels;
    decoder->sampleRate = (double) info.samplerate;
    decoder->bitsPerSample = bitsOf (info.format);

    // The header is the walk's, sized to the audio there is.
    decoder->length = info.frames;
    return decoder;
}

void SndfileDecoder::close()
{
    if (file != nullptr)
        sf_close (file);

    file = nullptr;
}

bool SndfileDecoder::reopen (SF_INFO& info)
{
    close();
    // Each open starts from the stream's first byte, wherever earlier reading or a failed move
    // left it.
    stream->setPosition (0);
    file = sf_open_virtual (&streamIo, SFM_READ, &info, stream.get());

    // Opened afresh, the file is the one it was.
    if (file != nullptr && numChannels > 0 && info.channels != numChannels)
        close();

    return file != nullptr;
}

bool SndfileDecoder::reopen()
{
    SF_INFO info {};
    return reopen (info);
}

int SndfileDecoder::read (float* interleaved, int numFrames)
{
    if (file == nullptr || numFrames <= 0)
        return 0;

    // A negative count from libsndfile comes back as 0 frames.
    return (int) juce::jmax (sf_count_t { 0 }, sf_readf_float (file, interleaved, numFrames));
}

bool SndfileDecoder::seek (juce::int64 frame)
{
    // sf_seek must land on exactly the frame asked for, and a closed file is opened first; a
    // negative frame fails, after a reopen.
    if ((file != nullptr || reopen()) && frame >= 0 && sf_seek (file, frame, SEEK_SET) == frame)
        return true;

    // A file opened afresh stands at its start.
    return reopen() && frame == 0;
}

} // namespace halcyra
