// Writes the starting corpus for audio_file_fuzzer: a small valid file of every kind
// the player reads, mono to six channels at several rates, made with JUCE's writers
// (and MPEG audio by hand), beside which the build copies the damaged files that once
// broke the player.
//
//     make_audio_file_seeds <output folder>

#include "SilentMp3.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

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
                 && write (folder.getChildFile ("stereo.ogg"), ogg, 2, 44100.0, 16, 3000);

    const auto mp3 = halcyra::test::silentMp3 (3);

    if (! ok || ! folder.getChildFile ("silence.mp3").replaceWithData (mp3.data(), mp3.size()))
    {
        std::cerr << "make_audio_file_seeds: cannot write the seeds into " << folder.getFullPathName() << "\n";
        return 1;
    }

    return 0;
}
