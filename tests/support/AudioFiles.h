#pragma once

#include "SilentMp3.h"
#include "SndfileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <optional>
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
    which may be up to 2^36 - 1 (0: a length not known when the header was written),
    whatever audio follows. */
void claimFlacLength (const juce::File& file, int64_t totalSamples);

/** Writes audio to file as MPEG-1 Layer III (LAME through libsndfile), behind the
    Info header that states its frame count and the encoder's delay and padding. */
void writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

/** Writes audio to file as MPEG Layer III of the version its rate gives, encoded as
    `encoding` says, behind the same Info header. */
void writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Mp3Encoding& encoding);

/** Rewrites the frame count of the Info (or Xing) header of the MP3 at file so that it
    claims frames; without a value, the header keeps no frame count at all. */
void claimMp3Frames (const juce::File& file, std::optional<uint32_t> frames);

/** Removes the first frame of the MP3 at file, the Info header's: a stream that no
    header describes. */
void removeMp3InfoFrame (const juce::File& file);

/** The frames of the MP3 at file as writeMp3 writes it, each frame's bytes: the Info
    frame first, then the audio frames. */
std::vector<std::vector<uint8_t>> mp3FramesOf (const juce::File& file);

/** The encoder's delay, in samples, that the LAME header in the Info frame states. */
int mp3EncoderDelay (const std::vector<uint8_t>& infoFrame);

/** Rewrites the position of the last page of the Ogg Vorbis file at file, the one the
    stream's length is read from, so that it claims granule frames (-1: no position),
    with the page's checksum made good again. */
void claimOggLength (const juce::File& file, int64_t granule);

/** The number of frames reading the file to its end yields, through the decoder the
    player and the bounce read it with. */
juce::int64 decodedFrames (const juce::File& file);

/** The bytes of file; fails the running test if it cannot be read. */
std::vector<uint8_t> bytesOf (const juce::File& file);

} // namespace halcyra::test
