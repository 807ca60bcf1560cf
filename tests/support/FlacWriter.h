#pragma once

#include "FlacFrameBytes.h"
#include "FlacHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <FLAC/stream_encoder.h>

#include <cmath>
#include <vector>

namespace halcyra::test
{

/** Writes audio to file as FLAC with libFLAC's encoder in blocks of blockSize frames
    (the last one shorter where the audio ends inside a block), of bitsPerSample-bit
    samples: each sample is rounded to the nearest step of that size. False when
    libFLAC cannot. Header-only, so the fuzzers' seed writer and the benchmarks need
    no test library. */
inline bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int blockSize,
                       int bitsPerSample = 24)
{
    auto* encoder = FLAC__stream_encoder_new();

    if (encoder == nullptr)
        return false;

    const auto channels = audio.getNumChannels();
    const auto frames = audio.getNumSamples();
    FLAC__stream_encoder_set_channels (encoder, (unsigned) channels);
    FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned) bitsPerSample);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) sampleRate);
    FLAC__stream_encoder_set_blocksize (encoder, (unsigned) blockSize);

    const auto full = (double) (1 << (bitsPerSample - 1));
    std::vector<FLAC__int32> interleaved ((size_t) frames * (size_t) channels);

    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            interleaved[(size_t) i * (size_t) channels + (size_t) ch]
                = (FLAC__int32) juce::jlimit (-full, full - 1.0, std::round ((double) audio.getSample (ch, i) * full));

    file.deleteFile();
    auto written = FLAC__stream_encoder_init_file (encoder, file.getFullPathName().toRawUTF8(), nullptr, nullptr)
                       == FLAC__STREAM_ENCODER_INIT_STATUS_OK
                && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned) frames);
    written = FLAC__stream_encoder_finish (encoder) && written;
    FLAC__stream_encoder_delete (encoder);
    return written;
}

/** Writes audio to file as writeFlac does, then one frame more, of frameAudio (a block
    at most), numbered `number` (by frame, as a stream of fixed block size numbers
    them): placed far ahead, a gap no byte holds stands before it, as after a long
    stretch of the stream was lost. False when libFLAC cannot. */
inline bool writeFlacWithAFrameAt (const juce::File& file, const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& frameAudio,
                                   double sampleRate, int blockSize, int64_t number, int bitsPerSample = 24)
{
    const juce::TemporaryFile oneFrame (".flac");
    juce::MemoryBlock stream, frameBytes;

    if (! writeFlac (file, audio, sampleRate, blockSize, bitsPerSample)
        || ! writeFlac (oneFrame.getFile(), frameAudio, sampleRate, blockSize, bitsPerSample)
        || ! file.loadFileAsData (stream) || ! oneFrame.getFile().loadFileAsData (frameBytes))
        return false;

    const auto* bytes = static_cast<const uint8_t*> (frameBytes.getData());
    const auto start = flacFramesStart (bytes, frameBytes.getSize());
    const auto frame = FlacFrameBytes::renumbered ({ bytes + start, bytes + frameBytes.getSize() }, number);
    stream.append (frame.data(), frame.size());
    return ! frame.empty() && file.replaceWithData (stream.getData(), stream.getSize());
}

} // namespace halcyra::test
