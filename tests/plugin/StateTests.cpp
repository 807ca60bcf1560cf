/*
 * Checks how the plug-in's saved state is laid out and restored. It covers the chunk's byte
 * layout, the host's bypass carried in the wrapper's trailer, every parameter's value, and a
 * processor-only chunk that leaves bypass alone. It also covers rooms loaded from a temporary
 * folder. The helpers build states by saving a fresh instance, editing its parameter XML and
 * re-encoding it, and they deliver parameter changes with one silent block. A restored room is
 * judged by the plug-in's tail length and by its impulse response against a small synthetic bank.
 * Fixtures with rooms fill the folder in SetUp, before any instance is loaded.
 */
#include "BankFile.h"
#include "HostedPlugin.h"
#include "StateChunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

using namespace halcyra::host;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    // The booth's id contains a space, so its file is "small booth.bin".
    const juce::String boothId ("small booth");
    const juce::String hallId ("tiny_hall");

    // Built on first use and shared by every test: three spots, two sources, 96-sample responses,
    // seed 1.
    const BankFile& booth()
    {
        static const auto bank = BankFile::makeSmall (3, 2, 96, 1, "Booth", "A small booth.");
        return bank;
    }

    // Four spots, two sources, 160-sample responses and seed 2, so its tail length tells it apart
    // from the booth.
    const BankFile& hall()
    {
        static const auto bank = BankFile::makeSmall (4, 2, 160, 2, "Hall", "A tiny hall.");
        return bank;
    }

    // Returns null when loading fails; callers assert on that before use.
    std::unique_ptr<juce::AudioPluginInstance> preparedHalcyra()
    {
        auto plugin = loadHalcyra();

        if (plugin != nullptr)
            plugin->prepareToPlay (sampleRate, blockSize);

        return plugin;
    }

    /** Sets a hosted parameter and runs one silent block, so the change reaches the
        plug-in the way a host delivers it: with the audio. */
    void setAndDeliver (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.setValueNotifyingHost (value);

        juce::AudioBuffer<float> silence (2, blockSize);
        silence.clear();
        // The rendered silence is thrown away; only the block's delivery of the change matters.
        render (plugin, silence, blockSize);
    }

    std::unique_ptr<juce::XmlElement> processorXml (const juce::MemoryBlock& chunk)
    {
        const auto split = StateChunk::split (chunk);
        // A chunk with the wrapper's trailer is parsed from its processor part; one without is
        // taken as a bare processor part, as when a test restores processor XML alone.
        return split.hasTrailer ? xmlFromProcessorPart (split.processorPart) : xmlFromProcessorPart (chunk);
    }

    juce::uint32 tailSamples (juce::AudioPluginInstance& plugin)
    {
        // The tail reported by the plug-in's own processor tracks the loaded room's response
        // length, which the room tests compare with irLength.
        return audioProcessorOf (plugin)->getTailSamples();
    }

    /** Checks that an impulse on both inputs comes out of every output as the response
        of source at the spot nearest (u, v) of bank, times the bank's gain and trim. */
    void expectImpulseResponse (juce::AudioPluginInstance& plugin, const BankFile& bank,
                                int source, float u, float v, float trim)
    {
        // One block beyond the response, so the expected zeros after the room's tail are checked
        // too. For the booth that is 96 + 512 = 608 samples.
        const auto count = bank.irLength + blockSize;
        auto expected = bank.response (source, bank.nearestSpot (u, v), count);
        // The trim is a linear factor, as trimGain gives it, applied on top of the bank's
        // normalising gain.
        const auto gain = bank.engineGain() * trim;
        std::transform (expected.begin(), expected.end(), expected.begin(), [gain] (float s) { return s * gain; });

        const auto peak = std::abs (*std::max_element (expected.begin(), expected.end(),
                                                       [] (float a, float b) { return std::abs (a) < std::abs (b); }));
        // Amplitude 1 on both inputs.
        const auto output = render (plugin, impulses ({ 1.0f, 1.0f }, count), blockSize);

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            EXPECT_LE (largestDifference (output, ch, expected), 1e-5f * peak) << "output channel " << ch;
    }

    double numberIn (const juce::XmlElement& params, const char* id)
    {
        return paramValue (params, id).getDoubleValue();
    }

    /** A state for a room folder: the fresh chunk of a plug-in with roomId, both rooms'
        labels and descriptions, and the given source and trim. */
    juce::MemoryBlock folderRoomState (const juce::String& roomId, int source, double trimDb)
    {
        const auto donor = loadHalcyra();

        if (donor == nullptr)
            return {};

        // Starts from a donor instance's own chunk, so every other attribute and the bypass
        // trailer keep the values a fresh plug-in writes.
        const auto split = StateChunk::split (saveComponentState (*donor));
        auto xml = xmlFromProcessorPart (split.processorPart);

        // An empty block signals failure; callers check its size.
        if (xml == nullptr)
            return {};

        xml->setAttribute ("roomId", roomId);
        xml->setAttribute (roomLabelAttribute (boothId), "Vocal Booth");
        xml->setAttribute (roomDescriptionAttribute (boothId), "Dry and close.");
        xml->setAttribute (roomLabelAttribute (hallId), "Rehearsal Hall");
        xml->setAttribute (roomDescriptionAttribute (hallId), "Wide and late.");
        setParamValue (*xml, "source", source);
        setParamValue (*xml, "outputTrim", trimDb);
        // micX 0.25 is the u the room tests pass to expectImpulseResponse; v stays at 0.5.
        setParamValue (*xml, "micX", 0.25);
        setParamValue (*xml, "crossfadeMs", 120.0);
        return split.withProcessorXml (*xml);
    }

    float trimGain (double trimDb)
    {
        // Decibels to a linear factor, 10^(dB/20): -6 dB gives about 0.501.
        return std::pow (10.0f, (float) trimDb * 0.05f);
    }

    class HalcyraStateWithRooms : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Runs after the folder member is constructed and before the test body loads any
            // instance, so the rooms are already on disk when the plug-in looks for them.
            rooms.add (boothId + ".bin", booth());
            rooms.add (hallId + ".bin", hall());
        }

        ScopedRoomsFolder rooms;
    };

    // Parameterised on whether the plug-in is bypassed before the processor-only restore.
    class HalcyraProcessorOnlyState : public ::testing::TestWithParam<bool>
    {
    };
}

TEST (HalcyraState, IsTheProcessorsBinaryXmlFollowedByTheWrappersBypassTrailer)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);

    const auto chunk = saveComponentState (*plugin);
    const auto size = chunk.getSize();
    const auto* bytes = static_cast<const char*> (chunk.getData());
    // 31 bytes of framing follow the processor part: 8 zero bytes, the tree, an 8-byte tree length
    // and the 15-byte "JUCEPrivateData" marker.
    ASSERT_GT (size, 31u);

    ASSERT_EQ (std::memcmp (bytes + size - 15, "JUCEPrivateData", 15), 0);
    // The little-endian length sits in the 8 bytes just before the marker, 23 bytes from the end.
    const auto treeLength = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + size - 23);
    ASSERT_LT (treeLength + 31, size);

    // size = processorSize + 8 + treeLength + 8 + 15. For a 500-byte chunk with a 40-byte tree,
    // the processor part is 429 bytes.
    const auto processorSize = size - treeLength - 31;
    EXPECT_EQ (juce::ByteOrder::littleEndianInt64 (bytes + processorSize), 0);
    // The processor part begins with the four-byte "VC2!" marker.
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);

    const auto tree = juce::ValueTree::readFromData (bytes + processorSize + 8, treeLength);
    EXPECT_EQ (tree.getType().toString(), "JUCEPrivateData");
    // The default of true makes a missing Bypass property fail the check.
    EXPECT_FALSE ((bool) tree.getProperty ("Bypass", true));

    juce::MemoryBlock processorPart (bytes, processorSize);
    const auto xml = xmlFromProcessorPart (processorPart);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
}

TEST (HalcyraState, CarriesBypassAndTheProcessorsOwnBytesIntoANewInstance)
{
    const auto original = preparedHalcyra();
    ASSERT_NE (original, nullptr);
    // Mix is set before bypass so that the saved chunk records both changes.
    setAndDeliver (*original, *parameterNamed (*original, "Mix"), 0.25f);
    setAndDeliver (*original, *original->getBypassParameter(), 1.0f);

    const auto chunk = saveComponentState (*original);
    const auto saved = StateChunk::split (chunk);
    ASSERT_TRUE (saved.hasTrailer);
    ASSERT_TRUE (saved.isBypassed());

    const auto copy = loadHalcyra();
    ASSERT_NE (copy, nullptr);
    restoreComponentState (*copy, chunk);

    EXPECT_EQ (copy->getBypassParameter()->getValue(), 1.0f);
    EXPECT_NEAR (parameterNamed (*copy, "Mix")->getValue(), 0.25f, 1e-6f);

    const auto resaved = StateChunk::split (saveComponentState (*copy));
    ASSERT_TRUE (resaved.hasTrailer);
    EXPECT_TRUE (resaved.isBypassed());
    // Byte-for-byte equality: restoring and saving again must not alter the processor's own bytes.
    EXPECT_EQ (resaved.processorPart, saved.processorPart);

    copy->prepareToPlay (sampleRate, blockSize);
    const auto input = impulses ({ 0.5f, -0.25f }, blockSize);
    // The restored bypass has to act on audio: the output must equal the input exactly.
    const auto output = render (*copy, input, blockSize);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (largestDifference (output, ch, { input.getReadPointer (ch), input.getReadPointer (ch) + blockSize }), 0.0f);
}

TEST (HalcyraState, EveryParameterReadsItsSavedValueAfterARestore)
{
    const auto plugin = preparedHalcyra();
    ASSERT_NE (plugin, nullptr);
    const auto state = saveComponentState (*plugin);
    const auto& parameters = plugin->getParameters();

    std::vector<float> saved;

    for (auto* parameter : parameters)
        saved.push_back (parameter->getValue());

    // Values a host's automation or a validator may leave: for a switch or a choice
    // one that the plug-in holds as the saved setting ("off", "Mid", "A"), so only the
    // host's reading shows whether the restore reached it.
    for (auto* parameter : parameters)
    {
        // A discrete parameter moves by 0.3 of one step, which keeps it on its current setting. An
        // eight-step choice moves by 0.3 / 7, about 0.043, while a continuous parameter moves by
        // 0.3.
        const auto nudge = parameter->isDiscrete() ? 0.3f / (float) (parameter->getNumSteps() - 1) : 0.3f;
        // fmod wraps past the top of the range: 0.8 + 0.3 becomes 0.1, so the new value always
        // differs from the saved one and stays within [0, 1).
        setAndDeliver (*plugin, *parameter, std::fmod (parameter->getValue() + nudge, 1.0f));
    }

    restoreComponentState (*plugin, state);

    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (parameters[(int) i]->getValue(), saved[i]) << parameters[(int) i]->getName (64);
}

TEST_P (HalcyraProcessorOnlyState, RestoresTheParametersAndLeavesBypassAsItWas)
{
    const auto bypassed = GetParam();
    const auto plugin = preparedHalcyra();
    ASSERT_NE (plugin, nullptr);
    setAndDeliver (*plugin, *plugin->getBypassParameter(), bypassed ? 1.0f : 0.0f);

    // The trailer is dropped here and only processor XML is restored, so nothing in the restored
    // chunk mentions bypass.
    const auto xml = processorXml (saveComponentState (*plugin));
    ASSERT_NE (xml, nullptr);
    ASSERT_TRUE (setParamValue (*xml, "mix", 25.0));
    ASSERT_TRUE (setParamValue (*xml, "outputTrim", -6.0));

    restoreComponentState (*plugin, processorPartFromXml (*xml));

    EXPECT_NEAR (parameterNamed (*plugin, "Mix")->getValue(), 0.25f, 1e-6f);
    // 0.375 is the normalised value the host must read for -6 dB on the Output parameter.
    EXPECT_NEAR (parameterNamed (*plugin, "Output")->getValue(), 0.375f, 1e-6f);
    EXPECT_EQ (plugin->getBypassParameter()->getValue(), bypassed ? 1.0f : 0.0f);

    const auto resaved = StateChunk::split (saveComponentState (*plugin));
    ASSERT_TRUE (resaved.hasTrailer);
    // Saving again still writes a trailer, carrying the bypass that was set before the restore.
    EXPECT_EQ (resaved.isBypassed(), bypassed);

    const auto params = xmlFromProcessorPart (resaved.processorPart);
    ASSERT_NE (params, nullptr);
    EXPECT_DOUBLE_EQ (numberIn (*params, "mix"), 25.0);
    EXPECT_DOUBLE_EQ (numberIn (*params, "outputTrim"), -6.0);
}

INSTANTIATE_TEST_SUITE_P (Bypass, HalcyraProcessorOnlyState, ::testing::Bool(),
                          [] (const auto& row) { return row.param ? std::string ("WhenBypassed") : std::string ("WhenActive"); });

TEST_F (HalcyraStateWithRooms, RestoresTheFolderRoomItsTextsAndTheParameters)
{
    const auto state = folderRoomState (boothId, 1, -6.0);
    ASSERT_GT (state.getSize(), 0u);

    const auto plugin = preparedHalcyra();
    ASSERT_NE (plugin, nullptr);
    restoreComponentState (*plugin, state);

    const auto xml = processorXml (saveComponentState (*plugin));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("roomId"), boothId);
    EXPECT_EQ (xml->getStringAttribute (roomLabelAttribute (boothId)), "Vocal Booth");
    EXPECT_EQ (xml->getStringAttribute (roomDescriptionAttribute (boothId)), "Dry and close.");
    EXPECT_EQ (xml->getStringAttribute (roomLabelAttribute (hallId)), "Rehearsal Hall");
    EXPECT_EQ (xml->getStringAttribute (roomDescriptionAttribute (hallId)), "Wide and late.");
    EXPECT_DOUBLE_EQ (numberIn (*xml, "source"), 1.0);
    EXPECT_DOUBLE_EQ (numberIn (*xml, "outputTrim"), -6.0);
    EXPECT_DOUBLE_EQ (numberIn (*xml, "micX"), 0.25);
    EXPECT_DOUBLE_EQ (numberIn (*xml, "crossfadeMs"), 120.0);

    // The tail matching the booth's irLength shows that the booth's folder file, not the built-in
    // bank, was loaded.
    EXPECT_EQ (tailSamples (*plugin), (juce::uint32) booth().irLength);
    // Source 1 and micX 0.25 come from folderRoomState. The trim is -6 dB.
    expectImpulseResponse (*plugin, booth(), 1, 0.25f, 0.5f, trimGain (-6.0));
}

TEST_F (HalcyraStateWithRooms, KeepsTheFolderRoomWhenAStateNamesTheBuiltInRoom)
{
    const auto plugin = preparedHalcyra();
    ASSERT_NE (plugin, nullptr);
    restoreComponentState (*plugin, folderRoomState (hallId, 0, 0.0));
    // Establishes that a folder room is loaded before the state naming the built-in room is
    // restored.
    ASSERT_EQ (tailSamples (*plugin), (juce::uint32) hall().irLength);

    restoreComponentState (*plugin, folderRoomState ("builtin", 0, 0.0));

    // The hall's tail and response must survive restoring a state whose roomId is "builtin".
    EXPECT_EQ (tailSamples (*plugin), (juce::uint32) hall().irLength);
    expectImpulseResponse (*plugin, hall(), 0, 0.25f, 0.5f, 1.0f);
}

TEST_F (HalcyraStateWithRooms, AppliesAStateRestoredBeforeProcessingStartsOnceItStarts)
{
    const auto plugin = loadHalcyra();
    ASSERT_NE (plugin, nullptr);
    // Restored before prepareToPlay; the checks below run only after preparing.
    restoreComponentState (*plugin, folderRoomState (boothId, 1, -6.0));

    plugin->prepareToPlay (sampleRate, blockSize);

    // 1/7 is the normalised value expected for source index 1.
    EXPECT_NEAR (parameterNamed (*plugin, "Source")->getValue(), 1.0f / 7.0f, 1e-6f);
    EXPECT_EQ (tailSamples (*plugin), (juce::uint32) booth().irLength);
    expectImpulseResponse (*plugin, booth(), 1, 0.25f, 0.5f, trimGain (-6.0));
}
