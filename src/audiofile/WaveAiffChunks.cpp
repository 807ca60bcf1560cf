#include "WaveAiffChunks.h"

#include "FileBytes.h"

#include <limits>

namespace halcyra::WaveAiffChunks
{

namespace
{
    using namespace FileBytes;

    // No real file has more top-level chunks before its audio: a walk that would go on
    // longer is through a damaged file's.
    constexpr int mostChunks = 4096;

    // Format chunks are tens of bytes. libsndfile reads no more of one than its own
    // buffer holds, so a far larger one is damage, not a format.
    constexpr juce::int64 largestFormatChunk = 4096;

    constexpr uint32_t unknownSize = 0xffffffff;
    constexpr juce::int64 largest32BitSize = 0xffffffff;

    /** The walk through one file's chunks, in its own byte order. */
    struct ChunkWalk
    {
        juce::InputStream& file;
        juce::int64 fileLength;
        bool bigEndian;

        uint32_t sizeIn (const uint8_t* bytes) const
        {
            return bigEndian ? juce::ByteOrder::bigEndianInt (bytes) : juce::ByteOrder::littleEndianInt (bytes);
        }

        void writeSize (juce::MemoryOutputStream& out, juce::int64 size) const
        {
            bigEndian ? out.writeIntBigEndian ((int) (uint32_t) size) : out.writeInt ((int) (uint32_t) size);
        }

        void writeChunk (juce::MemoryOutputStream& out, const char* tag, const juce::MemoryBlock& content) const
        {
            out.write (tag, 4);
            writeSize (out, (juce::int64) content.getSize());
            out << content;

            if ((content.getSize() & 1) != 0)
                out.writeByte (0);
        }

        /** Where the chunk whose content starts at content and is size bytes long is
            followed by the next, past the file's end when it runs past it. */
        juce::int64 nextChunkAfter (juce::int64 content, juce::int64 size) const
        {
            return size > fileLength - content ? fileLength + 1 : content + size + (size & 1);
        }

        /** Whether offset holds what reads as a chunk's header: four printable
            characters, and a size that stays inside the file. */
        bool chunkStartsAt (juce::int64 offset) const
        {
            uint8_t header[8];

            if (! readAt (file, offset, header, 8))
                return false;

            for (int i = 0; i < 4; ++i)
                if (header[i] < 0x20 || header[i] > 0x7e)
                    return false;

            return (juce::int64) sizeIn (header + 4) <= fileLength - offset - 8;
        }

        /** Calls visit (header, content, sizeWord, size) for each top-level chunk in turn,
            header being its eight bytes and content where its content starts. visit may
            change size, the extent the walk takes the chunk to have, and returns false
            to stop; the walk stops by itself at a chunk that runs past the end. */
        template <typename Visit>
        void forEachChunk (Visit&& visit) const
        {
            juce::int64 position = 12;

            for (int n = 0; n < mostChunks && position <= fileLength - 8; ++n)
            {
                uint8_t header[8];

                if (! readAt (file, position, header, 8))
                    return;

                const auto content = position + 8;
                const auto sizeWord = sizeIn (header + 4);
                auto size = (juce::int64) sizeWord;

                if (! visit (header, content, sizeWord, size))
                    return;

                position = nextChunkAfter (content, size);
            }
        }

        bool copyChunk (juce::int64 content, juce::int64 size, juce::int64 smallest, juce::MemoryBlock& dest) const
        {
            if (size < smallest || size > largestFormatChunk || size > fileLength - content)
                return false;

            dest.setSize ((size_t) size);
            return readAt (file, content, dest.getData(), (int) size);
        }
    };

    /** The bytes of the audio a chunk holds from start: declared bytes, or to the
        file's end when declared is negative, and never past it. */
    juce::int64 heldAudioBytes (juce::int64 start, juce::int64 declared, juce::int64 fileLength)
    {
        const auto held = juce::jmax (juce::int64 { 0 }, fileLength - start);
        return declared < 0 ? held : juce::jmin (declared, held);
    }

    AudioContainer containerOf (juce::MemoryOutputStream& head, juce::int64 audioStart, juce::int64 audioBytes)
    {
        AudioContainer container;
        container.kind = AudioContainer::Kind::waveOrAiff;
        container.head = head.getMemoryBlock();
        container.windowStart = audioStart;
        container.windowLength = audioBytes;
        return container;
    }

    std::optional<AudioContainer> rebuildWave (juce::InputStream& file, juce::int64 fileLength, const uint8_t* riff)
    {
        const auto rf64 = tagIs (riff, "RF64");
        const ChunkWalk walk { file, fileLength, tagIs (riff, "RIFX") };

        juce::MemoryBlock format;
        juce::int64 audioStart = -1, declaredAudio = 0, ds64AudioSize = -1;
        auto damaged = false;

        walk.forEachChunk ([&] (const uint8_t* header, juce::int64 content, uint32_t sizeWord, juce::int64& size)
        {
            if (rf64 && tagIs (header, "ds64") && size >= 16)
            {
                uint8_t sizes[16];

                if (readAt (file, content, sizes, 16))
                    ds64AudioSize = (juce::int64) juce::jmin (juce::ByteOrder::littleEndianInt64 (sizes + 8), (juce::uint64) std::numeric_limits<juce::int64>::max());
            }
            else if (tagIs (header, "fmt ") && format.isEmpty())
            {
                damaged = ! walk.copyChunk (content, size, 16, format);
            }
            else if (tagIs (header, "data") && audioStart < 0)
            {
                audioStart = content;

                // RF64 keeps the real size in its ds64 chunk. A recorder that never
                // finalised its file left 0xFFFFFFFF, or 0 with audio, not a chunk,
                // after the header: the audio then runs to the end.
                if (sizeWord == unknownSize)
                    size = rf64 ? ds64AudioSize : -1;
                else if (sizeWord == 0 && content < fileLength && ! walk.chunkStartsAt (content))
                    size = -1;

                declaredAudio = size;
            }

            return ! damaged && declaredAudio >= 0 && (format.isEmpty() || audioStart < 0);
        });

        if (damaged || format.isEmpty() || audioStart < 0)
            return {};

        auto audioBytes = heldAudioBytes (audioStart, declaredAudio, fileLength);
        const auto headerBytes = (juce::int64) (4 + 8 + ((format.getSize() + 1) & ~(size_t) 1) + 8);
        const auto fitsRiff = headerBytes + audioBytes <= largest32BitSize;

        // RIFX has no 64-bit form: what passes four gigabytes is not read.
        if (walk.bigEndian && ! fitsRiff)
            audioBytes = largest32BitSize - headerBytes;

        juce::MemoryOutputStream head;

        if (fitsRiff || walk.bigEndian)
        {
            head.write (walk.bigEndian ? "RIFX" : "RIFF", 4);
            walk.writeSize (head, headerBytes + audioBytes);
            head.write ("WAVE", 4);
        }
        else
        {
            // Past 4 GiB the sizes go into a ds64 chunk: the RIFF's, the audio's, no
            // sample count (libsndfile counts it from the audio), and no table.
            constexpr int ds64Bytes = 28;
            head.write ("RF64", 4);
            head.writeInt ((int) unknownSize);
            head.write ("WAVE", 4);
            head.write ("ds64", 4);
            head.writeInt (ds64Bytes);
            head.writeInt64 (headerBytes + 8 + ds64Bytes + audioBytes);
            head.writeInt64 (audioBytes);
            head.writeInt64 (0);
            head.writeInt (0);
        }

        walk.writeChunk (head, "fmt ", format);
        head.write ("data", 4);
        walk.writeSize (head, fitsRiff || walk.bigEndian ? audioBytes : (juce::int64) unknownSize);

        return containerOf (head, audioStart, audioBytes);
    }

    std::optional<AudioContainer> rebuildAiff (juce::InputStream& file, juce::int64 fileLength, const uint8_t* form)
    {
        const ChunkWalk walk { file, fileLength, true };

        // The COMM chunk of AIFF is 18 bytes; AIFC's adds its compression type.
        constexpr juce::int64 smallestCommon = 18;

        juce::MemoryBlock common;
        juce::int64 audioStart = -1, declaredAudio = 0;
        auto damaged = false;

        walk.forEachChunk ([&] (const uint8_t* header, juce::int64 content, uint32_t sizeWord, juce::int64& size)
        {
            if (tagIs (header, "COMM") && common.isEmpty())
            {
                damaged = ! walk.copyChunk (content, size, smallestCommon, common);
            }
            else if (tagIs (header, "SSND") && audioStart < 0)
            {
                // The sound chunk opens with the offset of its first sample and a block
                // size, eight bytes a size too small for them cannot have been written
                // for: such a file, or one whose size was left at 0xFFFFFFFF, was never
                // finalised and its audio runs to the end.
                uint8_t offsetBytes[4];

                if (! readAt (file, content, offsetBytes, 4))
                    return false;

                const auto offset = (juce::int64) juce::ByteOrder::bigEndianInt (offsetBytes);
                audioStart = content + 8 + offset;
                declaredAudio = sizeWord < 8 || sizeWord == unknownSize ? -1 : juce::jmax (juce::int64 { 0 }, size - 8 - offset);
            }

            return ! damaged && declaredAudio >= 0 && (common.isEmpty() || audioStart < 0);
        });

        if (damaged || common.isEmpty() || audioStart < 0)
            return {};

        const auto headerBytes = (juce::int64) (4 + 8 + ((common.getSize() + 1) & ~(size_t) 1) + 16);

        // AIFF has no 64-bit form: what passes four gigabytes is not read.
        const auto audioBytes = juce::jmin (heldAudioBytes (audioStart, declaredAudio, fileLength), largest32BitSize - headerBytes);

        juce::MemoryOutputStream head;
        head.write ("FORM", 4);
        walk.writeSize (head, headerBytes + audioBytes);
        head.write (form + 8, 4);
        walk.writeChunk (head, "COMM", common);
        head.write ("SSND", 4);
        walk.writeSize (head, 8 + audioBytes);
        head.writeInt64 (0);

        return containerOf (head, audioStart, audioBytes);
    }
}

std::optional<AudioContainer> rebuild (juce::InputStream& file, juce::int64 fileLength, const uint8_t* start)
{
    return tagIs (start, "FORM") ? rebuildAiff (file, fileLength, start) : rebuildWave (file, fileLength, start);
}

} // namespace halcyra::WaveAiffChunks
