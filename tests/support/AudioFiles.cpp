/*
 * Builds and alters audio files for tests. It writes WAV, AIFF, FLAC and Ogg Vorbis through JUCE
 * writers and MP3 through libsndfile, reads files back through SourceAudioFormat or AudioDecoder,
 * and assembles WAV bytes by hand. The claim and remove helpers load a file with bytesOf and patch
 * header bytes in place: the FLAC total, the MP3 Info tag's frame count, or the Ogg last page's
 * granule and checksum. They then write the result back with writeBytes, so later reads see a
 * length the audio does not match. A failed ASSERT in a claim helper returns before the file is
 * rewritten.
 */
#include "AudioFiles.h"

#include "AudioDecoder.h"
#include "FlacHeader.h"
#include "SndfileWriter.h"
#include "SourceAudioFormat.h"
#include "TestBanks.h"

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

    // Copies exactly four characters and no terminator, since every chunk id and tag name here is
    // four bytes.
    void appendText (std::vector<uint8_t>& bytes, const char* text)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back ((uint8_t) text[i]);
    }

    // Most significant byte first, the order the MPEG tag's fields are stored in.
    void putBigEndian32 (uint8_t* bytes, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[i] = (uint8_t) (value >> (24 - 8 * i));
    }

    /** The size of the MPEG-1 Layer III frame whose header is at bytes. */
    size_t mpegFrameBytes (const uint8_t* bytes)
    {
        // The header's third byte holds the bitrate index in its top four bits, the sample-rate
        // index in bits 3 and 2, and the padding flag in bit 1. For example, index 9 (128) at
        // 44100 Hz gives 144000 * 128 / 44100 = 417 in integer arithmetic, plus one byte when
        // padded.
        static const int kbps[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
        static const int rates[] = { 44100, 48000, 32000 };
        const auto padding = (bytes[2] >> 1) & 1;
        return (size_t) (144000 * kbps[bytes[2] >> 4] / rates[(bytes[2] >> 2) & 3] + padding);
    }

    /** Where the Info or Xing tag stands in the first frame of mp3. */
    size_t xingTagOffset (const std::vector<uint8_t>& mp3)
    {
        // Scans only the first 200 bytes, or the whole file if it is shorter, starting past the
        // 4-byte frame header. It stops 12 short so the name, the flags and a frame count all fit
        // in range.
        for (size_t i = 4; i + 12 < juce::jmin (mp3.size(), (size_t) 200); ++i)
            if (std::memcmp (mp3.data() + i, "Info", 4) == 0 || std::memcmp (mp3.data() + i, "Xing", 4) == 0)
                return i;

        // Non-fatal, so the caller carries on with offset 0.
        ADD_FAILURE() << "no Info or Xing tag in the first frame";
        return 0;
    }

    /** The checksum of an Ogg page: CRC-32 with polynomial 0x04c11db7, neither input
        nor output reflected, starting from 0. */
    uint32_t oggChecksum (const uint8_t* page, size_t size)
    {
        // Works MSB first, one bit per step, without a lookup table; the caller must zero the
        // page's checksum field before calling so the old value is not summed.
        uint32_t crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= (uint32_t) page[i] << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    // Writes the low numBytes bytes of value, least significant first, as RIFF fields are stored.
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
        // Channel c gets 110 * (c + 2) Hz; at 48000 Hz, channel 0 (220 Hz) advances 2π·220/48000 ≈
        // 0.0288 radians per sample.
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

    // Any existing file is removed first, because JUCE's createOutputStream otherwise positions
    // the stream at the end of the old content.
    file.deleteFile();
    auto stream = file.createOutputStream();
    ASSERT_NE (stream, nullptr) << file.getFullPathName();

    std::unique_ptr<juce::AudioFormatWriter> writer (codec->createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(),
                                                                             bits, {}, quality));
    ASSERT_NE (writer, nullptr) << file.getFileName();
    // Ownership passes to the writer only once the writer exists, so a failed createWriterFor
    // leaves the stream to be freed by the unique_ptr here; the writer deletes the stream when it
    // is destroyed.
    stream.release();

    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())) << file.getFileName();
}

juce::AudioBuffer<float> readAudioFile (const juce::File& file, double* sampleRate)
{
    juce::AudioFormatManager formats;
    // The true argument makes SourceAudioFormat the manager's default format.
    formats.registerFormat (new SourceAudioFormat(), true);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    // Written only when a reader opened; when the result is empty, *sampleRate is left unchanged.
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;

    return audio;
}

std::vector<uint8_t> handMadeWav (const WavHeader& header, const std::vector<uint8_t>& data, int64_t declaredDataBytes)
{
    // For 2 channels of 16 bits, blockAlign is 4 and the byte rate written below is 48000 * 4 =
    // 192000.
    const auto blockAlign = (uint32_t) (header.numChannels * header.bitsPerSample / 8);

    std::vector<uint8_t> bytes;
    appendText (bytes, "RIFF");
    // The RIFF size counts the bytes actually written (4 for WAVE, 24 for the format chunk, 8 for
    // the data chunk header), not declaredDataBytes, so only the data chunk misstates its length.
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
    // A non-negative declaredDataBytes is stored as its low 32 bits.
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
    ASSERT_TRUE (setFlacTotal (bytes, totalSamples)) << file.getFileName();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

void writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // sf_strerror(nullptr) reports libsndfile's most recent error, which explains a failed
    // writeWithSndfile.
    ASSERT_TRUE (writeWithSndfile (file, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, audio, sampleRate)) << sf_strerror (nullptr);
}

void writeMp3 (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, const Mp3Encoding& encoding)
{
    ASSERT_TRUE (writeWithSndfile (file, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, audio, sampleRate, 1, encoding)) << sf_strerror (nullptr);
}

void claimMp3Frames (const juce::File& file, std::optional<uint32_t> frames)
{
    auto mp3 = bytesOf (file);
    const auto tag = xingTagOffset (mp3);
    // The flags are four big-endian bytes after the tag name; bit 0 of the last byte says a frame
    // count follows.
    auto* flags = mp3.data() + tag + 4;
    // Fatal, so the helper returns without writing when there is no count to rewrite.
    ASSERT_NE (flags[3] & 1, 0) << "the tag keeps no frame count";

    if (frames.has_value())
    {
        putBigEndian32 (flags + 4, *frames);
    }
    else
    {
        // The fields after the flags are there only where the flags say so: without
        // the count, the rest of the tag moves up and the frame keeps its size.
        flags[3] &= 0xfe;
        const auto frameEnd = mpegFrameBytes (mp3.data());
        // Shifts everything from after the old count to the frame's end up by four bytes, then
        // zeroes the four bytes freed at the frame's end; frameEnd is the Info frame's size, taken
        // from its own header.
        std::memmove (flags + 4, flags + 8, frameEnd - (tag + 12));
        mp3[frameEnd - 4] = mp3[frameEnd - 3] = mp3[frameEnd - 2] = mp3[frameEnd - 1] = 0;
    }

    writeBytes (file, mp3);
}

void removeMp3InfoFrame (const juce::File& file)
{
    auto mp3 = bytesOf (file);
    // Called only so the test fails when the first frame carries no Info or Xing tag; its offset
    // is not used.
    xingTagOffset (mp3);
    // The first frame's length comes from its own header, so exactly that frame is dropped.
    mp3.erase (mp3.begin(), mp3.begin() + (std::ptrdiff_t) mpegFrameBytes (mp3.data()));
    writeBytes (file, mp3);
}

std::vector<std::vector<uint8_t>> mp3FramesOf (const juce::File& file)
{
    const auto mp3 = bytesOf (file);
    std::vector<std::vector<uint8_t>> frames;

    // Walks frame by frame using each header's own size while a 4-byte header still fits. A frame
    // cut short by the end of the file is kept as what remains, and fewer than 4 trailing bytes
    // are dropped.
    for (size_t frame = 0; frame + 4 <= mp3.size();)
    {
        const auto size = juce::jmin (mpegFrameBytes (mp3.data() + frame), mp3.size() - frame);
        frames.emplace_back (mp3.begin() + (std::ptrdiff_t) frame, mp3.begin() + (std::ptrdiff_t) (frame + size));
        frame += size;
    }

    return frames;
}

int mp3EncoderDelay (const std::vector<uint8_t>& infoFrame)
{
    // After the tag's name and flags come the fields its flags announce: the frame
    // count, the byte count, a 100-byte table and a quality. The LAME header follows,
    // the 12-bit delay 21 bytes into it.
    const auto tag = xingTagOffset (infoFrame);
    // The lowest byte of the big-endian flags, at tag + 4 + 3.
    const auto flags = infoFrame[tag + 7];
    const auto lame = tag + 8 + ((flags & 1) != 0 ? 4 : 0) + ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0)
                    + ((flags & 8) != 0 ? 4 : 0);
    // Twelve bits spanning two bytes: bytes 0x24 and 0x10 give 0x24 << 4 | 0x1 = 577.
    return infoFrame[lame + 21] << 4 | infoFrame[lame + 22] >> 4;
}

void claimOggLength (const juce::File& file, int64_t granule)
{
    auto ogg = bytesOf (file);
    size_t lastPage = 0, lastPageSize = 0;

    // A page: "OggS", version, type, 8-byte granule position, serial number, sequence
    // number, checksum, segment count, then the segment table and the segments.
    for (size_t page = 0; page + 27 <= ogg.size();)
    {
        // Fatal when the walk lands off a page boundary, so the file is not rewritten.
        ASSERT_EQ (std::memcmp (ogg.data() + page, "OggS", 4), 0) << "page at " << page;
        const auto segments = ogg[page + 26];
        // A page's size is the 27-byte header, one lacing byte per segment, and the segments'
        // lengths: 3 segments of 255, 255 and 10 make 27 + 3 + 520 = 550.
        auto size = (size_t) 27 + segments;

        for (int i = 0; i < segments; ++i)
            size += ogg[page + 27 + (size_t) i];

        lastPage = page;
        lastPageSize = size;
        page += size;
    }

    auto* page = ogg.data() + lastPage;

    // Little-endian, so a granule of -1 becomes eight 0xff bytes.
    for (int i = 0; i < 8; ++i)
        page[6 + i] = (uint8_t) ((uint64_t) granule >> (8 * i));

    // The checksum field must read zero while the page's checksum is computed.
    std::memset (page + 22, 0, 4);
    const auto checksum = oggChecksum (page, lastPageSize);

    // Stored least significant byte first.
    for (int i = 0; i < 4; ++i)
        page[22 + i] = (uint8_t) (checksum >> (8 * i));

    writeBytes (file, ogg);
}

std::vector<uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    // EXPECT is non-fatal, so a file that cannot be read yields an empty vector and the test goes
    // on.
    return { static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize() };
}

juce::int64 decodedFrames (const juce::File& file)
{
    juce::FileInputStream stream (file);
    // decoder is declared after stream, so it is destroyed first and never outlives the stream it
    // reads; -1 is returned when no decoder opens.
    const auto decoder = AudioDecoder::open (stream);
    return decoder != nullptr ? decoder->readToTheEnd() : -1;
}

} // namespace halcyra::test
