#include "EmbeddedRoomBank.h"
#include "FlacHeader.h"
#include "HalcyraAudioProcessor.h"
#include "Id3Tag.h"
#include "OfflineRender.h"
#include "ProcessorTestSupport.h"
#include "SndfileWriter.h"
#include "SourceAudioFormat.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>

using namespace halcyra;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int channels = 2;
    constexpr int oneMinute = 60 * 48000;

    /** A one-minute stereo 48 kHz 24-bit WAV file of noise, written once per run and
        removed at exit. */
    struct OneMinuteFile
    {
        OneMinuteFile()
        {
            const auto audio = test::noiseBuffer (channels, oneMinute, 9);
            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), rate, channels, 24, {}, 0));

            if (writer != nullptr)
            {
                stream.release();
                writer->writeFromAudioSampleBuffer (audio, 0, oneMinute);
            }
        }

        ~OneMinuteFile()
        {
            file.deleteFile();
            target.deleteFile();
        }

        const juce::File file = juce::File::createTempFile (".wav");
        const juce::File target = juce::File::createTempFile (".wav");
    };

    const OneMinuteFile& oneMinuteFile()
    {
        static const OneMinuteFile instance;
        return instance;
    }

    /** The standalone app at the default settings, prepared as its audio device would
        (48 kHz, 512-sample blocks), with the minute loaded into its player. */
    std::unique_ptr<HalcyraAudioProcessor> standaloneWithTheMinuteLoaded()
    {
        auto processor = test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        test::prepareAsWrapper (*processor, rate, blockSize);
        processor->loadAudioFile (oneMinuteFile().file);
        return processor;
    }

    /** Resident memory in bytes: the current figure, or the peak since the last reset. */
    juce::int64 residentBytes (const std::string& field)
    {
        std::ifstream status ("/proc/self/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind (field + ":", 0) == 0)
                return std::stoll (line.substr (field.size() + 1)) * 1024;

        return 0;
    }

    /** How far the process's resident memory rose above where it stood while run ran,
        in bytes. Memory freed earlier goes back to the system first, or run could
        reuse it without growing. */
    juce::int64 peakResidentGrowth (const std::function<void()>& run)
    {
        malloc_trim (0);
        std::ofstream ("/proc/self/clear_refs") << "5";
        const auto before = residentBytes ("VmRSS");
        run();
        return residentBytes ("VmHWM") - before;
    }

    /** The reference: the same minute through the processor's own processBlock, in the
        512-sample blocks the standalone app's device delivers. */
    void BM_ProcessBlockOneMinute (benchmark::State& state)
    {
        auto processor = standaloneWithTheMinuteLoaded();

        juce::AudioBuffer<float> minute (channels, oneMinute);
        const std::unique_ptr<juce::AudioFormatReader> reader (processor->formatManager.createReaderFor (oneMinuteFile().file));
        reader->read (&minute, 0, oneMinute, 0, true, true);

        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            for (int start = 0; start < oneMinute; start += blockSize)
            {
                for (int ch = 0; ch < channels; ++ch)
                    block.copyFrom (ch, 0, minute, ch, start, blockSize);

                processor->processBlock (block, midi);
            }

            benchmark::ClobberMemory();
        }
    }

    /** The bounce's read of the whole minute through the processor's own reader, and
        the reference: the same read through JUCE's WAV reader, which it replaced. */
    void readTheMinute (benchmark::State& state, juce::AudioFormat& format)
    {
        juce::AudioBuffer<float> minute (channels, oneMinute);

        for (auto _ : state)
        {
            const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (oneMinuteFile().file.createInputStream().release(), true));
            reader->read (&minute, 0, oneMinute, 0, true, true);
            benchmark::DoNotOptimize (minute.getReadPointer (0));
        }
    }

    void BM_ReadOneMinute (benchmark::State& state)
    {
        SourceAudioFormat format;
        readTheMinute (state, format);
    }

    void BM_ReadOneMinuteWithJucesWavReader (benchmark::State& state)
    {
        juce::WavAudioFormat format;
        readTheMinute (state, format);
    }

    /** The whole bounce, reading and writing the files included: into a new file, or
        in place of the previous bounce, whose removal the file system does meanwhile. */
    void runBounces (benchmark::State& state, bool overAnOlderFile)
    {
        auto processor = standaloneWithTheMinuteLoaded();
        const auto& target = oneMinuteFile().target;

        for (auto _ : state)
        {
            if (! overAnOlderFile)
            {
                state.PauseTiming();
                target.deleteFile();
                state.ResumeTiming();
            }

            if (const auto error = processor->renderToFile (target); error.isNotEmpty())
                state.SkipWithError (error.toRawUTF8());
        }
    }

    void BM_BounceOneMinute (benchmark::State& state)                  { runBounces (state, false); }
    void BM_BounceOneMinuteOverAnOlderFile (benchmark::State& state)   { runBounces (state, true); }

    /** The bounce's peak resident memory against its two float buffers: the whole
        input, and the whole output with the room's tail. */
    void BM_BouncePeakMemory (benchmark::State& state)
    {
        auto processor = standaloneWithTheMinuteLoaded();

        juce::int64 peak = 0;

        for (auto _ : state)
            peak = juce::jmax (peak, peakResidentGrowth ([&] { processor->renderToFile (oneMinuteFile().target); }));

        const auto tail = (juce::int64) std::ceil ((float) processor->getTailLengthSeconds() * (float) rate);
        const auto buffers = (juce::int64) sizeof (float) * channels * (oneMinute + oneMinute + tail);
        state.counters["peak_bytes"] = (double) peak;
        state.counters["buffer_bytes"] = (double) buffers;
        state.counters["peak_per_buffer_byte"] = (double) peak / (double) buffers;
    }
}

namespace
{
    /** Play, then Stop, as the panel's buttons do, while the audio thread would be
        pulling the file: the window waits for this. */
    void BM_StartAndStopPlayback (benchmark::State& state)
    {
        auto processor = standaloneWithTheMinuteLoaded();
        processor->setFileAsInput (true);

        for (auto _ : state)
        {
            processor->startPlayback();
            processor->stopPlayback();
        }
    }

    /** The reference: loading the same file into the player. */
    void BM_LoadAudioFile (benchmark::State& state)
    {
        auto processor = standaloneWithTheMinuteLoaded();

        for (auto _ : state)
            processor->loadAudioFile (oneMinuteFile().file);
    }

    /** Ten minutes of stereo 48 kHz noise as 16-bit WAV, 16-bit FLAC, 128 kbit/s MP3
        (LAME, behind its Info header) and Ogg Vorbis, written once per run by libsndfile, the same
        FLAC with its length left unknown, as an encoder writing to a pipe leaves it, the
        same MP3 behind a tag whose size runs into its first frame, and the same MP3 with
        its first 200 bytes cut (a frame is 384 bytes), so that it starts inside a frame,
        as a file cut out of a stream does. */
    struct TenMinuteFiles
    {
        TenMinuteFiles()
        {
            const auto second = test::noiseBuffer (channels, (int) rate, 11);
            test::writeWithSndfile (wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, second, rate, 600);
            test::writeWithSndfile (flac, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, second, rate, 600);
            test::writeWithSndfile (mp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, second, rate, 600);
            test::writeWithSndfile (oggVorbis, SF_FORMAT_OGG | SF_FORMAT_VORBIS, second, rate, 600);

            juce::MemoryBlock bytes;
            flac.loadFileAsData (bytes);
            test::setFlacTotal (bytes, 0);
            flacOfUnknownLength.replaceWithData (bytes.getData(), bytes.getSize());

            juce::MemoryBlock mp3Bytes;
            mp3.loadFileAsData (mp3Bytes);

            const auto tag = test::id3Tag (2);
            juce::MemoryBlock tagged (tag.data(), tag.size());
            tagged.append (mp3Bytes.getData(), mp3Bytes.getSize());
            mp3BehindATagThatIsOff.replaceWithData (tagged.getData(), tagged.getSize());

            constexpr size_t cutBytes = 200;
            mp3StartingInsideAFrame.replaceWithData (static_cast<const char*> (mp3Bytes.getData()) + cutBytes, mp3Bytes.getSize() - cutBytes);
        }

        ~TenMinuteFiles()
        {
            for (const auto* file : { &wav, &flac, &mp3, &oggVorbis, &flacOfUnknownLength, &mp3BehindATagThatIsOff, &mp3StartingInsideAFrame })
                file->deleteFile();
        }

        const juce::File wav = juce::File::createTempFile (".wav");
        const juce::File flac = juce::File::createTempFile (".flac");
        const juce::File mp3 = juce::File::createTempFile (".mp3");
        const juce::File oggVorbis = juce::File::createTempFile (".ogg");
        const juce::File flacOfUnknownLength = juce::File::createTempFile (".flac");
        const juce::File mp3BehindATagThatIsOff = juce::File::createTempFile (".mp3");
        const juce::File mp3StartingInsideAFrame = juce::File::createTempFile (".mp3");
    };

    const TenMinuteFiles& tenMinuteFiles()
    {
        static const TenMinuteFiles instance;
        return instance;
    }

    /** Loading ten minutes into the player: the length is measured at every load. */
    void loadTenMinutes (benchmark::State& state, const juce::File& file)
    {
        auto processor = standaloneWithTheMinuteLoaded();

        for (auto _ : state)
            if (const auto error = processor->loadAudioFile (file); error.isNotEmpty())
                state.SkipWithError (error.toRawUTF8());
    }

    void BM_LoadTenMinuteWav (benchmark::State& state)                    { loadTenMinutes (state, tenMinuteFiles().wav); }
    void BM_LoadTenMinuteFlac (benchmark::State& state)                   { loadTenMinutes (state, tenMinuteFiles().flac); }
    void BM_LoadTenMinuteMp3 (benchmark::State& state)                    { loadTenMinutes (state, tenMinuteFiles().mp3); }
    void BM_LoadTenMinuteOggVorbis (benchmark::State& state)              { loadTenMinutes (state, tenMinuteFiles().oggVorbis); }
    void BM_LoadTenMinuteFlacOfUnknownLength (benchmark::State& state)    { loadTenMinutes (state, tenMinuteFiles().flacOfUnknownLength); }
    void BM_LoadTenMinuteMp3BehindATagThatIsOff (benchmark::State& state) { loadTenMinutes (state, tenMinuteFiles().mp3BehindATagThatIsOff); }
    void BM_LoadTenMinuteMp3StartingInsideAFrame (benchmark::State& state) { loadTenMinutes (state, tenMinuteFiles().mp3StartingInsideAFrame); }
}

BENCHMARK (BM_StartAndStopPlayback)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadAudioFile)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteWav)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteFlac)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteMp3)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteOggVorbis)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteFlacOfUnknownLength)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteMp3BehindATagThatIsOff)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_LoadTenMinuteMp3StartingInsideAFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockOneMinute)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadOneMinute)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadOneMinuteWithJucesWavReader)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BounceOneMinute)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BounceOneMinuteOverAnOlderFile)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BouncePeakMemory)->Iterations (1)->Unit (benchmark::kMillisecond);

namespace
{
    /** What the bounce's private engine takes: the built-in room's responses
        resampled to the rate given, in blocks of the size given, rendering a single
        sample (whose output is the response's length, and is not counted). The
        render-size guard counts renderEngineBytes for it. */
    void BM_BounceEngineBytes (benchmark::State& state)
    {
        RoomBank room;
        juce::String error;
        loadEmbeddedRoomBank (room, error);

        const auto renderRate = (double) state.range (0);
        RenderSettings settings;
        settings.tailSeconds = (float) room.irLength / (float) room.sampleRate;
        settings.blockSize = (int) state.range (1);
        const auto responseSamples = renderTailLength (settings, renderRate);
        const juce::AudioBuffer<float> oneSample (1, 1);
        juce::dsp::ConvolutionMessageQueue loader;

        juce::int64 peak = 0;

        for (auto _ : state)
            peak = juce::jmax (peak, peakResidentGrowth ([&] { benchmark::DoNotOptimize (renderOffline (oneSample, renderRate, room, settings, &loader)); }));

        const auto outputBytes = (juce::int64) sizeof (float) * (responseSamples + 1);
        state.counters["engine_bytes"] = (double) (peak - outputBytes);
        state.counters["guard_bytes"] = renderEngineBytes (responseSamples);
    }
}

BENCHMARK (BM_BounceEngineBytes)->ArgsProduct ({ { 48000, 384000 }, { 64, 512, 8192 } })->Iterations (1)->Unit (benchmark::kMillisecond);
