#include "MpegDecoder.h"

#include "FileBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <mpg123.h>

namespace halcyra
{

namespace
{
    using FileBytes::streamOf;

    mpg123_ssize_t readBytes (void* source, void* dest, size_t count)
    {
        return FileBytes::readUpTo (streamOf (source), dest, (int64_t) count);
    }

    void allowFormats (mpg123_handle* handle, int channels)
    {
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        mpg123_format_none (handle);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], channels, MPG123_ENC_FLOAT_32);
    }

    off_t seekBytes (void* source, off_t offset, int whence)
    {
        return (off_t) FileBytes::seek (streamOf (source), offset, whence);
    }
}

MpegDecoder::MpegDecoder (std::unique_ptr<juce::InputStream> source)
    : stream (std::move (source))
{
}

MpegDecoder::~MpegDecoder()
{
    if (handle != nullptr)
        mpg123_delete (handle);
}

std::unique_ptr<MpegDecoder> MpegDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    std::unique_ptr<MpegDecoder> decoder (new MpegDecoder (container.openStream (file)));
    auto* handle = decoder->handle = mpg123_new (nullptr, nullptr);

    if (handle == nullptr)
        return nullptr;

    // Float samples at the stream's own rates, nothing resampled and nothing printed.
    // Decoding goes on past the end an Info header announces (the scan below finds the
    // real one).
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_FLOAT, 0.0);
    mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0.0);
    allowFormats (handle, MPG123_MONO | MPG123_STEREO);

    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_frameinfo2 frame {};

    if (mpg123_replace_reader_handle (handle, readBytes, seekBytes, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, decoder->stream.get()) != MPG123_OK
        || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
        || mpg123_info2 (handle, &frame) != MPG123_OK || frame.layer < 1 || frame.layer > 3 || channels < 1)
        return nullptr;

    // Frames stitched on with other channels are mixed to the first frame's.
    allowFormats (handle, channels == 1 ? MPG123_MONO : MPG123_STEREO);

    // A Xing or Info header's frame count is a claim: reading every frame header
    // replaces it with the count there is, and indexes the frames for moves.
    if (mpg123_scan (handle) != MPG123_OK)
        return nullptr;

    decoder->numChannels = channels;
    decoder->sampleRate = (double) rate;
    decoder->length = (juce::int64) mpg123_length (handle);

    // A stream libmpg123 found no length for is counted by decoding it.
    if (decoder->length < 0)
    {
        decoder->length = unmeasured;
        decoder->length = decoder->readToTheEnd();

        if (! decoder->seek (0))
            return nullptr;
    }

    return decoder;
}

int MpegDecoder::read (float* interleaved, int numFrames)
{
    const auto frameBytes = sizeof (float) * (size_t) numChannels;
    const auto wanted = (int) juce::jlimit (juce::int64 { 0 }, (juce::int64) numFrames, length - position);
    auto done = 0;

    while (done < wanted && ! ended)
    {
        size_t bytes = 0;
        const auto result = mpg123_read (handle, reinterpret_cast<unsigned char*> (interleaved + (size_t) done * (size_t) numChannels),
                                         (size_t) (wanted - done) * frameBytes, &bytes);
        done += (int) (bytes / frameBytes);

        if (result == MPG123_NEW_FORMAT)
        {
            long rate = 0;
            int channels = 0, encoding = 0;

            // Only the rate may change: the channels are held to the first frame's.
            ended = mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || channels != numChannels;
        }
        else if (result != MPG123_OK)
        {
            ended = true;
        }
        else if (bytes == 0)
        {
            break;
        }
    }

    if (ended && length != unmeasured)
    {
        juce::FloatVectorOperations::clear (interleaved + (size_t) done * (size_t) numChannels, (wanted - done) * numChannels);
        done = wanted;
    }

    position += done;
    return done;
}

bool MpegDecoder::seek (juce::int64 frame)
{
    ended = false;

    if (frame < 0 || mpg123_seek (handle, (off_t) frame, SEEK_SET) != (off_t) frame)
        return false;

    position = frame;
    return true;
}

} // namespace halcyra
