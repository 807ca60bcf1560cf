#include "VorbisDecoder.h"

#include "ChannelMix.h"
#include "FileBytes.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <limits>

namespace halcyra
{

namespace
{
    using FileBytes::streamOf;

    size_t readBytes (void* dest, size_t size, size_t count, void* source)
    {
        // libvorbisfile asks for bytes (size 1), a few kilobytes at a time.
        return size == 0 ? 0 : (size_t) FileBytes::readUpTo (streamOf (source), dest, (int64_t) (size * count)) / size;
    }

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
    length = unmeasured;
}

VorbisDecoder::~VorbisDecoder()
{
    close();
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::open (juce::InputStream& file, const AudioContainer& container)
{
    // A chain cut where a link of another format starts is opened again; libvorbisfile
    // finds the same links in it, so once is enough.
    constexpr int mostCuts = 1;

    auto window = container;

    for (int cut = 0;; ++cut)
    {
        std::unique_ptr<VorbisDecoder> decoder (new VorbisDecoder (window.openStream (file)));

        if (! decoder->reopen())
            return nullptr;

        const auto* info = ov_info (decoder->vorbis.get(), 0);

        if (info == nullptr || info->channels < 1)
            return nullptr;

        decoder->numChannels = info->channels;
        decoder->sampleRate = (double) info->rate;

        if (const auto otherLinkAt = decoder->findLinkOfAnotherFormat(); otherLinkAt.has_value() && cut < mostCuts)
        {
            window = window.cutAt (*otherLinkAt);
            continue;
        }

        decoder->length = decoder->findLength();
        return decoder->seek (0) ? std::move (decoder) : nullptr;
    }
}

bool VorbisDecoder::linkIsOfTheStream (const vorbis_info* info) const
{
    return info != nullptr && isOfTheStream ((double) info->rate, info->channels);
}

std::optional<juce::int64> VorbisDecoder::findLinkOfAnotherFormat()
{
    auto* file = vorbis.get();
    ogg_int64_t linkStart = 0;

    for (int link = 0; link < ov_streams (file); ++link)
    {
        if (! linkIsOfTheStream (ov_info (file, link)))
            return linkStart;

        const auto linkBytes = ov_raw_total (file, link);

        if (linkBytes < 0)
            break;

        linkStart += linkBytes;
    }

    return {};
}

juce::int64 VorbisDecoder::findLength()
{
    // A few pages of a few kilobytes each.
    constexpr ogg_int64_t tailBytes = 1 << 14;

    const auto streamBytes = ov_raw_total (vorbis.get(), -1);

    // Where the pages a little before the end say their frames stand, and the frames
    // from there to the end: a last page that states too little (or nothing) loses
    // nothing, and nothing before the tail is decoded. A stream that states no
    // position at all is counted from its start.
    for (auto tail = tailBytes;; tail *= 4)
    {
        const auto start = juce::jmax (ogg_int64_t { 0 }, streamBytes - tail);
        const auto standsAt = start > 0 && ov_raw_seek (vorbis.get(), start) == 0 ? ov_pcm_tell (vorbis.get()) : -1;

        if (standsAt >= 0 || start == 0)
        {
            if (standsAt >= 0)
                startFrom (standsAt);
            else if (! reopen())
                return 0;

            readToTheEnd();
            return position;
        }
    }
}

void VorbisDecoder::close()
{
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

    if (isOpen && numChannels > 0 && ov_info (vorbis.get(), 0)->channels != numChannels)
        close();

    return isOpen;
}

void VorbisDecoder::startFrom (juce::int64 frame)
{
    position = frame;
    silenceOwed = 0;
    pending = nullptr;
    pendingFrames = 0;
    ended = false;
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
        else if (pendingFrames > 0)
        {
            const auto frames = (int) juce::jmin (space, (juce::int64) pendingFrames);

            if (dest != nullptr)
                for (int i = 0; i < frames; ++i)
                    for (int ch = 0; ch < numChannels; ++ch)
                        dest[i * numChannels + ch] = ChannelMix::sample (pending, pendingChannels, numChannels, ch, pendingFrom + i, 1.0f);

            pendingFrom += frames;
            pendingFrames -= frames;
            position += frames;
            done += frames;
        }
        else if (! isOpen || ended)
        {
            // The stream ended before its length (it was cut after the pages the
            // length was found in were read): silence up to it.
            if (length == unmeasured)
                break;

            silenceOwed = length - position;
        }
        else
        {
            float** pcm = nullptr;
            int link = 0;
            const auto pagesEnd = ov_raw_tell (vorbis.get());
            const auto got = ov_read_float (vorbis.get(), &pcm, (int) juce::jmin (space, (juce::int64) std::numeric_limits<int>::max()), &link);

            // Pages were lost after those read so far. libvorbisfile would count the
            // frames after them on from the frames before, until a page states its
            // position; moved by byte to where the lost pages began, it starts afresh
            // at the first page after them, knowing where it stands.
            if (got == OV_HOLE)
            {
                ended = ov_raw_seek (vorbis.get(), pagesEnd) != 0;
                continue;
            }

            if (got <= 0)
            {
                ended = true;
                continue;
            }

            // A link of another rate, or of channels that cannot be mixed to the
            // stream's, ends the stream.
            const auto* info = ov_info (vorbis.get(), link);

            if (! linkIsOfTheStream (info))
            {
                ended = true;
                continue;
            }

            pending = pcm;
            pendingChannels = info->channels;
            pendingFrom = 0;
            pendingFrames = (int) got;

            // Where the stream says these frames start: past where reading stands
            // only after a gap of lost pages.
            const auto start = ov_pcm_tell (vorbis.get()) - got;
            silenceOwed = juce::jlimit (juce::int64 { 0 }, length - position, start - position);
        }
    }

    return done;
}

bool VorbisDecoder::seek (juce::int64 frame)
{
    if (frame < 0 || frame >= length || ! (isOpen || reopen()))
        return reopen() && frame == 0;

    // libvorbisfile's own moves to a frame (ov_pcm_seek and its kin) can leave a
    // damaged stream's state on a page other than the one it read, and libogg then
    // copies a negative number of bytes. A move to a byte (ov_raw_seek) starts the
    // stream's state afresh and reads on to the first page that states its position:
    // the last such move that stands at or before the frame is made, and decoded on
    // from. `low` is where that move is made from (at first, the stream's start, where
    // reading stands at its first frame as when it was opened) and `lowEnd` where the
    // pages it reads end; from `high` on, moves stand past the frame. Each guess lies
    // where the frame would be if the bytes between held their frames evenly, less
    // half the pages `low` reads so as to land before it; where a guess gains less
    // than half, the next halves what is left.
    const auto start = (juce::int64) vorbis->dataoffsets[0];
    auto low = start, lowEnd = start, high = (juce::int64) ov_raw_total (vorbis.get(), -1);
    juce::int64 lowFrame = 0, highFrame = length;
    auto width = high - lowEnd;
    auto halve = false, standsAtLow = false;

    while (lowEnd < high)
    {
        auto guess = lowEnd + (high - lowEnd) / 2;

        if (! halve && highFrame > lowFrame)
            guess = lowEnd + (juce::int64) ((double) (frame - lowFrame) / (double) (highFrame - lowFrame) * (double) (high - lowEnd))
                  - (lowEnd - low) / 2;

        guess = juce::jlimit (lowEnd, high - 1, guess);
        const auto standsAt = ov_raw_seek (vorbis.get(), guess) == 0 ? (juce::int64) ov_pcm_tell (vorbis.get()) : -1;
        standsAtLow = juce::isPositiveAndNotGreaterThan (standsAt, frame);

        if (standsAtLow)
        {
            low = guess;
            lowEnd = juce::jmax (guess + 1, (juce::int64) ov_raw_tell (vorbis.get()));
            lowFrame = standsAt;
        }
        else
        {
            high = guess;

            if (standsAt > frame)
                highFrame = juce::jmin (highFrame, standsAt);
        }

        halve = ! halve && high - lowEnd > width / 2;
        width = high - lowEnd;
    }

    if (! standsAtLow && ov_raw_seek (vorbis.get(), low) != 0)
        return reopen() && frame == 0;

    startFrom (low == start ? 0 : lowFrame);
    const auto ahead = frame - position;
    return skip (ahead) == ahead;
}

} // namespace halcyra
