/*
 * Tests the standalone processor's bounce, renderToFile, on a small layered room from a temporary
 * room folder. They check the written file's format, rate, channel count and length, and its
 * agreement with an offline render of the same settings. They also cover the clamping of source
 * and height, whole replacement of an older file, and a distinct text for each failure, after
 * which the older file must be unchanged. Folder listings check that nothing is left beside the
 * target. Failed writes are provoked with a file size limit, and over-long inputs with sparse RF64
 * files.
 */
#include "AudioChecks.h"
#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "OfflineRender.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/resource.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double hostRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int irLength = 480;

    // The tail of a 480-sample response at the two rates the tests use.
    int tailAt (double rate)
    {
        // A 480-sample response lasts 10 ms at 48 kHz, so a bounce at 44.1 kHz gains 441 samples
        // of tail.
        return rate == 44100.0 ? 441 : 480;
    }

    /** Caps the size of the files this process writes, as a full disk would, and
        turns the signal that a write past the cap raises into a failed write. */
    class FileSizeLimit final
    {
    public:
        explicit FileSizeLimit (rlim_t bytes)
        {
            // The previous limit and handler are saved first so the destructor can restore both;
            // with SIGXFSZ ignored, a write past the limit fails with an error instead of ending
            // the test process.
            getrlimit (RLIMIT_FSIZE, &previous);
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            auto limited = previous;
            // Only the soft limit is lowered, so it can be raised back to the saved value without
            // privileges.
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~FileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }

    private:
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;
    };

    /** A standalone app on a small folder room, and a folder for its files. */
    class BounceTest : public ::testing::Test
    {
    protected:
        BounceTest()
        {
            // The room file is written before the processor and its catalogue exist, since the
            // catalogue lists bank files only in its constructor; indexOfId then finds it by its
            // lower-cased base name.
            rooms.add ("layered.bin", layeredRoomSpec (irLength));
            processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
            processor->selectRoom (processor->catalogue.indexOfId ("layered"));
            prepareAsWrapper (*processor, hostRate, blockSize);
        }

        /** Writes samples of the test signal as a WAV file and loads it into the player. */
        juce::File loadInput (const juce::String& name, double rate, int channels, int samples)
        {
            const auto file = folder.file (name);
            writeAudioFile (file, AudioFileFormat::wav, testSignal (channels, samples, rate), rate);
            // EXPECT rather than ASSERT, because a fatal gtest assertion cannot be used in a
            // function that returns a value.
            EXPECT_EQ (processor->loadAudioFile (file), "");
            return file;
        }

        RoomFolder rooms;
        TempFolder folder { "halcyra-bounce" };
        std::unique_ptr<HalcyraAudioProcessor> processor;
    };

    struct InputCase
    {
        std::optional<AudioFileFormat> format;   // none: MP3, made by hand
        double rate;
        int channels;
    };

    // Gives readable parameter values in gtest's output, such as ".flac 48000 Hz 6 ch".
    void PrintTo (const InputCase& row, std::ostream* os)
    {
        *os << (row.format ? extensionOf (*row.format) : ".mp3") << " " << row.rate << " Hz " << row.channels << " ch";
    }

    class BounceInputs : public BounceTest, public ::testing::WithParamInterface<InputCase>
    {
    };
}

TEST_P (BounceInputs, GiveA24BitWavFileOfTheInputsRateAndChannelsWithTheRoomsTail)
{
    const auto row = GetParam();
    const auto input = folder.file (juce::String ("input") + (row.format ? extensionOf (*row.format) : ".mp3"));

    // A tenth of a second of signal: 4800 samples at 48 kHz, 4410 at 44.1 kHz.
    if (row.format)
        writeAudioFile (input, *row.format, testSignal (row.channels, (int) (row.rate / 10), row.rate), row.rate);
    else
        writeBytes (input, silentMp3 (20));

    // The expected length comes from reading the input back, in the same way for every format, the
    // MP3 included.
    const auto inputLength = readAudioFile (input).getNumSamples();
    ASSERT_GT (inputLength, 0);
    ASSERT_EQ (processor->loadAudioFile (input), "");

    const auto target = folder.file ("bounce.wav");
    ASSERT_EQ (processor->renderToFile (target), "");

    // The file is opened with a WAV reader so the stored format, 24-bit integer, can be checked
    // and not only the decoded samples.
    const std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->sampleRate, row.rate);
    EXPECT_EQ ((int) reader->numChannels, row.channels);
    // For example, 4800 + 480 samples for the 48 kHz WAV and 4410 + 441 for the 44.1 kHz AIFF.
    EXPECT_EQ (reader->lengthInSamples, inputLength + tailAt (row.rate));
    // Only the bounce and its input remain, so nothing temporary was left in the folder.
    EXPECT_EQ (folder.listing(), "bounce.wav, " + input.getFileName());
}

INSTANTIATE_TEST_SUITE_P (Formats, BounceInputs,
                          ::testing::Values (InputCase { AudioFileFormat::wav, 48000.0, 2 },
                                             InputCase { AudioFileFormat::aiff, 44100.0, 1 },
                                             InputCase { AudioFileFormat::flac, 48000.0, 6 },
                                             InputCase { AudioFileFormat::oggVorbis, 44100.0, 2 },
                                             InputCase { std::nullopt, 44100.0, 2 }),
                          [] (const auto& row)
                          {
                              // Test names take the extension without its leading dot, and mp3 for
                              // the hand-made case.
                              return std::string (row.param.format ? extensionOf (*row.param.format) + 1 : "mp3");
                          });

TEST_F (BounceTest, RendersTheWholeFileAtTheCurrentSettingsAndLeavesThePlayerAlone)
{
    // Each parameter reappears in the RenderSettings below: mix 40 becomes 0.4, and source 1 and
    // height 0 become indices.
    setParameter (*processor, ParameterIds::mix, 40.0f);
    setParameter (*processor, ParameterIds::outputTrim, -6.0f);
    setParameter (*processor, ParameterIds::normalise, 1.0f);
    setParameter (*processor, ParameterIds::micX, 0.2f);
    setParameter (*processor, ParameterIds::micY, 0.7f);
    setParameter (*processor, ParameterIds::source, 1.0f);
    setParameter (*processor, ParameterIds::height, 0.0f);

    const auto input = loadInput ("input.wav", 48000.0, 2, 9000);
    // The player runs from 0.1 during the bounce, so the end of the test can check that the bounce
    // left playback and the engine's position alone.
    processor->startPlayback();
    processor->setPlaybackPosition (0.1);
    const auto enginePosition = processor->engine.currentPosition.load();

    const auto target = folder.file ("bounce.wav");
    ASSERT_EQ (processor->renderToFile (target), "");

    RenderSettings settings;
    settings.sourceIndex = 1;
    settings.heightIndex = 0;
    settings.micX = 0.2f;
    settings.micY = 0.7f;
    settings.mix = 0.4f;
    settings.outputTrimDb = -6.0f;
    settings.normalise = true;
    settings.blockSize = blockSize;
    // The tail in seconds that adds exactly irLength samples at 48 kHz.
    settings.tailSeconds = (float) irLength / 48000.0f;
    // The reference uses the room the processor is on, so the comparison covers the bounce path
    // rather than the room data.
    const auto expected = renderOffline (readAudioFile (input), 48000.0, *processor->currentRoom.load(), settings);
    const auto written = readAudioFile (target);

    ASSERT_EQ (written.getNumChannels(), 2);
    ASSERT_EQ (written.getNumSamples(), 9000 + irLength);

    // One step of a 24-bit sample, and a little for the rounding on the way there.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxAbsDifference (channel (written, ch), channel (expected, ch)), 1.5f / (1 << 23)) << "channel " << ch;

    EXPECT_TRUE (processor->isPlaying());
    EXPECT_NEAR (processor->getPlaybackPosition(), 0.1, 1e-3);
    EXPECT_EQ (processor->engine.currentPosition, enginePosition);
}

TEST_F (BounceTest, ASourceOrHeightBeyondTheRoomsRendersWithItsLast)
{
    loadInput ("input.wav", 48000.0, 1, 2000);

    auto bounce = [this] (float source, float height, const char* name)
    {
        setParameter (*processor, ParameterIds::source, source);
        setParameter (*processor, ParameterIds::height, height);
        const auto target = folder.file (name);
        EXPECT_EQ (processor->renderToFile (target), "");
        juce::MemoryBlock bytes;
        target.loadFileAsData (bytes);
        return bytes;
    };

    // 7 is past the last source and 2 past the last height; both must give the same bytes as the
    // last ones, 2 and 1, and differ from their neighbours, which shows each choice changes the
    // output. The file names only label the bounces.
    const auto beyond = bounce (7.0f, 2.0f, "H-High.wav");     // three sources, two layers

    EXPECT_EQ (beyond, bounce (2.0f, 1.0f, "C-Mid.wav"));
    EXPECT_NE (beyond, bounce (1.0f, 1.0f, "B-Mid.wav"));
    EXPECT_NE (beyond, bounce (2.0f, 0.0f, "C-Low.wav"));
}

TEST_F (BounceTest, ReplacesAnOlderFileAtTheTargetWhole)
{
    loadInput ("input.wav", 48000.0, 2, 1000);
    const auto target = folder.file ("bounce.wav");
    // 600,000 bytes of text, far more than the roughly 9 kB bounce of 1480 stereo 24-bit frames.
    ASSERT_TRUE (target.replaceWithText (juce::String::repeatedString ("older ", 100000)));

    ASSERT_EQ (processor->renderToFile (target), "");

    const auto written = readAudioFile (target);
    EXPECT_EQ (written.getNumSamples(), 1000 + irLength);
    // A size under 20,000 bytes shows the older file was replaced as a whole, not overwritten in
    // place with its end left over.
    EXPECT_LT (target.getSize(), 20000);
    EXPECT_EQ (folder.listing(), "bounce.wav, input.wav");
}

TEST_F (BounceTest, ATargetNameOfAnyLengthTheFolderTakesBouncesAndLeavesNothingElse)
{
    loadInput ("input.wav", 48000.0, 1, 1000);

    // 255 bytes is the longest name Linux file systems take; the second name is as
    // long in bytes, two of them for each letter.
    const juce::String longest = juce::String::repeatedString ("a", 251) + ".wav";
    const juce::String longestUnicode = juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), 125) + "a.wav";

    // Each name is bounced twice, into no file and then over the first bounce, and deleted
    // afterwards so the next name's listing holds only it and the input.
    for (const auto& name : { juce::String ("b.wav"), longest, longestUnicode })
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        const auto target = folder.file (name);
        juce::StringArray expected { "input.wav", name };
        // Sorted case-sensitively, in the order the listing is compared in.
        expected.sort (false);

        for (const auto replacing : { false, true })
        {
            ASSERT_EQ (processor->renderToFile (target), "") << (replacing ? "over an older file" : "into a new file");
            EXPECT_EQ (readAudioFile (target).getNumSamples(), 1000 + irLength);
            EXPECT_EQ (folder.listing(), expected.joinIntoString (", "));
        }

        target.deleteFile();
    }
}

TEST_F (BounceTest, EachFailureHasItsTextAndLeavesTheOlderFileAlone)
{
    const auto target = folder.file ("bounce.wav");
    const juce::String older ("the older bounce");

    // Each case arranges one reason the bounce cannot run; a loaded file deleted since counts as
    // nothing loaded, and one whose bytes are no longer audio as unreadable.
    const struct { const char* name; std::function<void()> arrange; const char* text; } cases[] = {
        { "nothing loaded", [] {}, "No input file loaded." },
        { "file deleted since it was loaded", [this] { loadInput ("gone.wav", 48000.0, 2, 100).deleteFile(); }, "No input file loaded." },
        { "no room", [this] { loadInput ("input.wav", 48000.0, 2, 100); processor->currentRoom = nullptr; }, "Room bank failed to load." },
        { "file no longer readable", [this] { loadInput ("input.wav", 48000.0, 2, 100).replaceWithText ("not audio"); }, "Cannot read the input file." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new processor for each case, so a file loaded or a room cleared by an earlier case
        // does not carry over.
        processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        ASSERT_TRUE (target.replaceWithText (older));
        c.arrange();

        EXPECT_EQ (processor->renderToFile (target), c.text);
        EXPECT_EQ (target.loadFileAsString(), older);
    }
}

TEST_F (BounceTest, AnOutputFolderThatCannotBeWrittenIsReported)
{
    loadInput ("input.wav", 48000.0, 2, 100);
    const auto notAFolder = folder.file ("plain file");
    // The target's parent is a plain file, so the output's folder cannot exist.
    ASSERT_TRUE (notAFolder.replaceWithText ("a file, where the target's folder should be"));

    EXPECT_EQ (processor->renderToFile (notAFolder.getChildFile ("bounce.wav")), "Cannot open the output file for writing.");
    EXPECT_EQ (folder.listing(), "input.wav, plain file");
}

TEST_F (BounceTest, AFailedWriteIsReportedAndKeepsTheOlderFile)
{
    // 24,480 frames of two 24-bit channels make 146,880 bytes of audio, which the limit below cuts
    // short.
    loadInput ("input.wav", 48000.0, 2, 24000);
    const auto target = folder.file ("bounce.wav");
    const auto older = juce::String::repeatedString ("the older bounce ", 1000);
    ASSERT_TRUE (target.replaceWithText (older));

    // The limit lives only in the inner block, so the reads and the listing afterwards run without
    // it.
    juce::String result;
    {
        // Well short of the 150 kB the bounce writes.
        const FileSizeLimit fullDisk (65536);
        result = processor->renderToFile (target);
    }

    EXPECT_EQ (result, "Cannot write the output file; the disk may be full.");
    EXPECT_EQ (target.loadFileAsString(), older);
    EXPECT_EQ (folder.listing(), "bounce.wav, input.wav");
}

TEST_F (BounceTest, ATargetThatCannotBeReplacedIsReportedAndKeptAsItWas)
{
    loadInput ("input.wav", 48000.0, 2, 100);
    const auto target = folder.file ("bounce.wav");
    // A file inside the target makes the target a non-empty folder, which the bounced file cannot
    // replace.
    ASSERT_TRUE (target.getChildFile ("inside.txt").create());

    EXPECT_EQ (processor->renderToFile (target), "Cannot put the bounced file in place of the output file.");
    EXPECT_TRUE (target.getChildFile ("inside.txt").existsAsFile());
    EXPECT_EQ (folder.listing(), "bounce.wav, input.wav");
}

TEST_F (BounceTest, AFileTooLongForMemoryIsRefusedBeforeItIsRead)
{
    const auto target = folder.file ("bounce.wav");
    const juce::String older ("the older bounce");

    // 16-bit RF64 files that really hold that much audio, written sparse so that they
    // take no room on disk: a billion stereo samples (16 GB as floats, inside an int)
    // and four billion mono ones (past an int).
    const struct { int channels; juce::int64 frames; const char* text; } cases[] = {
        { 2, juce::int64 { 1 } << 30,
          "The file is too long to bounce: it, its result and the room's response at its rate would take 16.0 GB of memory, "
          "and a bounce may take at most 4.0 GB." },
        { 1, juce::int64 { 1 } << 32,
          "The file is too long to bounce: it, its result and the room's response at its rate would take 32.0 GB of memory, "
          "and a bounce may take at most 4.0 GB." },
    };

    for (const auto& c : cases)
    {
        const auto input = folder.file (juce::String (c.channels) + " channels.wav");
        const auto dataBytes = (uint64_t) c.frames * (uint64_t) c.channels * 2;
        juce::MemoryOutputStream header;
        // Writes value low byte first in the given number of bytes, as RIFF fields are stored.
        const auto put = [&header] (uint64_t value, int bytes) { for (int i = 0; i < bytes; ++i) header.writeByte ((char) (value >> (8 * i))); };

        // 0xffffffff in the RF64 and data sizes defers to the 64-bit sizes in ds64; the RIFF size,
        // dataBytes + 72, is the 80-byte header less its first 8 bytes, plus the data.
        header.write ("RF64", 4);  put (0xffffffff, 4);  header.write ("WAVE", 4);
        header.write ("ds64", 4);  put (28, 4);  put (dataBytes + 72, 8);  put (dataBytes, 8);  put ((uint64_t) c.frames, 8);  put (0, 4);
        header.write ("fmt ", 4);  put (16, 4);  put (1, 2);  put ((uint64_t) c.channels, 2);  put (48000, 4);
        // The byte rate and block align of 16-bit samples: 48000 × 2 × channels and 2 × channels.
        put (48000u * 2u * (uint32_t) c.channels, 4);  put (2u * (uint32_t) c.channels, 2);  put (16, 2);
        header.write ("data", 4);  put (0xffffffff, 4);

        ASSERT_TRUE (input.replaceWithData (header.getData(), header.getDataSize()));
        // Extending the file adds zeros after the header, so the data chunk holds every frame it
        // declares.
        std::filesystem::resize_file (input.getFullPathName().toStdString(), header.getDataSize() + dataBytes);

        ASSERT_EQ (processor->loadAudioFile (input), "");
        ASSERT_TRUE (target.replaceWithText (older));

        // The refusal must come before any reading, with the older file unchanged.
        EXPECT_EQ (processor->renderToFile (target), c.text);
        EXPECT_EQ (target.loadFileAsString(), older);
        input.deleteFile();
    }
}
