#include "FlacDecoder.h"

#include "ChannelMix.h"
#include "FlacDecoderLibrary.h"

#include <algorithm>

namespace halcyra
{

FlacDecoder::FlacDecoder (std::unique_ptr<juce::InputStream> source, juce::int64 firstFrameByte)
    : stream (std::move (source)), framesStart (firstFrameByte)
{
    length = unmeasured;
}

FlacDecoder::~FlacDecoder() = default;

std::unique_ptr<FlacDecoder> FlacDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    // A stream cut where frames of another format start is measured again; should its
    // end still hold some, reading ends at the first of them, silent up to the length.
    constexpr int mostCuts = 2;

    auto window = container;

    for (int cut = 0;; ++cut)
    {
        std::unique_ptr<FlacDecoder> decoder (new FlacDecoder (window.openStream (file), (juce::int64) window.head.getSize()));

        if (! decoder->restart() || decoder->numChannels < 1)
            return nullptr;

        decoder->numberUnit = decoder->findNumberUnit();
        decoder->length = decoder->findLength();
        const auto change = decoder->otherFormatSeen && cut < mostCuts ? decoder->findWhereFormatChanges() : std::nullopt;

        if (! change.has_value())
            return decoder->restart() ? std::move (decoder) : nullptr;

        window = window.cutAt (*change);
    }
}

bool FlacDecoder::restart()
{
    forget (0);
    ended = ! startLibrary();
    return ! ended;
}

bool FlacDecoder::startLibrary()
{
    library.reset();
    stream->setPosition (0);
    library = std::make_unique<Library> (*this, *stream);
    return library->start();
}

bool FlacDecoder::resumeAt (juce::int64 byte)
{
    if (library->isUsable())
        FLAC__stream_decoder_flush (library->decoder);
    else if (! startLibrary())
        return false;

    stream->setPosition (byte);
    return true;
}

void FlacDecoder::forget (juce::int64 nextFrame)
{
    runs.clear();
    runsRead = 0;
    decodedFrames = framesRead = 0;
    decodedEnd = nextFrame;
    ended = false;
}

void FlacDecoder::decodeMore()
{
    // libFLAC left unusable by a call is not called again: the stream ends here, until
    // a move or a restart gives a decoder that can go on.
    if (! library->isUsable())
    {
        ended = true;
        return;
    }

    FLAC__uint64 callStart = 0;
    const auto startKnown = ! measuring && FLAC__stream_decoder_get_decode_position (library->decoder, &callStart);
    framesThisCall = 0;
    lastFrameKept = 0;

    // takeFrame may already have ended the stream, at a frame of another format.
    const auto processed = FLAC__stream_decoder_process_single (library->decoder);

    if (! processed || FLAC__stream_decoder_get_state (library->decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM)
        ended = true;

    // One call decodes one frame of the stream; any frame before it is silence libFLAC
    // filled a gap with. libFLAC 1.4.2 writes that silence over the frame's own
    // samples, so that frame is decoded again on its own.
    if (processed && library->isUsable() && framesThisCall > 1 && lastFrameKept > 0 && startKnown)
        decodeLastFrameAgain ((juce::int64) callStart);
}

void FlacDecoder::decodeLastFrameAgain (juce::int64 callStart)
{
    // More than the largest frame there can be (65536 samples of 8 channels of 32 bits
    // stored as they are): damage the call read past before the frame is left out.
    constexpr juce::int64 mostFrameBytes = 4 << 20;

    FLAC__uint64 callEnd = 0;

    if (! FLAC__stream_decoder_get_decode_position (library->decoder, &callEnd) || (juce::int64) callEnd <= callStart)
        return;

    const auto from = juce::jmax (callStart, (juce::int64) callEnd - mostFrameBytes);
    const auto resumeAt = stream->getPosition();

    // The stream header, then the bytes of the call: a decoder of its own has no frame
    // before this one, and fills nothing.
    juce::MemoryBlock alone;
    stream->setPosition (0);
    stream->readIntoMemoryBlock (alone, framesStart);
    stream->setPosition (from);
    stream->readIntoMemoryBlock (alone, (juce::int64) callEnd - from);
    stream->setPosition (resumeAt);

    dropLastFrames (lastFrameKept);
    juce::MemoryInputStream bytes (alone, false);
    Library again (*this, bytes);

    if (again.start())
        FLAC__stream_decoder_process_until_end_of_stream (again.decoder);
}

void FlacDecoder::dropLastFrames (int frames)
{
    // What takeFrame added last: decoded frames at the end of the last run, or silence
    // in a run of its own.
    auto& run = runs.back();

    if (run.frames > 0)
    {
        run.frames -= frames;
        decodedFrames -= frames;
    }
    else
    {
        run.silence -= frames;
    }

    decodedEnd -= frames;
}

void FlacDecoder::takeFrame (juce::int64 number, int frames, int channels, int bits, double rate, const int* const* samples)
{
    // Frames stand where their numbers say, counted from the first frame's: a stream
    // cut from a longer one starts at 0 all the same. libFLAC hands each number over as
    // the frame's header states it, a count of frames or of samples. The first frame's
    // channels, rate and sample size are the stream's, whatever the stream header states.
    if (firstNumber < 0)
    {
        firstNumber = number;
        numChannels = channels;
        sampleRate = rate;
        bitsPerSample = (unsigned int) bits;
    }

    const auto first = (number - firstNumber) * numberUnit;
    const auto isOfAnotherFormat = ! isOfTheStream (rate, channels);
    ++framesThisCall;
    lastFrameKept = 0;

    if (measuring)
    {
        if (framesMeasured == 0)
            firstMeasured = { isOfAnotherFormat, first, first + frames, 0 };

        ++framesMeasured;
        otherFormatSeen = otherFormatSeen || isOfAnotherFormat;

        if (! isOfAnotherFormat)
            furthestEnd = juce::jmax (furthestEnd, first + frames);

        // A move keeps the frame it lands in, from its target on (reading was told to
        // start there), as libFLAC does while it moves.
        if (isOfAnotherFormat || moveTarget < first || moveTarget >= first + frames)
            return;
    }

    // A frame of another rate, or of channels that cannot be mixed to the stream's,
    // ends the stream.
    if (isOfAnotherFormat)
    {
        ended = true;
        return;
    }

    // Past what was decoded lies a gap: libFLAC fills up to 50 frames of it with silence
    // and hands over the frame after it in the same call, so a gap can stand between
    // two frames of one call. It reads every number as a count of samples, so where
    // numbers count frames it fills only gaps of more than a block of frames, and its
    // silence lies within the gap all the same.
    if (first > decodedEnd)
        appendSilence (juce::jmin (first, length) - decodedEnd);

    // Of the frame, only what lies after what was decoded (a frame numbered back is a
    // copy of one read already) and before the end is kept.
    const auto keptFrom = juce::jmax (first, decodedEnd);
    const auto kept = (int) juce::jmax (juce::int64 { 0 }, juce::jmin (first + frames, length) - keptFrom);

    if (kept == 0)
        return;

    const auto skipped = (int) (keptFrom - first);
    const auto isSilent = std::all_of (samples, samples + channels, [&] (const int* channel)
    {
        return std::all_of (channel + skipped, channel + skipped + kept, [] (int sample) { return sample == 0; });
    });

    lastFrameKept = kept;

    // The silence libFLAC fills a gap with, like any silent frame, is kept as a count.
    if (isSilent)
    {
        appendSilence (kept);
        return;
    }

    decoded.resize (juce::jmax (decoded.size(), (size_t) (decodedFrames + kept) * (size_t) numChannels));

    // Integers of `bits` bits become floats of -1 to 1; a frame of other channels than
    // the stream's is mixed to the stream's.
    const auto scale = 1.0f / (float) (juce::int64 { 1 } << (juce::jlimit (1, 32, bits) - 1));
    auto* dest = decoded.data() + (size_t) decodedFrames * (size_t) numChannels;

    for (int i = 0; i < kept; ++i)
        for (int ch = 0; ch < numChannels; ++ch)
            *dest++ = ChannelMix::sample (samples, channels, numChannels, ch, skipped + i, scale);

    if (runs.empty())
        runs.push_back ({});

    runs.back().frames += kept;
    decodedFrames += kept;
    decodedEnd = keptFrom + kept;
}

void FlacDecoder::appendSilence (juce::int64 frames)
{
    if (frames <= 0)
        return;

    if (runs.empty() || runs.back().frames > 0)
        runs.push_back ({});

    runs.back().silence += frames;
    decodedEnd += frames;
}

int FlacDecoder::read (float* interleaved, int numFrames)
{
    return (int) advance (interleaved, numFrames);
}

juce::int64 FlacDecoder::skip (juce::int64 numFrames)
{
    return advance (nullptr, numFrames);
}

juce::int64 FlacDecoder::advance (float* interleaved, juce::int64 numFrames)
{
    juce::int64 done = 0;

    while (done < numFrames)
    {
        auto* dest = interleaved != nullptr ? interleaved + (size_t) done * (size_t) numChannels : nullptr;

        if (runsRead < runs.size())
        {
            auto& run = runs[runsRead];

            if (run.silence > 0)
            {
                const auto frames = juce::jmin (numFrames - done, run.silence);

                if (dest != nullptr)
                    std::fill_n (dest, (size_t) frames * (size_t) numChannels, 0.0f);

                run.silence -= frames;
                done += frames;
            }
            else if (run.frames > 0)
            {
                const auto frames = (int) juce::jmin (numFrames - done, (juce::int64) run.frames);

                if (dest != nullptr)
                    std::copy_n (decoded.data() + (size_t) framesRead * (size_t) numChannels, (size_t) frames * (size_t) numChannels, dest);

                run.frames -= frames;
                framesRead += frames;
                done += frames;
            }
            else
            {
                ++runsRead;
            }
        }
        else if (decodedEnd < length && ! ended)
        {
            forget (decodedEnd);
            decodeMore();
        }
        else if (decodedEnd < length)
        {
            // The stream ended before its last frame could be reached again: silence
            // up to where that frame ends.
            appendSilence (length - decodedEnd);
        }
        else
        {
            break;
        }
    }

    return done;
}

bool FlacDecoder::seek (juce::int64 frame)
{
    if (frame < 0 || frame >= length)
        return restart() && frame == 0;

    moveTo (frame);
    return true;
}

} // namespace halcyra
