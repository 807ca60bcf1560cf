/*
 * Measures what the processor's audio thread costs per block against bare juce::dsp::Convolution
 * references, and what a mic move, a single slot load and building a processor cost. Each
 * processBlock run feeds the same noise block every iteration. The gliding run keeps a crossfade
 * going by flipping micX across the room whenever the engine is idle, with the timer paused for
 * that message-thread work. Per-block results are normalised to a second of audio so block sizes
 * compare directly.
 */
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace halcyra;

namespace
{
    constexpr double rate = 48000.0;

    // Reports the cost per second of audio, so every block size reads alike.
    void reportPerSecondOfAudio (benchmark::State& state, int blockSize)
    {
        // For example, 512-sample blocks give 48000 / 512 = 93.75 blocks per second; multiplying
        // the per-block time by this gives the cost of one second of audio.
        state.counters["blocks_per_second_of_audio"] = rate / blockSize;
        // Items are samples, so the reported items per second is samples processed per second of
        // wall time.
        state.SetItemsProcessed ((int64_t) state.iterations() * blockSize);
    }

    /** The references: bare juce::dsp::Convolutions on responses of the same room,
        one per block for steady processing, two (as during a glide) for gliding. */
    void runBareConvolutions (benchmark::State& state, int numSlots)
    {
        const auto blockSize = (int) state.range (0);
        HalcyraAudioProcessor processor;
        // The processor is never prepared here; it only supplies its room's responses.
        const auto& room = *processor.currentRoom.load();

        std::vector<std::unique_ptr<juce::dsp::Convolution>> slots;

        for (int slot = 0; slot < numSlots; ++slot)
        {
            auto& convolution = *slots.emplace_back (std::make_unique<juce::dsp::Convolution>());
            juce::AudioBuffer<float> response (1, room.irLength);
            // Offsetting the position by the slot index gives the two slots of a glide different
            // responses, from positions 12 and 13.
            response.copyFrom (0, 0, room.getResponse (0, 12 + slot), room.irLength);
            // Mono, untrimmed and unnormalised, so each convolution runs over the full
            // room.irLength samples.
            convolution.loadImpulseResponse (std::move (response), rate, juce::dsp::Convolution::Stereo::no,
                                             juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            convolution.prepare ({ rate, (juce::uint32) blockSize, 1 });
        }

        const auto input = test::noiseBuffer (1, blockSize, 5);
        auto work = input;

        for (auto _ : state)
        {
            for (auto& convolution : slots)
            {
                // Each slot starts from the same untouched input, so one slot's output never feeds
                // the next and the signal stays bounded.
                work.copyFrom (0, 0, input, 0, 0, blockSize);
                juce::dsp::AudioBlock<float> block (work);
                convolution->process (juce::dsp::ProcessContextReplacing<float> (block));
            }

            benchmark::ClobberMemory();
        }

        reportPerSecondOfAudio (state, blockSize);
    }

    void BM_BareConvolution (benchmark::State& state)      { runBareConvolutions (state, 1); }
    void BM_TwoBareConvolutions (benchmark::State& state)  { runBareConvolutions (state, 2); }

    void BM_ProcessBlockSteady (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        HalcyraAudioProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        const auto input = test::noiseBuffer (2, blockSize, 5);
        auto buffer = input;
        juce::MidiBuffer midi;

        for (auto _ : state)
        {
            // Restores the noise each time, so the processor never works on its own previous
            // output.
            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        }

        reportPerSecondOfAudio (state, blockSize);
    }

    void BM_ProcessBlockGliding (benchmark::State& state)
    {
        const auto blockSize = (int) state.range (0);
        HalcyraAudioProcessor processor;
        test::setParameter (processor, ParameterIds::crossfadeMs, 400.0f);
        processor.prepareToPlay (rate, blockSize);

        const auto input = test::noiseBuffer (2, blockSize, 5);
        auto buffer = input;
        juce::MidiBuffer midi;
        float micX = 0.1f;

        for (auto _ : state)
        {
            // A new move starts only when no crossfade runs and no loaded slot is waiting, so
            // nearly every timed block is processed mid-glide.
            if (! processor.engine.crossfading && ! processor.engine.pendingReady)
            {
                // The next move is the message thread's work, not the audio thread's.
                state.PauseTiming();
                // Alternates between 0.1 and 0.9, so every move crosses the room and differs from
                // the position before it.
                micX = micX < 0.5f ? 0.9f : 0.1f;
                test::setParameter (processor, ParameterIds::micX, micX);
                // Called directly, so the parameter change is handled at once instead of waiting
                // for the processor's timer.
                processor.timerCallback();
                state.ResumeTiming();
            }

            buffer.makeCopyOf (input, true);
            processor.processBlock (buffer, midi);
            benchmark::ClobberMemory();
        }

        reportPerSecondOfAudio (state, blockSize);
    }

    /** The reference for a move: reset, load and prepare one bare convolution slot. */
    void BM_BareSlotLoad (benchmark::State& state)
    {
        HalcyraAudioProcessor processor;
        const auto& room = *processor.currentRoom.load();
        juce::dsp::Convolution convolution;
        int k = 0;

        for (auto _ : state)
        {
            juce::AudioBuffer<float> response (1, room.irLength);
            // Cycles through every position, so consecutive loads use different responses.
            response.copyFrom (0, 0, room.getResponse (0, k++ % room.numPositions), room.irLength);
            // Every iteration pays the whole reset, load and prepare, not only the load.
            convolution.reset();
            convolution.loadImpulseResponse (std::move (response), rate, juce::dsp::Convolution::Stereo::no,
                                             juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            convolution.prepare ({ rate, 512, 1 });
        }
    }

    void BM_EngineMove (benchmark::State& state)
    {
        HalcyraAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        auto& engine = processor.engine;
        const auto& room = *processor.currentRoom.load();
        int p = 0;

        for (auto _ : state)
        {
            // Steps seven positions at a time; with 10 positions, p runs 7, 4, 1, 8, 5, and so on,
            // so the target differs from the current position on each iteration.
            p = (p + 7) % room.numPositions;
            const auto& spot = room.micPositions[(size_t) p];
            engine.setPositionTarget (0, 0, spot.x, spot.y);

            // Hand the loaded slot back so the next move loads again.
            state.PauseTiming();
            engine.pendingReady = false;
            engine.currentPosition = p;
            state.ResumeTiming();
        }
    }

    void BM_ProcessorConstruction (benchmark::State& state)
    {
        for (auto _ : state)
        {
            HalcyraAudioProcessor processor;
            // Keeps the compiler from dropping the construction as unused.
            benchmark::DoNotOptimize (processor.currentRoom.load());
        }
    }
}

// The four per-block benchmarks share block sizes 64 to 1024, so each processor figure has a
// reference at the same size.
BENCHMARK (BM_BareConvolution)->Arg (64)->Arg (256)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_TwoBareConvolutions)->Arg (64)->Arg (256)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockSteady)->Arg (64)->Arg (256)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessBlockGliding)->Arg (64)->Arg (256)->Arg (512)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BareSlotLoad)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EngineMove)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessorConstruction)->Unit (benchmark::kMillisecond);
