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
    auto found = firstMeasured;
    found.end = (juce::int64) end;
    return found;
}

std::optional<FlacDecoder::Landing> FlacDecoder::findLandingFor (juce::int64 frame)
{
    const auto belongs = [frame] (const std::optional<Probe>& found)
    {
        return found.has_value() && ! found->isOfAnotherFormat && found->firstFrame >= 0 && found->firstFrame <= frame;
    };

    // The last frame found that starts at or before the frame asked for, and the byte
    // it was found from (at first, the stream's start, where reading starts at its
    // first frame); past `high`, no frame of the stream starts that early. Each guess
    // lies where the frame would stand if the bytes between held their frames evenly,
    // less a frame's bytes so as to land just before it, as libFLAC guesses; where a
    // guess gains less than half, the next halves what is left. A gap holds no bytes,
    // so the guesses close in on the last frame before it from below.
    Landing landing { framesStart, 0 };
    Probe last { false, 0, 0, framesStart };
    auto high = stream->getTotalLength();
    auto highFrame = length;
    auto width = high - last.end;
    auto halve = false;

    while (last.endFrame <= frame && last.end < high)
    {
        const auto from = last.end;
        auto guess = from + (high - from) / 2;

        if (! halve && highFrame > last.endFrame)
        {
            const auto bytesPerFrame = (double) (high - from) / (double) (highFrame - last.endFrame);
            const auto blockBytes = bytesPerFrame * (double) (last.endFrame - last.firstFrame);
            guess = from + (juce::int64) (bytesPerFrame * (double) (frame - last.endFrame) - blockBytes);
        }

        guess = juce::jlimit (from, high - 1, guess);
        const auto found = probe (guess);

        if (belongs (found))
        {
            landing = { guess, found->firstFrame };
            last = *found;
        }
        else
        {
            high = guess;

            if (found.has_value() && ! found->isOfAnotherFormat)
                highFrame = juce::jmin (highFrame, found->firstFrame);
        }

        const auto left = high - last.end;
        halve = ! halve && left > width / 2;
        width = left;
    }

    return landing;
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
