#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <vector>

namespace halcyra::test
{

/** Writes audio to file in libsndfile's format (an SF_FORMAT_ major and subtype),
    repeats times over; MP3 goes through LAME, behind the Info header it writes. False
    when libsndfile cannot. Header-only, so the fuzzers' seed writer and the benchmarks
    need no test library. */
inline bool writeWithSndfile (const juce::File& file, int format, const juce::AudioBuffer<float>& audio, double sampleRate,
                              int repeats = 1)
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = audio.getNumChannels();
    info.format = format;

    file.deleteFile();
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (out == nullptr)
        return false;

    std::vector<float> interleaved ((size_t) audio.getNumSamples() * (size_t) info.channels);

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < info.channels; ++ch)
            interleaved[(size_t) i * (size_t) info.channels + (size_t) ch] = audio.getSample (ch, i);

    auto written = true;

    for (int n = 0; n < repeats && written; ++n)
        written = sf_writef_float (out, interleaved.data(), audio.getNumSamples()) == audio.getNumSamples();

    sf_close (out);
    return written;
}

} // namespace halcyra::test
