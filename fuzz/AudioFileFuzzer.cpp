// libFuzzer target for the audio files a user opens: bytes of any content go through
// the processor's own format manager as the player opens a file, the limits it checks,
// a few blocks of playback (looping and not, from the start and after a seek) through
// the player's source and JUCE's transport, and the whole-file read of the bounce. No
// input may crash, hang, read outside its buffers (ASan), hit undefined behaviour
// (UBSan), grow without bound or yield a sample that is not a number, and the length
// the player reports must be what reading the file to its end yields.

#include "AudioDecoder.h"
#include "AudioFileLimits.h"
#include "HalcyraAudioProcessor.h"
#include "LoopingReaderSource.h"
#include "OfflineRender.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    void checkFinite (const juce::AudioBuffer<float>& audio)
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                check (std::isfinite (audio.getSample (ch, i)));
    }

    // The processor's blocks at the standalone app's usual setting.
    constexpr double deviceRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerPass = 4;

    // The bounce may read up to 4 GiB; the fuzzer reads whole only files that hold a
    // few seconds, to stay within its own memory and time limits per input.
    constexpr juce::int64 largestWholeRead = juce::int64 { 1 } << 22;

    // Reading a file to its end to check its length stops past this many frames: a
    // longer one must at least be reported as longer.
    constexpr juce::int64 largestCount = juce::int64 { 1 } << 22;

    // Made once: the processor's formats are fixed at its construction.
    halcyra::HalcyraAudioProcessor* processor = nullptr;

    void play (juce::AudioFormatReader& reader)
    {
        halcyra::LoopingReaderSource source (&reader, false);
        juce::AudioTransportSource transport;
        transport.setSource (&source, 0, nullptr, reader.sampleRate > 0.0 ? reader.sampleRate : deviceRate, 2);
        transport.prepareToPlay (blockSize, deviceRate);

        juce::AudioBuffer<float> block (2, blockSize);

        // Never stopped: the transport's stop() waits up to a second for an audio
        // thread to fade the block out, and there is none here.
        transport.start();

        for (const auto looping : { true, false })
        {
            source.setLooping (looping);

            for (const auto start : { 0.0, transport.getLengthInSeconds() * 0.75 })
            {
                transport.setPosition (start);

                for (int i = 0; i < blocksPerPass; ++i)
                {
                    transport.getNextAudioBlock (juce::AudioSourceChannelInfo (block));
                    checkFinite (block);
                }
            }
        }
    }

    void readWhole (juce::AudioFormatReader& reader)
    {
        const auto channels = (int) reader.numChannels;
        const auto length = reader.lengthInSamples;

        // The bounce's own guard first: it must refuse what would not fit.
        if (halcyra::checkRenderFits (length, channels, 0).isNotEmpty() || length * channels > largestWholeRead)
            return;

        juce::AudioBuffer<float> input (channels, (int) length);
        reader.read (&input, 0, (int) length, 0, true, true);
        checkFinite (input);
    }

    /** A decoder of its own reads the file from its start until it gives no more: the
        frames it got are the length the reader found. */
    void checkLength (const uint8_t* data, size_t size, juce::int64 length)
    {
        juce::MemoryInputStream stream (data, size, false);
        const auto decoder = halcyra::AudioDecoder::open (stream);
        check (decoder != nullptr);

        constexpr int blockFrames = 4096;
        std::vector<float> block ((size_t) decoder->getNumChannels() * blockFrames);
        juce::int64 frames = 0;

        for (int got; frames <= largestCount && (got = decoder->read (block.data(), blockFrames)) > 0;)
            frames += got;

        check (frames == length || (frames > largestCount && length > largestCount));
    }
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// JUCE and the processor live until the process ends, as in the state fuzzer.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    processor = new halcyra::HalcyraAudioProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        processor->formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));

    if (reader == nullptr)
        return 0;

    namespace limits = halcyra::AudioFileLimits;
    const auto refused = limits::check (*reader, "input");
    const auto rate = reader->sampleRate;
    check (refused.isEmpty() == (reader->numChannels >= 1 && (int) reader->numChannels <= limits::maximumChannels
                                 && reader->lengthInSamples > 0 && reader->lengthInSamples <= limits::maximumLength
                                 && (rate <= 0.0 || (rate >= limits::lowestSampleRate && rate <= limits::highestSampleRate))));

    if (refused.isNotEmpty())
        return 0;

    check (reader->usesFloatingPointData);
    checkLength (data, size, reader->lengthInSamples);
    play (*reader);
    readWhole (*reader);
    return 0;
}
