/*
 * Hosts the built plug-in and checks its audio path. For each of five channel layouts, an impulse
 * must come out of every output as the built-in bank's centre response, scaled by the bank's gain.
 * With the host's bypass switched on, seeded noise must pass through bit for bit. Each test loads
 * a fresh instance, prepares it, renders in 512-sample blocks and releases its resources at the
 * end.
 */
#include "BankFile.h"
#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

using namespace halcyra::host;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int comparedSamples = 4096;

    // One parameterised row: the bus layout to request, the impulse amplitude for each input
    // channel, and the factor the expected room response is scaled by on every output.
    // StereoLeftOnlyToStereo, with amplitudes 1 and 0, expects half of what both channels at 1
    // give.
    struct LayoutCase
    {
        const char* name;
        juce::AudioChannelSet input;
        juce::AudioChannelSet output;
        std::vector<float> impulse;   // amplitude on each input channel
        float expectedScale;          // of the room's response on every output channel
    };

    // Lets googletest name a row by its name field when it reports the parameter, instead of
    // dumping its bytes.
    void PrintTo (const LayoutCase& row, std::ostream* os)   { *os << row.name; }

    const LayoutCase layoutCases[] = {
        { "StereoToStereo",          juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), { 1.0f, 1.0f }, 1.0f },
        { "StereoLeftOnlyToStereo",  juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), { 1.0f, 0.0f }, 0.5f },
        { "MonoToStereo",            juce::AudioChannelSet::mono(),   juce::AudioChannelSet::stereo(), { 1.0f },       1.0f },
        { "StereoToMono",            juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(),   { 1.0f, 1.0f }, 1.0f },
        { "MonoToMono",              juce::AudioChannelSet::mono(),   juce::AudioChannelSet::mono(),   { 1.0f },       1.0f },
    };

    class HostedHalcyraLayout : public ::testing::TestWithParam<LayoutCase>
    {
    };

    // The fixed seed makes every call return the same buffer, each sample in [-0.5, 0.5), so a
    // failure can be reproduced.
    juce::AudioBuffer<float> noise (int channels, int samples)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        return buffer;
    }
}

TEST_P (HostedHalcyraLayout, TurnsAnImpulseIntoTheBuiltInRoomsCentreResponse)
{
    const auto& layout = GetParam();
    const auto& bank = builtInBank();
    ASSERT_GT (bank.irLength, 0) << "cannot read " << HALCYRA_BUILTIN_BANK;

    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);
    // The layout is set before prepareToPlay, so the instance is prepared for the channel counts
    // it will actually process.
    ASSERT_TRUE (setMainLayout (*plugin, layout.input, layout.output));
    plugin->prepareToPlay (sampleRate, blockSize);

    // 4096 compared samples are eight blocks of 512.
    const auto output = render (*plugin, impulses (layout.impulse, comparedSamples), blockSize);

    // Source 0 at the spot nearest the room's centre, cut or zero-padded to 4096 samples by
    // BankFile::response.
    auto expected = bank.response (0, bank.nearestSpot (0.5f, 0.5f), comparedSamples);
    const auto gain = bank.engineGain() * layout.expectedScale;
    std::transform (expected.begin(), expected.end(), expected.begin(), [gain] (float s) { return s * gain; });

    const auto peak = std::abs (*std::max_element (expected.begin(), expected.end(),
                                                   [] (float a, float b) { return std::abs (a) < std::abs (b); }));
    // Guards against a silent expected response, for which the relative tolerance below would
    // collapse to zero.
    ASSERT_GT (peak, 0.0f);
    ASSERT_EQ (output.getNumChannels(), layout.output.size());

    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        EXPECT_LE (largestDifference (output, ch, expected), 1e-5f * peak) << "output channel " << ch;

    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Layouts, HostedHalcyraLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (HostedHalcyra, PassesTheInputThroughUnchangedWhenTheHostBypassesIt)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);

    plugin->prepareToPlay (sampleRate, blockSize);
    // Bypass is switched on after preparing and before the first block, so all four rendered
    // blocks are processed bypassed.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);

    const auto input = noise (2, 4 * blockSize);
    const auto output = render (*plugin, input, blockSize);

    for (int ch = 0; ch < 2; ++ch)
    {
        const std::vector<float> in (input.getReadPointer (ch), input.getReadPointer (ch) + input.getNumSamples());
        // Exact equality: bypass must leave every sample untouched, not merely close.
        EXPECT_EQ (largestDifference (output, ch, in), 0.0f) << "channel " << ch;
    }

    plugin->releaseResources();
}
