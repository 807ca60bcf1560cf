/*
 * Checks that BinaryData holds each generated resource unchanged and answers only to exact names.
 * It also checks that the embedded logo decodes as a PNG and that loadEmbeddedRoomBank yields the
 * full built-in room.
 */
#include "EmbeddedRoomBank.h"

#include <BinaryData.h>

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace halcyra::test
{
namespace
{

struct ResourceCase
{
    const char* resourceName;
    const char* fileName;
    int expectedSize;   ///< 0: whatever the file holds
};

class EmbeddedResource : public ::testing::TestWithParam<ResourceCase> {};

TEST_P (EmbeddedResource, HoldsTheFileItWasMadeFromByteForByte)
{
    const auto& c = GetParam();
    // The reference copy is read from the generated-resources directory that the build passes in.
    const auto file = juce::File (HALCYRA_GENERATED_RESOURCES_DIR).getChildFile (c.fileName);
    juce::MemoryBlock expected;
    ASSERT_TRUE (file.loadFileAsData (expected)) << file.getFullPathName();

    int size = -1;
    const auto* block = BinaryData::getNamedResource (c.resourceName, size);
    ASSERT_NE (block, nullptr);
    // The sizes must match before memcmp, which then compares exactly that many bytes.
    ASSERT_EQ ((size_t) size, expected.getSize());

    // A zero expectedSize only checks that the block matches the file, whatever its length.
    if (c.expectedSize > 0)
    {
        EXPECT_EQ (size, c.expectedSize);
    }

    EXPECT_EQ (std::memcmp (block, expected.getData(), expected.getSize()), 0);
}

INSTANTIATE_TEST_SUITE_P (EveryEmbeddedFile, EmbeddedResource,
                          ::testing::Values (ResourceCase { "roombank_bin", "roombank.bin", 8401624 },
                                             ResourceCase { "quillfen_logo_dark_png", "quillfen_logo_dark.png", 0 },
                                             ResourceCase { "OrbitronBold_ttf", "Orbitron-Bold.ttf", 24668 },
                                             ResourceCase { "RajdhaniSemiBold_ttf", "Rajdhani-SemiBold.ttf", 363500 },
                                             ResourceCase { "IBMPlexMonoRegular_ttf", "IBMPlexMono-Regular.ttf", 133796 }),
                          [] (const auto& testParam) { return std::string (testParam.param.resourceName); });

TEST (EmbeddedResources, AnswersNullAndSizeZeroForNamesThatAreNotExactlyAResource)
{
    // Each of these must miss: changes of case, the file name with its dot, a prefix one character
    // short, a trailing space, the empty string and a null pointer.
    const char* const names[] = { "ROOMBANK_BIN", "Roombank_bin", "roombank.bin", "roombank_bi", "roombank_bin ", "", nullptr };

    for (const char* name : names)
    {
        // size starts nonzero so the test can see that a miss writes 0.
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << (name != nullptr ? name : "nullptr");
        EXPECT_EQ (size, 0) << (name != nullptr ? name : "nullptr");
    }
}

TEST (EmbeddedResources, LogoDecodesToItsFullSizeWithAlpha)
{
    int size = 0;
    const auto* block = BinaryData::getNamedResource ("quillfen_logo_dark_png", size);
    ASSERT_NE (block, nullptr);

    juce::MemoryInputStream stream (block, (size_t) size, false);
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.canUnderstand (stream));
    // canUnderstand reads from the stream, so it is rewound before decoding.
    stream.setPosition (0);

    const auto image = png.decodeImage (stream);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1371);
    EXPECT_EQ (image.getHeight(), 1073);
    EXPECT_TRUE (image.hasAlphaChannel());
}

TEST (EmbeddedRoomBank, LoadsTheBuiltInRoomWithAllItsResponses)
{
    RoomBank bank;
    juce::String error;
    ASSERT_TRUE (loadEmbeddedRoomBank (bank, error)) << error;
    EXPECT_TRUE (bank.loaded);
    // The cast to 64 bits keeps the product clear of int overflow; 7 sources × 30 spots = 210
    // responses.
    EXPECT_EQ ((int64_t) bank.numSources * bank.numPositions, 210);
    EXPECT_EQ (bank.irLength, 20000);
    EXPECT_EQ (bank.irData.size(), (size_t) 210 * 20000);
    // One level per response.
    EXPECT_EQ (bank.irLevels.size(), 210u);
    EXPECT_GT (bank.referenceLevel, 0.0f);
}

} // namespace
} // namespace halcyra::test
