#include "AudioChecks.h"
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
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

    std::vector<uint8_t> hostileFile (const char* name)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (juce::File (HALCYRA_HOSTILE_AUDIO_DIR).getChildFile (name).loadFileAsData (bytes)) << name;
        return { static_cast<const uint8_t*> (bytes.getData()), static_cast<const uint8_t*> (bytes.getData()) + bytes.getSize() };
    }

    /** Ten frames of 16-bit silence under a header of any channel count and rate. */
    std::vector<uint8_t> silentWav (int numChannels, uint32_t sampleRate)
    {
        return handMadeWav ({ 1, numChannels, sampleRate, 16 }, std::vector<uint8_t> ((size_t) (numChannels * 2 * 10), 0));
    }

    /** A damaged or unusual file, and what the player and the bounce make of it: the
        exact text of each refusal, or empty texts for a file that plays. */
    struct DamagedFile
    {
        const char* name;
        std::function<std::vector<uint8_t>()> bytes;
        const char* loadText;
        const char* bounceText;
    };

    void PrintTo (const DamagedFile& row, std::ostream* os)
    {
        *os << row.name;
    }

    std::string testNameOf (const char* fileName)
    {
        std::string name;

        for (const auto* c = fileName; *c != 0; ++c)
            name += std::isalnum ((unsigned char) *c) ? *c : '_';

        return name;
    }

    const DamagedFile damagedFiles[] = {
        { "1500-channels.wav", [] { return hostileFile ("1500-channels.wav"); },
          "Unsupported or unreadable file: 1500-channels.wav", "Cannot read the input file." },
        { "chunk-claims-4-gib.wav", [] { return hostileFile ("chunk-claims-4-gib.wav"); },
          "Unsupported or unreadable file: chunk-claims-4-gib.wav", "Cannot read the input file." },
        { "cue-points-blow-up.wav", [] { return hostileFile ("cue-points-blow-up.wav"); },
          "Unsupported or unreadable file: cue-points-blow-up.wav", "Cannot read the input file." },
        { "intensity-stereo-index.mp3", [] { return hostileFile ("intensity-stereo-index.mp3"); },
          "Unsupported or unreadable file: intensity-stereo-index.mp3", "Cannot read the input file." },
        { "float-overflow.wav", [] { return hostileFile ("float-overflow.wav"); }, "", "" },
        { "ixml-chunk-overrun.wav", [] { return hostileFile ("ixml-chunk-overrun.wav"); }, "", "" },
        { "length-resets.flac", [] { return hostileFile ("length-resets.flac"); },
          "Cannot use length-resets.flac: its sample rate is 15 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          "Cannot use length-resets.flac: its sample rate is 15 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { "negative-channel-count.wav", [] { return hostileFile ("negative-channel-count.wav"); },
          "Unsupported or unreadable file: negative-channel-count.wav", "Cannot read the input file." },
        { "negative-length-rf64.wav", [] { return hostileFile ("negative-length-rf64.wav"); }, "", "" },
        { "zero-bits-per-sample.aiff", [] { return hostileFile ("zero-bits-per-sample.aiff"); },
          "Unsupported or unreadable file: zero-bits-per-sample.aiff", "Cannot read the input file." },
        { "unknown-length.ogg", [] { return hostileFile ("unknown-length.ogg"); },
          "Unsupported or unreadable file: unknown-length.ogg", "Cannot read the input file." },
        { "vorbis-info-leak.ogg", [] { return hostileFile ("vorbis-info-leak.ogg"); },
          "Unsupported or unreadable file: vorbis-info-leak.ogg", "Cannot read the input file." },
        { "zero-length.wav", [] { return hostileFile ("zero-length.wav"); },
          "Cannot use zero-length.wav: it holds no audio.", "Cannot use zero-length.wav: it holds no audio." },
        { "empty.wav", [] { return handMadeWav ({}, {}); },
          "Cannot use empty.wav: it holds no audio.", "Cannot use empty.wav: it holds no audio." },
        { "0 channels.wav", [] { return silentWav (0, 48000); },
          "Unsupported or unreadable file: 0 channels.wav", "Cannot read the input file." },
        { "64 channels.wav", [] { return silentWav (64, 48000); }, "", "" },
        { "65 channels.wav", [] { return silentWav (65, 48000); },
          "Cannot use 65 channels.wav: it has 65 channels; Halcyra reads files of 1 to 64 channels.",
          "Cannot use 65 channels.wav: it has 65 channels; Halcyra reads files of 1 to 64 channels." },
        { "256 channels.wav", [] { return silentWav (256, 48000); },
          "Cannot use 256 channels.wav: it has 256 channels; Halcyra reads files of 1 to 64 channels.",
          "Cannot use 256 channels.wav: it has 256 channels; Halcyra reads files of 1 to 64 channels." },
        { "300 channels.wav", [] { return silentWav (300, 48000); },
          "Cannot use 300 channels.wav: it has 300 channels; Halcyra reads files of 1 to 64 channels.",
          "Cannot use 300 channels.wav: it has 300 channels; Halcyra reads files of 1 to 64 channels." },
        { "3000 channels.wav", [] { return silentWav (3000, 48000); },
          "Unsupported or unreadable file: 3000 channels.wav", "Cannot read the input file." },
        { "rate 0.wav", [] { return silentWav (1, 0); },
          "Unsupported or unreadable file: rate 0.wav", "Cannot read the input file." },
        { "rate 1.wav", [] { return silentWav (1, 1); },
          "Cannot use rate 1.wav: its sample rate is 1 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          "Cannot use rate 1.wav: its sample rate is 1 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { "rate 8000.wav", [] { return silentWav (1, 8000); }, "", "" },
        { "rate 384000.wav", [] { return silentWav (1, 384000); }, "", "" },
        { "rate 384001.wav", [] { return silentWav (1, 384001); },
          "Cannot use rate 384001.wav: its sample rate is 384001 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          "Cannot use rate 384001.wav: its sample rate is 384001 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { "rate 100 MHz.wav", [] { return silentWav (1, 100000000); },
          "Cannot use rate 100 MHz.wav: its sample rate is 100000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          "Cannot use rate 100 MHz.wav: its sample rate is 100000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
        { "rate 2 GHz.wav", [] { return silentWav (1, 2000000000); },
          "Cannot use rate 2 GHz.wav: its sample rate is 2000000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz.",
          "Cannot use rate 2 GHz.wav: its sample rate is 2000000000 Hz; Halcyra reads rates from 8000 Hz to 384000 Hz." },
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
        EXPECT_EQ (loaded, row.loadText);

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
        EXPECT_EQ (processor->renderToFile (target), row.bounceText);

        if (juce::String (row.bounceText).isEmpty())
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
        processor.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (EveryKind, DamagedFiles, ::testing::ValuesIn (damagedFiles),
                          [] (const auto& row) { return testNameOf (row.param.name); });
