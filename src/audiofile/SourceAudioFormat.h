#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace halcyra
{

/** The one format the source player and the bounce open user files with: WAV, AIFF,
    FLAC, Ogg Vorbis and MP3, each read by a decoder made for damaged input behind
    SourceAudioFormatReader instead of JUCE's own parsers, which a damaged file can
    crash or hang. A file is judged by its bytes, whatever its name: the extensions
    are only what the file dialogs list. It reads only; writing stays with JUCE's WAV
    writer.

    Any thread; each reader it makes is used by one thread at a time. */
class SourceAudioFormat final : public juce::AudioFormat
{
public:
    SourceAudioFormat();
    ~SourceAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    /** Always true: whether the file is one this format reads, its bytes tell. */
    bool canHandleFile (const juce::File&) override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    /** Always null: this format does not write. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
    using juce::AudioFormat::createWriterFor;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceAudioFormat)
};

} // namespace halcyra
