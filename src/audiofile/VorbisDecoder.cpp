#include "VorbisDecoderLibrary.h"

#include "ChannelMix.h"

#include <algorithm>

namespace halcyra
{

VorbisDecoder::Library::Library()
{
    ogg_stream_init (&stream, 0);
    vorbis_info_init (&info);
    vorbis_comment_init (&comment);
}

VorbisDecoder::Library::~Library()
{
    forgetLink();
    vorbis_comment_clear (&comment);
    vorbis_info_clear (&info);
    ogg_stream_clear (&stream);
}

bool VorbisDecoder::Library::headersComeWhole (juce::InputStream& stream, juce::int64 byte, int serial)
{
    const auto resumeFrom = stream.getPosition();
    Library ahead;
    ogg_stream_reset_serialno (&ahead.stream, serial);
    OggPageReader reader (stream);
    reader.moveTo (byte);
    ogg_page page;
    auto pastFirstPages = false;
    auto readable = true;

    // Headers come at a stream's start: a few kilobytes, or some hundreds where a
    // video stream beside it takes turns with it.
    constexpr juce::int64 mostBytesToHeaders = 1 << 20;

    while (readable && ahead.headersRead < 3 && reader.next (page))
    {
        if ((ogg_page_bos (&page) && pastFirstPages) || reader.getPageStart() - byte > mostBytesToHeaders)
            break;

        pastFirstPages = pastFirstPages || ! ogg_page_bos (&page);

        if (ogg_page_serialno (&page) != serial || ogg_stream_pagein (&ahead.stream, &page) != 0)
            continue;

        ogg_packet packet;

        for (int result; readable && ahead.headersRead < 3 && (result = ogg_stream_packetout (&ahead.stream, &packet)) != 0;)
            readable = result > 0 && ahead.takeHeader (packet);
    }

    stream.setPosition (resumeFrom);
    return readable && ahead.headersRead == 3;
}

void VorbisDecoder::Library::forgetLink()
{
    if (synthesisReady)
    {
        vorbis_block_clear (&block);
        vorbis_dsp_clear (&dsp);
        synthesisReady = false;
    }

    if (headersRead > 0)
    {
        vorbis_comment_clear (&comment);
        vorbis_info_clear (&info);
        vorbis_info_init (&info);
        vorbis_comment_init (&comment);
    }

    headersRead = 0;
    numPackets = nextPacket = 0;
    forgetPrevious();
}

bool VorbisDecoder::Library::takeHeader (ogg_packet& packet)
{
    if (vorbis_synthesis_headerin (&info, &comment, &packet) != 0)
        return false;

    ++headersRead;
    return true;
}

int VorbisDecoder::Library::blockSizeOf (ogg_packet& packet)
{
    const auto size = vorbis_packet_blocksize (&info, &packet);
    return size > 0 ? (int) size : -1;
}

void VorbisDecoder::Library::forgetPrevious()
{
    primed = false;
    hasPrevious = false;
}

void VorbisDecoder::Library::keepAsPrevious (const ogg_packet& packet)
{
    // The packet's bytes are libogg's only until it takes the next page.
    previousBytes.assign (packet.packet, packet.packet + packet.bytes);
    previous = packet;
    previous.packet = previousBytes.data();
    hasPrevious = true;
    primed = false;
}

void VorbisDecoder::Library::feed (const ogg_packet& packet)
{
    // Where the frames stand, and where a link's audio is cut, is the decoder's to say:
    // libvorbis is handed no position, so it cuts nothing.
    auto unplaced = packet;
    unplaced.granulepos = -1;
    unplaced.e_o_s = 0;

    if (vorbis_synthesis (&block, &unplaced) == 0)
        vorbis_synthesis_blockin (&dsp, &block);

    float** unread = nullptr;

    if (const auto frames = vorbis_synthesis_pcmout (&dsp, &unread); frames > 0)
        vorbis_synthesis_read (&dsp, frames);
}

int VorbisDecoder::Library::decode (const ogg_packet& packet, float**& pcm)
{
    if (! synthesisReady)
    {
        if (vorbis_synthesis_init (&dsp, &info) != 0)
            return 0;

        vorbis_block_init (&dsp, &block);
        synthesisReady = true;
        primed = false;
    }

    // A packet decodes to the second half of the block before it, overlapped with the
    // first half of its own: after a restart the first packet decodes to nothing, and
    // every one after it exactly as when the link is decoded whole.
    if (! primed)
    {
        vorbis_synthesis_restart (&dsp);

        if (hasPrevious)
            feed (previous);
    }

    auto unplaced = packet;
    unplaced.granulepos = -1;
    unplaced.e_o_s = 0;
    auto frames = 0;

    if (vorbis_synthesis (&block, &unplaced) == 0 && vorbis_synthesis_blockin (&dsp, &block) == 0)
    {
        frames = juce::jmax (0, vorbis_synthesis_pcmout (&dsp, &pcm));

        // libvorbis keeps the frames where they are until the next block comes in.
        vorbis_synthesis_read (&dsp, frames);
    }

    primed = true;
    hasPrevious = false;
    return frames;
}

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
                                                       ? ChannelMix::sample (pending, pendingChannels, numChannels, ch, pendingFrom + i, 1.0f)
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

    const auto dropped = juce::jmin ((juce::int64) taken.frames, dropOwed);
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
    pendingChannels = lib.info.channels;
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
