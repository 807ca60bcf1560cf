/*
 * Registers one JUCE format under the name "Audio file" with the listed extensions and hands every
 * stream to SourceAudioFormatReader::create. Its answers about channels and compression are fixed,
 * since the decoder picked for each file's bytes decides the rest.
 */
#include "SourceAudioFormat.h"

#include "SourceAudioFormatReader.h"

namespace halcyra
{

namespace
{
    // The extensions these kinds of file are given, Xiph's .oga for Ogg audio and the
    // compressed AIFF's .aifc among them.
    const char* const extensions[] = { ".wav", ".bwf", ".aiff", ".aif", ".aifc", ".flac", ".ogg", ".oga", ".mp3", nullptr };
}

SourceAudioFormat::SourceAudioFormat()
    : juce::AudioFormat ("Audio file", juce::StringArray (extensions))
{
}

SourceAudioFormat::~SourceAudioFormat() = default;

// Empty lists: no fixed rates or depths, since each file states its own.
juce::Array<int> SourceAudioFormat::getPossibleSampleRates()  { return {}; }
juce::Array<int> SourceAudioFormat::getPossibleBitDepths()    { return {}; }
bool SourceAudioFormat::canDoStereo()                         { return true; }
bool SourceAudioFormat::canDoMono()                           { return true; }
bool SourceAudioFormat::isCompressed()                        { return true; }
bool SourceAudioFormat::canHandleFile (const juce::File&)     { return true; }

juce::AudioFormatReader* SourceAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    // release hands the reader to JUCE's caller, who owns it from then on; where no decoder opens
    // the stream, create's null comes through, and deleteStreamIfOpeningFails decides the stream's
    // fate.
    return SourceAudioFormatReader::create (sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* SourceAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                              const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace halcyra
