// Writes the starting corpus for audio_file_fuzzer: a small valid file of every kind
// the player reads, mono to six channels at several rates, made with JUCE's writers
// (MPEG audio by hand and with LAME through libsndfile, low-bitrate MPEG-2 Layer III
// among it, FLAC of several block sizes and channel counts with libFLAC's encoder),
// files whose structure the reading path walks (metadata chunks, RF64, a FLAC stream of
// unknown length, streams whose rate or channels change partway, FLAC frames numbered
// far ahead, FLAC whose stream header states its last frame's size as the least block
// size), the rarer FLAC and Ogg Vorbis layouts FlacSeeds and OggVorbisSeeds write,
// beside which the build copies the damaged and unusual files the tests read.
//
//     make_audio_file_seeds <output folder>

#include "ChunkFile.h"
#include "FlacHeader.h"
#include "FlacSeeds.h"
#include "FlacWriter.h"
#include "OggVorbisSeeds.h"
#include "SeedAudio.h"
#include "SilentMp3.h"
#include "SndfileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <vector>

namespace
{
    using halcyra::fuzz::sines;

    bool write (const juce::File& file, juce::AudioFormat& format, int channels, double rate, int bits, int samples)
    {
        const auto audio = sines (channels, samples);
        file.deleteFile();
        auto stream = file.createOutputStream();
        const auto quality = format.getQualityOptions().isEmpty() ? 0 : format.getQualityOptions().size() / 2;
        std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr
            ? format.createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality) : nullptr);

        if (writer == nullptr)
            return false;

        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, samples);
    }

    bool writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
    {
        return file.replaceWithData (bytes.data(), bytes.size());
    }

    /** 100 samples of a 16-bit ramp, in either byte order. */
    std::vector<uint8_t> rampBytes (bool bigEndian)
    {
        std::vector<uint8_t> bytes;

        for (int i = 0; i < 100; ++i)
        {
            const auto sample = (uint16_t) (i * 300);
            bytes.push_back ((uint8_t) (bigEndian ? sample >> 8 : sample));
            bytes.push_back ((uint8_t) (bigEndian ? sample : sample >> 8));
        }

        return bytes;
    }

    // 16-bit mono at 44.1 kHz.
    const std::vector<uint8_t> waveFormat { 1, 0, 1, 0, 0x44, 0xac, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0 };

    /** A WAV file with a LIST chunk of text before its audio. */
    std::vector<uint8_t> waveWithList()
    {
        const std::vector<uint8_t> info { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'n', 'a', 'm', 0 };
        return halcyra::test::ChunkFile ("RIFF", "WAVE", false).chunk ("fmt ", waveFormat).chunk ("LIST", info)
                                                                .chunk ("data", rampBytes (false)).finish();
    }

    /** An RF64 file keeping its sizes in its ds64 chunk. */
    std::vector<uint8_t> rf64()
    {
        const std::vector<uint8_t> ds64 { 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        return halcyra::test::ChunkFile ("RF64", "WAVE", false).chunk ("ds64", ds64).chunk ("fmt ", waveFormat)
                                                                .chunk ("data", rampBytes (false), 0xffffffff).finish (0xffffffff);
    }

    /** An AIFF file with a marker chunk before its audio. */
    std::vector<uint8_t> aiffWithMarkers()
    {
        const std::vector<uint8_t> common { 0, 1, 0, 0, 0, 100, 0, 16, 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
        auto sound = std::vector<uint8_t> (8, 0);
        const auto ramp = rampBytes (true);
        sound.insert (sound.end(), ramp.begin(), ramp.end());
        return halcyra::test::ChunkFile ("FORM", "AIFF", true).chunk ("COMM", common)
                                                               .chunk ("MARK", { 0, 1, 0, 1, 0, 0, 0, 50, 3, 'o', 'n', 'e' })
                                                               .chunk ("SSND", sound).finish();
    }

    /** A FLAC file whose stream header leaves its length unknown, as an encoder
        writing to a pipe leaves it. */
    bool clearFlacTotal (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return file.loadFileAsData (bytes) && halcyra::test::setFlacTotal (bytes, 0) && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    /** FLAC in blocks of blockSize frames. */
    bool writeFlac (const juce::File& file, int channels, double rate, int bits, int blockSize, int samples)
    {
        return halcyra::test::writeFlac (file, sines (channels, samples), rate, blockSize, bits);
    }

    /** FLAC of `blocks` blocks, then one more numbered `ahead` blocks further on. */
    bool writeFlacWithAFrameFarAhead (const juce::File& file, int channels, int blockSize, int blocks, int64_t ahead)
    {
        return halcyra::test::writeFlacWithAFrameAt (file, sines (channels, blocks * blockSize), sines (channels, blockSize), 44100.0,
                                                     blockSize, blocks + ahead, 16);
    }

    /** FLAC in blocks of blockSize frames, the last shorter, whose stream header states
        that last frame's size as its least block size, as some encoders do. */
    bool writeFlacStatingTheLastFrameAsLeast (const juce::File& file, int channels, int blockSize, int samples)
    {
        juce::MemoryBlock bytes;
        return writeFlac (file, channels, 44100.0, 16, blockSize, samples) && file.loadFileAsData (bytes)
            && halcyra::test::setFlacLeastBlockSize (bytes, samples % blockSize) && file.replaceWithData (bytes.getData(), bytes.getSize());
    }

    /** An MP3 behind the Info header LAME writes. */
    bool writeMp3 (const juce::File& file, int samples, int channels = 2, double rate = 44100.0)
    {
        return halcyra::test::writeWithSndfile (file, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, sines (channels, samples), rate);
    }

    /** The bytes of first, then those of then, only its frames where it is FLAC (for
        Ogg a chained stream, for MPEG two files joined): a stream whose format changes
        partway. The two files are deleted. */
    bool join (const juce::File& into, const juce::File& first, const juce::File& then)
    {
        juce::MemoryBlock joined, second;

        if (! first.loadFileAsData (joined) || ! then.loadFileAsData (second))
            return false;

        const auto* data = static_cast<const uint8_t*> (second.getData());
        const auto start = first.hasFileExtension ("flac") ? halcyra::test::flacFramesStart (data, second.getSize()) : 0;
        joined.append (data + start, second.getSize() - start);
        return first.deleteFile() && then.deleteFile() && into.replaceWithData (joined.getData(), joined.getSize());
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_audio_file_seeds <output folder>\n";
        return 2;
    }

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    const auto ok = write (folder.getChildFile ("mono-16.wav"), wav, 1, 8000.0, 16, 300)
                 && write (folder.getChildFile ("stereo-24.wav"), wav, 2, 48000.0, 24, 700)
                 && write (folder.getChildFile ("float.wav"), wav, 2, 44100.0, 32, 200)
                 && write (folder.getChildFile ("eight-channels.wav"), wav, 8, 96000.0, 16, 64)
                 && write (folder.getChildFile ("stereo.aiff"), aiff, 2, 44100.0, 16, 500)
                 && write (folder.getChildFile ("six-channels.flac"), flac, 6, 48000.0, 24, 1500)
                 && write (folder.getChildFile ("mono.flac"), flac, 1, 22050.0, 16, 600)
                 && write (folder.getChildFile ("stereo.ogg"), ogg, 2, 44100.0, 16, 3000)
                 && write (folder.getChildFile ("unknown-length.flac"), flac, 2, 44100.0, 16, 5000)
                 && clearFlacTotal (folder.getChildFile ("unknown-length.flac"))
                 && writeMp3 (folder.getChildFile ("info.mp3"), 3000)
                 && writeBytes (folder.getChildFile ("silence.mp3"), halcyra::test::silentMp3 (3))
                 && writeBytes (folder.getChildFile ("list.wav"), waveWithList())
                 && writeBytes (folder.getChildFile ("rf64.wav"), rf64())
                 && writeBytes (folder.getChildFile ("markers.aiff"), aiffWithMarkers())
                 && write (folder.getChildFile ("a.flac"), flac, 2, 44100.0, 16, 9000)
                 && write (folder.getChildFile ("b.flac"), flac, 2, 48000.0, 16, 5000)
                 && join (folder.getChildFile ("rate-changes.flac"), folder.getChildFile ("a.flac"), folder.getChildFile ("b.flac"))
                 && write (folder.getChildFile ("a.flac"), flac, 2, 44100.0, 16, 9000)
                 && write (folder.getChildFile ("b.flac"), flac, 1, 44100.0, 16, 5000)
                 && join (folder.getChildFile ("stereo-then-mono.flac"), folder.getChildFile ("a.flac"), folder.getChildFile ("b.flac"))
                 && write (folder.getChildFile ("a.ogg"), ogg, 1, 44100.0, 16, 3000)
                 && write (folder.getChildFile ("b.ogg"), ogg, 2, 44100.0, 16, 3000)
                 && join (folder.getChildFile ("mono-then-stereo-chain.ogg"), folder.getChildFile ("a.ogg"), folder.getChildFile ("b.ogg"))
                 && writeMp3 (folder.getChildFile ("a.mp3"), 3000, 1)
                 && writeMp3 (folder.getChildFile ("b.mp3"), 3000, 2, 48000.0)
                 && join (folder.getChildFile ("mono-then-stereo-at-another-rate.mp3"), folder.getChildFile ("a.mp3"), folder.getChildFile ("b.mp3"))
                 && writeFlac (folder.getChildFile ("blocks-of-192.flac"), 1, 8000.0, 8, 192, 2000)
                 && writeFlac (folder.getChildFile ("blocks-of-576.flac"), 2, 44100.0, 24, 576, 3000)
                 && writeFlac (folder.getChildFile ("blocks-of-1152.flac"), 3, 48000.0, 16, 1152, 3000)
                 && writeFlac (folder.getChildFile ("blocks-of-4608.flac"), 8, 96000.0, 16, 4608, 5000)
                 && writeFlacWithAFrameFarAhead (folder.getChildFile ("last-frame-far-ahead.flac"), 2, 1152, 4, 50000000)
                 && writeFlacWithAFrameFarAhead (folder.getChildFile ("eight-channels-last-frame-far-ahead.flac"), 8, 4096, 2, 268435400)
                 && writeFlacStatingTheLastFrameAsLeast (folder.getChildFile ("least-block-size-of-last-frame.flac"), 2, 1152, 5000)
                 && writeMp3 (folder.getChildFile ("mpeg2-layer3-low-bitrate-mono.mp3"), 66150, 1, 22050.0)
                 && writeMp3 (folder.getChildFile ("mpeg2-layer3-low-bitrate-stereo.mp3"), 32000, 2, 16000.0)
                 && halcyra::fuzz::FlacSeeds::write (folder)
                 && halcyra::fuzz::OggVorbisSeeds::write (folder);

    if (! ok)
    {
        std::cerr << "make_audio_file_seeds: cannot write the seeds into " << folder.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
