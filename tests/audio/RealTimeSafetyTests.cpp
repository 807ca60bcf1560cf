#include "AudioFiles.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <random>
#include <thread>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    // Heap allocations are counted only on a thread that asks for it, so the message
    // thread's loading work never shows up in the audio thread's count.
    thread_local bool countAllocationsOnThisThread = false;
    std::atomic<long> audioThreadAllocations { 0 };

    void noteAllocation() noexcept
    {
        if (countAllocationsOnThisThread)
            audioThreadAllocations.fetch_add (1, std::memory_order_relaxed);
    }
}

#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)

// The sanitizers own malloc: under them only operator new is counted.
namespace
{
    void* countedAllocation (std::size_t size)
    {
        noteAllocation();

        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size)                                   { return countedAllocation (size); }
void* operator new[] (std::size_t size)                                 { return countedAllocation (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept   { try { return countedAllocation (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAllocation (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                 { std::free (p); }
void operator delete[] (void* p) noexcept                               { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                  { std::free (p); }

#else

// Every heap allocation is counted, whoever makes it: operator new (which calls malloc)
// and C code such as FFTW that calls the C allocator itself. These take the place of the
// C library's functions for the whole test program and hand on to glibc's own.
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t n) noexcept                    { noteAllocation(); return __libc_malloc (n); }
    void* calloc (std::size_t n, std::size_t size) noexcept  { noteAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t n) noexcept          { noteAllocation(); return __libc_realloc (p, n); }
    void* memalign (std::size_t a, std::size_t n) noexcept   { noteAllocation(); return __libc_memalign (a, n); }
    void* aligned_alloc (std::size_t a, std::size_t n) noexcept { noteAllocation(); return __libc_memalign (a, n); }
    void free (void* p) noexcept                             { __libc_free (p); }

    int posix_memalign (void** result, std::size_t a, std::size_t n) noexcept
    {
        noteAllocation();
        *result = __libc_memalign (a, n);
        return *result != nullptr || n == 0 ? 0 : ENOMEM;
    }
}

#endif

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    TestBankSpec smallRoom (int sources)
    {
        TestBankSpec spec;
        spec.irLength = 4000;
        spec.numPositions = 6;
        spec.numSources = sources;
        return spec;
    }

    /** Runs processBlock on its own thread, as a host's audio thread does, until told
        to stop; counts that thread's heap allocations. */
    class AudioThread
    {
    public:
        explicit AudioThread (HalcyraAudioProcessor& p)
            : processor (p), thread ([this] { run(); })
        {
        }

        ~AudioThread() { stop(); }

        void stop()
        {
            running = false;

            if (thread.joinable())
                thread.join();
        }

        long blocksProcessed() const { return blocks.load(); }

        void waitForBlocks (long count) const
        {
            const auto target = blocks.load() + count;

            while (blocks.load() < target)
                std::this_thread::yield();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::mt19937 rng (7);
            std::uniform_real_distribution<float> dist (-0.5f, 0.5f);

            while (running)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, dist (rng));

                processor.processBlock (buffer, midi);

                // A thread's first transform of a size takes FFTW's work buffer from the
                // heap, once; the thread keeps it from then on. Counting starts after it.
                if (blocks.fetch_add (1) == 0)
                    countAllocationsOnThisThread = true;
            }

            countAllocationsOnThisThread = false;
        }

        HalcyraAudioProcessor& processor;
        std::atomic<bool> running { true };
        std::atomic<long> blocks { 0 };
        std::thread thread;
    };
}

TEST (RealTimeSafety, AudioThreadNeverAllocatesThroughGlidesRoomSwitchesAndPreparation)
{
    RoomFolder folder;
    folder.add ("second.bin", smallRoom (3));

    HalcyraAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    const auto second = processor.catalogue.indexOfId ("second");
    ASSERT_GT (second, 0);
    processor.catalogue.getRoom (second);   // loaded ahead, as the editor's room list does

    audioThreadAllocations = 0;
    AudioThread audio (processor);

    audio.waitForBlocks (50);   // steady state

    setParameter (processor, ParameterIds::crossfadeMs, 20.0f);
    setParameter (processor, ParameterIds::micX, 0.1f);
    processor.timerCallback();
    ASSERT_TRUE (processor.engine.pendingReady || processor.engine.crossfading);
    audio.waitForBlocks (50);   // a whole glide of 960 samples and beyond
    processor.timerCallback();
    EXPECT_FALSE (processor.engine.crossfading);

    std::thread other ([&]
    {
        processor.selectRoom (second);
        processor.prepareEngine();
        processor.selectRoom (0);
    });
    other.join();
    audio.waitForBlocks (50);

    setParameter (processor, ParameterIds::normalise, 1.0f);
    setParameter (processor, ParameterIds::micY, 0.9f);
    processor.timerCallback();
    audio.waitForBlocks (50);

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 200);
    EXPECT_EQ (audioThreadAllocations.load(), 0);
}

namespace
{
    /** The kinds of file the player reads, each through a decoder of its own. */
    struct InputFile
    {
        const char* name;
        std::function<void (const juce::File&, const juce::AudioBuffer<float>&, double)> write;
    };

    void PrintTo (const InputFile& row, std::ostream* os)   { *os << row.name; }

    class FileInput : public ::testing::TestWithParam<InputFile>
    {
    };
}

TEST_P (FileInput, NeverAllocatesOnTheAudioThread)
{
    TempFolder folder ("halcyra-real-time");
    const auto file = folder.file (juce::String ("input.") + GetParam().name);

    // At 44.1 kHz, so the transport also resamples to the device's 48 kHz.
    GetParam().write (file, testSignal (2, 44100, 44100.0), 44100.0);

    const auto processor = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    prepareAsWrapper (*processor, rate, blockSize);
    ASSERT_EQ (processor->loadAudioFile (file), "");

    // Looping: a file that ends posts a change message, which is no steady state.
    processor->setFileLooping (true);
    processor->setFileAsInput (true);
    processor->startPlayback();

    audioThreadAllocations = 0;
    AudioThread audio (*processor);

    audio.waitForBlocks (400);   // past the loop point: a second is 188 blocks

    // The panel's seeks, stops and starts take the player lock while blocks run.
    processor->setPlaybackPosition (0.5);
    audio.waitForBlocks (50);
    processor->stopPlayback();
    audio.waitForBlocks (50);
    processor->startPlayback();
    audio.waitForBlocks (50);

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 550);
    EXPECT_EQ (audioThreadAllocations.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (EveryDecoder, FileInput,
                          ::testing::Values (InputFile { "wav", [] (auto& f, auto& a, double r) { writeAudioFile (f, AudioFileFormat::wav, a, r); } },
                                             InputFile { "flac", [] (auto& f, auto& a, double r) { writeAudioFile (f, AudioFileFormat::flac, a, r); } },
                                             InputFile { "ogg", [] (auto& f, auto& a, double r) { writeAudioFile (f, AudioFileFormat::oggVorbis, a, r); } },
                                             InputFile { "mp3", [] (auto& f, auto& a, double r) { writeMp3 (f, a, r); } }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (RealTimeSafety, StressProcessingWhileTheMessageThreadMovesSwitchesAndPrepares)
{
    RoomFolder folder;
    folder.add ("alpha.bin", smallRoom (3));
    folder.add ("beta.bin", smallRoom (8));

    HalcyraAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    const auto numRooms = (int) processor.catalogue.entries.size();

    for (int i = 0; i < numRooms; ++i)
        processor.catalogue.getRoom (i);

    AudioThread audio (processor);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    setParameter (processor, ParameterIds::crossfadeMs, 5.0f);

    for (int round = 0; round < 300; ++round)
    {
        setParameter (processor, ParameterIds::micX, unit (rng));
        setParameter (processor, ParameterIds::micY, unit (rng));
        setParameter (processor, ParameterIds::source, (float) (round % 8));
        setParameter (processor, ParameterIds::normalise, (float) (round % 2));
        processor.timerCallback();

        if (round % 10 == 0)
            processor.selectRoom (round / 10 % numRooms);

        if (round % 25 == 0)
            processor.prepareEngine();

        if (round % 7 == 0)
            audio.waitForBlocks (1);
    }

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_GE (processor.engine.currentPosition, 0);
}
