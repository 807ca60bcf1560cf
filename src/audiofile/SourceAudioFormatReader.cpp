#include "SourceAudioFormatReader.h"

#include <cmath>

namespace halcyra
{

namespace
{
    // No recording holds a sample past +96 dBFS; a damaged float file may hold any
    // value up to the largest float, which the resampler and the convolution after it
    // would turn into infinities. Clamped here, every stage stays finite.
    constexpr float loudestSample = 65536.0f;

    // The interleaved scratch buffer holds this many samples whatever the channel
    // count: 64 KiB, made once, so a read never allocates.
    constexpr int scratchSamples = 16384;

    // Enough that finding an MP3's length, which reads every frame header in the file,
    // takes a system call every few hundred frames rather than two a frame.
    constexpr int streamBufferBytes = 1 << 16;
}

SourceAudioFormatReader::SourceAudioFormatReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "Audio file")
{
}

SourceAudioFormatReader::~SourceAudioFormatReader() = default;

std::unique_ptr<SourceAudioFormatReader> SourceAudioFormatReader::create (juce::InputStream* stream, bool deleteStreamIfOpeningFails)
{
    if (stream == nullptr)
        return nullptr;

    std::unique_ptr<SourceAudioFormatReader> reader (new SourceAudioFormatReader (stream));
    reader->buffered = std::make_unique<juce::BufferedInputStream> (stream, streamBufferBytes, false);
    reader->decoder = AudioDecoder::open (*reader->buffered);

    if (reader->decoder == nullptr)
    {
        // The base class deletes the stream it was given; a caller that keeps its
        // stream takes it back first.
        reader->buffered.reset();

        if (! deleteStreamIfOpeningFails)
            reader->input = nullptr;

        return nullptr;
    }

    auto& decoder = *reader->decoder;
    reader->sampleRate = decoder.getSampleRate();
    reader->numChannels = (unsigned int) decoder.getNumChannels();
    reader->bitsPerSample = decoder.getBitsPerSample();
    reader->usesFloatingPointData = true;

    reader->lengthInSamples = decoder.getLength();

    reader->framesPerChunk = juce::jmax (1, scratchSamples / decoder.getNumChannels());
    reader->interleaved.malloc ((size_t) reader->framesPerChunk * (size_t) decoder.getNumChannels());
    return reader;
}

bool SourceAudioFormatReader::moveTo (juce::int64 frame)
{
    if (frame == nextFrame)
        return true;

    if (decoder->seek (frame))
    {
        nextFrame = frame;
        return true;
    }

    // A damaged file's decoder may not get there by moving: read up to it from the
    // start instead, silence the file's frames leave between them passed over as a
    // count. Where even that fails, the next read moves again.
    nextFrame = -1;

    if (! decoder->seek (0) || decoder->skip (frame) != frame)
        return false;

    nextFrame = frame;
    return true;
}

bool SourceAudioFormatReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                           juce::int64 startSampleInFile, int numSamples)
{
    numSamples = juce::jmax (0, numSamples);

    // Worked out in 64 bits: JUCE's own helper for this narrows a far-off start to an
    // int, which can turn it into a large positive count.
    const auto available = startSampleInFile < 0 ? 0
                         : (int) juce::jlimit (juce::int64 { 0 }, (juce::int64) numSamples, lengthInSamples - startSampleInFile);
    const auto channels = (int) numChannels;
    auto done = 0;

    if (available > 0 && moveTo (startSampleInFile))
    {
        while (done < available)
        {
            const auto wanted = juce::jmin (framesPerChunk, available - done);
            const auto got = decoder->read (interleaved, wanted);

            if (got <= 0)
                break;

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destChannels[ch] == nullptr)
                    continue;

                auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;

                for (int i = 0; i < got; ++i)
                {
                    const auto sample = interleaved[(size_t) i * (size_t) channels + (size_t) ch];
                    dest[i] = std::isfinite (sample) ? juce::jlimit (-loudestSample, loudestSample, sample) : 0.0f;
                }
            }

            done += got;
            nextFrame += got;

            if (got < wanted)
                break;
        }
    }

    // Past the end, or where a damaged file cannot be read on from here: silence for
    // the rest.
    for (int ch = 0; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done,
                                                numSamples - done);

    // A mono file read into a stereo buffer is copied to the right side by the caller,
    // which it skips after a false.
    return true;
}

} // namespace halcyra
