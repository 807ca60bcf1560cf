/*
 * Tests how a standalone processor brings back its file player from saved state: which file,
 * looping and file-as-input. Each state comes from a separate processor that loaded savedFile, or
 * that only had its path set; the fixture's own player then loads that state. The file is loaded
 * only when a sample rate is known. If the state arrives before preparation, the first preparation
 * loads it and later ones do not. If it arrives after, it loads at once. A missing file changes
 * nothing, and other wrappers never load it.
 */
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 256;

    constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;

    /** A file on disk and the state of a standalone app that played it. */
    class PlayerStateTest : public ::testing::Test
    {
    protected:
        PlayerStateTest()
        {
            // The two files differ in rate and channel count, so the info text shows which one is
            // loaded.
            writeAudioFile (savedFile, AudioFileFormat::wav, testSignal (1, 44100, 44100.0), 44100.0);
            writeAudioFile (otherFile, AudioFileFormat::wav, testSignal (2, 48000, 48000.0), 48000.0);
        }

        /** The state of a standalone app playing savedFile with these settings. */
        juce::MemoryBlock stateWith (bool looping, bool asInput)
        {
            // A separate processor makes the state, so the player under test starts with no file,
            // looping or input setting of its own.
            const auto source = makeProcessor (standalone);
            EXPECT_EQ (source->loadAudioFile (savedFile), "");
            source->setFileLooping (looping);
            source->setFileAsInput (asInput);
            return saveState (*source);
        }

        /** A state that names savedFile and nothing else of the player's. */
        juce::MemoryBlock stateNamingOnlyTheFile()
        {
            const auto source = makeProcessor (standalone);
            // Only the path is set, so the saved state holds no looping or file-as-input value;
            // the restore must then fall back to its defaults.
            source->parameters.state.setProperty ("lastAudioFile", savedFile.getFullPathName(), nullptr);
            return saveState (*source);
        }

        TempFolder folder { "halcyra-player-state" };
        const juce::File savedFile = folder.file ("saved.wav");
        const juce::File otherFile = folder.file ("other.wav");
        std::unique_ptr<HalcyraAudioProcessor> player = makeProcessor (standalone);
    };
}

TEST_F (PlayerStateTest, SettingsRestoredBeforePreparationApplyAtTheFirstPreparationOnly)
{
    loadState (*player, stateWith (true, false));

    // A host restores a project before it prepares: the file waits for a sample rate.
    EXPECT_EQ (player->readerSource, nullptr);
    EXPECT_EQ (player->getFileInfoText(), "");

    // This first preparation is what loads the file restored above and applies its looping and
    // input settings.
    prepareAsWrapper (*player, hostRate, blockSize);
    EXPECT_EQ (player->currentFile, savedFile);
    EXPECT_EQ (player->getFileInfoText(), juce::String (juce::CharPointer_UTF8 ("44.1 kHz  \xc2\xb7  1 ch")));
    EXPECT_TRUE (player->fileLooping);
    EXPECT_TRUE (player->readerSource->isLooping());
    EXPECT_FALSE (player->fileAsInput);

    // A reload would stop the player at the start; later preparations leave it alone.
    player->startPlayback();
    player->setPlaybackPosition (0.5);
    // A second preparation at another rate and block size must not load the file again; playback
    // and position surviving show that.
    prepareAsWrapper (*player, 44100.0, 512);
    EXPECT_TRUE (player->isPlaying());
    EXPECT_NEAR (player->getPlaybackPosition(), 0.5, 1e-3);
}

TEST_F (PlayerStateTest, AStateRestoredOnAPreparedProcessorLoadsItsFileAtOnceAndOnce)
{
    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (otherFile), "");
    player->setFileLooping (true);
    player->startPlayback();

    // The player is already prepared, so this replaces otherFile at once and stops playback.
    loadState (*player, stateNamingOnlyTheFile());

    EXPECT_EQ (player->currentFile, savedFile);
    EXPECT_FALSE (player->isPlaying());
    EXPECT_FALSE (player->fileLooping) << "off when the state does not say";
    EXPECT_TRUE (player->fileAsInput) << "on when the state does not say";
    EXPECT_TRUE ((bool) player->parameters.state.getProperty ("fileAsInput"));

    // Playing through another preparation shows the file restored above is not loaded a second
    // time.
    player->startPlayback();
    prepareAsWrapper (*player, hostRate, blockSize);
    EXPECT_TRUE (player->isPlaying());
}

TEST_F (PlayerStateTest, ASavedFileThatIsGoneChangesNothing)
{
    const auto state = stateWith (true, true);
    // The file is deleted after the state is saved, so the state names a path that no longer
    // exists.
    ASSERT_TRUE (savedFile.deleteFile());

    prepareAsWrapper (*player, hostRate, blockSize);
    ASSERT_EQ (player->loadAudioFile (otherFile), "");
    player->startPlayback();

    loadState (*player, state);

    EXPECT_EQ (player->currentFile, otherFile);
    EXPECT_TRUE (player->isPlaying());
    // Neither the state's looping nor its file-as-input is applied when its file cannot be loaded.
    EXPECT_FALSE (player->fileLooping);
    EXPECT_FALSE (player->fileAsInput);
}

TEST_F (PlayerStateTest, OutsideTheStandaloneAppAStateNeverLoadsTheFile)
{
    const auto state = stateWith (true, true);

    // Each wrapper is tried with the state loaded both before and after preparation.
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Undefined })
    {
        const auto beforePreparation = makeProcessor (wrapper);
        loadState (*beforePreparation, state);
        prepareAsWrapper (*beforePreparation, hostRate, blockSize);

        const auto afterPreparation = makeProcessor (wrapper);
        prepareAsWrapper (*afterPreparation, hostRate, blockSize);
        loadState (*afterPreparation, state);

        for (auto* p : { beforePreparation.get(), afterPreparation.get() })
        {
            EXPECT_EQ (p->readerSource, nullptr) << "wrapper " << (int) wrapper;
            EXPECT_EQ (p->currentFile, juce::File());
            EXPECT_FALSE (p->fileAsInput);
        }
    }
}
