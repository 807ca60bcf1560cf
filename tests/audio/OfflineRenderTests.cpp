/*
 * Checks the offline bounce against a reference computed here: each output channel is the input's
 * mono average convolved with the response the settings pick, scaled by that response's gain,
 * mixed with the channel's own dry signal and trimmed. Other tests pin the output length to the
 * input plus the tail at the input's rate, the silence of deep trims, the dry pass-through with no
 * room loaded, and the memory check that refuses a bounce past 4 GiB.
 */
#include "AudioChecks.h"
#include "OfflineRender.h"
#include "PositionalConvolver.h"
#include "ProcessorTestSupport.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double roomRate = 48000.0;
    constexpr int irLength = 480;

    // 480 samples at 48 kHz: 0.01 s, which single precision turns back into exactly
    // 480 samples of tail.
    constexpr float tailSeconds = (float) irLength / (float) roomRate;

    // Every setting is off its plain value: a mic near a corner, the second source, a part mix and
    // a trim, so each one changes the reference.
    RenderSettings settingsFor (int blockSize)
    {
        RenderSettings settings;
        settings.sourceIndex = 1;
        settings.heightIndex = 1;
        settings.micX = 0.9f;
        settings.micY = 0.1f;
        settings.mix = 0.4f;
        settings.outputTrimDb = -6.0f;
        settings.blockSize = blockSize;
        settings.tailSeconds = tailSeconds;
        return settings;
    }

    struct LayoutCase
    {
        int channels;
        bool normalise;
        int blockSize;
    };

    void PrintTo (const LayoutCase& row, std::ostream* os)
    {
        *os << row.channels << " ch, normalise " << row.normalise << ", block " << row.blockSize;
    }

    class OfflineRender : public ::testing::Test
    {
    protected:
        /** What the render should give for input at settings: every channel the mono
            sum through the response the settings pick, mixed with its own dry signal
            and trimmed, computed directly. */
        juce::AudioBuffer<float> expectedRender (const juce::AudioBuffer<float>& input, const RenderSettings& settings) const
        {
            const auto channels = input.getNumChannels();
            // The render's length: the input plus the 480-sample tail that tailSeconds gives.
            const auto length = input.getNumSamples() + irLength;
            // Maps the 0 to 1 mic setting onto the room's extent: 0.9 lands nine tenths of the way
            // from xMin to xMax.
            const auto x = (room.xMax - room.xMin) * settings.micX + room.xMin;
            const auto y = (room.yMax - room.yMin) * settings.micY + room.yMin;
            // The nearest recorded spot at the chosen height; its response and its level drive the
            // reference.
            const auto spot = room.findNearestPosition (x, y, settings.heightIndex);

            // A separate engine is prepared only for gainForLevel, which depends on
            // normaliseLevel; it never processes audio.
            PositionalConvolver engine;
            engine.prepare ({ roomRate, 512, 1 }, &room);
            engine.normaliseLevel = settings.normalise;
            const auto responseGain = engine.gainForLevel (room.getResponseLevel (settings.sourceIndex, spot));

            std::vector<float> mono ((size_t) input.getNumSamples(), 0.0f);

            // Averages rather than sums: two channels give (L + R) / 2 at each sample.
            for (int ch = 0; ch < channels; ++ch)
                for (size_t i = 0; i < mono.size(); ++i)
                    mono[i] += input.getSample (ch, (int) i) / (float) channels;

            const auto wet = directConvolution (mono, room.getResponse (settings.sourceIndex, spot), (size_t) irLength, (size_t) length);
            // Decibels to gain: the -6 dB of settingsFor gives about 0.501.
            const auto gain = std::pow (10.0f, settings.outputTrimDb * 0.05f);

            juce::AudioBuffer<float> expected (channels, length);

            for (int ch = 0; ch < channels; ++ch)
            {
                for (int i = 0; i < length; ++i)
                {
                    const auto dry = i < input.getNumSamples() ? input.getSample (ch, i) : 0.0f;
                    // With mix 0.4 the wet part carries 0.4 and the dry part 0.6, both before the
                    // trim.
                    expected.setSample (ch, i, (settings.mix * wet[(size_t) i] * responseGain + (1.0f - settings.mix) * dry) * gain);
                }
            }

            return expected;
        }

        RoomBank room = makeLoadedBank (layeredRoomSpec (irLength));
    };

    class OfflineRenderLayouts : public OfflineRender, public ::testing::WithParamInterface<LayoutCase>
    {
    };
}

TEST_P (OfflineRenderLayouts, EveryChannelCarriesTheRoomsMonoSumAndItsOwnDrySignal)
{
    const auto row = GetParam();
    // Only normalise and the block size vary per case; the rest comes from settingsFor.
    auto settings = settingsFor (row.blockSize);
    settings.normalise = row.normalise;

    // Longer than the largest block, and no multiple of any block tried.
    const auto input = noiseBuffer (row.channels, 9000, 31);
    const auto output = renderOffline (input, roomRate, room, settings);
    const auto expected = expectedRender (input, settings);

    ASSERT_EQ (output.getNumChannels(), row.channels);
    ASSERT_EQ (output.getNumSamples(), expected.getNumSamples());

    // The tolerance scales with the peak of the reference's channel 0, used for every channel.
    const auto peak = peakMagnitude (expected.getReadPointer (0), (size_t) expected.getNumSamples());

    for (int ch = 0; ch < row.channels; ++ch)
        EXPECT_LT (maxAbsDifference (channel (output, ch), channel (expected, ch)), 1e-5f * peak) << "channel " << ch;
}

// Block sizes of 0 and 100, and 16384 beyond the 9000-sample input, must all match the same
// reference as 512.
INSTANTIATE_TEST_SUITE_P (Cases, OfflineRenderLayouts,
                          ::testing::Values (LayoutCase { 1, false, 512 },
                                             LayoutCase { 2, false, 512 },
                                             LayoutCase { 3, false, 100 },
                                             LayoutCase { 2, true, 512 },
                                             LayoutCase { 2, false, 0 },
                                             LayoutCase { 2, false, 32 },
                                             LayoutCase { 2, false, 16384 }),
                          [] (const auto& row)
                          {
                              // Names read like 2ChannelsNormalisedBlock512.
                              return std::to_string (row.param.channels) + "Channels" + (row.param.normalise ? "Normalised" : "")
                                   + "Block" + std::to_string (row.param.blockSize);
                          });

TEST_F (OfflineRender, MixZeroIsTheInputTimesTheTrimAndADeepTrimIsSilence)
{
    // Gains: 0 dB is 1 and 6 dB is 10^0.3 = 1.9952623; at -100 and -120 dB the tolerance below is
    // 0, so the render must give exact zeros, not merely a small scaled signal.
    const struct { float mix, trimDb, gain; } cases[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.0f, 6.0f, 1.9952623f },
        { 1.0f, -100.0f, 0.0f },
        { 0.3f, -120.0f, 0.0f },
    };

    const auto input = noiseBuffer (2, 1000, 32);

    for (const auto& c : cases)
    {
        auto settings = settingsFor (512);
        settings.mix = c.mix;
        settings.outputTrimDb = c.trimDb;
        const auto output = renderOffline (input, roomRate, room, settings);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples() + irLength);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Past the input the dry signal is 0, so at mix 0 the tail must be silent.
                const auto dry = i < input.getNumSamples() ? input.getSample (ch, i) : 0.0f;
                ASSERT_NEAR (output.getSample (ch, i), dry * c.gain, 1e-6f * c.gain)
                    << "mix " << c.mix << ", trim " << c.trimDb << " dB, channel " << ch << ", sample " << i;
            }
        }
    }
}

TEST_F (OfflineRender, TheOutputIsTheInputFollowedByTheTailAtTheInputsRate)
{
    // 20000/48000 s at 44.1 kHz is 20000 × 44100 / 48000 = 18375 samples; zero, negative and NaN
    // lengths give no tail.
    const struct { double rate; float tailSeconds; int tailLength; } cases[] = {
        { 48000.0, 1.0f, 48000 },
        { 44100.0, 1.0f, 44100 },
        { 48000.0, 20000.0f / 48000.0f, 20000 },
        { 44100.0, 20000.0f / 48000.0f, 18375 },
        { 48000.0, 0.0f, 0 },
        { 48000.0, -1.0f, 0 },
        { 48000.0, std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    const auto input = noiseBuffer (1, 100, 33);

    for (const auto& c : cases)
    {
        auto settings = settingsFor (512);
        settings.tailSeconds = c.tailSeconds;
        EXPECT_EQ (renderTailLength (settings, c.rate), c.tailLength) << c.rate << " Hz, " << c.tailSeconds << " s";
        EXPECT_EQ (renderOffline (input, c.rate, room, settings).getNumSamples(), 100 + c.tailLength) << c.rate << " Hz, " << c.tailSeconds << " s";
    }
}

TEST_F (OfflineRender, WithoutALoadedRoomTheInputIsFollowedBySilence)
{
    const auto input = noiseBuffer (2, 300, 34);
    // Even with an empty bank the tail length comes from settings.tailSeconds: 480 samples here.
    const auto output = renderOffline (input, roomRate, RoomBank(), settingsFor (512));

    ASSERT_EQ (output.getNumSamples(), 300 + irLength);

    for (int ch = 0; ch < 2; ++ch)
    {
        // With no room, the input comes out unchanged, without mix or trim, and the 480-sample
        // tail is silence.
        EXPECT_EQ (maxAbsDifference (output.getReadPointer (ch), input.getReadPointer (ch), 300), 0.0f);
        EXPECT_EQ (peakMagnitude (output.getReadPointer (ch, 300), irLength), 0.0f);
    }
}

TEST (OfflineRenderLimits, TheTwoBuffersAndTheEngineMayTakeAtMostFourGigabytes)
{
    constexpr auto most = std::numeric_limits<juce::int64>::max();

    // The engine takes 16 MiB whatever the response, and 256 bytes for each of its
    // samples; what is left of the 4 GiB is for the two buffers: 8 bytes a mono input
    // sample (in and out), and 4 more a tail sample (out), 260 with the engine's.
    constexpr juce::int64 left = (juce::int64 { 1 } << 32) - (juce::int64 { 16 } << 20);
    // Each mono sample costs 8 bytes, so two channels halve the count: monoSamplesAtTheLimit / 2 +
    // 1 stereo samples no longer fit.
    constexpr juce::int64 monoSamplesAtTheLimit = left / 8;
    constexpr juce::int64 monoTailAtTheLimit = left / 260;

    // A length of -5 counts as fitting, as 0 does.
    const struct { juce::int64 length; int channels; juce::int64 tail; bool fits; } cases[] = {
        { 0, 1, 0, true },
        { -5, 2, 0, true },
        { monoSamplesAtTheLimit, 1, 0, true },
        { monoSamplesAtTheLimit, 1, 1, false },
        { monoSamplesAtTheLimit / 2, 2, 0, true },
        { monoSamplesAtTheLimit / 2 + 1, 2, 0, false },
        { juce::int64 { 1 } << 31, 1, 0, false },                           // past an int
        { 0, 1, monoTailAtTheLimit, true },
        { 0, 1, monoTailAtTheLimit + 1, false },
        { 1, 1, juce::int64 { 48000 } * 40000, false },                     // a 1 s response at a rate of 2 GHz
        { most, 65535, most, false },                                        // past any integer product
    };

    for (const auto& c : cases)
        EXPECT_EQ (checkRenderFits (c.length, c.channels, c.tail).isEmpty(), c.fits) << c.length << " x " << c.channels << " + " << c.tail;

    // 2^30 stereo samples at 8 bytes each are 2^34 bytes, 16 GiB; with the engine's 16 MiB that
    // shows as 16.0, and the 2^32 limit as 4.0, so GB here counts 2^30 bytes.
    EXPECT_EQ (checkRenderFits (juce::int64 { 1 } << 30, 2, 0),
               "The file is too long to bounce: it, its result and the room's response at its rate would take 16.0 GB of memory, "
               "and a bounce may take at most 4.0 GB.");
}
