#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace halcyra::test
{

/** The formats the tests can write with JUCE's own writers. */
enum class AudioFileFormat
{
    wav,
    aiff,
    flac,
    oggVorbis
};

/** The format's usual file extension, with its dot. */
const char* extensionOf (AudioFileFormat format);

/** Test audio: channel c is a sine of 110 x (c + 2) Hz at amplitude 0.4, so every
    channel is told apart from every other. */
juce::AudioBuffer<float> testSignal (int numChannels, int numSamples, double sampleRate);

/** Writes audio to file in format with JUCE's writer (24-bit samples; 128 kbit/s for
    Ogg Vorbis) and fails the running test if it cannot. */
void writeAudioFile (const juce::File& file, AudioFileFormat format, const juce::AudioBuffer<float>& audio, double sampleRate);

/** The whole file as JUCE's basic formats read it (the samples the player and the
    bounce see), and its sample rate; an empty buffer when no format opens it. */
juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate = nullptr);

/** An MPEG-1 Layer III stream of numFrames silent frames at 44.1 kHz, stereo,
    128 kbit/s: every frame a header and all-zero side information, which decodes
    to 1152 samples of silence. */
std::vector<uint8_t> silentMp3 (int numFrames);

/** A canonical 16-byte-format WAV header whose data chunk declares dataBytes of PCM
    audio, followed by just 64 bytes of it: a file whose header claims far more audio
    than it holds. */
std::vector<uint8_t> wavClaiming (int numChannels, int bitsPerSample, uint32_t dataBytes);

} // namespace halcyra::test
