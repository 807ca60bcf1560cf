/*
 * Decodes an Ogg Vorbis stream into interleaved floats through libvorbisfile, which reaches the
 * container's stream only through the callbacks below. Each block libvorbisfile decodes is held as
 * pending and copied out over as many read calls as it takes. Where the stream's own frame
 * positions jump ahead of where reading stands, that gap is paid as silence first. close, reopen,
 * seek and seekNearTheEnd all reset this state through startFrom.
 */
#include "VorbisDecoder.h"

#include "FileBytes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vorbis/vorbisfile.h>

namespace halcyra
{

namespace
{
    juce::InputStream& streamOf (void* source)
    {
        return *static_cast<juce::InputStream*> (source);
    }

    // Returns whole items, as fread does: with size 1 and count 4096 it asks for 4096 bytes and
    // returns what came. A failed (negative) read becomes 0.
    size_t readBytes (void* dest, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;

        // InputStream::read takes an int; libvorbisfile asks for a few kilobytes.
        const auto wanted = (int) juce::jmin ((juce::uint64) count, (juce::uint64) (1 << 30) / size) * (int) size;
        return (size_t) juce::jmax (0, streamOf (source).read (dest, wanted)) / size;
    }

    // libvorbisfile wants 0 on success and -1 on failure. An offset before the start or past the
    // end fails and leaves the stream where it was.
    int seekBytes (void* source, ogg_int64_t offset, int whence)
    {
        return FileBytes::seek (streamOf (source), offset, whence) < 0 ? -1 : 0;
    }

    long tellBytes (void* source)
    {
        return (long) streamOf (source).getPosition();
    }

    // The stream belongs to the decoder: libvorbisfile does not close it.
    const ov_callbacks streamCallbacks { readBytes, seekBytes, nullptr, tellBytes };
}

VorbisDecoder::VorbisDecoder (std::unique_ptr<juce::InputStream> source)
    : stream (std::move (source)), vorbis (std::make_unique<OggVorbis_File>())
{
}

VorbisDecoder::~VorbisDecoder()
{
    close();
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    std::unique_ptr<VorbisDecoder> decoder (new VorbisDecoder (container.openStream (file)));

    if (! decoder->reopen())
        return nullptr;

    const auto* info = ov_info (decoder->vorbis.get(), 0);

    if (info == nullptr || info->channels < 1)
        return nullptr;

    decoder->numChannels = info->channels;
    decoder->sampleRate = (double) info->rate;
    const auto total = ov_pcm_total (decoder->vorbis.get(), -1);
    // With -1, ov_pcm_total sums every link. A total of 0 or a failure is stored as -1, an unknown
    // length, under which read pays no silence for gaps.
    decoder->claimedLength = total > 0 ? total : -1;
    return decoder;
}

void VorbisDecoder::close()
{
    // The isOpen guard keeps a handle that is not open from being cleared again.
    if (isOpen)
        ov_clear (vorbis.get());

    isOpen = false;
    startFrom (0);
}

bool VorbisDecoder::reopen()
{
    close();
    stream->setPosition (0);
    isOpen = ov_open_callbacks (stream.get(), vorbis.get(), nullptr, 0, streamCallbacks) == 0;

    // numChannels is still 0 on the first open. On a later open, a first link whose channel count
    // has changed makes the stream refused.
    if (isOpen && numChannels > 0 && ov_info (vorbis.get(), 0)->channels != numChannels)
        close();

    return isOpen;
}

void VorbisDecoder::startFrom (juce::int64 frame)
{
    position = frame;
    silenceOwed = 0;
    // pending points into libvorbisfile's buffers, so it is dropped whenever the handle moves or
    // closes.
    pending = nullptr;
    pendingFrames = 0;
}

int VorbisDecoder::read (float* interleaved, int numFrames)
{
    auto done = 0;

    while (done < numFrames)
    {
        const auto space = numFrames - done;
        auto* dest = interleaved + (size_t) done * (size_t) numChannels;

        if (silenceOwed > 0)
        {
            const auto silent = (int) juce::jmin ((juce::int64) space, silenceOwed);
            juce::FloatVectorOperations::clear (dest, silent * numChannels);
            silenceOwed -= silent;
            position += silent;
            done += silent;
        }
        else if (pendingFrames > 0)
        {
            const auto frames = juce::jmin (space, pendingFrames);

            // A link with fewer channels than the stream leaves the rest at 0, so a mono link in a
            // stereo stream gives a silent right channel. A wider link's extra channels are
            // dropped.
            for (int i = 0; i < frames; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    dest[i * numChannels + ch] = ch < pendingChannels ? pending[ch][pendingFrom + i] : 0.0f;

            pendingFrom += frames;
            pendingFrames -= frames;
            position += frames;
            done += frames;
        }
        else
        {
            if (! isOpen)
                break;

            float** pcm = nullptr;
            int link = 0;
            const auto got = ov_read_float (vorbis.get(), &pcm, space, &link);

            // A hole, from lost or damaged pages, gives no frames, so decoding goes on past it.
            if (got == OV_HOLE)
                continue;

            if (got <= 0)
                break;

            const auto* info = ov_info (vorbis.get(), link);
            pending = pcm;
            pendingChannels = info != nullptr ? juce::jmin (info->channels, numChannels) : 0;
            pendingFrom = 0;
            pendingFrames = (int) got;

            // Where the stream says these frames start: past where reading stands
            // only after a gap of lost pages.
            const auto start = ov_pcm_tell (vorbis.get()) - got;
            const auto limit = claimedLength > 0 ? claimedLength : position;
            // With position 1000, start 1500 and claimedLength 10000, 500 frames of silence come
            // before these. With claimedLength 1200 it is only 200. A start at or before position,
            // or an unknown length, gives none.
            silenceOwed = juce::jlimit (juce::int64 { 0 }, juce::jmax (juce::int64 { 0 }, limit - position), start - position);
        }
    }

    return done;
}

bool VorbisDecoder::seek (juce::int64 frame)
{
    if ((isOpen || reopen()) && frame >= 0 && ov_pcm_seek (vorbis.get(), frame) == 0)
    {
        startFrom (frame);
        return true;
    }

    // A move libvorbisfile refuses (past its length) leaves it as it was, but one that
    // fails on the way may not: open it afresh.
    reopen();
    // The decoder now stands at frame 0, where reopen's close leaves it.
    return false;
}

juce::int64 VorbisDecoder::seekNearTheEnd()
{
    // A few pages of a few kilobytes each.
    constexpr ogg_int64_t tailBytes = 65536;

    if (! isOpen && ! reopen())
        return -1;

    // For a 200000-byte stream the move goes to byte 134464. A stream shorter than 65536 bytes
    // goes to 0.
    const auto bytes = ov_raw_total (vorbis.get(), -1);

    if (bytes < 0 || ov_raw_seek (vorbis.get(), juce::jmax (ogg_int64_t { 0 }, bytes - tailBytes)) != 0)
    {
        reopen();
        return -1;
    }

    const auto frame = ov_pcm_tell (vorbis.get());
    // A failure that ov_pcm_tell reports as a negative value is stored as position -1.
    startFrom (juce::jmax (ogg_int64_t { -1 }, frame));
    return frame;
}

} // namespace halcyra
