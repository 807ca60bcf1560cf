#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <sndfile.h>

#include <optional>
#include <vector>

namespace halcyra::test
{

/** How LAME encodes an MP3 through libsndfile: its bit-rate mode (SF_BITRATE_MODE_)
    and its compression level, from 0 (the mode's highest bit rate or quality) to 1
    (the lowest). The sample rate picks the MPEG version: 32 to 48 kHz MPEG-1, 16 to
    24 kHz MPEG-2, 8 to 12 kHz MPEG-2.5. */
struct Mp3Encoding
{
    int bitRateMode = SF_BITRATE_MODE_CONSTANT;
    double compression = 0.5;
};

/** Writes audio to file in libsndfile's format (an SF_FORMAT_ major and subtype),
    repeats times over; MP3 goes through LAME, behind the Info header it writes, as
    `encoding` says or at libsndfile's default. False when libsndfile cannot.
    Header-only, so the fuzzers' seed writer and the benchmarks need no test library. */
inline bool writeWithSndfile (const juce::File& file, int format, const juce::AudioBuffer<float>& audio, double sampleRate,
                              int repeats = 1, std::optional<Mp3Encoding> encoding = {})
{
    SF_INFO info {};
    info.samplerate = (int) sampleRate;
    info.channels = audio.getNumChannels();
    info.format = format;

    file.deleteFile();
    auto* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

    if (out == nullptr)
        return false;

    // libsndfile keeps the compression level and turns it into LAME's setting when
    // the mode is set (it refuses a mode before it has a level, and may refuse the
    // level for the mode it had before): the mode's answer is the one that counts.
    if (encoding.has_value())
    {
        auto mode = encoding->bitRateMode;
        auto compression = encoding->compression;
        sf_command (out, SFC_SET_COMPRESSION_LEVEL, &compression, sizeof (compression));

        if (sf_command (out, SFC_SET_BITRATE_MODE, &mode, sizeof (mode)) != SF_TRUE)
        {
            sf_close (out);
            return false;
        }
    }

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
