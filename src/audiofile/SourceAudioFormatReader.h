#pragma once

#include "AudioDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace halcyra
{

/** Reads one user file through its AudioDecoder and hands JUCE 32-bit float samples
    (usesFloatingPointData is set).

    Only the kinds of file the source player offers are taken: WAV (also RF64, RIFX
    and WAVE_FORMAT_EXTENSIBLE) and AIFF holding integer or float samples, FLAC, Ogg
    Vorbis and MPEG audio. Anything else, and anything its decoder cannot open, gives
    no reader: create() returns null.

    lengthInSamples is the number of frames the file decodes to, found when the reader
    is made (AudioDecoder::getLength), never a header's claim; it does not change
    afterwards. It is not yet checked against what the player and the bounce accept
    (AudioFileLimits does that). Reads past it give silence. Samples that are not
    finite numbers are read as 0, and larger ones than +96 dBFS (65536) as that, so a
    damaged float file cannot poison the resampling and convolution that follow.

    Threading: like every juce::AudioFormatReader, one thread at a time (the player's
    read-ahead thread, or the bounce on the message thread). A read allocates
    nothing of its own; the decoder may. */
class SourceAudioFormatReader final : public juce::AudioFormatReader
{
public:
    /** Opens stream, which the reader owns from then on when one is returned; on
        failure the stream is deleted only when deleteStreamIfOpeningFails is set. */
    static std::unique_ptr<SourceAudioFormatReader> create (juce::InputStream* stream, bool deleteStreamIfOpeningFails);

    ~SourceAudioFormatReader() override;

    /** Always true: every sample asked for is filled, with silence where the file has
        no audio to give (JUCE's callers skip their own steps after a false). */
    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    explicit SourceAudioFormatReader (juce::InputStream* stream);

    bool moveTo (juce::int64 frame);

    // The decoder reads through a buffer (libmpg123 reads a frame at a time). Members go
    // in the reverse of this order, the decoder first, and both before the base class
    // deletes the stream they read.
    std::unique_ptr<juce::BufferedInputStream> buffered;
    std::unique_ptr<AudioDecoder> decoder;
    juce::int64 nextFrame = -1;
    int framesPerChunk = 0;
    juce::HeapBlock<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceAudioFormatReader)
};

} // namespace halcyra
