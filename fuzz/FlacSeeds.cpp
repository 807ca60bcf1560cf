#include "FlacSeeds.h"

#include "FlacFrameBytes.h"
#include "FlacHeader.h"
#include "FlacWriter.h"
#include "SeedAudio.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halcyra::fuzz::FlacSeeds
{

namespace
{
    using Bytes = std::vector<uint8_t>;
    using namespace test::FlacFrameBytes;

    /** FLAC as it was written before frames said how they are numbered: block sizes
        from 576 to 4,608, each frame numbered by its first sample with the blocking bit
        clear, which now marks frames numbered by frame. */
    bool writeOldVariableBlocks (const juce::File& file)
    {
        const int blockSizes[] = { 4608, 576, 1152, 2304, 4608, 1152, 576, 4608, 2304 };
        auto tone = sines (1, 32768);
        const juce::TemporaryFile block (".flac");
        juce::MemoryBlock stream;
        int64_t sample = 0;

        // Each block encoded alone and its one frame renumbered; the stream header is the
        // first block's, stating its size as the most.
        for (const auto blockSize : blockSizes)
        {
            const juce::AudioBuffer<float> audio (tone.getArrayOfWritePointers(), 1, (int) sample, blockSize);
            juce::MemoryBlock blockBytes;

            if (! test::writeFlac (block.getFile(), audio, 44100.0, blockSize, 16) || ! block.getFile().loadFileAsData (blockBytes))
                return false;

            const auto* bytes = static_cast<const uint8_t*> (blockBytes.getData());
            const auto framesStart = test::flacFramesStart (bytes, blockBytes.getSize());
            const auto frame = renumbered ({ bytes + framesStart, bytes + blockBytes.getSize() }, sample);

            if (frame.empty())
                return false;

            if (sample == 0)
                stream.append (bytes, framesStart);

            stream.append (frame.data(), frame.size());
            sample += blockSize;
        }

        // The stream header's MD5 signature, the first block's alone, cleared: unknown.
        constexpr size_t signatureAt = 8 + 18, signatureBytes = 16;
        std::fill_n (static_cast<uint8_t*> (stream.getData()) + signatureAt, signatureBytes, 0);

        return test::setFlacLeastBlockSize (stream, 576) && test::setFlacTotal (stream, sample)
            && file.replaceWithData (stream.getData(), stream.getSize());
    }

    /** Bits written most significant first, as FLAC stores them. */
    class BitWriter final
    {
    public:
        void write (uint32_t value, int bits)
        {
            for (int i = bits - 1; i >= 0; --i)
            {
                if (used % 8 == 0)
                    bytes.push_back (0);

                bytes.back() |= (uint8_t) (((value >> i) & 1) << (7 - used % 8));
                ++used;
            }
        }

        void writeUnary (uint32_t zeros)
        {
            for (uint32_t i = 0; i < zeros; ++i)
                write (0, 1);

            write (1, 1);
        }

        Bytes bytes;

    private:
        int used = 0;
    };

    /** One frame of 65,536 samples of a quiet 16-bit mono tone, behind a stream header
        that states its block size as 0 (65,536 does not fit the header's 16 bits), as
        the public FLAC test suite's largest block does. Coded by hand, since libFLAC's
        encoder makes blocks of at most 65,535: a fixed second-order predictor whose
        residual a Rice code of parameter 1 holds in under 3 bits a sample. */
    Bytes oneBlockOf65536()
    {
        constexpr int blockSize = 65536;
        constexpr int order = 2;
        constexpr uint32_t riceParameter = 1;
        std::vector<int32_t> samples (blockSize);

        for (int i = 0; i < blockSize; ++i)
            samples[(size_t) i] = (int32_t) std::lround (3000.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * i / 44100.0));

        BitWriter info;
        info.write (0, 16);
        info.write (0, 16);
        info.write (0, 24);
        info.write (0, 24);
        info.write (44100, 20);
        info.write (0, 3);
        info.write (15, 5);
        info.write (0, 4);
        info.write (blockSize, 32);
        info.bytes.resize (34, 0);

        // Sync, fixed blocking; an explicit 16-bit size and 44.1 kHz; mono, 16 bits;
        // frame 0; the size less one.
        Bytes frame { 0xff, 0xf8, 0x79, 0x08, 0x00, 0xff, 0xff };
        frame.push_back (crc8 (frame.data(), frame.size()));

        BitWriter body;
        body.write (0x10 | order << 1, 8);

        for (int i = 0; i < order; ++i)
            body.write ((uint32_t) samples[(size_t) i] & 0xffff, 16);

        body.write (0, 2);
        body.write (0, 4);
        body.write (riceParameter, 4);

        for (size_t i = order; i < samples.size(); ++i)
        {
            const auto residual = samples[i] - 2 * samples[i - 1] + samples[i - 2];
            const auto folded = (uint32_t) (residual >= 0 ? 2 * residual : -2 * residual - 1);
            body.writeUnary (folded >> riceParameter);
            body.write (folded & ((1u << riceParameter) - 1), (int) riceParameter);
        }

        frame.insert (frame.end(), body.bytes.begin(), body.bytes.end());
        const auto crc = crc16 (frame.data(), frame.size());
        frame.push_back ((uint8_t) (crc >> 8));
        frame.push_back ((uint8_t) crc);

        Bytes file { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 };
        file.insert (file.end(), info.bytes.begin(), info.bytes.end());
        file.insert (file.end(), frame.begin(), frame.end());
        return file;
    }
}

bool write (const juce::File& folder)
{
    const auto oneBlock = oneBlockOf65536();
    return writeOldVariableBlocks (folder.getChildFile ("old-format-variable-blocks.flac"))
        && folder.getChildFile ("one-block-of-65536.flac").replaceWithData (oneBlock.data(), oneBlock.size());
}

} // namespace halcyra::fuzz::FlacSeeds
