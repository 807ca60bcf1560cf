/*
 * Decodes the file named by the PROBE environment variable and prints its channels, rate, frames
 * read in 4096-frame blocks, measureLength's result and the format reader's length; it asserts
 * only that the decoder opens.
 */
#include "AudioDecoder.h"
#include "SourceAudioFormat.h"
#include <gtest/gtest.h>
using namespace halcyra;
TEST (Scratch, Probe)
{
    const juce::File f (juce::SystemStats::getEnvironmentVariable ("PROBE", ""));
    juce::MemoryBlock bytes; f.loadFileAsData (bytes);
    juce::MemoryInputStream in (bytes, false);
    auto d = AudioDecoder::open (in);
    ASSERT_NE (d, nullptr);
    printf ("channels %d rate %g\n", d->getNumChannels(), d->getSampleRate());
    std::vector<float> b ((size_t) d->getNumChannels() * 4096);
    // Reads until read returns zero or less, summing frames.
    juce::int64 n = 0; for (int g; (g = d->read (b.data(), 4096)) > 0;) n += g;
    printf ("sequential %lld\n", (long long) n);
    printf ("measure %lld\n", (long long) d->measureLength (1LL << 40));
    std::unique_ptr<juce::AudioFormatReader> r (SourceAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    printf ("reader length %lld\n", r ? (long long) r->lengthInSamples : -1LL);
}
