/*
 * Presents libsndfile reading to JUCE's format manager as one read-only format. createReaderFor
 * hands the stream to SndfileAudioFormatReader::create, which decides whether the file is taken,
 * and createWriterFor always gives null.
 */
#include "SndfileAudioFormat.h"

#include "SndfileAudioFormatReader.h"

namespace halcyra
{

namespace
{
    // The extensions JUCE's own readers answered to, so the same files open as before.
    const char* const extensions[] = { ".wav", ".bwf", ".aiff", ".aif", ".flac", ".ogg", ".mp3", nullptr };
}

SndfileAudioFormat::SndfileAudioFormat()
    : juce::AudioFormat ("Audio file", juce::StringArray (extensions))
{
}

SndfileAudioFormat::~SndfileAudioFormat() = default;

// The lists are empty because the format writes nothing, so it names no rates or depths to write
// at.
juce::Array<int> SndfileAudioFormat::getPossibleSampleRates()  { return {}; }
juce::Array<int> SndfileAudioFormat::getPossibleBitDepths()    { return {}; }
bool SndfileAudioFormat::canDoStereo()                         { return true; }
bool SndfileAudioFormat::canDoMono()                           { return true; }
bool SndfileAudioFormat::isCompressed()                        { return true; }

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    // release() hands the reader to the caller as the raw pointer JUCE's interface returns. A null
    // from create() means the file is not taken.
    return SndfileAudioFormatReader::create (sourceStream, deleteStreamIfOpeningFails).release();
}

juce::AudioFormatWriter* SndfileAudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                              const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace halcyra
