#include "UnusualFiles.h"

#include "AudioFiles.h"
#include "FlacFrames.h"
#include "Id3Tag.h"
#include "SndfileWriter.h"
#include "TempFolder.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halcyra::test
{

namespace
{
    using Bytes = std::vector<uint8_t>;

    constexpr double rate = 44100.0;
    constexpr int written = 88200;

    // An MPEG-1 Layer III frame holds 1152 samples; a decoder's synthesis delays them
    // by 529, which the delay a LAME header states does not count.
    constexpr int mpegFrame = 1152;
    constexpr int decoderDelay = 529;

    // JUCE's FLAC writer encodes blocks of 4096 frames; a stream of whole blocks ends
    // with no short frame, so the frames of another stream numbered on from it follow
    // its last without a gap.
    constexpr int flacBlock = 4096;

    const juce::AudioBuffer<float>& stereoSignal()
    {
        static const auto signal = testSignal (2, written, rate);
        return signal;
    }

    juce::AudioBuffer<float> signalOf (int numChannels, int numFrames)
    {
        return testSignal (numChannels, numFrames, rate);
    }

    Bytes joined (const std::vector<Bytes>& parts)
    {
        Bytes bytes;

        for (const auto& part : parts)
            bytes.insert (bytes.end(), part.begin(), part.end());

        return bytes;
    }

    Bytes writtenAs (const std::function<void (const juce::File&)>& write)
    {
        const TempFolder folder ("halcyra-unusual-source");
        const auto file = folder.file ("source");
        write (file);
        return bytesOf (file);
    }

    Bytes bytesIn (AudioFileFormat format, const juce::AudioBuffer<float>& signal, double sampleRate = rate)
    {
        return writtenAs ([&] (auto& f) { writeAudioFile (f, format, signal, sampleRate); });
    }

    /** AIFC holding little-endian 16-bit samples ("sowt"), as macOS tools write it. */
    Bytes aifcBytes()
    {
        return writtenAs ([] (auto& f)
        {
            ASSERT_TRUE (writeWithSndfile (f, SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE, stereoSignal(), rate));
        });
    }

    /** The file of these bytes as the player reads it. */
    juce::AudioBuffer<float> played (const Bytes& bytes, const char* name)
    {
        const TempFolder folder ("halcyra-unusual-plain");
        const auto file = folder.file (name);
        writeBytes (file, bytes);
        return readAudioFile (file);
    }

    /** The audio of first, then that of then mixed to first's channels by hand: a
        mono part on both sides of a stereo one, a stereo part averaged for a mono one. */
    juce::AudioBuffer<float> followedBy (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& then)
    {
        const auto length = first.getNumSamples();
        juce::AudioBuffer<float> audio (first.getNumChannels(), length + then.getNumSamples());

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            audio.copyFrom (ch, 0, first, ch, 0, length);

            for (int i = 0; i < then.getNumSamples(); ++i)
                audio.setSample (ch, length + i, then.getNumChannels() == audio.getNumChannels() ? then.getSample (ch, i)
                                                 : then.getNumChannels() == 1 ? then.getSample (0, i)
                                                                              : 0.5f * (then.getSample (0, i) + then.getSample (1, i)));
        }

        return audio;
    }

    juce::AudioBuffer<float> sweepSignal()
    {
        juce::AudioBuffer<float> sweep (2, written);

        for (int i = 0; i < written; ++i)
        {
            const auto t = i / rate;
            const auto phase = juce::MathConstants<double>::twoPi * (100.0 * t + 475.0 * t * t);
            sweep.setSample (0, i, (float) (0.4 * std::sin (phase)));
            sweep.setSample (1, i, (float) (0.4 * std::cos (phase)));
        }

        return sweep;
    }

    /** The Info frame, then the audio frames of the sweep, as LAME writes them. */
    std::vector<Bytes> mp3Frames (double sampleRate = rate)
    {
        const TempFolder folder ("halcyra-unusual-mp3");
        const auto file = folder.file ("source.mp3");
        writeMp3 (file, unusualFileSweep(), sampleRate);
        return mp3FramesOf (file);
    }

    std::vector<Bytes> withoutInfoFrame (const std::vector<Bytes>& frames)
    {
        return { frames.begin() + 1, frames.end() };
    }

    /** A VBRI frame, as Fraunhofer's encoders put one first: a frame of the stream's
        kind holding no audio, its tag 32 bytes after the header. */
    Bytes vbriFrame (const Bytes& like, int numFrames)
    {
        Bytes frame (like.size(), 0);
        std::copy_n (like.begin(), 4, frame.begin());
        const uint8_t tag[] = { 'V', 'B', 'R', 'I', 0, 1, 0x04, 0x51, 0, 75,
                                0, 0, 0x7f, 0xff, (uint8_t) (numFrames >> 24), (uint8_t) (numFrames >> 16),
                                (uint8_t) (numFrames >> 8), (uint8_t) numFrames };
        std::copy (std::begin (tag), std::end (tag), frame.begin() + 36);
        return frame;
    }

    MadeFile namedOtherwise (Bytes bytes, const char* plainName)
    {
        return { bytes, written, played (bytes, plainName) };
    }

    MadeFile mpegBehind (Bytes before, const std::vector<Bytes>& audioFrames)
    {
        const auto audio = joined (audioFrames);
        before.insert (before.end(), audio.begin(), audio.end());
        return { before, (juce::int64) audioFrames.size() * mpegFrame, played (audio, "plain.mp3") };
    }

    /** A FLAC file of the signal whose stream header states otherwise what its
        frames hold. */
    MadeFile flacMisstating (const juce::AudioBuffer<float>& signal, const std::function<void (FlacFrames&)>& misstate)
    {
        const auto plain = bytesIn (AudioFileFormat::flac, signal);
        auto flac = FlacFrames::of (plain);
        misstate (flac);
        return { flac.bytes(), signal.getNumSamples(), played (plain, "plain.flac") };
    }

    /** How a stream goes on where its format changes partway. */
    enum class Then
    {
        plays,
        ends
    };

    /** A stream of one kind as written on its own, and the frames written into it. */
    struct Part
    {
        Bytes bytes;
        juce::int64 frames = 0;
    };

    /** Two streams of one kind joined into one, and the second's audio played after
        the first's, mixed to its channels, or nothing of it where the stream ends at
        the change. */
    MadeFile changing (const Bytes& joinedBytes, const Part& first, const Part& second, const char* plainName, Then then,
                       float tolerance = 0.0f)
    {
        const auto firstPlayed = played (first.bytes, plainName);

        if (then == Then::ends)
            return { joinedBytes, first.frames, firstPlayed };

        MadeFile made { joinedBytes, first.frames + second.frames, followedBy (firstPlayed, played (second.bytes, plainName)) };
        made.tolerance = tolerance;
        return made;
    }

    /** FLAC frames of the first signal, then those of the second at its rate numbered
        on after them. */
    MadeFile flacChanging (const juce::AudioBuffer<float>& first, const juce::AudioBuffer<float>& second, double secondRate,
                           Then then, float tolerance = 0.0f)
    {
        const auto firstBytes = bytesIn (AudioFileFormat::flac, first);
        const auto secondBytes = bytesIn (AudioFileFormat::flac, second, secondRate);
        auto flac = FlacFrames::of (firstBytes);
        flac.appendNumberedOn (FlacFrames::of (secondBytes));
        return changing (flac.bytes(), { firstBytes, first.getNumSamples() }, { secondBytes, second.getNumSamples() }, "part.flac",
                         then, tolerance);
    }

    /** A chained Ogg Vorbis stream: a link of the first signal, then one of the second
        at its rate. */
    MadeFile oggChain (const juce::AudioBuffer<float>& second, double secondRate, Then then)
    {
        const auto firstBytes = bytesIn (AudioFileFormat::oggVorbis, stereoSignal());
        const auto secondBytes = bytesIn (AudioFileFormat::oggVorbis, second, secondRate);
        return changing (joined ({ firstBytes, secondBytes }), { firstBytes, written }, { secondBytes, second.getNumSamples() },
                         "link.ogg", then);
    }

    // The first part of a stream whose rate changes is long, so that where the change
    // stands is found in a stretch of many frames.
    constexpr int longFlacBlocks = 200;
    constexpr int flacBlocks = 24;

    std::vector<UnusualFile> makeUnusualFiles()
    {
        return {
            { "Ogg Vorbis.oga", [] { return namedOtherwise (bytesIn (AudioFileFormat::oggVorbis, stereoSignal()), "plain.ogg"); } },
            { "little-endian.aifc", [] { return namedOtherwise (aifcBytes(), "plain.aiff"); } },
            { "wav.wave", [] { return namedOtherwise (bytesIn (AudioFileFormat::wav, stereoSignal()), "plain.wav"); } },
            { "CAPITALS.WAV", [] { return namedOtherwise (bytesIn (AudioFileFormat::wav, stereoSignal()), "plain.wav"); } },
            { "no extension", [] { return namedOtherwise (bytesIn (AudioFileFormat::wav, stereoSignal()), "plain.wav"); } },
            { "wav named.mp3", [] { return namedOtherwise (bytesIn (AudioFileFormat::wav, stereoSignal()), "plain.wav"); } },
            { "mp3 named.wav", []
              {
                  auto made = namedOtherwise (joined (mp3Frames()), "plain.mp3");
                  made.startsAsWritten = true;
                  return made;
              } },
            { "behind a tag that runs into the first frame.mp3", []
              {
                  // The Info frame goes: the stream no header describes starts with the
                  // delay. The tag's size runs into the first audio frame, so the audio
                  // starts at the second.
                  const auto audio = withoutInfoFrame (mp3Frames());
                  auto made = mpegBehind (id3Tag (2), { audio.begin() + 1, audio.end() });
                  made.bytes.insert (made.bytes.begin() + (std::ptrdiff_t) id3Tag (2).size(), audio[0].begin(), audio[0].end());
                  return made;
              } },
            { "behind a tag that stops short of the first frame.mp3", []
              {
                  return mpegBehind (id3Tag (-2), withoutInfoFrame (mp3Frames()));
              } },
            { "behind a VBRI frame.mp3", []
              {
                  const auto audio = withoutInfoFrame (mp3Frames());
                  return mpegBehind (vbriFrame (audio[0], (int) audio.size()), audio);
              } },
            { "cut short after 20 frames.mp3", []
              {
                  // A partial download: the LAME header counts every frame, the file holds 20.
                  const auto frames = mp3Frames();
                  const auto delay = mp3EncoderDelay (frames[0]);
                  return MadeFile { joined ({ frames.begin(), frames.begin() + 20 }), 19 * mpegFrame - delay - decoderDelay,
                                    played (joined (frames), "whole.mp3"), true };
              } },
            { "starts inside a frame.mp3", []
              {
                  // Cut out of a stream, as a radio recording is: no Info frame, and
                  // half of the first audio frame gone.
                  const auto audio = withoutInfoFrame (mp3Frames());
                  auto made = mpegBehind ({}, { audio.begin() + 1, audio.end() });
                  made.bytes.insert (made.bytes.begin(), audio[0].begin() + (std::ptrdiff_t) audio[0].size() / 2, audio[0].end());
                  return made;
              } },
            { "changes rate partway.mp3", []
              {
                  // Two files joined: the second, at 48 kHz, without its Info frame.
                  const auto first = joined (mp3Frames());
                  auto made = changing (joined ({ first, joined (withoutInfoFrame (mp3Frames (48000.0))) }), { first, written }, {},
                                        "part.mp3", Then::ends);
                  made.startsAsWritten = true;
                  return made;
              } },
            { "states a smaller block size than its frames hold.flac", []
              {
                  return flacMisstating (stereoSignal(), [] (auto& flac) { flac.stateBlockSize (flacBlock / 4); });
              } },
            { "states a larger block size than its frames hold.flac", []
              {
                  return flacMisstating (stereoSignal(), [] (auto& flac) { flac.stateBlockSize (flacBlock * 4); });
              } },
            { "states five channels where its frames hold one.flac", []
              {
                  return flacMisstating (signalOf (1, written), [] (auto& flac) { flac.stateChannels (5); });
              } },
            { "states a rate of 0.flac", []
              {
                  return flacMisstating (stereoSignal(), [] (auto& flac) { flac.stateSampleRate (0); });
              } },
            { "states 48 kHz where its frames say 44.1 kHz.flac", []
              {
                  return flacMisstating (stereoSignal(), [] (auto& flac) { flac.stateSampleRate (48000); });
              } },
            { "changes rate partway.flac", []
              {
                  return flacChanging (signalOf (2, longFlacBlocks * flacBlock), stereoSignal(), 48000.0, Then::ends);
              } },
            { "stereo frames then mono frames.flac", []
              {
                  return flacChanging (signalOf (2, flacBlocks * flacBlock), signalOf (1, written), rate, Then::plays);
              } },
            { "mono frames then stereo frames.flac", []
              {
                  // The average is rounded otherwise by hand than by the decoder.
                  return flacChanging (signalOf (1, flacBlocks * flacBlock), stereoSignal(), rate, Then::plays, 1.0e-6f);
              } },
            { "stereo frames then six-channel frames.flac", []
              {
                  return flacChanging (signalOf (2, flacBlocks * flacBlock), signalOf (6, written), rate, Then::ends);
              } },
            { "chain of a stereo link and a mono link.ogg", [] { return oggChain (signalOf (1, written), rate, Then::plays); } },
            { "chain of a 44.1 kHz link and a 48 kHz link.ogg", [] { return oggChain (stereoSignal(), 48000.0, Then::ends); } },
            { "chain of a stereo link and a six-channel link.ogg", [] { return oggChain (signalOf (6, written), rate, Then::ends); } },
        };
    }
}

const std::vector<UnusualFile>& unusualFiles()
{
    static const auto files = makeUnusualFiles();
    return files;
}

const juce::AudioBuffer<float>& unusualFileSweep()
{
    static const auto sweep = sweepSignal();
    return sweep;
}

} // namespace halcyra::test
