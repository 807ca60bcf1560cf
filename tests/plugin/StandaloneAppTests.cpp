#include "BankFile.h"
#include "HostedPlugin.h"
#include "JackRecorder.h"
#include "JackServer.h"
#include "StandaloneApp.h"
#include "StateChunk.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>

using namespace halcyra::host;

namespace
{
    constexpr double sampleRate = 48000.0;
    // Long periods keep a server without real-time scheduling on time on a busy machine.
    constexpr int jackPeriod = 4096;
    // The standalone window's editor is 786 pixels high, its Play button centred at
    // (166, 716) in the editor's own coordinates.
    constexpr int editorHeight = 786;
    const juce::Point<int> playButton { 166, 716 };

    /** One second of seeded noise, then silence: a clear onset to align the recording. */
    juce::AudioBuffer<float> testAudio()
    {
        juce::AudioBuffer<float> audio (1, (int) sampleRate);
        juce::Random random (21);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.6f * (random.nextFloat() - 0.5f));

        return audio;
    }

    /** Writes audio as a 24-bit WAV file and reads it back as the player will. */
    juce::AudioBuffer<float> writeAndReadBack (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), sampleRate,
                                                                                  (unsigned int) audio.getNumChannels(), 24, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        juce::AudioBuffer<float> readBack ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&readBack, 0, readBack.getNumSamples(), 0, true, true);
        return readBack;
    }

    /** The plug-in's saved state with the source player pointing at file, playing it as
        the room's input: what the app finds in its settings when a user last loaded it. */
    juce::String stateWithPlayerFile (const juce::File& file)
    {
        const auto plugin = loadHalcyra();

        if (plugin == nullptr)
            return {};

        const auto chunk = StateChunk::split (saveComponentState (*plugin));
        auto xml = xmlFromProcessorPart (chunk.processorPart);

        if (xml == nullptr)
            return {};

        xml->setAttribute ("lastAudioFile", file.getFullPathName());
        xml->setAttribute ("fileAsInput", 1);
        xml->setAttribute ("fileLooping", 0);
        return processorPartFromXml (*xml).toBase64Encoding();
    }

    /** The settings file JUCE's standalone wrapper reads from ~/.config: the JACK
        server's ports as the audio device, no input muting, the window at the top left
        and the plug-in's state. */
    void writeSettings (const juce::File& home, const juce::String& filterState)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Halcyra";
        options.filenameSuffix = ".settings";
        juce::PropertiesFile settings (home.getChildFile (".config/Halcyra.settings"), options);

        juce::XmlElement audioSetup ("DEVICESETUP");
        audioSetup.setAttribute ("deviceType", "JACK");
        audioSetup.setAttribute ("audioOutputDeviceName", "system");
        audioSetup.setAttribute ("audioInputDeviceName", "system");
        audioSetup.setAttribute ("audioDeviceRate", sampleRate);
        audioSetup.setAttribute ("audioDeviceBufferSize", jackPeriod);

        settings.setValue ("audioSetup", &audioSetup);
        settings.setValue ("shouldMuteInput", false);
        settings.setValue ("windowX", juce::var (0));
        settings.setValue ("windowY", juce::var (0));
        settings.setValue ("filterState", filterState);
        ASSERT_TRUE (settings.saveIfNeeded());
    }

    std::vector<float> convolve (const float* input, int inputLength, const std::vector<float>& response, float gain)
    {
        std::vector<double> sum ((size_t) inputLength + response.size(), 0.0);

        for (int i = 0; i < inputLength; ++i)
            if (input[i] != 0.0f)
                for (size_t k = 0; k < response.size(); ++k)
                    sum[(size_t) i + k] += (double) input[i] * (double) response[k];

        std::vector<float> out (sum.size());

        for (size_t i = 0; i < sum.size(); ++i)
            out[i] = (float) (sum[i] * gain);

        return out;
    }

    /** Where expected starts in the recording: the onsets give a first guess, the best
        match of the first stretch after it settles it. */
    int findOffset (const juce::AudioBuffer<float>& recording, const std::vector<float>& expected)
    {
        const auto firstAbove = [] (const float* x, int n, float threshold)
        {
            for (int i = 0; i < n; ++i)
                if (std::abs (x[i]) > threshold)
                    return i;

            return -1;
        };

        const auto* recorded = recording.getReadPointer (0);
        const auto peak = recording.getMagnitude (0, 0, recording.getNumSamples());
        const auto guess = firstAbove (recorded, recording.getNumSamples(), 0.05f * peak)
                         - firstAbove (expected.data(), (int) expected.size(), 0.05f * peak);

        constexpr int window = 8192, search = 2048;
        auto best = guess;
        auto bestScore = -1.0e30;

        for (auto offset = guess - search; offset <= guess + search; ++offset)
        {
            if (offset < 0 || offset + window > recording.getNumSamples())
                continue;

            double score = 0.0;

            for (int i = 0; i < window; ++i)
                score += (double) recorded[offset + i] * (double) expected[(size_t) i];

            if (score > bestScore)
            {
                bestScore = score;
                best = offset;
            }
        }

        return best;
    }
}

// The built app, as a user runs it: it starts with the file its settings name, plays
// it through the built-in room when Play is clicked, and quits cleanly.
TEST (StandaloneApp, PlaysItsLoadedFileThroughTheBuiltInRoomAndQuitsCleanly)
{
    const auto& bank = builtInBank();
    ASSERT_GT (bank.irLength, 0) << "cannot read " << HALCYRA_BUILTIN_BANK;

    JackServer jack (jackPeriod);
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("halcyra-app-" + juce::String (getpid()));
    home.deleteRecursively();
    ASSERT_TRUE (home.getChildFile (".config").createDirectory());

    const auto audioFile = home.getChildFile ("noise burst.wav");
    const auto played = writeAndReadBack (audioFile, testAudio());
    writeSettings (home, stateWithPlayerFile (audioFile));

    JackRecorder recorder ((int) sampleRate * 10);
    ASSERT_TRUE (recorder.isActive());

    {
        StandaloneApp app (home);
        ASSERT_TRUE (app.waitForWindow (20000)) << "the app showed no window";

        auto connected = false;

        for (int attempt = 0; attempt < 100 && ! connected; ++attempt)
        {
            connected = recorder.connect ("Halcyra:out_1", 0) && recorder.connect ("Halcyra:out_2", 1);

            if (! connected)
                juce::Thread::sleep (100);
        }

        ASSERT_TRUE (connected) << "the app's JACK outputs did not appear";

        // Let the first frames paint, then press Play and record the whole file and its
        // room tail, with time to spare.
        juce::Thread::sleep (500);
        recorder.start();
        app.clickInEditor (playButton, editorHeight);

        const auto recordFor = [&recorder] (double seconds)
        {
            // Bounded, should the server stop.
            for (int waited = 0; waited < 20000 && recorder.getNumRecorded() < (int) (sampleRate * seconds); waited += 20)
                juce::Thread::sleep (20);
        };

        // Half way through the file the window shows it playing.
        recordFor (0.5);
        const auto shot = app.captureWindow();
        ASSERT_TRUE (shot.isValid());
        const juce::File folder (HALCYRA_SCREENSHOTS_DIR);
        folder.createDirectory();
        juce::FileOutputStream out (folder.getChildFile ("standalone-app.png"));
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (shot, out);

        recordFor (4.0);
        EXPECT_EQ (app.quit (20000), 0);
    }

    const auto recording = recorder.getRecording();
    const auto expected = convolve (played.getReadPointer (0), played.getNumSamples(),
                                    bank.response (0, bank.nearestSpot (0.5f, 0.5f), bank.irLength), bank.engineGain());
    const auto offset = findOffset (recording, expected);

    ASSERT_GE (offset, 0);

    const auto compared = juce::jmin ((int) expected.size(), recording.getNumSamples() - offset);
    ASSERT_GT (compared, played.getNumSamples()) << "the recording ended before the file did";

    auto peak = 0.0f;

    for (auto s : expected)
        peak = juce::jmax (peak, std::abs (s));

    for (int ch = 0; ch < 2; ++ch)
    {
        auto largest = 0.0f;

        for (int i = 0; i < compared; ++i)
            largest = juce::jmax (largest, std::abs (recording.getSample (ch, offset + i) - expected[(size_t) i]));

        EXPECT_LE (largest, 1.0e-3f * peak) << "channel " << ch << "; the server missed " << recorder.getNumXruns()
                                            << " deadlines while recording";
    }

    home.deleteRecursively();
}
