#include "FlacDecoderLibrary.h"

#include <limits>

namespace halcyra
{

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
        measureFrom (start, std::numeric_limits<int>::max());

        if (furthestEnd >= 0 || start == framesStart)
            return juce::jmax (juce::int64 { 0 }, furthestEnd);
    }
}

void FlacDecoder::measureFrom (juce::int64 byte, int mostFrames)
{
    measuring = true;
    framesMeasured = 0;
    furthestEnd = -1;
    otherFormatSeen = false;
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

    // A flush leaves libFLAC nothing to fill a gap from: the one frame measured is
    // the first it found.
    return Probe { otherFormatSeen, (juce::int64) end };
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

} // namespace halcyra
