/*
 * Tests the core processing of HalcyraAudioProcessor with its built-in room. The checks cover the
 * state after construction, the bus layouts it accepts, and how input channels are combined into
 * the mono signal that is convolved. They also check how the wet and dry shares mix per output
 * channel, how output trim scales the result, and what sounds when the engine lock is busy or the
 * processor was never prepared. expectedWet rebuilds the wet signal with direct convolution, so
 * each test compares a processed block against an independent reference.
 */
#include "AudioChecks.h"
#include "HalcyraAudioProcessor.h"
#include "LockHolder.h"
#include "ProcessorTestSupport.h"
#include "ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // The wet signal the built-in room gives for mono input at default settings.
    std::vector<float> expectedWet (const HalcyraAudioProcessor& p, const std::vector<float>& mono)
    {
        // The reference uses the spot nearest the room's centre at layer 0 and source 0, and
        // scales by the engine's roomGain. The output length is the input's, so it fits the single
        // first block these tests process from a fresh state.
        const auto& room = *p.currentRoom.load();
        const auto spot = room.findNearestPosition ((room.xMin + room.xMax) * 0.5f, (room.yMin + room.yMax) * 0.5f, 0);
        auto wet = directConvolution (mono, room.getResponse (0, spot), (size_t) room.irLength, mono.size());

        for (auto& x : wet)
            x *= p.engine.roomGain;

        return wet;
    }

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
    // The tail is reported as 20000 samples at 48 kHz before any preparation, and no latency is
    // reported.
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
    // Only mono or stereo is accepted on each side. A disabled bus or 5.1 on either side is
    // rejected.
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

// The stereo input is averaged to (L + R) / 2 for the room. At mix 40 each output is 0.4 × wet +
// 0.6 × its own dry channel, not the mono sum.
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

// At mix 50 both outputs get the same 0.5 × wet + 0.5 × the one input channel.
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

// Right-channel samples affect neither the wet nor the dry part here.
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

// With engineLock held, channel 0 must come out exactly as it went in despite +6 dB trim, and the
// unused second channel must be silent.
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

// Unprepared at mix 25, the output is 0.75 × dry with no wet part and no trim change.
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

// The trim gain is 10^(dB / 20), so 6 dB gives 1.9952623, −24 dB gives 0.0630957 and 24 dB gives
// 15.848933. The tolerance scales with the gain.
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

// With mix left at its default, the output must equal the wet reference alone, with no dry share.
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

// A 512-sample block after preparing for 256 must grow the internal buffers rather than cut the
// block. At mix 0 the output is just the input times the −24 dB gain.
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

// After releaseResources the processor still convolves. The impulse sits at sample 0 of the first
// of 8 blocks (2048 samples), and the peak of the first channel over all blocks must exceed 0.01.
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

// There is exactly one program, named "Default", and it is the current one.
TEST_F (ProcessorTest, HasOneProgramWithAName)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
}
