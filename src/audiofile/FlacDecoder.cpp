#include "FlacDecoder.h"

#include "ChannelMix.h"
#include "FileBytes.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <limits>

namespace halcyra
{

/** libFLAC's decoder on a stream, and the callbacks it reaches the stream and the
    FlacDecoder that takes its frames by. */
struct FlacDecoder::Library
{
    Library (FlacDecoder& owner, juce::InputStream& stream)
        : decoder (FLAC__stream_decoder_new()), flac (owner), source (stream)
    {
    }

    ~Library()
    {
        if (decoder != nullptr)
            FLAC__stream_decoder_delete (decoder);
    }

    bool start()
    {
        return decoder != nullptr
            && FLAC__stream_decoder_init_stream (decoder, readBytes, seekBytes, tellBytes, streamLength, atEnd,
                                                 writeFrame, streamInfo, ignoreError, this) == FLAC__STREAM_DECODER_INIT_STATUS_OK
            && FLAC__stream_decoder_process_until_end_of_metadata (decoder);
    }

    static Library& of (void* client)                { return *static_cast<Library*> (client); }
    static juce::InputStream& streamOf (void* client) { return of (client).source; }

    static FLAC__StreamDecoderReadStatus readBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
    {
        *bytes = (size_t) FileBytes::readUpTo (streamOf (client), buffer, (int64_t) *bytes);
        return *bytes > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seekBytes (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* client)
    {
        auto& stream = streamOf (client);
        return offset <= (FLAC__uint64) stream.getTotalLength() && stream.setPosition ((juce::int64) offset)
             ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tellBytes (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* client)
    {
        *offset = (FLAC__uint64) streamOf (client).getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus streamLength (const FLAC__StreamDecoder*, FLAC__uint64* length, void* client)
    {
        *length = (FLAC__uint64) streamOf (client).getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* client)
    {
        return streamOf (client).isExhausted();
    }

    static FLAC__StreamDecoderWriteStatus writeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                      const FLAC__int32* const buffer[], void* client)
    {
        const auto& header = frame->header;
        of (client).flac.takeFrame ((juce::int64) header.number.sample_number, (int) header.blocksize, (int) header.channels,
                                    (int) header.bits_per_sample, (double) header.sample_rate, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The stream header's format stands until the first frame gives its own.
    static void streamInfo (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* client)
    {
        auto& flac = of (client).flac;

        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || flac.firstNumber >= 0)
            return;

        const auto& info = metadata->data.stream_info;
        flac.numChannels = (int) info.channels;
        flac.sampleRate = (double) info.sample_rate;
        flac.bitsPerSample = info.bits_per_sample;
    }

    // Damage is passed over: libFLAC looks for the next frame.
    static void ignoreError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* const decoder;
    FlacDecoder& flac;
    juce::InputStream& source;
};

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

        // The first frame's number is where the count of frames starts, and its format
        // is the stream's.
        while (decoder->firstNumber < 0 && ! decoder->ended)
            decoder->decodeMore();

        decoder->length = decoder->findLength();
        const auto change = decoder->otherFormatSeen && cut < mostCuts ? decoder->findWhereFormatChanges() : std::nullopt;

        if (! change.has_value())
            return decoder->restart() ? std::move (decoder) : nullptr;

        window = window.cutAt (*change);
    }
}

juce::int64 FlacDecoder::findLength()
{
    // Enough for a few frames of the largest kind encoders write.
    constexpr juce::int64 tailBytes = 1 << 16;

    if (firstNumber < 0)
        return 0;

    const auto streamBytes = stream->getTotalLength();

    // The frames from a little before the end to the end of the stream: the furthest
    // any of them reaches is the length. Where none decodes there, a longer tail.
    for (auto tail = tailBytes;; tail *= 4)
    {
        const auto start = juce::jmax (framesStart, streamBytes - tail);
        furthestEnd = -1;
        otherFormatSeen = false;
        measureFrom (start, std::numeric_limits<int>::max());

        if (furthestEnd >= 0 || start == framesStart)
            return juce::jmax (juce::int64 { 0 }, furthestEnd);
    }
}

void FlacDecoder::measureFrom (juce::int64 byte, int mostFrames)
{
    measuring = true;
    framesMeasured = 0;
    ended = false;
    FLAC__stream_decoder_flush (library->decoder);
    stream->setPosition (byte);

    while (framesMeasured < mostFrames && ! ended)
        decodeMore();

    measuring = false;
}

std::optional<FlacDecoder::Probe> FlacDecoder::probe (juce::int64 byte)
{
    measureFrom (byte, 1);
    FLAC__uint64 end = 0;

    if (framesMeasured == 0 || ! FLAC__stream_decoder_get_decode_position (library->decoder, &end))
        return {};

    return Probe { lastMeasuredIsOther, (juce::int64) end };
}

std::optional<juce::int64> FlacDecoder::findWhereFormatChanges()
{
    // Halving the stretch between a frame of the stream's format and the end, down to
    // a few frames' bytes (the largest encoders write take about 20 KiB), finds
    // frames of the stream's format followed by others.
    constexpr juce::int64 stretchBytes = 1 << 16;

    auto streamFrameFrom = framesStart;
    auto otherFrom = stream->getTotalLength();

    while (otherFrom - streamFrameFrom > stretchBytes)
    {
        const auto middle = streamFrameFrom + (otherFrom - streamFrameFrom) / 2;
        const auto found = probe (middle);

        if (found.has_value() && ! found->isOfAnotherFormat)
            streamFrameFrom = middle;
        else
            otherFrom = middle;
    }

    // Frame by frame from there: the first of another format starts where the frame
    // before it ends.
    for (auto byte = streamFrameFrom;;)
    {
        const auto found = probe (byte);

        if (! found.has_value() || found->end <= byte)
            return {};

        if (found->isOfAnotherFormat)
            return byte;

        byte = found->end;
    }
}

bool FlacDecoder::restart()
{
    library.reset();
    stream->setPosition (0);
    library = std::make_unique<Library> (*this, *stream);
    forget (0);
    return library->start();
}

void FlacDecoder::forget (juce::int64 nextFrame)
{
    runs.clear();
    runsRead = 0;
    decodedFrames = framesRead = 0;
    decodedEnd = nextFrame;
    ended = false;
    reachedAnotherFormat = false;
}

void FlacDecoder::decodeMore()
{
    FLAC__uint64 callStart = 0;
    const auto startKnown = ! measuring && FLAC__stream_decoder_get_decode_position (library->decoder, &callStart);
    framesThisCall = 0;
    lastFrameKept = 0;

    const auto processed = FLAC__stream_decoder_process_single (library->decoder);
    ended = ! processed || FLAC__stream_decoder_get_state (library->decoder) >= FLAC__STREAM_DECODER_END_OF_STREAM
         || reachedAnotherFormat;

    // One call decodes one frame of the stream; any frame before it is silence libFLAC
    // filled a gap with. libFLAC 1.4.2 writes that silence over the frame's own
    // samples, so that frame is decoded again on its own.
    if (framesThisCall > 1 && lastFrameKept > 0 && startKnown)
        decodeLastFrameAgain ((juce::int64) callStart);
}

void FlacDecoder::decodeLastFrameAgain (juce::int64 callStart)
{
    // More than the largest frame there can be (65535 samples of 8 channels of 32 bits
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
    // cut from a longer one starts at 0 all the same. The first frame's channels, rate
    // and sample size are the stream's, whatever the stream header states.
    if (firstNumber < 0)
    {
        firstNumber = number;
        numChannels = channels;
        sampleRate = rate;
        bitsPerSample = (unsigned int) bits;
    }

    const auto first = number - firstNumber;
    const auto isOfAnotherFormat = rate != sampleRate || ! ChannelMix::exists (channels, numChannels);
    ++framesThisCall;
    lastFrameKept = 0;

    if (measuring)
    {
        ++framesMeasured;
        lastMeasuredIsOther = isOfAnotherFormat;
        otherFormatSeen = otherFormatSeen || isOfAnotherFormat;

        if (! isOfAnotherFormat)
            furthestEnd = juce::jmax (furthestEnd, first + frames);

        return;
    }

    // A frame of another rate, or of channels that cannot be mixed to the stream's,
    // ends the stream.
    if (isOfAnotherFormat)
    {
        reachedAnotherFormat = true;
        return;
    }

    // Past what was decoded lies a gap: libFLAC fills up to 50 frames of it with silence
    // and hands over the frame after it in the same call, so a gap can stand between
    // two frames of one call.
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
    auto done = 0;

    while (done < numFrames)
    {
        auto* dest = interleaved + (size_t) done * (size_t) numChannels;

        if (runsRead < runs.size())
        {
            auto& run = runs[runsRead];

            if (run.silence > 0)
            {
                const auto frames = (int) juce::jmin ((juce::int64) (numFrames - done), run.silence);
                std::fill_n (dest, (size_t) frames * (size_t) numChannels, 0.0f);
                run.silence -= frames;
                done += frames;
            }
            else if (run.frames > 0)
            {
                const auto frames = juce::jmin (numFrames - done, run.frames);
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

bool FlacDecoder::moveTo (juce::int64 frame)
{
    // libFLAC hands over the frame it lands in, from the frame asked for, while it moves.
    forget (frame);
    return frame >= 0 && frame < length
        && FLAC__stream_decoder_seek_absolute (library->decoder, (FLAC__uint64) (frame + juce::jmax (juce::int64 { 0 }, firstNumber)));
}

bool FlacDecoder::seek (juce::int64 frame)
{
    if (moveTo (frame))
        return true;

    // A failed move leaves libFLAC unable to read on (so does reading into the end of a
    // damaged stream): it starts afresh, and tries once more from there.
    if (! restart())
        return false;

    if (frame == 0 || moveTo (frame))
        return true;

    restart();
    return false;
}

} // namespace halcyra
