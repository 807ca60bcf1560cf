/*
 * Builds references for decoder tests: decodedByVorbisfile decodes a file through libvorbisfile
 * into a planar buffer, readWhole reads a decoder's remaining frames into one interleaved vector,
 * and expectMovesGiveWhatReadingGives checks moves against slices of that vector. readWhole must
 * run with the decoder at frame 0, or the slices will not line up with the frames the moves ask
 * for.
 */
#include "VorbisReading.h"

#include "DecoderMoves.h"

#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

namespace halcyra::test
{

juce::AudioBuffer<float> decodedByVorbisfile (const juce::File& file)
{
    OggVorbis_File vorbis;

    if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
        return {};

    const auto channels = ov_info (&vorbis, -1)->channels;
    std::vector<std::vector<float>> samples ((size_t) channels);

    for (;;)
    {
        float** pcm = nullptr;
        int link = 0;
        // Asks for at most 4096 frames per channel. got counts frames, not bytes. 0 marks the end
        // and a negative value is an error, and either ends the loop.
        const auto got = (int) ov_read_float (&vorbis, &pcm, 4096, &link);

        if (got <= 0)
            break;

        for (int ch = 0; ch < channels; ++ch)
            samples[(size_t) ch].insert (samples[(size_t) ch].end(), pcm[ch], pcm[ch] + got);
    }

    ov_clear (&vorbis);
    juce::AudioBuffer<float> decoded (channels, (int) samples[0].size());

    for (int ch = 0; ch < channels; ++ch)
        decoded.copyFrom (ch, 0, samples[(size_t) ch].data(), decoded.getNumSamples());

    return decoded;
}

std::vector<float> readWhole (AudioDecoder& decoder)
{
    std::vector<float> whole ((size_t) decoder.getLength() * (size_t) decoder.getNumChannels());
    EXPECT_EQ (decoder.read (whole.data(), (int) decoder.getLength()), decoder.getLength());
    return whole;
}

void expectMovesGiveWhatReadingGives (AudioDecoder& decoder, const std::vector<float>& whole, const std::vector<juce::int64>& boundaries)
{
    constexpr int span = 1500, spread = 41;
    const auto length = decoder.getLength();
    const auto channels = (size_t) decoder.getNumChannels();
    MoveStarts starts;
    addSpreadOver (starts, length, spread, span);

    for (const auto start : { juce::int64 { 1 }, juce::int64 { 0 }, length - 1, length - 700 })
        starts.push_back ({ "an edge", start });

    for (const auto boundary : boundaries)
        for (const auto start : { boundary - 1, boundary + 1, boundary, boundary - 300 })
            starts.push_back ({ "beside where a link starts", start });

    expectMovesGive (decoder, starts, span, [&whole, channels] (juce::int64 start, int frames)
    {
        // whole is interleaved, so frame start begins at element start * channels: with 2
        // channels, start 10 begins at element 20, and 1500 frames take 3000 floats.
        const auto from = whole.begin() + (std::ptrdiff_t) ((size_t) start * channels);
        return std::vector<float> (from, from + (std::ptrdiff_t) ((size_t) frames * channels));
    });
}

} // namespace halcyra::test
