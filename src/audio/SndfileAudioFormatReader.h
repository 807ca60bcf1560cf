#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

struct sf_private_tag;

namespace halcyra
{

/** Reads one audio file through libsndfile, a decoder made and fuzzed for damaged
    input, and hands JUCE 32-bit float samples (usesFloatingPointData is set).

    Only the kinds of file the source player offers are taken: WAV (also RF64 and
    WAVE_FORMAT_EXTENSIBLE) and AIFF holding integer or float samples, FLAC, Ogg
    Vorbis and MPEG audio. Anything else, and anything libsndfile cannot open, gives
    no reader: create() returns null.

    What the reader reports is what libsndfile found in the file, not yet checked
    against what the player and the bounce accept (checkAudioFileLimits does that).
    lengthInSamples never changes after create(), and reads past the audio that
    the file really holds (a header may claim more) give silence. Samples that are
    not finite numbers are read as 0, and larger ones than +96 dBFS (65536) as that,
    so a damaged float file cannot poison the resampling and convolution that follow.

    Threading: like every juce::AudioFormatReader, one thread at a time (the player's
    read-ahead thread, or the bounce on the message thread). A read allocates
    nothing of its own; the decoder may. */
class SndfileAudioFormatReader final : public juce::AudioFormatReader
{
public:
    /** Opens stream, which the reader owns from then on when one is returned; on
        failure the stream is deleted only when deleteStreamIfOpeningFails is set. */
    static std::unique_ptr<SndfileAudioFormatReader> create (juce::InputStream* stream, bool deleteStreamIfOpeningFails);

    ~SndfileAudioFormatReader() override;

    /** Always true: every sample asked for is filled, with silence where the file has
        no audio to give (JUCE's callers skip their own steps after a false). */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    explicit SndfileAudioFormatReader (juce::InputStream* stream);

    bool open();
    bool seekTo (juce::int64 frame);

    sf_private_tag* file = nullptr;
    juce::int64 nextFrame = 0;
    int framesPerChunk = 0;
    juce::HeapBlock<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileAudioFormatReader)
};

} // namespace halcyra
