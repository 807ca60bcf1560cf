#include "AudioContainer.h"

#include "FileBytes.h"
#include "MpegFrameHeader.h"
#include "SplicedInputStream.h"
#include "WaveAiffChunks.h"

#include <algorithm>

namespace halcyra
{

namespace
{
    using namespace FileBytes;

    // Tag writers pad with zeros, some of them past the size their tag states.
    constexpr juce::int64 mostPaddingAfterTags = 65536;

    // A FLAC stream holds a handful of metadata blocks; more than this are damage.
    constexpr int mostFlacBlocks = 4096;

    constexpr int streamInfoBytes = 34;

    // How far past where the audio should start its first frame is looked for when
    // none stands there: a tag writer's error is a few bytes, and a file cut out of a
    // stream starts less than a frame before a whole one.
    constexpr int mostBytesToFirstFrame = 65536;

    /** Where the audio after the ID3v2 tags at offset starts: any number of them,
        each with its footer when its flags announce one, and the zeros a tag writer
        may have padded them with. */
    juce::int64 skipTags (juce::InputStream& file, juce::int64 offset, juce::int64 fileLength)
    {
        for (;;)
        {
            uint8_t tag[10];

            if (! readAt (file, offset, tag, 10) || std::memcmp (tag, "ID3", 3) != 0 || tag[3] == 0xff || tag[4] == 0xff
                || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0)
                break;

            // Four bytes of seven bits each give the size after the ten-byte header;
            // version 4 announces a ten-byte footer in its flags.
            const auto size = (juce::int64) tag[6] << 21 | (juce::int64) tag[7] << 14 | (juce::int64) tag[8] << 7 | tag[9];
            const auto footer = tag[3] >= 4 && (tag[5] & 0x10) != 0 ? 10 : 0;
            offset += 10 + size + footer;
        }

        const auto paddingEnd = juce::jmin (fileLength, offset + mostPaddingAfterTags);
        uint8_t block[256];

        while (offset < paddingEnd)
        {
            const auto size = (int) juce::jmin ((juce::int64) sizeof (block), paddingEnd - offset);

            if (! readAt (file, offset, block, size))
                break;

            const auto zeros = (int) (std::find_if (block, block + size, [] (uint8_t b) { return b != 0; }) - block);
            offset += zeros;

            if (zeros < size)
                break;
        }

        return offset;
    }

    /** States block sizes from the least the format allows (but for the last frame)
        to the most the stream header can state. libFLAC reads a frame's number as a
        count of frames only where the header states one block size, and then places it
        at that number times the stated size, whatever the frames hold; where sizes
        range, it hands over every number as the frame's header states it, as it does
        for an early encoder's frames of variable block size. What the numbers count,
        the decoder tells from the frames. */
    void stateEveryBlockSize (uint8_t* streamInfo)
    {
        constexpr int leastBlockSize = 16, mostBlockSize = 0xffff;
        streamInfo[0] = (uint8_t) (leastBlockSize >> 8);
        streamInfo[1] = (uint8_t) leastBlockSize;
        streamInfo[2] = (uint8_t) (mostBlockSize >> 8);
        streamInfo[3] = (uint8_t) mostBlockSize;
    }

    /** A FLAC stream from its stream header at offset: the decoder is handed that
        header alone, marked the last, with its total cleared (a claim, which libFLAC
        would hold its moves to) and every block size stated, then the frames.
        Other metadata blocks are skipped, and the file is refused when one runs past
        its end. */
    std::optional<AudioContainer> flacFrom (juce::InputStream& file, juce::int64 offset, juce::int64 fileLength)
    {
        uint8_t streamInfo[streamInfoBytes];
        auto position = offset + 4;

        for (int block = 0;; ++block)
        {
            uint8_t header[4];

            if (block == mostFlacBlocks || ! readAt (file, position, header, 4))
                return {};

            const auto isLast = (header[0] & 0x80) != 0;
            const auto type = header[0] & 0x7f;
            const auto length = (juce::int64) header[1] << 16 | (juce::int64) header[2] << 8 | header[3];

            if (length > fileLength - position - 4)
                return {};

            if (block == 0 && (type != 0 || length < streamInfoBytes || ! readAt (file, position + 4, streamInfo, streamInfoBytes)))
                return {};

            position += 4 + length;

            if (isLast)
                break;
        }

        AudioContainer container;
        container.kind = AudioContainer::Kind::flac;

        // The 36-bit total: the low four bits of the 14th byte and the four after it.
        streamInfo[13] &= 0xf0;
        std::memset (streamInfo + 14, 0, 4);

        stateEveryBlockSize (streamInfo);

        const uint8_t onlyBlock[] = { 'f', 'L', 'a', 'C', 0x80, 0, 0, streamInfoBytes };
        container.head.append (onlyBlock, sizeof (onlyBlock));
        container.head.append (streamInfo, sizeof (streamInfo));
        container.windowStart = position;
        container.windowLength = fileLength - position;
        return container;
    }

    AudioContainer wholeWindow (AudioContainer::Kind kind, juce::int64 start, juce::int64 fileLength)
    {
        AudioContainer container;
        container.kind = kind;
        container.windowStart = start;
        container.windowLength = fileLength - start;
        return container;
    }

    // Behind an ID3 tag the file is MPEG audio already: the next frame's header
    // confirms a frame. A file that opens with neither tag nor frame header (cut out of
    // a stream, it starts inside a frame) needs more, so that no file of other bytes,
    // which may hold a frame-sync-like pair anywhere, passes for MPEG audio.
    constexpr int framesConfirmingBehindATag = 1;
    constexpr int framesConfirmingAFirstFrame = 3;

    /** The first frame at or after from, up to mostBytesToFirstFrame bytes on, whose
        header the next `confirming` frames' headers confirm: each of the same version,
        layer and sample rate, standing where the sizes before it put it. */
    std::optional<juce::int64> findConfirmedFrame (juce::InputStream& file, juce::int64 from, juce::int64 fileLength, int confirming)
    {
        const auto size = (int) juce::jmin ((juce::int64) mostBytesToFirstFrame + (confirming + 1) * MpegFrameHeader::largestFrameBytes,
                                            fileLength - from);
        juce::HeapBlock<uint8_t> block (juce::jmax (0, size));

        if (size < 4 || ! readAt (file, from, block, size))
            return {};

        const auto isConfirmed = [&] (int at, const MpegFrameHeader& first)
        {
            auto header = first;

            for (int frame = 0; frame < confirming; ++frame)
            {
                // A free-format frame's size is not in its header: the next cannot be found.
                if (header.bytes == 0 || at + header.bytes + 4 > size)
                    return false;

                at += header.bytes;
                const auto next = MpegFrameHeader::read (block + at);

                if (! next.has_value() || ! first.isFollowedBy (*next))
                    return false;

                header = *next;
            }

            return true;
        };

        for (int i = 0; i < juce::jmin (size - 4, mostBytesToFirstFrame); ++i)
        {
            const auto header = block[i] == 0xff ? MpegFrameHeader::read (block + i) : std::nullopt;

            if (header.has_value() && isConfirmed (i, *header))
                return from + i;
        }

        return {};
    }

    /** MPEG audio from its first frame at offset. A VBRI frame there holds no audio
        (a decoder that does not know it plays it as silence): the audio starts after it. */
    AudioContainer mpegFrom (juce::InputStream& file, juce::int64 offset, juce::int64 fileLength)
    {
        constexpr int vbriFrameStart = 40;
        uint8_t frame[vbriFrameStart];

        if (readAt (file, offset, frame, vbriFrameStart) && MpegFrameHeader::isVbriFrame (frame, vbriFrameStart))
        {
            const auto vbriBytes = MpegFrameHeader::read (frame)->bytes;

            if (vbriBytes > 0 && offset + vbriBytes <= fileLength)
                offset += vbriBytes;
        }

        return wholeWindow (AudioContainer::Kind::mpeg, offset, fileLength);
    }
}

std::unique_ptr<juce::InputStream> AudioContainer::openStream (juce::InputStream& file) const
{
    return std::make_unique<SplicedInputStream> (head, file, windowStart, windowLength);
}

AudioContainer AudioContainer::cutAt (juce::int64 position) const
{
    auto cut = *this;
    cut.windowLength = juce::jlimit (juce::int64 { 0 }, windowLength, position - (juce::int64) head.getSize());
    return cut;
}

std::optional<AudioContainer> AudioContainer::identify (juce::InputStream& file)
{
    const auto fileLength = file.getTotalLength();
    uint8_t start[12];

    if (fileLength <= 0 || ! readAt (file, 0, start, sizeof (start)))
        return {};

    const auto isWave = (tagIs (start, "RIFF") || tagIs (start, "RIFX") || tagIs (start, "RF64")) && tagIs (start + 8, "WAVE");
    const auto isAiff = tagIs (start, "FORM") && (tagIs (start + 8, "AIFF") || tagIs (start + 8, "AIFC"));

    if (isWave || isAiff)
        return WaveAiffChunks::rebuild (file, fileLength, start);

    if (tagIs (start, "OggS"))
        return wholeWindow (Kind::oggVorbis, 0, fileLength);

    const auto audioStart = skipTags (file, 0, fileLength);
    uint8_t audio[4];

    if (! readAt (file, audioStart, audio, sizeof (audio)))
        return {};

    if (tagIs (audio, "fLaC"))
        return flacFrom (file, audioStart, fileLength);

    if (MpegFrameHeader::read (audio).has_value())
        return mpegFrom (file, audioStart, fileLength);

    // Some tag writers state a size that runs into the first frame, or stops short of
    // it, and a file cut out of a stream starts inside a frame: the audio starts at the
    // next whole frame.
    const auto confirming = std::memcmp (start, "ID3", 3) == 0 ? framesConfirmingBehindATag : framesConfirmingAFirstFrame;

    if (const auto firstFrame = findConfirmedFrame (file, audioStart, fileLength, confirming))
        return mpegFrom (file, *firstFrame, fileLength);

    return {};
}

} // namespace halcyra
