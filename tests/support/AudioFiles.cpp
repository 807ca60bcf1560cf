#include "AudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halcyra::test
{

namespace
{
    std::unique_ptr<juce::AudioFormat> makeFormat (AudioFileFormat format)
    {
        switch (format)
        {
            case AudioFileFormat::wav:        return std::make_unique<juce::WavAudioFormat>();
            case AudioFileFormat::aiff:       return std::make_unique<juce::AiffAudioFormat>();
            case AudioFileFormat::flac:       return std::make_unique<juce::FlacAudioFormat>();
            case AudioFileFormat::oggVorbis:  return std::make_unique<juce::OggVorbisAudioFormat>();
        }

        return {};
    }

    void appendText (std::vector<uint8_t>& bytes, const char* text)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) text[i]);
    }

    void appendLittleEndian (std::vector<uint8_t>& bytes, uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back ((uint8_t) (value >> (8 * i)));
    }
}

const char* extensionOf (AudioFileFormat format)
{
    switch (format)
    {
        case AudioFileFormat::wav:        return ".wav";
        case AudioFileFormat::aiff:       return ".aiff";
        case AudioFileFormat::flac:       return ".flac";
        case AudioFileFormat::oggVorbis:  return ".ogg";
    }

    return "";
}

juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
    {
        const auto step = juce::MathConstants<double>::twoPi * 110.0 * (ch + 2) / sampleRate;

        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (float) (0.4 * std::sin (step * i)));
    }

    return audio;
}

void writeAudioFile (const juce::File& file, AudioFileFormat format, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const auto codec = makeFormat (format);
    const auto bits = format == AudioFileFormat::oggVorbis ? 32 : 24;
    const auto quality = format == AudioFileFormat::oggVorbis ? 4 : 0;

    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (codec->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                                                             bits, {}, quality));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    stream.release();

    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << file.getFileName();
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return audio;
}

std::vector<uint8_t> silentMp3 (int numFrames)
{
    // 144 x 128000 / 44100 bytes per frame, rounded down as the unpadded frames are.
    constexpr size_t frameBytes = 417;
    const uint8_t header[] = { 0xff, 0xfb, 0x90, 0x00 };

    std::vector<uint8_t> bytes;

    for (int frame = 0; frame < numFrames; ++frame)
    {
        bytes.insert (bytes.end(), std::begin (header), std::end (header));
        bytes.resize (bytes.size() + frameBytes - sizeof (header), 0);
    }

    return bytes;
}

std::vector<uint8_t> wavClaiming (int numChannels, int bitsPerSample, uint32_t dataBytes)
{
    constexpr uint32_t sampleRate = 48000;
    const auto blockAlign = (uint32_t) (numChannels * bitsPerSample / 8);

    std::vector<uint8_t> bytes;
    appendText (bytes, "RIFF");
    appendLittleEndian (bytes, 0xffffffffu, 4);
    appendText (bytes, "WAVE");
    appendText (bytes, "fmt ");
    appendLittleEndian (bytes, 16, 4);
    appendLittleEndian (bytes, 1, 2);                          // PCM
    appendLittleEndian (bytes, (uint32_t) numChannels, 2);
    appendLittleEndian (bytes, sampleRate, 4);
    appendLittleEndian (bytes, sampleRate * blockAlign, 4);
    appendLittleEndian (bytes, blockAlign, 2);
    appendLittleEndian (bytes, (uint32_t) bitsPerSample, 2);
    appendText (bytes, "data");
    appendLittleEndian (bytes, dataBytes, 4);
    bytes.resize (bytes.size() + 64, 0);
    return bytes;
}

} // namespace halcyra::test
