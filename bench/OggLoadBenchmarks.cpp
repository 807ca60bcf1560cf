#include "HalcyraAudioProcessor.h"
#include "ProcessorTestSupport.h"
#include "VorbisWriter.h"

#include <benchmark/benchmark.h>

using namespace halcyra;

namespace
{
    constexpr double rate = 44100.0;

    /** About 2 MB of Ogg Vorbis as a file holds it: stereo noise, and as much as that of
        a flood, three seconds of mono then first pages of Vorbis streams whose headers
        never come. Written once per run and removed at exit. */
    struct OggOfTwoMegabytes
    {
        OggOfTwoMegabytes()
        {
            constexpr int seconds = 130;
            const auto valid = test::vorbisStream (test::noiseBuffer (2, seconds * (int) rate, 17), rate);
            validFile.replaceWithData (valid.data(), valid.size());

            auto flood = test::vorbisStream (test::noiseBuffer (1, 3 * (int) rate, 18), rate);
            const auto firstPage = test::vorbisFirstPagesAlone (1, 100);
            const auto pages = (int) ((valid.size() - juce::jmin (valid.size(), flood.size())) / firstPage.size());
            const auto firstPages = test::vorbisFirstPagesAlone (pages, 100);
            flood.insert (flood.end(), firstPages.begin(), firstPages.end());
            floodFile.replaceWithData (flood.data(), flood.size());
        }

        ~OggOfTwoMegabytes()
        {
            validFile.deleteFile();
            floodFile.deleteFile();
        }

        const juce::File validFile = juce::File::createTempFile (".ogg");
        const juce::File floodFile = juce::File::createTempFile (".ogg");
    };

    const OggOfTwoMegabytes& oggOfTwoMegabytes()
    {
        static const OggOfTwoMegabytes instance;
        return instance;
    }

    /** Loading the file into the standalone app's player, which measures it. */
    void load (benchmark::State& state, const juce::File& file)
    {
        auto processor = test::makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
        test::prepareAsWrapper (*processor, 48000.0, 512);
        state.counters["file_bytes"] = (double) file.getSize();

        for (auto _ : state)
            if (const auto error = processor->loadAudioFile (file); error.isNotEmpty())
                state.SkipWithError (error.toRawUTF8());
    }

    /** The load of a flood of first pages, and the reference: the load of valid Ogg
        Vorbis of the same size. */
    void BM_LoadTwoMegabytesOfOggFirstPagesFlood (benchmark::State& state)   { load (state, oggOfTwoMegabytes().floodFile); }
    void BM_LoadTwoMegabytesOfOggVorbis (benchmark::State& state)            { load (state, oggOfTwoMegabytes().validFile); }
}

BENCHMARK (BM_LoadTwoMegabytesOfOggFirstPagesFlood)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_LoadTwoMegabytesOfOggVorbis)->Unit (benchmark::kMillisecond);
