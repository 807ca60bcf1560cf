#include "FlacDecoderLibrary.h"

#include <limits>

namespace halcyra
{

juce::int64 FlacDecoder::findNumberUnit()
{
    // Two frames in a row tell, unless damage lies between them.
    constexpr int mostFramesLookedAt = 4;

    // While the frames are looked at, their positions are their numbers as they stand.
    // The first frame's number is where the count of frames starts, and its format is
    // the stream's.
    numberUnit = 1;
    auto frame = probe (framesStart);

    if (! frame.has_value())
        return 1;

    const auto firstBlockSize = frame->endFrame - frame->firstFrame;

    for (int looked = 1; looked < mostFramesLookedAt; ++looked)
    {
        const auto next = probe (frame->end);

        if (! next.has_value() || next->isOfAnotherFormat)
            break;

        // After a frame of one sample, the next stands one on counted either way.
        const auto blockSize = frame->endFrame - frame->firstFrame;
        const auto step = next->firstFrame - frame->firstFrame;

        if (blockSize > 1 && step == 1)
            return firstBlockSize;

        if (blockSize > 1 && step == blockSize)
            return 1;

        frame = next;
    }

    return firstBlockSize;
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
    ended = ! resumeAt (byte);

    while (framesMeasured < mostFrames && ! ended)
        decodeMore();

    measuring = false;
}

std::optional<FlacDecoder::Probe> FlacDecoder::probe (juce::int64 byte)
{
    measureFrom (byte, 1);
    FLAC__uint64 end = 0;

    // A frame found from a byte ends past it, or nothing was found.
    if (framesMeasured == 0 || ! library->isUsable() || ! FLAC__stream_decoder_get_decode_position (library->decoder, &end)
        || (juce::int64) end <= byte)
        return {};

    // A flushed or new decoder has nothing to fill a gap from: the one frame measured
    // is the first it found.
    auto found = firstMeasured;
    found.end = (juce::int64) end;
    return found;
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

        if (! found.has_value())
            return {};

        if (found->isOfAnotherFormat)
            return byte;

        byte = found->end;
    }
}

void FlacDecoder::moveTo (juce::int64 frame)
{
    const auto holdsTheFrame = [frame] (const std::optional<Probe>& found)
    {
        return found.has_value() && ! found->isOfAnotherFormat && found->firstFrame >= 0 && found->firstFrame <= frame;
    };

    // The last frame found that starts at or before the frame asked for (at first, as
    // if one ended where the stream's frames start), and the nearest found past it (at
    // first, as if one started at the end); from `high` on, no frame of the stream
    // starts at or before the frame asked for. As libFLAC searches, each guess lies
    // where the frame would stand if the bytes between the ends of those two held
    // their frames evenly, less about a frame's bytes so as to land just before it;
    // after two guesses that gained less than half, or one past `high`, the next
    // halves what is left. A guess within a frame's bytes of the frame after the last
    // one, or a frame's bytes left before `high`, probes that frame: so the last frame
    // before a gap, which holds no bytes, is found by its neighbour.
    Probe last { false, 0, 0, framesStart };
    auto high = stream->getTotalLength();
    Probe next { false, length, length, high };
    juce::int64 frameBytes = 0, largestFrameBytes = 0;
    auto width = high - last.end;
    auto slowGuesses = 0;
    moveTarget = frame;

    while (last.endFrame <= frame && last.end < high)
    {
        const auto from = last.end;
        auto guess = from - frameBytes;

        if (next.endFrame > last.endFrame && next.end > from)
            guess += (juce::int64) ((double) (frame - last.endFrame) / (double) (next.endFrame - last.endFrame) * (double) (next.end - from));

        const auto halve = slowGuesses >= 2 || guess >= high;

        if (halve)
            guess = from + (high - from) / 2;

        if (guess - from < frameBytes || high - from <= largestFrameBytes)
            guess = from;

        guess = juce::jlimit (from, high - 1, guess);

        // Reading starts at the frame asked for: a probe that lands in the frame
        // holding it keeps it from there on. A frame found starts somewhere between
        // the guess and its end.
        forget (frame);
        const auto found = probe (guess);

        if (found.has_value())
        {
            frameBytes = (found->end - guess) * 2 / 3;
            largestFrameBytes = juce::jmax (largestFrameBytes, found->end - guess);
        }

        if (holdsTheFrame (found))
        {
            last = *found;

            // `high` came from a probe that started inside this frame, where audio
            // may read as the start of a frame header whose rest runs into the next
            // frame's header: libFLAC finds it wrong only once the next frame's sync
            // has gone by, and passes that frame. Only a probe where this frame ends
            // tells what follows it.
            if (last.end > high)
                high = last.end + 1;
        }
        else
        {
            high = guess;

            if (found.has_value() && ! found->isOfAnotherFormat && found->firstFrame > frame && found->firstFrame < next.firstFrame)
                next = *found;
        }

        const auto left = high - last.end;
        slowGuesses = halve || left <= width / 2 ? 0 : slowGuesses + 1;
        width = left;
    }

    moveTarget = -1;

    // The last probe landed in the frame asked for, and kept it. Otherwise the frame
    // lies in a gap: after the last frame found, before the one found right after it
    // (or the end, where none was). Silence up to that one, which is decoded when
    // reading reaches it.
    if (last.endFrame > frame)
        return;

    forget (frame);
    ended = ! resumeAt (last.end);
    appendSilence (juce::jmin (next.firstFrame, length) - frame);
}

} // namespace halcyra
