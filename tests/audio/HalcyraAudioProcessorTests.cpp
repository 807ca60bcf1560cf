#include "AudioChecks.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterAccess.h"
#include "ParameterIds.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    juce::AudioBuffer<float> noiseBuffer (int channels, int samples, unsigned seed)
    {
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, dist (rng));

        return buffer;
    }

    std::vector<float> channel (const juce::AudioBuffer<float>& b, int ch)
    {
        return { b.getReadPointer (ch), b.getReadPointer (ch) + b.getNumSamples() };
    }

    void process (HalcyraAudioProcessor& p, juce::AudioBuffer<float>& buffer)
    {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    bool setLayout (HalcyraAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return p.setBusesLayout (layout);
    }

    // The wet signal the built-in room gives for mono input at default settings.
    std::vector<float> expectedWet (const HalcyraAudioProcessor& p, const std::vector<float>& mono)
    {
        const auto& room = *p.currentRoom.load();
        const auto spot = room.findNearestPosition ((room.xMin + room.xMax) * 0.5f, (room.yMin + room.yMax) * 0.5f, 0);
        auto wet = directConvolution (mono, room.getResponse (0, spot), (size_t) room.irLength, mono.size());

        for (auto& x : wet)
            x *= p.engine.roomGain;

        return wet;
    }

    /** Holds a critical section on another thread until released. */
    class LockHolder
    {
    public:
        explicit LockHolder (juce::CriticalSection& lockToHold)
            : thread ([this, &lockToHold]
              {
                  const juce::ScopedLock held (lockToHold);
                  std::unique_lock<std::mutex> guard (mutex);
                  locked = true;
                  changed.notify_all();
                  changed.wait (guard, [this] { return released; });
              })
        {
            std::unique_lock<std::mutex> guard (mutex);
            changed.wait (guard, [this] { return locked; });
        }

        ~LockHolder()
        {
            {
                const std::lock_guard<std::mutex> guard (mutex);
                released = true;
            }
            changed.notify_all();
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable changed;
        bool locked = false, released = false;
        std::thread thread;
    };

    class ProcessorTest : public ::testing::Test
    {
    protected:
        HalcyraAudioProcessor processor;
    };
}

TEST_F (ProcessorTest, LoadsTheBuiltInRoomAtConstruction)
{
    ASSERT_NE (processor.currentRoom.load(), nullptr);
    EXPECT_TRUE (processor.currentRoom.load()->loaded);
    EXPECT_TRUE (processor.roomLoadError.isEmpty());
    EXPECT_EQ (processor.currentRoomIndex, 0);
    EXPECT_EQ (processor.getName(), "Halcyra");
    EXPECT_NEAR (processor.getTailLengthSeconds(), 20000.0 / 48000.0, 1e-12);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}

struct LayoutCase
{
    juce::AudioChannelSet in, out;
    bool supported;
};

TEST_F (ProcessorTest, AcceptsMonoOrStereoOnEachSideAndNothingElse)
{
    const LayoutCase cases[] = {
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo(), false },
        { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST_F (ProcessorTest, StereoInputIsSummedToMonoAndMixedWithEachChannelsOwnDry)
{
    setParameter (processor, ParameterIds::mix, 40.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = noiseBuffer (2, blockSize, 1);
    const auto left = channel (buffer, 0), right = channel (buffer, 1);
    process (processor, buffer);

    std::vector<float> mono (left.size());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (left[i] + right[i]) * 0.5f;

    const auto wet = expectedWet (processor, mono);
    const auto wetShare = 40.0f * 0.01f;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& dry = ch == 0 ? left : right;
        std::vector<float> expected (dry.size());

        for (size_t i = 0; i < dry.size(); ++i)
            expected[i] = wetShare * wet[i] + (1.0f - wetShare) * dry[i];

        EXPECT_LT (maxAbsDifference (channel (buffer, ch), expected), 1e-5f) << "channel " << ch;
    }
}

TEST_F (ProcessorTest, MonoInputFeedsBothStereoOutputs)
{
    ASSERT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    setParameter (processor, ParameterIds::mix, 50.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = noiseBuffer (2, blockSize, 2);
    const auto input = channel (buffer, 0);
    process (processor, buffer);

    const auto wet = expectedWet (processor, input);

    for (int ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (buffer.getSample (ch, (int) i), 0.5f * wet[i] + 0.5f * input[i], 1e-5f) << ch << ":" << i;
}

TEST_F (ProcessorTest, StereoInputToMonoOutputUsesOnlyTheLeftChannel)
{
    ASSERT_TRUE (setLayout (processor, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()));
    setParameter (processor, ParameterIds::mix, 50.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = noiseBuffer (2, blockSize, 3);
    const auto left = channel (buffer, 0);
    process (processor, buffer);

    const auto wet = expectedWet (processor, left);

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (buffer.getSample (0, (int) i), 0.5f * wet[i] + 0.5f * left[i], 1e-5f) << i;
}

TEST_F (ProcessorTest, PassesInputThroughWhileTheEngineLockIsBusy)
{
    ASSERT_TRUE (setLayout (processor, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    setParameter (processor, ParameterIds::outputTrim, 6.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = noiseBuffer (2, blockSize, 4);
    const auto input = channel (buffer, 0);

    {
        LockHolder busy (processor.engineLock);
        process (processor, buffer);
    }

    EXPECT_EQ (maxAbsDifference (channel (buffer, 0), input), 0.0f);
    EXPECT_EQ (peakMagnitude (buffer.getReadPointer (1), blockSize), 0.0f);
}

TEST_F (ProcessorTest, WithoutAPlacedResponseOnlyTheDryShareSounds)
{
    setParameter (processor, ParameterIds::mix, 25.0f);
    auto buffer = noiseBuffer (2, blockSize, 5);
    const auto left = channel (buffer, 0);

    process (processor, buffer);   // never prepared: the engine has no response

    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_NEAR (buffer.getSample (0, (int) i), 0.75f * left[i], 1e-7f);
}

struct TrimCase
{
    float db;
    float gain;
};

TEST_F (ProcessorTest, MixZeroGivesTheInputTimesTheTrimGain)
{
    setParameter (processor, ParameterIds::mix, 0.0f);
    processor.prepareToPlay (rate, blockSize);

    for (const auto c : { TrimCase { 0.0f, 1.0f }, TrimCase { 6.0f, 1.9952623f },
                          TrimCase { -24.0f, 0.0630957f }, TrimCase { 24.0f, 15.848933f } })
    {
        setParameter (processor, ParameterIds::outputTrim, c.db);
        auto buffer = noiseBuffer (2, blockSize, 6);
        const auto input = channel (buffer, 1);
        process (processor, buffer);

        for (size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR (buffer.getSample (1, (int) i), input[i] * c.gain, 2e-6f * c.gain) << c.db << " dB";
    }
}

TEST_F (ProcessorTest, MixOneHundredLeavesNoDryShare)
{
    processor.prepareToPlay (rate, blockSize);
    auto buffer = noiseBuffer (2, blockSize, 7);
    std::vector<float> mono (blockSize);

    for (int i = 0; i < blockSize; ++i)
        mono[(size_t) i] = (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f;

    process (processor, buffer);
    EXPECT_LT (maxAbsDifference (channel (buffer, 0), expectedWet (processor, mono)), 1e-5f);
}

TEST_F (ProcessorTest, ABlockLongerThanPreparedIsProcessedWhole)
{
    setParameter (processor, ParameterIds::mix, 0.0f);
    setParameter (processor, ParameterIds::outputTrim, -24.0f);
    processor.prepareToPlay (rate, blockSize);

    auto buffer = noiseBuffer (2, 2 * blockSize, 8);
    const auto input = channel (buffer, 0);
    process (processor, buffer);

    EXPECT_GE (processor.dryBuffer.getNumSamples(), 2 * blockSize);
    EXPECT_GE (processor.monoBuffer.getNumSamples(), 2 * blockSize);

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (buffer.getSample (0, (int) i), input[i] * 0.0630957f, 1e-6f) << i;
}

TEST_F (ProcessorTest, KeepsConvolvingAfterReleaseResources)
{
    processor.prepareToPlay (rate, blockSize);
    processor.releaseResources();

    // The direct sound reaches the spot a few hundred samples after the impulse.
    float peak = 0.0f;
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int block = 0; block < 8; ++block)
    {
        buffer.clear();
        buffer.setSample (0, 0, block == 0 ? 1.0f : 0.0f);
        buffer.setSample (1, 0, block == 0 ? 1.0f : 0.0f);
        process (processor, buffer);
        peak = std::max (peak, peakMagnitude (buffer.getReadPointer (0), blockSize));
    }

    EXPECT_GT (peak, 0.01f);
}

TEST_F (ProcessorTest, HasOneProgramWithAName)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

//==============================================================================
namespace
{
    // Two folder rooms beside the built-in one: "three" with three sources and a
    // spot at each corner of its box, "corners" likewise with seven sources.
    TestBankSpec cornerRoom (int sources)
    {
        TestBankSpec spec;
        spec.version = 1;
        spec.irLength = 32;
        spec.numPositions = 4;
        spec.numSources = sources;
        spec.box[0] = 1.0f; spec.box[1] = 5.0f; spec.box[2] = 2.0f; spec.box[3] = 4.0f;
        spec.micPositions = { { 1.0f, 2.0f, 1.0f }, { 5.0f, 2.0f, 1.0f }, { 1.0f, 4.0f, 1.0f }, { 5.0f, 4.0f, 1.0f } };
        return spec;
    }

    class FolderRoomTest : public ::testing::Test
    {
    protected:
        FolderRoomTest()
        {
            folder.add ("three.bin", cornerRoom (3));
            folder.add ("seven.bin", cornerRoom (7));
            processor = std::make_unique<HalcyraAudioProcessor>();
            threeIndex = processor->catalogue.indexOfId ("three");
            sevenIndex = processor->catalogue.indexOfId ("seven");
        }

        RoomFolder folder;
        std::unique_ptr<HalcyraAudioProcessor> processor;
        int threeIndex = -1, sevenIndex = -1;
    };
}

TEST_F (FolderRoomTest, SelectRoomClampsTheIndexAndIgnoresTheCurrentRoom)
{
    ASSERT_GT (threeIndex, 0);
    ASSERT_GT (sevenIndex, 0);
    const auto last = (int) processor->catalogue.entries.size() - 1;

    processor->selectRoom (1000);
    EXPECT_EQ (processor->currentRoomIndex, last);
    EXPECT_EQ (processor->parameters.state.getProperty ("roomId").toString(), processor->catalogue.getRoomId (last));

    processor->selectRoom (-5);
    EXPECT_EQ (processor->currentRoomIndex, 0);
    EXPECT_EQ (processor->parameters.state.getProperty ("roomId").toString(), "builtin");

    processor->parameters.state.removeProperty ("roomId", nullptr);
    processor->selectRoom (0);
    EXPECT_FALSE (processor->parameters.state.hasProperty ("roomId"));
}

TEST_F (FolderRoomTest, SwitchingToARoomWithFewerSourcesLowersTheSourceParameter)
{
    processor->prepareToPlay (rate, blockSize);

    setParameter (*processor, ParameterIds::source, 5.0f);   // "F"
    processor->selectRoom (threeIndex);
    EXPECT_EQ (processor->parameters.getParameter (ParameterIds::source)->getCurrentValueAsText(), "C");
    EXPECT_EQ (processor->engine.currentSource, 2);

    processor->selectRoom (0);
    setParameter (*processor, ParameterIds::source, 1.0f);   // "B"
    processor->selectRoom (threeIndex);
    EXPECT_EQ (processor->parameters.getParameter (ParameterIds::source)->getCurrentValueAsText(), "B");
}

TEST_F (FolderRoomTest, ParametersAreClampedWhereTheyAreUsed)
{
    processor->prepareToPlay (rate, blockSize);
    processor->selectRoom (sevenIndex);

    setParameter (*processor, ParameterIds::source, 7.0f);   // "H" in a room with A to G
    setParameter (*processor, ParameterIds::height, 2.0f);   // "High" in a room with one layer
    setParameter (*processor, ParameterIds::micX, 1.0f);
    setParameter (*processor, ParameterIds::micY, 0.0f);

    {
        const juce::ScopedLock lock (processor->engineLock);
        processor->updateEnginePosition (true);
    }

    EXPECT_EQ (processor->engine.currentSource, 6);
    EXPECT_EQ (processor->engine.currentPosition, 1) << "micX 1, micY 0 is the box corner (xMax, yMin)";
    EXPECT_EQ (processor->parameters.getParameter (ParameterIds::source)->getCurrentValueAsText(), "H");

    setParameter (*processor, ParameterIds::micX, 0.0f);
    setParameter (*processor, ParameterIds::micY, 1.0f);
    processor->timerCallback();
    EXPECT_EQ (processor->engine.pendingPosition, 2) << "micX 0, micY 1 is (xMin, yMax)";
}

TEST_F (FolderRoomTest, SwitchingRoomsDuringAGlideDropsItAndPlacesTheNewRoomAtOnce)
{
    processor->prepareToPlay (rate, blockSize);
    setParameter (*processor, ParameterIds::micX, 0.1f);
    processor->timerCallback();

    auto buffer = noiseBuffer (2, blockSize, 9);
    process (*processor, buffer);
    ASSERT_TRUE (processor->engine.crossfading);

    processor->selectRoom (threeIndex);
    EXPECT_FALSE (processor->engine.crossfading);
    EXPECT_FALSE (processor->engine.pendingReady);
    EXPECT_EQ (processor->engine.room, processor->currentRoom.load());
    EXPECT_EQ (processor->engine.currentPosition, processor->currentRoom.load()->findNearestPosition (1.4f, 3.0f, 0));
}

TEST_F (FolderRoomTest, ARestingMicrophoneLoadsNothingOnTimerTicks)
{
    processor->prepareToPlay (rate, blockSize);

    for (int tick = 0; tick < 3; ++tick)
        processor->timerCallback();

    EXPECT_FALSE (processor->engine.pendingReady);
    EXPECT_EQ (processor->activePositionIndex, processor->engine.currentPosition.load());
    EXPECT_FLOAT_EQ (processor->activeDistance, processor->engine.currentDistance.load());
}

TEST_F (FolderRoomTest, ARoomThatFailsToLoadChangesNothing)
{
    const auto broken = folder.add ("broken.bin", cornerRoom (2));
    broken.replaceWithText ("not a bank");

    HalcyraAudioProcessor fresh;
    const auto brokenIndex = fresh.catalogue.indexOfId ("broken");
    ASSERT_GT (brokenIndex, 0);

    fresh.prepareToPlay (rate, blockSize);
    fresh.selectRoom (brokenIndex);

    EXPECT_EQ (fresh.currentRoomIndex, 0);
    EXPECT_EQ (fresh.catalogue.entries[(size_t) brokenIndex].error, "not a roombank.bin (bad magic)");
    EXPECT_FALSE (fresh.parameters.state.hasProperty ("roomId"));
}

TEST_F (FolderRoomTest, WithoutALoadedRoomEveryInputChannelPassesThroughUnchanged)
{
    // A state restored before preparation names a room whose bank no longer loads.
    const auto broken = folder.add ("gone.bin", cornerRoom (2));

    HalcyraAudioProcessor source;
    source.selectRoom (source.catalogue.indexOfId ("gone"));
    juce::MemoryBlock state;
    source.getStateInformation (state);
    broken.replaceWithText ("damaged since");

    HalcyraAudioProcessor p;
    ASSERT_TRUE (setLayout (p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()));
    p.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (p.currentRoom.load(), nullptr);

    setParameter (p, ParameterIds::mix, 30.0f);
    setParameter (p, ParameterIds::outputTrim, -12.0f);
    p.prepareToPlay (rate, blockSize);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    auto buffer = noiseBuffer (2, blockSize, 10);
    const auto input = channel (buffer, 0);
    process (p, buffer);

    EXPECT_EQ (maxAbsDifference (channel (buffer, 0), input), 0.0f);
    EXPECT_EQ (peakMagnitude (buffer.getReadPointer (1), blockSize), 0.0f);
}
