/*
 * Checks RoomBank's level computation and its nearest-position lookup using banks built by hand,
 * with only the fields each method reads filled in. The level tests set the counts and flat sample
 * data, call computeLevels, then compare irLevels, referenceLevel and getResponseLevel with values
 * worked out in the test itself. The lookup tests run findNearestPosition over one fixed layout of
 * five spots on three layers.
 */
#include "RoomBank.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace halcyra::test
{
namespace
{

/** A bank of one source whose responses are the given one-sample values, so each level
    is exactly the magnitude of its value. */
RoomBank bankOfSingleSampleResponses (const std::vector<float>& values)
{
    // Every field not set here keeps its default, so computeLevels sees only these counts and
    // samples.
    RoomBank bank;
    bank.numSources = 1;
    bank.numPositions = (int32_t) values.size();
    bank.irLength = 1;
    bank.irData = values;
    return bank;
}

struct ReferenceLevelCase
{
    std::vector<float> values;
    float expectedReference;
};

TEST (RoomBankLevels, TakesTheUpperMedianLevelAsTheReference)
{
    // The expected reference is the level at index n / 2 after sorting. For example, 0.1, 0.3,
    // 0.7, 0.9 gives index 2, which is 0.7. Both orders of 0.1 and 0.4 give 0.4, so response order
    // does not matter. When the picked level is zero, as for 0, 0, 0.7 where index 1 is 0, the
    // reference is 1.0 instead. For 0.7, 0 the pick is index 1, which is 0.7.
    const ReferenceLevelCase cases[] = {
        { { 0.3f, 0.1f, 0.2f }, 0.2f },
        { { 0.1f, 0.4f }, 0.4f },
        { { 0.4f, 0.1f }, 0.4f },
        { { -0.5f }, 0.5f },
        { { 0.9f, -0.1f, 0.3f, 0.7f }, 0.7f },
        { { 0.0f, 0.0f, 0.0f }, 1.0f },
        { { 0.7f, 0.0f }, 0.7f },
        { { 0.0f, 0.0f, 0.7f }, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto bank = bankOfSingleSampleResponses (c.values);
        bank.computeLevels();

        ASSERT_EQ (bank.irLevels.size(), c.values.size());
        for (size_t k = 0; k < c.values.size(); ++k)
            EXPECT_EQ (bank.irLevels[k], std::abs (c.values[k])) << "response " << k;

        // The zero-median fallback to 1.0 is what keeps the next check, a positive reference, true
        // for the all-zero cases.
        EXPECT_EQ (bank.referenceLevel, c.expectedReference) << "first value " << c.values[0];
        EXPECT_GT (bank.referenceLevel, 0.0f);
    }
}

TEST (RoomBankLevels, SumsEachResponseInDoublePrecision)
{
    // After the leading 1.0 every square (1e-8 times the response's scale squared) is
    // below half an ulp of the running float sum, so summing in float would lose the
    // whole tail. 21 responses leave some over after any grouping by 2, 4, 8 or 16.
    constexpr int tail = 10000;
    constexpr int numResponses = 21;
    RoomBank bank;
    // 3 sources times 7 positions gives the 21 responses.
    bank.numSources = 3;
    bank.numPositions = 7;
    bank.irLength = tail + 1;

    for (int k = 0; k < numResponses; ++k)
    {
        // Response k opens with k + 1, followed by 10000 samples of 1e-4 times that value. Its
        // exact squared sum is scale² × (1 + 10000 × 1e-8) = 1.0001 × scale², so its level is
        // about 1.00005 × scale.
        const auto scale = (float) (k + 1);
        bank.irData.push_back (scale);
        bank.irData.insert (bank.irData.end(), tail, 1.0e-4f * scale);
    }

    bank.computeLevels();
    ASSERT_EQ (bank.irLevels.size(), (size_t) numResponses);

    for (int k = 0; k < numResponses; ++k)
    {
        const auto* row = bank.irData.data() + (size_t) k * (tail + 1);
        // The reference sum uses double arithmetic on the same float samples, so only rounding at
        // the ulp level separates it from the bank's value.
        double sum = 0.0;
        for (int i = 0; i <= tail; ++i)
            sum += (double) row[i] * (double) row[i];

        EXPECT_FLOAT_EQ (bank.irLevels[(size_t) k], (float) std::sqrt (sum)) << "response " << k;
        // k / 7 and k % 7 turn the flat index back into source and position. For example, k = 9 is
        // source 1, position 2, which must read irLevels[1 × 7 + 2].
        EXPECT_EQ (bank.getResponseLevel (k / 7, k % 7), bank.irLevels[(size_t) k]);
    }
}

TEST (RoomBankLevels, GivesASilentResponseLevelZeroInALoadedBank)
{
    TestBankSpec spec;
    spec.numSources = 2;
    spec.numPositions = 3;
    spec.irLength = 4;
    // The 24 samples are 2 × 3 responses of 4 samples each. Response 3 starts at sample 12, and
    // its single 0.5 sits at offset 2.
    spec.samples.assign (24, 0.0f);
    spec.samples[3 * 4 + 2] = 0.5f;   // only response 3 (source 1, position 0) is heard

    const auto bank = makeLoadedBank (spec);
    ASSERT_EQ (bank.irLevels.size(), 6u);
    EXPECT_EQ (bank.getResponseLevel (1, 0), 0.5f);
    EXPECT_EQ (bank.getResponseLevel (0, 1), 0.0f);
    // Five of the six levels are zero, so the sorted level at index 3 is zero and the reference
    // falls back to 1.0.
    EXPECT_EQ (bank.referenceLevel, 1.0f);
}

// ---------------------------------------------------------------------------------------

/** Five spots on two of three layers: 1 and 3 share x and y on different layers, layer 2
    is empty, and z never matters. */
class RoomBankNearestPosition : public ::testing::Test
{
protected:
    RoomBankNearestPosition()
    {
        // Neither sources nor samples are given, because the lookup is tested with positions and
        // layers alone.
        bank.numPositions = 5;
        bank.numHeights = 3;
        bank.micPositions = { { 0.0f, 0.0f, 1.0f }, { 2.0f, 0.0f, 9.0f }, { 1.0f, 1.0f, -4.0f },
                              { 2.0f, 0.0f, 1.5f }, { 5.0f, 5.0f, 1.0f } };
        // Spots 0, 1 and 4 are on layer 0, and spots 2 and 3 are on layer 1.
        bank.positionHeight = { 0, 0, 1, 1, 0 };
    }

    RoomBank bank;
};

struct NearestCase
{
    const char* what;
    float x, y;
    int heightIndex;
    int expected;
};

TEST_F (RoomBankNearestPosition, PicksTheNearestSpotOnTheRequestedLayer)
{
    // Distance is measured in x and y only, and a tie goes to the lower index. For example, (1, 0)
    // is 1 away from both spot 0 and spot 1, and spot 0 wins. A layer with no spots, a negative
    // layer, or one at or past numHeights falls back to the nearest spot on any layer.
    const NearestCase cases[] = {
        { "exactly on a spot",                      0.0f,   0.0f,   0, 0 },
        { "midpoint of two spots: lower index",     1.0f,   0.0f,   0, 0 },
        { "nearer the second spot",                 1.01f,  0.0f,   0, 1 },
        { "same x, y on layer 0",                   2.0f,   0.0f,   0, 1 },
        { "same x, y on layer 1",                   2.0f,   0.0f,   1, 3 },
        { "layer 1 skips a nearer layer-0 spot",    0.1f,   0.1f,   1, 2 },
        { "layer 0 skips a nearer layer-1 spot",    1.0f,   0.9f,   0, 0 },
        { "z of a spot is ignored",                 1.0f,   1.0f,   1, 2 },
        { "far outside the room",                   100.0f, 100.0f, 0, 4 },
        { "far outside on the other side",         -100.0f, -100.0f, 1, 2 },
        { "empty layer: nearest overall",           1.1f,   0.9f,   2, 2 },
        { "empty layer: tie overall goes low",      2.0f,   0.0f,   2, 1 },
        { "layer -1: nearest overall",              4.0f,   4.0f,  -1, 4 },
        { "layer -1: tie overall goes low",         2.0f,   0.0f,  -1, 1 },
        { "layer = numHeights: nearest overall",    0.9f,   0.8f,   3, 2 },
        { "huge layer index: nearest overall",      0.1f,   0.0f,   1000, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (bank.findNearestPosition (c.x, c.y, c.heightIndex), c.expected) << c.what;
}

// A NaN on either axis, or a bank with no positions, must give -1, both on a real layer and on the
// any-layer fallback.
TEST_F (RoomBankNearestPosition, AnswersMinusOneForNaNOrAnEmptyBank)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (bank.findNearestPosition (nan, 1.0f, 0), -1);
    EXPECT_EQ (bank.findNearestPosition (1.0f, nan, 1), -1);
    EXPECT_EQ (bank.findNearestPosition (nan, nan, -1), -1);
    EXPECT_EQ (RoomBank().findNearestPosition (0.0f, 0.0f, 0), -1);
    EXPECT_EQ (RoomBank().findNearestPosition (0.0f, 0.0f, -1), -1);
}

} // namespace
} // namespace halcyra::test
