#include "VorbisDecoderLibrary.h"

#include "ChannelMix.h"

#include <algorithm>

namespace halcyra
{

VorbisDecoder::VorbisDecoder (std::unique_ptr<juce::InputStream> source)
    : stream (std::move (source)), pages (*stream), library (std::make_unique<Library>())
{
    length = unmeasured;
}

VorbisDecoder::~VorbisDecoder() = default;

std::unique_ptr<VorbisDecoder> VorbisDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    std::unique_ptr<VorbisDecoder> decoder (new VorbisDecoder (container.openStream (file)));
    return decoder->measure() && decoder->seek (0) ? std::move (decoder) : nullptr;
}

int VorbisDecoder::read (float* interleaved, int numFrames)
{
    return (int) advance (interleaved, numFrames);
}

juce::int64 VorbisDecoder::skip (juce::int64 numFrames)
{
    return advance (nullptr, numFrames);
}

juce::int64 VorbisDecoder::advance (float* interleaved, juce::int64 numFrames)
{
    const auto wanted = juce::jlimit (juce::int64 { 0 }, numFrames, length - position);
    juce::int64 done = 0;

    while (done < wanted)
    {
        const auto space = wanted - done;
        auto* dest = interleaved != nullptr ? interleaved + (size_t) done * (size_t) numChannels : nullptr;

        if (silenceOwed > 0)
        {
            const auto silent = juce::jmin (space, silenceOwed);

            if (dest != nullptr)
                std::fill_n (dest, (size_t) silent * (size_t) numChannels, 0.0f);

            silenceOwed -= silent;
            position += silent;
            done += silent;
        }
        else if (pendingFrom < pendingEnd)
        {
            const auto frames = (int) juce::jmin (space, (juce::int64) (pendingEnd - pendingFrom));

            // A packet libvorbis decoded to fewer frames than its block sizes say (a
            // damaged one) is made up to them with silence.
            if (dest != nullptr)
                for (int i = 0; i < frames; ++i)
                    for (int ch = 0; ch < numChannels; ++ch)
                        dest[i * numChannels + ch] = pendingFrom + i < pendingDecoded
                                                       ? ChannelMix::sample (pending, library->headers.info.channels, numChannels, ch, pendingFrom + i, 1.0f)
                                                       : 0.0f;

            pendingFrom += frames;
            position += frames;
            done += frames;
        }
        else if (ended)
        {
            // The stream ended before its length (it was cut after it was measured):
            // silence up to it.
            if (length == unmeasured)
                break;

            silenceOwed = length - position;
        }
        else if (library->nextPacket < library->numPackets)
        {
            done += takePacket (interleaved, space);
        }
        else if (! nextPage())
        {
            ended = true;
        }
    }

    return done;
}

juce::int64 VorbisDecoder::takePacket (float* interleaved, juce::int64 framesLeft)
{
    auto& lib = *library;
    const auto& taken = lib.packets[(size_t) lib.nextPacket++];

    if (taken.isHole)
    {
        lib.forgetPrevious();
        return 0;
    }

    if (taken.blockSize < 0)
        return 0;

    const auto dropped = lib.nextPacket > dropFrom ? juce::jmin ((juce::int64) taken.frames, dropOwed) : 0;
    const auto kept = juce::jlimit (juce::int64 { 0 }, taken.frames - dropped, linkEnd - position);
    dropOwed -= dropped;

    // A packet none of whose frames is read is passed over without decoding: it is only
    // needed to decode the one after it.
    if (interleaved == nullptr && kept <= framesLeft)
    {
        if (! measuring)
            lib.keepAsPrevious (taken.packet);

        position += kept;
        return kept;
    }

    pendingDecoded = lib.decode (taken.packet, pending);
    pendingFrom = (int) dropped;
    pendingEnd = (int) (dropped + kept);
    return 0;
}

bool VorbisDecoder::seek (juce::int64 frame)
{
    if (frame < 0 || frame >= length)
    {
        if (frame != 0 || restartPoints.empty())
            return false;

        restartAt (restartPoints.front());
        return true;
    }

    // Blocks hold at most 8192 samples, and a packet decodes to the halves of two.
    constexpr juce::int64 mostPacketFrames = 8192 / 2;

    // The last place that reading from lands on the frame or before it and gives
    // exactly what reading the whole stream gives: a link's first page, or a page whose
    // first packet (which decodes to nothing there, as no packet before it is decoded)
    // ends before the frame.
    auto point = std::upper_bound (restartPoints.begin(), restartPoints.end(), frame,
                                   [] (juce::int64 f, const RestartPoint& p) { return f < p.position; });

    while (point != restartPoints.begin())
    {
        --point;

        if (point->isLinkStart || point->position + mostPacketFrames <= frame)
            break;
    }

    restartAt (*point);
    const auto ahead = frame - position;
    return ahead >= 0 && skip (ahead) == ahead;
}

} // namespace halcyra
