// Writes the starting corpus for audio_file_fuzzer: a small valid file of every kind
// the player reads, mono to six channels at several rates, made with JUCE's writers
// (MPEG audio by hand and with LAME through libsndfile), files whose structure the
// reading path walks (metadata chunks, RF64, a FLAC stream of unknown length), beside
// which the build copies the damaged and unusual files the tests read.
//
//     make_audio_file_seeds <output folder>

#include "SilentMp3.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sndfile.h>

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    bool write (const juce::File& file, juce::AudioFormat& format, int channels, double rate, int bits, int samples)
    {
        juce::AudioBuffer<float> audio (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                audio.setSample (ch, i, 0.5f * std::sin (0.05f * (float) (i * (ch + 1))));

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

    /** An MP3 behind the Info header LAME writes, through libsndfile. */
    bool writeMp3 (const juce::File& file, int samples)
    {
        SF_INFO info {};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
        auto* mp3 = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);

        if (mp3 == nullptr)
            return false;

        std::vector<float> audio ((size_t) samples * 2);

        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = 0.5f * std::sin (0.03f * (float) i);

        const auto written = sf_writef_float (mp3, audio.data(), samples);
        sf_close (mp3);
        return written == samples;
    }

    void append (std::vector<uint8_t>& bytes, const char* tag, uint64_t value, int size, bool bigEndian = false)
    {
        if (tag != nullptr)
            bytes.insert (bytes.end(), tag, tag + 4);

        for (int i = 0; i < size; ++i)
            bytes.push_back ((uint8_t) (value >> (8 * (bigEndian ? size - 1 - i : i))));
    }

    /** 16-bit mono WAV files of 100 samples: one with a LIST chunk of text before its
        audio, and one in RF64 form. */
    std::vector<uint8_t> waveWith (bool rf64)
    {
        std::vector<uint8_t> bytes;
        append (bytes, rf64 ? "RF64" : "RIFF", rf64 ? 0xffffffff : 0, 4);
        bytes.insert (bytes.end(), { 'W', 'A', 'V', 'E' });

        if (rf64)
        {
            append (bytes, "ds64", 28, 4);
            append (bytes, nullptr, 0, 8);
            append (bytes, nullptr, 200, 8);
            append (bytes, nullptr, 100, 8);
            append (bytes, nullptr, 0, 4);
        }

        append (bytes, "fmt ", 16, 4);
        append (bytes, nullptr, 1, 2);
        append (bytes, nullptr, 1, 2);
        append (bytes, nullptr, 44100, 4);
        append (bytes, nullptr, 88200, 4);
        append (bytes, nullptr, 2, 2);
        append (bytes, nullptr, 16, 2);

        if (! rf64)
        {
            append (bytes, "LIST", 16, 4);
            bytes.insert (bytes.end(), { 'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 4, 0, 0, 0, 'n', 'a', 'm', 0 });
        }

        append (bytes, "data", rf64 ? 0xffffffff : 200, 4);

        for (int i = 0; i < 100; ++i)
            append (bytes, nullptr, (uint64_t) (i * 300), 2);

        if (! rf64)
            for (int i = 0; i < 4; ++i)
                bytes[4 + (size_t) i] = (uint8_t) ((bytes.size() - 8) >> (8 * i));

        return bytes;
    }

    /** A 16-bit mono AIFF file of 100 samples with a marker chunk before its audio. */
    std::vector<uint8_t> aiffWithMarkers()
    {
        std::vector<uint8_t> bytes;
        append (bytes, "FORM", 0, 4, true);
        bytes.insert (bytes.end(), { 'A', 'I', 'F', 'F' });
        append (bytes, "COMM", 18, 4, true);
        bytes.insert (bytes.end(), { 0, 1, 0, 0, 0, 100, 0, 16, 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 });
        append (bytes, "MARK", 12, 4, true);
        bytes.insert (bytes.end(), { 0, 1, 0, 1, 0, 0, 0, 50, 3, 'o', 'n', 'e' });
        append (bytes, "SSND", 208, 4, true);
        append (bytes, nullptr, 0, 8, true);

        for (int i = 0; i < 100; ++i)
            append (bytes, nullptr, (uint64_t) (i * 300), 2, true);

        for (int i = 0; i < 4; ++i)
            bytes[4 + (size_t) i] = (uint8_t) ((bytes.size() - 8) >> (24 - 8 * i));

        return bytes;
    }

    /** Clears the total of the FLAC stream header at file, as an encoder writing to a
        pipe leaves it. */
    bool clearFlacTotal (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (! file.loadFileAsData (bytes) || bytes.getSize() < 26)
            return false;

        auto* info = static_cast<uint8_t*> (bytes.getData()) + 8;
        info[13] &= 0xf0;
        std::fill (info + 14, info + 18, 0);
        return file.replaceWithData (bytes.getData(), bytes.getSize());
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
                 && writeBytes (folder.getChildFile ("list.wav"), waveWith (false))
                 && writeBytes (folder.getChildFile ("rf64.wav"), waveWith (true))
                 && writeBytes (folder.getChildFile ("markers.aiff"), aiffWithMarkers());

    if (! ok)
    {
        std::cerr << "make_audio_file_seeds: cannot write the seeds into " << folder.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
