/*
 * Checks the positional convolver against direct convolution over a small room bank: silence until
 * placed, an immediate placement that clears the history, and glides in which the pending and
 * active slots crossfade with sine and cosine weights for equal power. The fixture prepares at 48
 * kHz with 64-sample blocks and runs audio in place through process. setPositionTarget queues a
 * move that later calls to update() and process() take up, and the tests read the engine's public
 * state to follow it.
 */
#include "AudioChecks.h"
#include "PositionalConvolver.h"
#include "TestBanks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr int blockSize = 64;
    // Shorter than a block, so a whole response fits in one block's output.
    constexpr int irLength = 48;

    // Three spots along x at y 1.5 (0.5, 1.0, 1.5 m) and two sources; every response
    // different, so a wrong slot or index shows in the output.
    TestBankSpec smallRoomSpec()
    {
        TestBankSpec spec;
        spec.irLength = irLength;
        return spec;
    }

    std::vector<float> noise (size_t n, unsigned seed)
    {
        // Seeded, so each test's noise is the same on every run.
        std::mt19937 rng (seed);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> v (n);

        for (auto& x : v)
            x = dist (rng);

        return v;
    }

    class PositionalConvolverTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            room = makeLoadedBank (smallRoomSpec());
            prepare (48000.0, blockSize);
        }

        void prepare (double rate, int block)
        {
            // One channel: the engine processes a mono signal in place.
            engine.prepare ({ rate, (juce::uint32) block, 1 }, &room);
        }

        // Runs input through the engine in blocks of `block` samples.
        std::vector<float> run (std::vector<float> input, int block = blockSize)
        {
            // The last chunk may be shorter than block; input is a copy, processed in place and
            // returned as the output.
            for (size_t start = 0; start < input.size(); start += (size_t) block)
                engine.process (input.data() + start, (int) std::min ((size_t) block, input.size() - start));

            return input;
        }

        float positionX (int p) const { return room.micPositions[(size_t) p].x; }
        float positionY (int p) const { return room.micPositions[(size_t) p].y; }

        // Both aim at a listed mic position's own coordinates, so the nearest spot is that
        // position.
        void placeAt (int source, int position)   { engine.setPositionImmediate (source, 0, positionX (position), positionY (position)); }
        void targetAt (int source, int position)  { engine.setPositionTarget (source, 0, positionX (position), positionY (position)); }

        // Processes single samples until the running glide ends; returns how many.
        int samplesUntilGlideEnds()
        {
            int count = 0;
            float sample = 0.0f;

            do
            {
                engine.process (&sample, 1);
                ++count;
            }
            while (engine.crossfading && count < 1000000);

            return count;
        }

        RoomBank room;
        PositionalConvolver engine;
    };
}

TEST_F (PositionalConvolverTest, IsSilentUntilAPositionIsPlaced)
{
    // The noise is overwritten in place with zeros.
    auto out = run (noise (256, 1));
    EXPECT_EQ (peakMagnitude (out.data(), out.size()), 0.0f);
    EXPECT_EQ (engine.currentPosition, -1);
}

TEST_F (PositionalConvolverTest, PlacedResponseMatchesADirectConvolutionFromTheFirstBlock)
{
    placeAt (1, 2);
    ASSERT_EQ (engine.currentPosition, 2);
    ASSERT_EQ (engine.currentSource, 1);

    const auto input = noise (8 * blockSize, 2);
    const auto out = run (input);
    // Matching from sample 0 means the engine adds no latency.
    auto expected = directConvolution (input, room.getResponse (1, 2), (size_t) irLength, input.size());

    for (auto& x : expected)
        x *= engine.roomGain;

    EXPECT_LT (maxAbsDifference (out, expected), 1e-5f);
}

TEST_F (PositionalConvolverTest, ReplacingTheResponseLeavesNoTailOfEarlierInput)
{
    placeAt (0, 0);
    run (noise (4 * blockSize, 3));

    // A new immediate placement starts from an empty history: an impulse now yields
    // exactly the new response.
    placeAt (0, 1);
    std::vector<float> impulse (blockSize, 0.0f);
    impulse[0] = 1.0f;
    const auto out = run (impulse);

    for (int i = 0; i < irLength; ++i)
        EXPECT_NEAR (out[(size_t) i], room.getResponse (0, 1)[i] * engine.roomGain, 1e-6f) << "sample " << i;
}

TEST_F (PositionalConvolverTest, GlideCrossfadesTheOldResponseIntoTheNewOneWithEqualPower)
{
    placeAt (0, 0);
    const auto history = noise (4 * blockSize, 4);
    run (history);

    engine.glideMs = 2.0f;   // 96 samples at 48 kHz: the glide spans two blocks
    targetAt (1, 2);
    // Targeting only readies the pending slot; the crossfade starts once process runs.
    ASSERT_TRUE (engine.pendingReady);
    ASSERT_FALSE (engine.crossfading);

    const auto glideInput = noise (3 * blockSize, 5);
    const auto out = run (glideInput);

    // The active slot has heard the whole history; the new slot only the glide's input.
    auto all = history;
    all.insert (all.end(), glideInput.begin(), glideInput.end());
    // Convolved over the history and the glide input together, so its glide part starts at index
    // history.size().
    const auto oldWet = directConvolution (all, room.getResponse (0, 0), (size_t) irLength, all.size());
    const auto newWet = directConvolution (glideInput, room.getResponse (1, 2), (size_t) irLength, glideInput.size());

    // Progress per sample is 1 / (glideMs × rate / 1000) = 1/96, so it reaches 1 after 96 samples.
    const auto step = 1.0 / (2.0 * 0.001 * 48000.0);
    double progress = 0.0;

    for (size_t i = 0; i < glideInput.size(); ++i)
    {
        // Progress × π/2: the new slot takes the sine, the old the cosine, and sin² + cos² = 1
        // keeps the power; after 96 samples the old slot no longer sounds.
        const auto t = std::min (progress, 1.0) * 1.5707963267948966;
        const auto expected = (float) std::sin (t) * engine.roomGain * newWet[i]
                            + (i < 96 ? (float) std::cos (t) * engine.roomGain * oldWet[history.size() + i] : 0.0f);
        EXPECT_NEAR (out[i], expected, 2e-5f) << "sample " << i;
        progress += step;
    }

    EXPECT_FALSE (engine.crossfading);
    EXPECT_EQ (engine.currentPosition, 2);
    EXPECT_EQ (engine.currentSource, 1);
    // The distance follows the new position and source: mic 2 to source 1.
    EXPECT_FLOAT_EQ (engine.currentDistance, distanceBetween (room.micPositions[2], room.sourcePositions[1]));
}

struct GlideLengthCase
{
    double sampleRate;
    float glideMs;
    int expectedSamples;
};

class GlideLength : public PositionalConvolverTest,
                    public ::testing::WithParamInterface<GlideLengthCase>
{
};

TEST_P (GlideLength, EndsAfterTheSampleThatCompletesTheProgress)
{
    const auto c = GetParam();
    prepare (c.sampleRate, blockSize);
    placeAt (0, 0);
    engine.glideMs = c.glideMs;
    targetAt (0, 1);

    EXPECT_EQ (samplesUntilGlideEnds(), c.expectedSamples);
    EXPECT_EQ (engine.currentPosition, 1);
}

INSTANTIATE_TEST_SUITE_P (PositionalConvolver, GlideLength,
                          ::testing::Values (GlideLengthCase { 48000.0, 60.0f, 2880 },
                                             GlideLengthCase { 44100.0, 60.0f, 2647 },
                                             GlideLengthCase { 48000.0, 5.0f, 241 },
                                             GlideLengthCase { 100.0, 5.0f, 1 }));

TEST_F (PositionalConvolverTest, AGlideShorterThanASampleSwapsAtTheEndOfItsFirstBlock)
{
    // A room recorded at the processing rate, so the responses are used unresampled.
    auto spec = smallRoomSpec();
    spec.sampleRate = 100;
    room = makeLoadedBank (spec);
    prepare (100.0, blockSize);
    placeAt (0, 0);
    // 5 ms at 100 Hz is half a sample, so the progress passes 1 within sample 0, yet the swap
    // waits for the block's end.
    engine.glideMs = 5.0f;
    targetAt (0, 1);

    std::vector<float> impulse (blockSize, 0.0f);
    impulse[0] = 1.0f;
    // A second impulse at 10 shows that the new slot heard sample 0 too: out[10] holds its
    // response at both 0 and 10, and none of the old one.
    impulse[10] = 1.0f;
    const auto out = run (impulse);

    // Sample 0 carries the old response alone, the rest of the block the new one.
    EXPECT_NEAR (out[0], room.getResponse (0, 0)[0] * engine.roomGain, 1e-6f);
    EXPECT_NEAR (out[10], (room.getResponse (0, 1)[0] + room.getResponse (0, 1)[10]) * engine.roomGain, 1e-5f);
    EXPECT_FALSE (engine.crossfading);
    EXPECT_EQ (engine.currentPosition, 1);
}

TEST_F (PositionalConvolverTest, OnlyTheLastOfSeveralTargetsDuringAGlideIsLoadedAfterIt)
{
    placeAt (0, 0);
    targetAt (0, 1);
    run (noise (blockSize, 6));
    ASSERT_TRUE (engine.crossfading);

    // Targets during a glide neither restart it nor change its pending spot, which stays at
    // position 1 of source 0.
    targetAt (1, 0);
    targetAt (1, 1);
    targetAt (1, 2);
    EXPECT_EQ (engine.pendingPosition, 1);
    EXPECT_EQ (engine.pendingSource, 0);

    samplesUntilGlideEnds();
    EXPECT_EQ (engine.currentPosition, 1);

    // After the glide, update() takes up only the last queued target, source 1 at position 2.
    engine.update();
    EXPECT_TRUE (engine.pendingReady);
    EXPECT_EQ (engine.pendingPosition, 2);
    EXPECT_EQ (engine.pendingSource, 1);

    samplesUntilGlideEnds();
    EXPECT_EQ (engine.currentPosition, 2);
    EXPECT_EQ (engine.currentSource, 1);
}

TEST_F (PositionalConvolverTest, ATargetThatResolvesToTheAudibleSpotLoadsNothing)
{
    placeAt (0, 1);

    // A different point whose nearest spot is the same one.
    engine.setPositionTarget (0, 0, positionX (1) + 0.1f, positionY (1) - 0.1f);
    // Spots are 0.5 m apart, so a point 0.1 m off in x and in y still resolves to spot 1.
    engine.update();

    EXPECT_FALSE (engine.pendingReady);
    EXPECT_FALSE (engine.crossfading);
}

TEST_F (PositionalConvolverTest, ImmediatePlacementDuringAGlideEndsItWithoutACrossfade)
{
    placeAt (0, 0);
    targetAt (0, 1);
    run (noise (blockSize, 7));
    ASSERT_TRUE (engine.crossfading);

    placeAt (1, 2);
    EXPECT_FALSE (engine.crossfading);
    EXPECT_FALSE (engine.pendingReady);
    // The new response goes into slot 0 with an empty history, as the impulse below shows.
    EXPECT_EQ (engine.activeSlot, 0);

    std::vector<float> impulse (blockSize, 0.0f);
    impulse[0] = 1.0f;
    const auto out = run (impulse);

    for (int i = 0; i < irLength; ++i)
        EXPECT_NEAR (out[(size_t) i], room.getResponse (1, 2)[i] * engine.roomGain, 1e-6f);
}

TEST_F (PositionalConvolverTest, AnEmptyBlockDuringAGlideChangesNothing)
{
    placeAt (0, 0);
    targetAt (0, 1);
    run (noise (blockSize, 8));
    const auto progress = engine.crossfadeProgress;

    // Zero samples with a null pointer must not advance the glide.
    engine.process (nullptr, 0);

    EXPECT_EQ (engine.crossfadeProgress, progress);
    EXPECT_TRUE (engine.crossfading);
}

TEST_F (PositionalConvolverTest, SamplesBeyondThePreparedBlockSizeAreLeftUntouched)
{
    std::vector<float> block (2 * blockSize, 0.25f);
    engine.process (block.data(), (int) block.size());
    // Unplaced, the engine zeroes even the samples past the prepared 64.
    EXPECT_EQ (peakMagnitude (block.data(), block.size()), 0.0f) << "no response audible: all silent";

    placeAt (0, 0);
    std::fill (block.begin(), block.end(), 0.25f);
    engine.process (block.data(), (int) block.size());

    // Placed, it processes only the first 64 samples and leaves the rest as they were.
    for (size_t i = blockSize; i < block.size(); ++i)
        ASSERT_EQ (block[i], 0.25f) << "sample " << i;

    EXPECT_NE (block[0], 0.25f);
}

TEST_F (PositionalConvolverTest, NormalisationGivesEveryResponseTheSameLevel)
{
    // Without normalisation, every level gets roomGain.
    EXPECT_FLOAT_EQ (engine.gainForLevel (0.25f), engine.roomGain);

    engine.normaliseLevel = true;
    EXPECT_FLOAT_EQ (engine.gainForLevel (0.25f), 2.0f);
    // The gain is 0.5 over the level: 0.25 gives 2, and a level of 0 is taken as 1e-9, giving 5e8
    // rather than an infinity.
    EXPECT_FLOAT_EQ (engine.gainForLevel (0.0f), 0.5f / 1e-9f);

    placeAt (1, 1);
    std::vector<float> impulse (blockSize, 0.0f);
    impulse[0] = 1.0f;
    const auto out = run (impulse);

    double energy = 0.0;
    for (int i = 0; i < irLength; ++i)
        energy += (double) out[(size_t) i] * out[(size_t) i];

    // The normalised response's root energy is 0.5, the numerator of that gain.
    EXPECT_NEAR (std::sqrt (energy), 0.5, 1e-5);
}

TEST_F (PositionalConvolverTest, TogglingNormalisationDuringAGlideChangesBothGainsFromTheNextBlock)
{
    placeAt (0, 0);
    engine.glideMs = 100.0f;
    targetAt (0, 1);
    run (noise (blockSize, 9));
    ASSERT_TRUE (engine.crossfading);

    engine.normaliseLevel = true;
    std::vector<float> silence (blockSize, 0.0f);
    const auto progress = engine.crossfadeProgress;
    // Normalisation is switched mid-glide: both slots' gains follow it from this block on, and the
    // glide keeps going.
    auto out = run (silence);   // only the histories ring on

    ASSERT_TRUE (engine.crossfading);
    EXPECT_GT (engine.crossfadeProgress, progress);
    EXPECT_TRUE (hasNoNaNs (out.data(), out.size()));
    EXPECT_FLOAT_EQ (engine.gainForLevel (engine.activeLevel), 0.5f / room.getResponseLevel (0, 0));
    EXPECT_FLOAT_EQ (engine.gainForLevel (engine.pendingLevel), 0.5f / room.getResponseLevel (0, 1));
}

TEST (PositionalConvolverUnbound, IgnoresRequestsAndStaysSilent)
{
    // Never prepared, so no room is bound: placements and targets are ignored and process writes
    // zeros.
    PositionalConvolver engine;
    engine.setPositionImmediate (0, 0, 1.0f, 1.0f);
    engine.setPositionTarget (0, 0, 1.0f, 1.0f);
    engine.update();

    std::vector<float> block (32, 1.0f);
    engine.process (block.data(), (int) block.size());

    EXPECT_EQ (engine.currentPosition, -1);
    EXPECT_EQ (peakMagnitude (block.data(), block.size()), 0.0f);
    EXPECT_EQ (engine.nearestPosition (0, 1.0f, 1.0f), -1);
}
