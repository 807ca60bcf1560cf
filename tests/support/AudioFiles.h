#pragma once

#include "SilentMp3.h"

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

/** The whole file as the player and the bounce read it (through the processor's own
    format), and its sample rate; an empty buffer when it cannot be opened. */
juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate = nullptr);


/** The fields of a hand-made WAV file's header. */
struct WavHeader
{
    int formatTag = 1;               // 1: integer PCM, 3: float, 7: mu-law
    int numChannels = 1;             // a 16-bit field: 0x8000 and above read as negative by a careless parser
    uint32_t sampleRate = 48000;
    int bitsPerSample = 16;
};

/** A WAV file with a 16-byte format chunk from header and a data chunk holding data;
    the data chunk declares declaredDataBytes, or data's size when that is negative, so
    a header can claim far more audio than the file holds. */
std::vector<uint8_t> handMadeWav (const WavHeader& header, const std::vector<uint8_t>& data, int64_t declaredDataBytes = -1);

/** The bytes of samples as 32-bit little-endian floats, for a float WAV's data. */
std::vector<uint8_t> floatBytes (const std::vector<float>& samples);

/** Rewrites the total sample count in the stream header of the FLAC file at file (as
    JUCE's writer makes it, the stream header first), so it claims totalSamples,
    which may be up to 2^36 - 1, whatever audio follows. */
void claimFlacLength (const juce::File& file, int64_t totalSamples);

} // namespace halcyra::test
