#include "MpegDecoder.h"

#include "FileBytes.h"
#include "MpegFrameHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <mpg123.h>

namespace halcyra
{

namespace
{
    using FileBytes::streamOf;

    // A stream cut where another layer or rate starts is read again from its start;
    // should its frames then still not hold together, it is not read.
    constexpr int mostCuts = 2;

    mpg123_ssize_t readBytes (void* source, void* dest, size_t count)
    {
        return FileBytes::readUpTo (streamOf (source), dest, (int64_t) count);
    }

    off_t seekBytes (void* source, off_t offset, int whence)
    {
        return (off_t) FileBytes::seek (streamOf (source), offset, whence);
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

    long stateOf (mpg123_handle* handle, mpg123_state key)
    {
        long value = -1;
        double unused = 0.0;
        return mpg123_getstate (handle, key, &value, &unused) == MPG123_OK ? value : -1;
    }

    /** The frame count the Xing or Info frame at the start of stream states, if any. */
    std::optional<uint32_t> statedFramesOf (juce::InputStream& stream)
    {
        uint8_t frame[MpegFrameHeader::largestFrameBytes];
        return MpegFrameHeader::statedFrames (frame, stream.read (frame, (int) sizeof (frame)));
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
    auto window = container;
    const auto statedFrames = statedFramesOf (*window.openStream (file));

    for (int cut = 0; cut <= mostCuts; ++cut)
    {
        std::unique_ptr<MpegDecoder> decoder (new MpegDecoder (window.openStream (file)));

        if (! decoder->start())
            return nullptr;

        const auto count = decoder->countFrames();

        if (! count.otherFrameAt.has_value())
        {
            decoder->trimDelays (count, statedFrames);
            decoder->keepIndex();
            return decoder->seek (0) ? std::move (decoder) : nullptr;
        }

        // libmpg123 sizes its output for the frames it has read (before 1.32.8, after a
        // move back over a change of layer, for the wrong ones), and would play frames
        // of another rate at the first's: a decoder of its own reads only the frames
        // before the change.
        window = window.cutAt (*count.otherFrameAt);
    }

    return nullptr;
}

bool MpegDecoder::start()
{
    handle = mpg123_new (nullptr, nullptr);

    if (handle == nullptr)
        return false;

    // Float samples at the stream's own rates, nothing resampled and nothing printed.
    // The delays are trimmed here rather than by libmpg123, which drops them
    // altogether where a file ends before the count its LAME header gives.
    mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0.0);
    mpg123_param (handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE | MPG123_GAPLESS, 0.0);
    allowFormats (handle, MPG123_MONO | MPG123_STEREO);

    long rate = 0;
    int channels = 0, encoding = 0;
    mpg123_frameinfo2 frame {};

    if (mpg123_replace_reader_handle (handle, readBytes, seekBytes, nullptr) != MPG123_OK
        || mpg123_open_handle (handle, stream.get()) != MPG123_OK
        || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
        || mpg123_info2 (handle, &frame) != MPG123_OK || frame.layer < 1 || frame.layer > 3 || channels < 1)
        return false;

    // Frames stitched on with other channels are mixed to the first frame's.
    allowFormats (handle, channels == 1 ? MPG123_MONO : MPG123_STEREO);

    numChannels = channels;
    sampleRate = (double) rate;
    return mpg123_spf (handle) > 0;
}

MpegDecoder::FrameCount MpegDecoder::countFrames()
{
    mpg123_frameinfo2 first {};
    mpg123_info2 (handle, &first);
    FrameCount count;
    count.layer = first.layer;
    count.samplesPerFrame = mpg123_spf (handle);
    samplesPerFrame = count.samplesPerFrame;
    addFrameToReservoir (first, false);
    auto frameEnd = (juce::int64) mpg123_framepos (handle) + first.framesize;

    // The first frame was read when the format was found; each after it is read, not
    // decoded, and libmpg123 indexes it for moves.
    for (count.frames = 1;; ++count.frames)
    {
        const auto result = mpg123_framebyframe_next (handle);

        if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
            return count;

        mpg123_frameinfo2 frame {};

        if (mpg123_info2 (handle, &frame) != MPG123_OK || frame.layer != first.layer || frame.rate != first.rate
            || mpg123_spf (handle) != count.samplesPerFrame)
        {
            count.otherFrameAt = (juce::int64) mpg123_framepos (handle);
            return count;
        }

        // A frame that does not start where the one before ended follows bytes that are
        // no frame: junk, past which libmpg123 searches and counts the bit reservoir
        // anew, or a tag, taken alike (no encoder's reservoir reaches across one).
        const auto frameStart = (juce::int64) mpg123_framepos (handle);
        addFrameToReservoir (frame, frameStart != frameEnd);
        frameEnd = frameStart + frame.framesize;
    }
}

void MpegDecoder::addFrameToReservoir (const mpg123_frameinfo2& frame, bool afterJunk)
{
    MpegFrameHeader header;
    header.version = frame.version == MPG123_1_0 ? 1 : frame.version == MPG123_2_0 ? 2 : 25;
    header.layer = frame.layer;
    header.mono = frame.mode == MPG123_M_MONO;
    header.checksummed = (frame.flags & MPG123_CRC) != 0;
    header.intensityStereo = frame.mode == MPG123_M_JOINT && (frame.mode_ext & 1) != 0;

    unsigned char* body = nullptr;
    size_t bodyBytes = 0;

    if (mpg123_framedata (handle, nullptr, &body, &bodyBytes) != MPG123_OK)
        body = nullptr;

    reservoir.add (header, body, bodyBytes, afterJunk);
}

void MpegDecoder::trimDelays (const FrameCount& count, std::optional<uint32_t> statedFrames)
{
    const auto encoderDelay = stateOf (handle, MPG123_ENC_DELAY);
    const auto encoderPadding = stateOf (handle, MPG123_ENC_PADDING);
    const auto decoderDelay = juce::jmax (0L, stateOf (handle, MPG123_DEC_DELAY));

    // The decoder's delay is part of what the encoder padded the end with.
    firstSample = encoderDelay >= 0 ? encoderDelay + decoderDelay : 0;

    // libmpg123 decodes its MPG123_PREFRAMES frames (4) before a move's target, at
    // least one in Layer III and at most two in the others: where the delays span
    // more frames, reading from the start begins there.
    long framesBefore = 0;
    mpg123_getparam (handle, MPG123_PREFRAMES, &framesBefore, nullptr);
    framesBefore = count.layer == 3 ? juce::jmax (1L, framesBefore) : juce::jmin (2L, framesBefore);
    readFrom = juce::jmax (juce::int64 { 0 }, firstSample / count.samplesPerFrame - framesBefore);
    reservoir.readFrom (readFrom);
    const auto lastSkipped = encoderPadding >= 0 && statedFrames == count.frames ? juce::jmax (0L, encoderPadding - decoderDelay) : 0;

    length = juce::jmax (juce::int64 { 0 }, count.frames * count.samplesPerFrame - firstSample - lastSkipped);
}

int MpegDecoder::read (float* interleaved, int numFrames)
{
    const auto frameBytes = sizeof (float) * (size_t) numChannels;
    const auto wanted = (int) juce::jlimit (juce::int64 { 0 }, (juce::int64) numFrames, length - position);
    auto done = 0;

    ended = ended || failed;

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

            // libmpg123 mixes frames of other channels to the first's, and frames of
            // another rate were cut off at opening: any other format ends the stream.
            ended = mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK || channels != numChannels
                 || (double) rate != sampleRate;
        }
        else if (result != MPG123_OK)
        {
            // Reads stop at the last frame counted at opening, so libmpg123 never meets
            // the stream's end here: where it ends (MPG123_DONE) or fails all the same,
            // it could not read or set up a frame it counted (the file failed or
            // changed), and it stands inside that frame's bytes or with its decoder
            // unusable.
            ended = true;
            failed = true;
        }
        else if (bytes == 0)
        {
            break;
        }
    }

    if (ended)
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

    if (frame < 0 || (failed && ! reopen()) || ! moveTo (firstSample + frame))
        return false;

    position = frame;
    return true;
}

bool MpegDecoder::moveTo (juce::int64 sample)
{
    // Reading from the start decodes from where libmpg123's own number of frames
    // before a move put it when the file was opened.
    const auto target = sample / samplesPerFrame;
    const auto from = sample == firstSample ? readFrom : reservoir.firstFrameToDecode (target);

    // libmpg123 starts over only where it stands outside the frames it decodes before
    // the target: from inside them it goes on decoding from where it last started (at
    // decodingFrom or before), which may be too late for this target. A move to the
    // start first makes it start over.
    const auto mayGoOnFromTooLate = from < decodingFrom && target + 1 >= decodingFrom;

    if ((! mayGoOnFromTooLate || mpg123_seek (handle, 0, SEEK_SET) == 0)
        && mpg123_param (handle, MPG123_PREFRAMES, (long) (target - from), 0.0) == MPG123_OK
        && mpg123_seek (handle, (off_t) sample, SEEK_SET) == (off_t) sample)
    {
        decodingFrom = from;
        return true;
    }

    failed = true;
    return false;
}

void MpegDecoder::keepIndex()
{
    off_t* offsets = nullptr;
    size_t entries = 0;

    if (mpg123_index (handle, &offsets, &indexStep, &entries) == MPG123_OK && offsets != nullptr)
        index.assign (offsets, offsets + entries);
}

bool MpegDecoder::reopen()
{
    const auto channels = numChannels;
    const auto rate = sampleRate;
    mpg123_delete (handle);
    handle = nullptr;

    // The same stream as at opening, but for a file changed since, which is not read
    // as another format's.
    if (! stream->setPosition (0) || ! start() || numChannels != channels || sampleRate != rate)
    {
        numChannels = channels;
        sampleRate = rate;
        return false;
    }

    if (! index.empty())
        mpg123_set_index (handle, index.data(), indexStep, index.size());

    failed = false;
    decodingFrom = 0;
    return true;
}

} // namespace halcyra
