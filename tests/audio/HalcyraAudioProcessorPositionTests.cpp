/*
 * Tests room selection and microphone placement in HalcyraAudioProcessor. A RoomFolder adds bank
 * files that the processor's catalogue lists after the built-in room at index 0. The tests cover
 * how selectRoom clamps indices, writes "roomId" and adjusts the source parameter, and how a
 * broken bank or a missing room is handled. They also check how parameter changes reach the
 * engine. Most changes take effect at the next timerCallback, which either sets a pending position
 * that processing then glides to, or updates normalisation. selectRoom places the new room at once
 * and drops any glide.
 */
#include "AudioChecks.h"
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "ProcessorTestSupport.h"
#include "RoomFolder.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    // Two folder rooms beside the built-in one: "three" with three sources and a
    // spot at each corner of its box, "corners" likewise with seven sources.
    TestBankSpec cornerRoom (int sources)
    {
        // The box values and mic spots imply the order xMin, xMax, yMin, yMax. The positions are
        // then 0 (xMin, yMin), 1 (xMax, yMin), 2 (xMin, yMax) and 3 (xMax, yMax), all at height 1.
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
        // The bank files are written before the processor is built, because the tests then look
        // them up in its catalogue.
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
        // The indexes stay -1 if an id is not found, and tests assert they are above 0, since
        // index 0 is the built-in room.
        int threeIndex = -1, sevenIndex = -1;
    };
}

// 1000 clamps to the last entry and -5 clamps to 0. Reselecting the room already current, 0 here,
// must not write "roomId" again.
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

// Source value 5 is "F" (A = 0). A three-source room allows only up to index 2, "C", so the
// parameter itself is lowered. "B" already fits and is kept.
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

// Out-of-range values are left in the parameters but clamped when the engine uses them. "H" stays
// as text while the engine uses source 6, the last of A to G.
TEST_F (FolderRoomTest, ParametersAreClampedWhereTheyAreUsed)
{
    processor->prepareToPlay (rate, blockSize);
    processor->selectRoom (sevenIndex);

    setParameter (*processor, ParameterIds::source, 7.0f);   // "H" in a room with A to G
    setParameter (*processor, ParameterIds::height, 2.0f);   // "High" in a room with one layer
    setParameter (*processor, ParameterIds::micX, 1.0f);
    setParameter (*processor, ParameterIds::micY, 0.0f);

    {
        // updateEnginePosition is called directly here, so the test takes engineLock itself, as
        // the call needs.
        const juce::ScopedLock lock (processor->engineLock);
        processor->updateEnginePosition (true);
    }

    EXPECT_EQ (processor->engine.currentSource, 6);
    EXPECT_EQ (processor->engine.currentPosition, 1) << "micX 1, micY 0 is the box corner (xMax, yMin)";
    EXPECT_EQ (processor->parameters.getParameter (ParameterIds::source)->getCurrentValueAsText(), "H");

    setParameter (*processor, ParameterIds::micX, 0.0f);
    setParameter (*processor, ParameterIds::micY, 1.0f);
    // A move reached through the timer becomes pendingPosition rather than currentPosition, so it
    // is applied by a later glide.
    processor->timerCallback();
    EXPECT_EQ (processor->engine.pendingPosition, 2) << "micX 0, micY 1 is (xMin, yMax)";
}

// micX 0.1 maps to 1 + 0.1 × (5 − 1) = 1.4 in the default room. The expected 3.0 equals 2 + 0.5 ×
// (4 − 2), the middle of the new box's y range. selectRoom must place the new room at the nearest
// spot to that point straight away.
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

// When the microphone has not moved, ticks must not queue a load, and the processor's active index
// and distance stay equal to the engine's.
TEST_F (FolderRoomTest, ARestingMicrophoneLoadsNothingOnTimerTicks)
{
    processor->prepareToPlay (rate, blockSize);

    for (int tick = 0; tick < 3; ++tick)
        processor->timerCallback();

    EXPECT_FALSE (processor->engine.pendingReady);
    EXPECT_EQ (processor->activePositionIndex, processor->engine.currentPosition.load());
    EXPECT_FLOAT_EQ (processor->activeDistance, processor->engine.currentDistance.load());
}

// A fresh processor is built so that its catalogue lists the broken file. The load error is
// recorded on the catalogue entry, and the room index and saved "roomId" stay unchanged.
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

// The saved state names "gone", whose bank is damaged before it is restored, so no room loads.
// With a mono input the output's first channel must equal the input exactly despite mix 30 and
// trim −12, the second must be silent, and the tail must be 0.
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

// Both processors get the same parameters and ticks, so they differ only in normalise. Turning
// normalise on or off changes nothing until the next tick. After a tick the output scales by
// referenceLevel / responseLevel.
TEST (PositionFeed, NormaliseReachesTheAudioAtTheNextTick)
{
    HalcyraAudioProcessor plain, normalised;

    for (auto* p : { &plain, &normalised })
    {
        // A corner spot, whose response level stands well apart from the room's reference.
        setParameter (*p, ParameterIds::micX, 0.0f);
        setParameter (*p, ParameterIds::micY, 0.0f);
        p->prepareToPlay (rate, blockSize);
    }

    // The placed response's own level against the room's reference level decides how
    // much louder or quieter normalisation makes it.
    const auto& room = *normalised.currentRoom.load();
    const auto ratio = room.referenceLevel / room.getResponseLevel (normalised.engine.currentSource, normalised.engine.currentPosition);
    // The ratio must differ from 1 by more than 5%, or the test could not tell normalised output
    // from plain output.
    ASSERT_GT (std::abs (ratio - 1.0f), 0.05f);

    auto expectLevelRatio = [&] (unsigned seed, float expected)
    {
        auto reference = noiseBuffer (2, blockSize, seed);
        auto heard = reference;
        process (plain, reference);
        process (normalised, heard);

        const auto peak = peakMagnitude (reference.getReadPointer (0), blockSize);

        for (int i = 0; i < blockSize; ++i)
            ASSERT_NEAR (heard.getSample (0, i), reference.getSample (0, i) * expected, 1e-5f * peak * expected) << "sample " << i;
    };

    setParameter (normalised, ParameterIds::normalise, 1.0f);
    expectLevelRatio (1, 1.0f);

    for (auto* p : { &plain, &normalised })
        p->timerCallback();

    expectLevelRatio (2, ratio);

    setParameter (normalised, ParameterIds::normalise, 0.0f);
    normalised.timerCallback();
    expectLevelRatio (3, 1.0f);
}

// micX alternates between 0.9 and 0.1, so every tick makes a real move. The glide length is read
// when the tick queues it, and blocks are counted until neither a pending load nor a crossfade
// remains, up to one second. For example, 150 ms at 48 kHz should take about 7200 samples, within
// one 64-sample block.
TEST (PositionFeed, AGlideLastsWhatTheGlideParameterSaidAtTheTickThatStartedIt)
{
    constexpr int glideBlock = 64;
    HalcyraAudioProcessor p;
    p.prepareToPlay (rate, glideBlock);

    auto micX = 0.1f;

    for (const auto glideMs : { 20.0f, 150.0f, 5.0f, 400.0f })
    {
        setParameter (p, ParameterIds::crossfadeMs, glideMs);
        micX = 1.0f - micX;
        setParameter (p, ParameterIds::micX, micX);
        p.timerCallback();
        ASSERT_TRUE (p.engine.pendingReady) << glideMs << " ms";

        int samples = 0;

        while ((p.engine.pendingReady || p.engine.crossfading) && samples < (int) rate)
        {
            auto buffer = noiseBuffer (2, glideBlock, (unsigned) samples);
            process (p, buffer);
            samples += glideBlock;
        }

        // The glide ends in the block that reaches its length.
        EXPECT_NEAR ((float) samples, glideMs * 0.001f * (float) rate, (float) glideBlock) << glideMs << " ms";
    }
}
