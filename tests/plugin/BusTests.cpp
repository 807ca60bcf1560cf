/*
 * Loads the built plug-in as a JUCE host does and checks its buses from two sides: JUCE's
 * AudioPluginInstance view, and the VST3 IComponent and IAudioProcessor interfaces reached through
 * it. A fixture loads one instance per test and fetches both interfaces in SetUp. Parameterised
 * suites feed it a table of speaker arrangements and a table of sample rates with their expected
 * tails. Each row type has a PrintTo and a name generator, so gtest labels every case readably.
 */
#include "HostedPlugin.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <gtest/gtest.h>

#include <string>

using namespace halcyra::host;
using namespace Steinberg;

namespace
{
    class HostedHalcyraBuses : public ::testing::Test
    {
    protected:
        // A failed ASSERT here makes gtest skip the test body, so every test may assume plugin,
        // component and processor are all non-null.
        void SetUp() override
        {
            plugin = loadHalcyra();
            ASSERT_NE (plugin, nullptr);
            component = componentOf (*plugin);
            processor = audioProcessorOf (*plugin);
            ASSERT_NE (component, nullptr);
            ASSERT_NE (processor.get(), nullptr);
        }

        // Members are destroyed in reverse order: processor first, then component, then plugin. No
        // interface outlives the instance it came from.
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        Vst::IComponent* component = nullptr;
        IPtr<Vst::IAudioProcessor> processor;
    };

    // One row: the arrangement offered for the single input bus and the single output bus, and
    // whether setBusArrangements must answer kResultTrue.
    struct ArrangementCase
    {
        const char* name;
        Vst::SpeakerArrangement input;
        Vst::SpeakerArrangement output;
        bool accepted;
    };

    // gtest calls PrintTo to show a failing parameter; printing only the name avoids a raw byte
    // dump of the row.
    void PrintTo (const ArrangementCase& row, std::ostream* os)   { *os << row.name; }

    // Mono and stereo are accepted in every pairing. A 5.1 output or an empty input must be
    // refused.
    const ArrangementCase arrangementCases[] = {
        { "MonoToMono",          Vst::SpeakerArr::kMono,   Vst::SpeakerArr::kMono,   true  },
        { "MonoToStereo",        Vst::SpeakerArr::kMono,   Vst::SpeakerArr::kStereo, true  },
        { "StereoToMono",        Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono,   true  },
        { "StereoToStereo",      Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kStereo, true  },
        { "StereoToFivePointOne", Vst::SpeakerArr::kStereo, Vst::SpeakerArr::k51,    false },
        { "NothingToStereo",     Vst::SpeakerArr::kEmpty,  Vst::SpeakerArr::kStereo, false },
    };

    class HostedHalcyraArrangement : public HostedHalcyraBuses,
                                     public ::testing::WithParamInterface<ArrangementCase>
    {
    };

    // One row: a sample rate and the tail length getTailSamples must report after setupProcessing
    // at that rate.
    struct TailCase
    {
        double sampleRate;
        uint32 tailSamples;
    };

    void PrintTo (const TailCase& row, std::ostream* os)   { *os << row.sampleRate << " Hz"; }

    class HostedHalcyraTail : public HostedHalcyraBuses,
                              public ::testing::WithParamInterface<TailCase>
    {
    };
}

TEST_F (HostedHalcyraBuses, HasOneStereoMainInputAndOutputAndNoEventBuses)
{
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    ASSERT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kOutput), 0);

    // The bus info and the processor's arrangement are checked the same way for the input and the
    // output.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        Vst::BusInfo info {};
        ASSERT_EQ (component->getBusInfo (Vst::kAudio, direction, 0, info), kResultTrue);
        EXPECT_EQ (info.busType, Vst::kMain);
        EXPECT_EQ (info.channelCount, 2);
        EXPECT_NE (info.flags & Vst::BusInfo::kDefaultActive, 0u);

        Vst::SpeakerArrangement arrangement = 0;
        ASSERT_EQ (processor->getBusArrangement (direction, 0, arrangement), kResultTrue);
        EXPECT_EQ (arrangement, Vst::SpeakerArr::kStereo);
    }
}

TEST_P (HostedHalcyraArrangement, IsAcceptedOnlyForMonoOrStereoOnBothSides)
{
    const auto& expected = GetParam();
    auto input = expected.input;
    auto output = expected.output;

    // Copies are passed because the interface takes non-const pointers; each side offers exactly
    // one bus.
    const auto result = processor->setBusArrangements (&input, 1, &output, 1);
    EXPECT_EQ (result, expected.accepted ? kResultTrue : kResultFalse);

    // Only an accepted arrangement is read back. After a refusal, nothing about the buses is
    // checked.
    if (expected.accepted)
    {
        Vst::SpeakerArrangement actualInput = 0, actualOutput = 0;
        ASSERT_EQ (processor->getBusArrangement (Vst::kInput, 0, actualInput), kResultTrue);
        ASSERT_EQ (processor->getBusArrangement (Vst::kOutput, 0, actualOutput), kResultTrue);
        EXPECT_EQ (actualInput, expected.input);
        EXPECT_EQ (actualOutput, expected.output);
    }
}

// Each case is named after its row, e.g.
// Arrangements/HostedHalcyraArrangement.IsAcceptedOnlyForMonoOrStereoOnBothSides/MonoToStereo.
INSTANTIATE_TEST_SUITE_P (Arrangements, HostedHalcyraArrangement, ::testing::ValuesIn (arrangementCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST_F (HostedHalcyraBuses, ReportsNoLatencyOncePrepared)
{
    // Latency is read only after preparing, and releaseResources pairs this call before the test
    // ends.
    plugin->prepareToPlay (48000.0, 512);

    EXPECT_EQ (processor->getLatencySamples(), 0u);
    EXPECT_EQ (plugin->getLatencySamples(), 0);

    plugin->releaseResources();
}

TEST_F (HostedHalcyraBuses, ProcessesSinglePrecisionOnly)
{
    // The VST3 answer and JUCE's flag must agree: 32-bit processing only.
    EXPECT_EQ (processor->canProcessSampleSize (Vst::kSample32), kResultTrue);
    EXPECT_EQ (processor->canProcessSampleSize (Vst::kSample64), kResultFalse);
    EXPECT_FALSE (plugin->supportsDoublePrecisionProcessing());
}

TEST_P (HostedHalcyraTail, LastsAsLongAsTheBuiltInRoomsResponses)
{
    // Zero-initialised, so every field not set below is zero.
    Vst::ProcessSetup setup {};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = 512;
    setup.sampleRate = GetParam().sampleRate;

    ASSERT_EQ (processor->setupProcessing (setup), kResultTrue);
    // Both rows describe the same length in seconds: 18375 / 44100 = 0.41666… s and 20000 / 48000
    // = 0.41666… s.
    EXPECT_EQ (processor->getTailSamples(), GetParam().tailSamples);
}

// The rate is cast to int for the name, giving At44100 and At48000.
INSTANTIATE_TEST_SUITE_P (SampleRates, HostedHalcyraTail,
                          ::testing::Values (TailCase { 44100.0, 18375 }, TailCase { 48000.0, 20000 }),
                          [] (const auto& row) { return "At" + std::to_string ((int) row.param.sampleRate); });
