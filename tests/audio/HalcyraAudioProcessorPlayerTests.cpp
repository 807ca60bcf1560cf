/*
 * Tests the file player that the standalone app builds into the processor. It covers loading files
 * of each writable format and MP3, and the rate and channel text and length reported afterwards.
 * It also checks what a failed or repeated load keeps, how seek, stop and the loop flag behave,
 * and how the path and loop flag are saved into the parameter state. Each test gets a fresh temp
 * folder and a standalone processor. Tests write their audio files first and then call
 * loadAudioFile, usually after prepareAsWrapper. The audio tests show that the file's audio
 * replaces the live input only for the standalone wrapper, and how a busy playerLock is handled.
 */
#include "AudioChecks.h"
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "LockHolder.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // Tests that compare output with file audio sample for sample write their files at this rate.
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 256;

    // The fixture builds the processor as the standalone app, because PlayerInput shows that only
    // this wrapper feeds file audio into the room.
    constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;

    // Builds the expected info line, for example ("44.1", 1) gives "44.1 kHz", then two spaces,
    // the character 0x00b7, two spaces and "1 ch".
    juce::String infoText (const char* kiloHertz, int channels)
    {
        return juce::String (kiloHertz) + " kHz  " + juce::String::charToString (0x00b7) + "  " + juce::String (channels) + " ch";
    }

    /** The samples [start, start + blockSize) of one channel of audio. */
    std::vector<float> blockOf (const juce::AudioBuffer<float>& audio, int ch, int start)
    {
        // The caller must make sure that start + blockSize does not pass the end of the channel,
        // because nothing here checks it.
        return { audio.getReadPointer (ch, start), audio.getReadPointer (ch, start) + blockSize };
    }

    /** A processor of the standalone app, and a folder for its files. */
    class PlayerTest : public ::testing::Test
    {
    protected:
        // The frame count is rate times seconds, truncated, so 48000 Hz for 0.1 s writes 4800
        // frames.
        juce::File writeWav (const juce::String& name, double rate, int channels, double seconds)
        {
            const auto file = folder.file (name);
            writeAudioFile (file, AudioFileFormat::wav, testSignal (channels, (int) (rate * seconds), rate), rate);
            return file;
        }

        // The folder is declared before the processor, so C++ destroys the processor first and the
        // folder outlives it.
        TempFolder folder { "halcyra-player" };
        std::unique_ptr<HalcyraAudioProcessor> player = makeProcessor (standalone);
    };

    // kiloHertz is the rate text the info line is expected to show for rate.
    struct FormatCase
    {
        AudioFileFormat format;
        double rate;
        int channels;
        const char* kiloHertz;
    };

    // gtest uses this to print a row in failure messages.
    void PrintTo (const FormatCase& row, std::ostream* os)
    {
        *os << extensionOf (row.format) << " " << row.rate << " Hz " << row.channels << " ch";
    }

    // Four formats times three shapes give twelve cases: 48 kHz stereo, 44.1 kHz mono and 48 kHz
    // six-channel.
    std::vector<FormatCase> formatCases()
    {
        std::vector<FormatCase> cases;

        for (auto format : { AudioFileFormat::wav, AudioFileFormat::aiff, AudioFileFormat::flac, AudioFileFormat::oggVorbis })
        {
            cases.push_back ({ format, 48000.0, 2, "48.0" });
            cases.push_back ({ format, 44100.0, 1, "44.1" });
            cases.push_back ({ format, 48000.0, 6, "48.0" });
        }

        return cases;
    }

    class PlayerFormats : public PlayerTest, public ::testing::WithParamInterface<FormatCase>
    {
    };

    struct WrapperCase
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool fileReachesTheRoom;
        const char* name;
    };

    void PrintTo (const WrapperCase& row, std::ostream* os)   { *os << row.name; }

    class PlayerInput : public PlayerTest, public ::testing::WithParamInterface<WrapperCase>
    {
    };
}

// Each file is rate / 4 frames long, for example 44100 / 4 = 11025, so every format must report
// 0.25 s within 1e-3. The load must also store the full path under "lastAudioFile".
TEST_P (PlayerFormats, LoadsTheFileAndDescribesItsRateAndChannels)
{
    const auto row = GetParam();
    const auto file = folder.file (juce::String ("input") + extensionOf (row.format));
    writeAudioFile (file, row.format, testSignal (row.channels, (int) (row.rate / 4), row.rate), row.rate);

    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (file), "");

    EXPECT_EQ (player->getFileInfoText(), infoText (row.kiloHertz, row.channels));
    EXPECT_NEAR (player->getPlaybackLength(), 0.25, 1e-3);
    EXPECT_EQ (player->parameters.state.getProperty ("lastAudioFile").toString(), file.getFullPathName());
}

// gtest names may hold only letters, digits and underscores, so the first character of the
// extension is dropped. A 44100 Hz mono row ends in "44100Hz1ch".
INSTANTIATE_TEST_SUITE_P (EveryWritableFormat, PlayerFormats, ::testing::ValuesIn (formatCases()),
                          [] (const auto& row)
                          {
                              return std::string (extensionOf (row.param.format) + 1) + std::to_string ((int) row.param.rate)
                                   + "Hz" + std::to_string (row.param.channels) + "ch";
                          });

// No prepareAsWrapper call is made here, so loading does not depend on preparation. With 1152
// samples per MP3 frame, 100 frames at 44.1 kHz come to about 2.612 s, checked within 0.05 s.
TEST_F (PlayerTest, ReadsMp3)
{
    constexpr int frames = 100;
    const auto file = folder.file ("silence.mp3");
    writeBytes (file, silentMp3 (frames));

    ASSERT_EQ (player->loadAudioFile (file), "");
    EXPECT_EQ (player->getFileInfoText(), infoText ("44.1", 2));
    EXPECT_NEAR (player->getPlaybackLength(), frames * 1152 / 44100.0, 0.05);
}

// The info text depends on the file still existing when it is asked for, not only on the last
// successful load.
TEST_F (PlayerTest, TheInfoTextIsEmptyOnceTheFileIsDeleted)
{
    const auto file = writeWav ("gone.wav", 48000.0, 2, 0.1);
    ASSERT_EQ (player->loadAudioFile (file), "");
    ASSERT_EQ (player->getFileInfoText(), infoText ("48.0", 2));

    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (player->getFileInfoText(), "");
}

// A failed load returns an error that names only the file name and changes nothing. The file keeps
// playing at the same position, and currentFile, the info text and the saved path stay as they
// were.
TEST_F (PlayerTest, AFailedLoadLeavesThePlayingFilePlaying)
{
    prepareAsWrapper (*player, hostRate, blockSize);
    const auto playing = writeWav ("playing.wav", 48000.0, 2, 2.0);
    const auto junk = folder.file ("junk.wav");
    ASSERT_TRUE (junk.replaceWithText ("not audio"));

    ASSERT_EQ (player->loadAudioFile (playing), "");
    player->startPlayback();
    player->setPlaybackPosition (1.0);

    // Unreadable content and a missing file give the same message.
    EXPECT_EQ (player->loadAudioFile (junk), "Unsupported or unreadable file: junk.wav");
    EXPECT_EQ (player->loadAudioFile (folder.file ("missing.flac")), "Unsupported or unreadable file: missing.flac");

    EXPECT_TRUE (player->isPlaying());
    EXPECT_NEAR (player->getPlaybackPosition(), 1.0, 1e-3);
    EXPECT_EQ (player->currentFile, playing);
    EXPECT_EQ (player->getFileInfoText(), infoText ("48.0", 2));
    EXPECT_EQ (player->parameters.state.getProperty ("lastAudioFile").toString(), playing.getFullPathName());
}

// A new load resets playback to stopped at 0 and takes on the new length. The loop flag is carried
// over to the new readerSource and stays in the saved state.
TEST_F (PlayerTest, ASecondLoadStopsAtTheStartOfTheNewFileAndKeepsTheLoopFlag)
{
    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (writeWav ("first.wav", 48000.0, 2, 2.0)), "");
    player->setFileLooping (true);
    player->startPlayback();
    player->setPlaybackPosition (1.5);
    ASSERT_TRUE (player->isPlaying());

    ASSERT_EQ (player->loadAudioFile (writeWav ("second.wav", 44100.0, 1, 3.0)), "");

    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (player->getPlaybackPosition(), 0.0);
    EXPECT_NEAR (player->getPlaybackLength(), 3.0, 1e-3);
    EXPECT_TRUE (player->fileLooping);
    EXPECT_TRUE (player->readerSource->isLooping());
    EXPECT_TRUE ((bool) player->parameters.state.getProperty ("fileLooping"));
}

TEST_F (PlayerTest, SeekingBeforeTheStartOrToNoNumberGoesToTheStart)
{
    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (writeWav ("seek.wav", 48000.0, 2, 2.0)), "");

    // A negative value, NaN or minus infinity sends the position to 0, while a value inside the
    // file is kept.
    const struct { double seconds, expected; } cases[] = {
        { -3.0, 0.0 },
        { std::numeric_limits<double>::quiet_NaN(), 0.0 },
        { -std::numeric_limits<double>::infinity(), 0.0 },
        { 1.25, 1.25 },
    };

    for (const auto& c : cases)
    {
        // Each case first moves the position to 0.5, so an expected 0 cannot pass just because an
        // earlier case left the position there.
        player->setPlaybackPosition (0.5);
        player->setPlaybackPosition (c.seconds);
        EXPECT_NEAR (player->getPlaybackPosition(), c.expected, 1e-3) << c.seconds;
    }
}

// The 13 s file leaves room for a 12 s seek. Stop must rewind to 0 both when stopped and while
// playing.
TEST_F (PlayerTest, StopRewindsToTheStartWhetherPlayingOrNot)
{
    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (writeWav ("long.wav", 48000.0, 1, 13.0)), "");

    player->setPlaybackPosition (12.0);
    player->stopPlayback();
    EXPECT_EQ (player->getPlaybackPosition(), 0.0);

    player->startPlayback();
    player->setPlaybackPosition (12.0);
    player->stopPlayback();
    EXPECT_FALSE (player->isPlaying());
    EXPECT_EQ (player->getPlaybackPosition(), 0.0);
}

// The processor is neither prepared nor given a file, so play is ignored. The loop flag is still
// saved, and no path is written.
TEST_F (PlayerTest, WithoutAFilePlayDoesNothingWhileTheLoopFlagIsStillSaved)
{
    player->startPlayback();
    EXPECT_FALSE (player->isPlaying());

    player->setFileLooping (true);
    EXPECT_TRUE (player->fileLooping);
    EXPECT_TRUE ((bool) player->parameters.state.getProperty ("fileLooping"));
    EXPECT_EQ (player->parameters.state.getProperty ("lastAudioFile").toString(), "");
}

// Each wrapper's processor is compared with an Undefined-wrapper reference at the same mix. The
// reference is fed the file's audio where the file should reach the room, and the live noise
// otherwise. The outputs must match exactly.
TEST_P (PlayerInput, TheFilesAudioReplacesTheInputOnlyInTheStandaloneApp)
{
    const auto row = GetParam();
    const auto p = makeProcessor (row.wrapper);
    const auto reference = makeProcessor (juce::AudioProcessor::wrapperType_Undefined);

    for (auto* each : { p.get(), reference.get() })
    {
        setParameter (*each, ParameterIds::mix, 50.0f);
        prepareAsWrapper (*each, hostRate, blockSize);
    }

    constexpr int blocks = 8;
    // At 48 kHz, 0.5 s is 24000 frames, which covers the 8 × 256 = 2048 samples that the blocks
    // read.
    const auto file = writeWav ("input.wav", hostRate, 2, 0.5);
    const auto fileAudio = readAudioFile (file);
    ASSERT_EQ (p->loadAudioFile (file), "");
    p->setFileAsInput (true);
    p->startPlayback();

    const auto live = noiseBuffer (2, blocks * blockSize, 21);
    // heard is the input the processor under test should behave as if it received.
    const auto& heard = row.fileReachesTheRoom ? fileAudio : live;

    for (int block = 0; block < blocks; ++block)
    {
        juce::AudioBuffer<float> buffer (2, blockSize), expected (2, blockSize);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Both buffers take the same block offset, so block n compares samples [n × 256, n ×
            // 256 + 256) of each source.
            buffer.copyFrom (ch, 0, live, ch, block * blockSize, blockSize);
            expected.copyFrom (ch, 0, heard, ch, block * blockSize, blockSize);
        }

        process (*p, buffer);
        process (*reference, expected);

        // Exact equality holds because both processors get identical input and settings.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (maxAbsDifference (channel (buffer, ch), channel (expected, ch)), 0.0f) << "block " << block << ", channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Wrappers, PlayerInput,
                          ::testing::Values (WrapperCase { juce::AudioProcessor::wrapperType_Standalone, true, "Standalone" },
                                             WrapperCase { juce::AudioProcessor::wrapperType_VST3, false, "VST3" },
                                             WrapperCase { juce::AudioProcessor::wrapperType_Undefined, false, "Undefined" }),
                          [] (const auto& row) { return std::string (row.param.name); });

// At mix 0 only the dry share sounds, and here the dry signal is the file. So the output must
// equal the file's channels 0 and 1 exactly, whatever noise came in live.
TEST_F (PlayerTest, ASixChannelFilePlaysItsFirstTwoChannels)
{
    setParameter (*player, ParameterIds::mix, 0.0f);
    prepareAsWrapper (*player, hostRate, blockSize);
    const auto file = writeWav ("six.wav", hostRate, 6, 0.25);
    const auto fileAudio = readAudioFile (file);
    ASSERT_EQ (player->loadAudioFile (file), "");
    EXPECT_EQ (player->getFileInfoText(), infoText ("48.0", 6));
    player->setFileAsInput (true);
    player->startPlayback();

    auto buffer = noiseBuffer (2, blockSize, 3);
    process (*player, buffer);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (maxAbsDifference (channel (buffer, ch), blockOf (fileAudio, ch, 0)), 0.0f) << "channel " << ch;
}

// File-as-input is on with no file loaded, so the live noise is replaced by silence.
TEST_F (PlayerTest, WithoutAFileTheRoomHearsSilence)
{
    setParameter (*player, ParameterIds::mix, 0.0f);
    prepareAsWrapper (*player, hostRate, blockSize);
    player->setFileAsInput (true);

    auto buffer = noiseBuffer (2, blockSize, 6);
    process (*player, buffer);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (peakMagnitude (buffer.getReadPointer (ch), blockSize), 0.0f) << "channel " << ch;
}

// While busy holds playerLock, the block comes out silent instead of live input. The next block
// must start at file sample 0, so the player does not advance during the busy block.
TEST_F (PlayerTest, ABusyPlayerLockCostsOneSilentBlockAndSkipsNothing)
{
    setParameter (*player, ParameterIds::mix, 0.0f);
    prepareAsWrapper (*player, hostRate, blockSize);
    const auto file = writeWav ("busy.wav", hostRate, 2, 0.5);
    const auto fileAudio = readAudioFile (file);
    ASSERT_EQ (player->loadAudioFile (file), "");
    player->setFileAsInput (true);
    player->startPlayback();

    auto busyBlock = noiseBuffer (2, blockSize, 4);
    {
        const LockHolder busy (player->playerLock);
        process (*player, busyBlock);
    }

    auto nextBlock = noiseBuffer (2, blockSize, 5);
    process (*player, nextBlock);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (peakMagnitude (busyBlock.getReadPointer (ch), blockSize), 0.0f) << "channel " << ch;
        EXPECT_EQ (maxAbsDifference (channel (nextBlock, ch), blockOf (fileAudio, ch, 0)), 0.0f) << "channel " << ch;
    }
}
