#include "AudioChecks.h"
#include "AudioFiles.h"
#include "FlacFrames.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "SilentMp3.h"
#include "TempFolder.h"
#include "TestNames.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 256;

    std::vector<uint8_t> hostileFile (const char* name)   { return bytesOf (juce::File (HALCYRA_HOSTILE_AUDIO_DIR).getChildFile (name)); }
    std::vector<uint8_t> unusualFile (const char* name)   { return bytesOf (juce::File (HALCYRA_UNUSUAL_AUDIO_DIR).getChildFile (name)); }

    /** An MP3 behind two ID3v2 tags in a row, as a tagger that adds a tag without
        removing the old one writes it. */
    std::vector<uint8_t> mp3BehindTwoTags()
    {
        const auto mp3 = unusualFile ("id3v24-footer.mp3");
        std::vector<uint8_t> bytes { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 10, 'T', 'I', 'T', '2', 0, 0, 0, 0, 0, 0 };
        const auto tagBytes = bytes.size();
        bytes.resize (tagBytes + mp3.size());
        std::copy (mp3.begin(), mp3.end(), bytes.begin() + (std::ptrdiff_t) tagBytes);
        return bytes;
    }

    /** A FLAC file whose stream header leaves its length at 0, as an encoder writing
        to a pipe does. */
    std::vector<uint8_t> flacOfUnknownLength()
    {
        const TempFolder folder ("halcyra-unknown-length");
        const auto file = folder.file ("unknown.flac");
        writeAudioFile (file, AudioFileFormat::flac, testSignal (2, 4800, 48000.0), 48000.0);
        claimFlacLength (file, 0);
        return bytesOf (file);
    }

    /** The frames of a FLAC file without the "fLaC" and stream header before them, as
        a stream cut from its start holds them. */
    std::vector<uint8_t> flacFramesWithoutTheirHeader()
    {
        auto frames = FlacFrames::of (flacOfUnknownLength());
        frames.metadata.clear();
        return frames.bytes();
    }

    /** Ten frames of 16-bit silence under a header of any channel count and rate. */
    std::vector<uint8_t> silentWav (int numChannels, uint32_t sampleRate)
    {
        return handMadeWav ({ 1, numChannels, sampleRate, 16 }, std::vector<uint8_t> ((size_t) (numChannels * 2 * 10), 0));
    }

    /** A picture of noise in an image format: compressed bytes that may hold
        anything, a frame-sync-like pair among them. */
    std::vector<uint8_t> pictureOfNoise (juce::ImageFileFormat&& format)
    {
        juce::Image image (juce::Image::RGB, 256, 256, false);
        juce::Random random (7);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (x, y, juce::Colour ((uint32_t) random.nextInt()).withAlpha (1.0f));

        juce::MemoryOutputStream out;
        EXPECT_TRUE (format.writeImageToStream (image, out));
        const auto* bytes = static_cast<const uint8_t*> (out.getData());
        return { bytes, bytes + out.getDataSize() };
    }

    std::vector<uint8_t> noise (size_t size)
    {
        juce::Random random (11);
        std::vector<uint8_t> bytes (size);

        for (auto& byte : bytes)
            byte = (uint8_t) random.nextInt (256);

        return bytes;
    }

    /** Noise with the frame sync of MPEG-1 Layer III, 0xFF 0xFB (a frame's first two
        bytes), every 97 bytes. */
    std::vector<uint8_t> noiseWithFrameSyncs()
    {
        const auto frame = silentMp3 (1);
        auto bytes = noise (100000);

        for (size_t i = 0; i + 1 < bytes.size(); i += 97)
            std::copy_n (frame.begin(), 2, bytes.begin() + (std::ptrdiff_t) i);

        return bytes;
    }

    /** Noise holding count whole frames in a row, fewer than a file of MPEG audio holds. */
    std::vector<uint8_t> noiseWithFramesInARow (int count)
    {
        const auto frames = silentMp3 (count);
        auto bytes = noise (20000);
        std::copy (frames.begin(), frames.end(), bytes.begin() + 1000);
        return bytes;
    }

    /** What the player and the bounce make of a file: it plays and bounces, or plays
        but is too long to bounce, or is refused as unreadable, or is refused for a
        value past a limit. */
    enum class Verdict
    {
        plays,
        tooLongToBounce,
        unreadable,
        refused
    };

    /** A damaged or unusual file and its verdict. A refusal's reason follows "Cannot
        use <name>: " at load and at bounce alike; for a file too long to bounce, it is
        the memory the bounce says it would take. The bytes are the damaged file of that name
        unless a maker is given; where a length is given, the player reports it. */
    struct DamagedFile
    {
        const char* name;
        Verdict verdict;
        const char* reason = "";
        std::function<std::vector<uint8_t>()> makeBytes = {};
        juce::int64 length = -1;

        std::vector<uint8_t> bytes() const         { return makeBytes ? makeBytes() : hostileFile (name); }

        juce::String loadText() const
        {
            return verdict == Verdict::unreadable ? "Unsupported or unreadable file: " + juce::String (name)
                 : verdict == Verdict::refused    ? "Cannot use " + juce::String (name) + ": " + reason
                                                  : juce::String();
        }

        juce::String bounceText() const
        {
            return verdict == Verdict::unreadable      ? juce::String ("Cannot read the input file.")
                 : verdict == Verdict::tooLongToBounce ? "The file is too long to bounce: it, its result and the room's response at its rate would take "
                                                         + juce::String (reason) + " of memory, and a bounce may take at most 4.0 GB."
                                                       : loadText();
        }
    };

    void PrintTo (const DamagedFile& row, std::ostream* os)
    {
        *os << row.name;
    }


    const DamagedFile damagedFiles[] = {
        { "1500-channels.wav", Verdict::unreadable },
        { "chunk-claims-4-gib.wav", Verdict::unreadable },
        { "cue-points-blow-up.wav", Verdict::unreadable },
        { "intensity-stereo-index.mp3", Verdict::unreadable },
        { "float-overflow.wav", Verdict::plays },
        { "ixml-chunk-overrun.wav", Verdict::plays },
        { "length-resets.flac", Verdict::refused, "its sample rate is 15 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { "negative-channel-count.wav", Verdict::unreadable },
        { "negative-length-rf64.wav", Verdict::plays },
        { "zero-bits-per-sample.aiff", Verdict::unreadable },
        { "list-subchunk-wraps.wav", Verdict::unreadable },
        { "xing-claims-100k-frames.mp3", Verdict::plays },
        { "damaged-frames-decode-short.mp3", Verdict::plays },
        { "flac-read-stops-at-damage.flac", Verdict::plays },
        { "flac-numbered-from-one.flac", Verdict::plays },
        { "flac-spliced-frames.flac", Verdict::plays },
        { "flac-frames-skip-ahead.flac", Verdict::plays },
        // Frames numbered 775,194 blocks on; the last of the frames numbered 100,000,000
        // and 268,435,455 blocks on holds 1228 frames.
        { "flac-frames-numbered-far-ahead.flac", Verdict::tooLongToBounce, "23.7 GB", {}, 775199 * juce::int64 { 4096 } },
        { "flac-last-frame-far-ahead.flac", Verdict::tooLongToBounce, "3051.8 GB", {}, 100000000 * juce::int64 { 4096 } + 1228 },
        { "flac-last-frame-far-ahead-8ch.flac", Verdict::tooLongToBounce, "65536.0 GB", {}, 268435455 * juce::int64 { 4096 } + 1228 },
        { "vorbis-pcm-seek-crash.ogg", Verdict::refused, "it holds no audio." },
        { "layer3-then-layer1.mp3", Verdict::plays },
        { "unknown-length.ogg", Verdict::refused, "it holds no audio." },
        { "vorbis-info-leak.ogg", Verdict::unreadable },
        { "vorbis-chain-serials-leak.ogg", Verdict::refused, "it holds no audio." },
        { "vorbis-chain-headers-leak.ogg", Verdict::refused, "it holds no audio." },
        { "vorbis-setup-no-decoder.ogg", Verdict::refused, "it holds no audio." },
        { "vorbis-continued-flag-wrong.ogg", Verdict::plays, "", {}, 132300 },
        { "ogg-first-pages-flood.ogg", Verdict::plays, "", {}, 3000 },
        { "zero-length.wav", Verdict::refused, "it holds no audio." },
        { "id3v24-footer.mp3", Verdict::plays, "", [] { return unusualFile ("id3v24-footer.mp3"); } },
        { "behind two tags.mp3", Verdict::plays, "", mp3BehindTwoTags },
        { "noise.png", Verdict::unreadable, "", [] { return pictureOfNoise (juce::PNGImageFormat()); } },
        { "noise.jpg", Verdict::unreadable, "", [] { return pictureOfNoise (juce::JPEGImageFormat()); } },
        { "noise with frame syncs.mp3", Verdict::unreadable, "", noiseWithFrameSyncs },
        { "noise with three frame headers in a row.mp3", Verdict::unreadable, "", [] { return noiseWithFramesInARow (3); } },
        { "unknown length.flac", Verdict::plays, "", flacOfUnknownLength },
        { "frames without their header.flac", Verdict::unreadable, "", flacFramesWithoutTheirHeader },
        { "empty.wav", Verdict::refused, "it holds no audio.", [] { return handMadeWav ({}, {}); } },
        { "0 channels.wav", Verdict::unreadable, "", [] { return silentWav (0, 48000); } },
        { "64 channels.wav", Verdict::plays, "", [] { return silentWav (64, 48000); } },
        { "65 channels.wav", Verdict::refused, "it has 65 channels; Halcyra reads files of 1 to 64 channels.",
          [] { return silentWav (65, 48000); } },
        { "256 channels.wav", Verdict::refused, "it has 256 channels; Halcyra reads files of 1 to 64 channels.",
          [] { return silentWav (256, 48000); } },
        { "300 channels.wav", Verdict::refused, "it has 300 channels; Halcyra reads files of 1 to 64 channels.",
          [] { return silentWav (300, 48000); } },
        { "3000 channels.wav", Verdict::unreadable, "", [] { return silentWav (3000, 48000); } },
        { "rate 0.wav", Verdict::unreadable, "", [] { return silentWav (1, 0); } },
        { "rate 1.wav", Verdict::refused, "its sample rate is 1 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          [] { return silentWav (1, 1); } },
        { "rate 8000.wav", Verdict::plays, "", [] { return silentWav (1, 8000); } },
        { "rate 384000.wav", Verdict::plays, "", [] { return silentWav (1, 384000); } },
        { "rate 384001.wav", Verdict::refused, "its sample rate is 384001 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          [] { return silentWav (1, 384001); } },
        { "rate 100 MHz.wav", Verdict::refused, "its sample rate is 100000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          [] { return silentWav (1, 100000000); } },
        { "rate 2 GHz.wav", Verdict::refused, "its sample rate is 2000000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          [] { return silentWav (1, 2000000000); } },
    };

    /** The standalone app playing a good file through the room, looping or not, and a
        folder for its files. */
    class DamagedFiles : public ::testing::TestWithParam<DamagedFile>
    {
    protected:
        void startPlayingAGoodFile (bool looping)
        {
            processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            prepareAsWrapper (*processor, hostRate, blockSize);
            writeAudioFile (playing, AudioFileFormat::wav, testSignal (2, 48000, hostRate), hostRate);
            ASSERT_EQ (processor->loadAudioFile (playing), "");
            processor->setFileLooping (looping);
            processor->setFileAsInput (true);
            processor->startPlayback();
        }

        /** Blocks through processBlock while the read-ahead thread reads the file,
            with a seek half way as the panel's slider makes: every output sample must
            be a finite number. */
        void playForAWhile()
        {
            for (int block = 0; block < 40; ++block)
            {
                if (block == 20)
                    processor->setPlaybackPosition (processor->getPlaybackLength() * 0.6);

                juce::AudioBuffer<float> buffer (2, blockSize);
                buffer.clear();
                process (*processor, buffer);

                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_TRUE (isAllFinite (buffer.getReadPointer (ch), (size_t) blockSize)) << "block " << block;

                juce::Thread::sleep (1);
            }
        }

        TempFolder folder { "halcyra-damaged" };
        const juce::File playing = folder.file ("playing.wav");
        std::unique_ptr<HalcyraAudioProcessor> processor;
    };
}

TEST_P (DamagedFiles, AreRefusedWithTheirTextOrPlayAndBounceAndNothingElseChanges)
{
    const auto& row = GetParam();
    const auto damaged = folder.file (row.name);
    const auto target = folder.file ("bounce.wav");
    const auto bytes = row.bytes();
    ASSERT_FALSE (bytes.empty());

    for (const auto looping : { false, true })
    {
        SCOPED_TRACE (looping ? "looping" : "not looping");
        startPlayingAGoodFile (looping);
        writeBytes (damaged, bytes);

        const auto loaded = processor->loadAudioFile (damaged);
        EXPECT_EQ (loaded, row.loadText());

        if (row.length >= 0)
        {
            EXPECT_EQ (processor->readerSource->getTotalLength(), row.length);
        }

        if (loaded.isNotEmpty())
        {
            EXPECT_EQ (processor->currentFile, playing);
            EXPECT_TRUE (processor->isPlaying());
            EXPECT_EQ (processor->getFileInfoText(), "48.0 kHz  " + juce::String::charToString (0x00b7) + "  2 ch");

            // The bounce meets the file when it changed on disk after its load.
            writeAudioFile (damaged, AudioFileFormat::wav, testSignal (1, 100, hostRate), hostRate);
            ASSERT_EQ (processor->loadAudioFile (damaged), "");
            writeBytes (damaged, bytes);
        }
        else
        {
            EXPECT_EQ (processor->currentFile, damaged);
            processor->startPlayback();
        }

        ASSERT_NO_FATAL_FAILURE (playForAWhile());

        ASSERT_TRUE (target.replaceWithText ("the older bounce"));
        EXPECT_EQ (processor->renderToFile (target), row.bounceText());

        if (row.verdict == Verdict::plays)
        {
            double rate = 0.0;
            const auto input = readAudioFile (damaged, &rate);
            const auto written = readAudioFile (target);
            const auto tail = (int) std::ceil ((float) processor->getTailLengthSeconds() * (float) rate);
            EXPECT_EQ (written.getNumChannels(), input.getNumChannels());
            EXPECT_EQ (written.getNumSamples(), input.getNumSamples() + tail);

            for (int ch = 0; ch < written.getNumChannels(); ++ch)
                EXPECT_TRUE (isAllFinite (written.getReadPointer (ch), (size_t) written.getNumSamples())) << "channel " << ch;
        }
        else
        {
            EXPECT_EQ (target.loadFileAsString(), "the older bounce");
        }

        juce::StringArray expectedNames { "bounce.wav", row.name, "playing.wav" };
        expectedNames.sort (false);
        EXPECT_EQ (folder.listing(), expectedNames.joinIntoString (", ")) << "a file left beside the target";

        // Stop, a new load and closing the window wait for the player's read-ahead
        // thread, which may still be reading from the move.
        processor->stopPlayback();
        EXPECT_EQ (processor->loadAudioFile (playing), "");
        processor.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKind, DamagedFiles, ::testing::ValuesIn (damagedFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });
