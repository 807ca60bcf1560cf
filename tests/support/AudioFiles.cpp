#include "AudioFiles.h"

#include "SourceAudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
    formats.registerFormat (new SourceAudioFormat(), true);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return audio;
}

std::vector<uint8_t> handMadeWav (const WavHeader& header, const std::vector<uint8_t>& data, int64_t declaredDataBytes)
{
    const auto blockAlign = (uint32_t) (header.numChannels * header.bitsPerSample / 8);

    std::vector<uint8_t> bytes;
    appendText (bytes, "RIFF");
    appendLittleEndian (bytes, (uint32_t) (36 + data.size()), 4);
    appendText (bytes, "WAVE");
    appendText (bytes, "fmt ");
    appendLittleEndian (bytes, 16, 4);
    appendLittleEndian (bytes, (uint32_t) header.formatTag, 2);
    appendLittleEndian (bytes, (uint32_t) header.numChannels, 2);
    appendLittleEndian (bytes, header.sampleRate, 4);
    appendLittleEndian (bytes, header.sampleRate * blockAlign, 4);
    appendLittleEndian (bytes, blockAlign, 2);
    appendLittleEndian (bytes, (uint32_t) header.bitsPerSample, 2);
    appendText (bytes, "data");
    appendLittleEndian (bytes, (uint32_t) (declaredDataBytes < 0 ? (int64_t) data.size() : declaredDataBytes), 4);
    bytes.insert (bytes.end(), data.begin(), data.end());
    return bytes;
}

std::vector<uint8_t> floatBytes (const std::vector<float>& samples)
{
    std::vector<uint8_t> bytes (samples.size() * sizeof (float));
    std::memcpy (bytes.data(), samples.data(), bytes.size());
    return bytes;
}

void claimFlacLength (const juce::File& file, int64_t totalSamples)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GT (bytes.getSize(), (size_t) 26);

    // "fLaC", the block header, then the stream header, whose 36-bit total sample
    // count takes the low four bits of its 14th byte and the four bytes after it.
    auto* info = static_cast<uint8_t*> (bytes.getData()) + 8;
    ASSERT_EQ (std::memcmp (bytes.getData(), "fLaC", 4), 0);
    info[13] = (uint8_t) ((info[13] & 0xf0) | ((totalSamples >> 32) & 0x0f));

    for (int i = 0; i < 4; ++i)
        info[14 + i] = (uint8_t) (totalSamples >> (24 - 8 * i));

    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

} // namespace halcyra::test
