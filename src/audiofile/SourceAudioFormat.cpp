#include "SourceAudioFormat.h"

#include "SourceAudioFormatReader.h"

namespace halcyra
{

namespace
{
    // The extensions JUCE's own readers answered to, so the same files open as before.
    const char* const extensions[] = { ".wav", ".bwf", ".aiff", ".aif", ".flac", ".ogg", ".mp3", nullptr };
}

SourceAudioFormat::SourceAudioFormat()
    : juce::AudioFormat ("Audio file", juce::StringArray (extensions))
{
}

SourceAudioFormat::~SourceAudioFormat() = default;

juce::Array<int> SourceAudioFormat::getPossibleSampleRates()  { return {}; }
juce::Array<int> SourceAudioFormat::getPossibleBitDepths()    { return {}; }
bool SourceAudioFormat::canDoStereo()                         { return true; }
bool SourceAudioFormat::canDoMono()                           { return true; }
bool SourceAudioFormat::isCompressed()                        { return true; }

juce::AudioFormatReader* SourceAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    return SourceAudioFormatReader::create (sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* SourceAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                              const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace halcyra
