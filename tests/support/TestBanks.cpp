/*
 * Builds room-bank fixtures: a layered spec, a bank parsed from a spec's bytes, and the bytes
 * written to disk.
 */
#include "TestBanks.h"

#include "RoomBankReader.h"

#include <gtest/gtest.h>

namespace halcyra::test
{

TestBankSpec layeredRoomSpec (int irLength)
{
    TestBankSpec spec;
    spec.irLength = irLength;
    spec.numPositions = 4;
    spec.numSources = 3;
    spec.numHeights = 2;
    spec.micPositions = { { 1.0f, 1.0f, 1.0f }, { 3.0f, 2.0f, 1.0f }, { 1.0f, 2.0f, 2.0f }, { 3.0f, 1.0f, 2.0f } };
    // Indexes heightValues per spot: spots 0 and 1 at 1.0, spots 2 and 3 at 2.0, matching their z.
    spec.positionHeight = { 0, 0, 1, 1 };
    spec.heightValues = { 1.0f, 2.0f };
    return spec;
}

RoomBank makeLoadedBank (const TestBankSpec& spec)
{
    RoomBank bank;
    juce::String error;
    const auto bytes = makeBankBytes (spec);
    // EXPECT, not ASSERT: a failed parse is recorded but the bank is still returned.
    EXPECT_TRUE (parseRoomBank (bank, bytes.data(), bytes.size(), error)) << error;
    return bank;
}

void writeBytes (const juce::File& file, const std::vector<uint8_t>& bytes)
{
    file.getParentDirectory().createDirectory();
    // ASSERT_TRUE here returns only from writeBytes; the caller keeps running.
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size())) << file.getFullPathName();
}

} // namespace halcyra::test
