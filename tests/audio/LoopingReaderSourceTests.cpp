/*
 * Checks how a looping reader source fills blocks from a file of three samples or of none, with
 * looping on and off. Each block is read into a larger buffer whose guard samples catch any write
 * outside the asked region, and the tests trace the read position from block to block.
 */
#include "AudioFiles.h"
#include "LoopingReaderSource.h"
#include "ProcessorTestSupport.h"
#include "SourceAudioFormat.h"

#include <gtest/gtest.h>

using namespace halcyra;
using namespace halcyra::test;

namespace
{
    /** A looping source over a mono float file holding exactly samples. */
    std::unique_ptr<LoopingReaderSource> sourceOf (const std::vector<float>& samples)
    {
        const auto bytes = handMadeWav ({ 3, 1, 48000, 32 }, floatBytes (samples));
        // The stream keeps its own copy of the bytes, so it outlives the local vector.
        auto* reader = SourceAudioFormat().createReaderFor (new juce::MemoryInputStream (bytes.data(), bytes.size(), true), true);
        EXPECT_NE (reader, nullptr);
        // On a null reader the check above has already failed; returning null lets the caller's
        // ASSERT stop the test.
        return reader != nullptr ? std::make_unique<LoopingReaderSource> (reader, true) : nullptr;
    }

    /** The next numSamples samples of the source's left channel, read into a block
        that held stale audio, as the read-ahead buffer does. */
    std::vector<float> nextBlock (juce::AudioSource& source, int numSamples)
    {
        juce::AudioBuffer<float> block (2, numSamples + 2);
        // A new AudioBuffer's memory is not cleared, so this zeroes it; channel 1 stays at zero.
        block.applyGain (0.0f);

        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (0, i, 9.0f);

        // The region starts at 1, between the two guard samples set to 9.
        source.getNextAudioBlock (juce::AudioSourceChannelInfo (&block, 1, numSamples));
        EXPECT_EQ (block.getSample (0, 0), 9.0f) << "wrote before its region";
        EXPECT_EQ (block.getSample (0, numSamples + 1), 9.0f) << "wrote past its region";
        return { block.getReadPointer (0, 1), block.getReadPointer (0, 1) + numSamples };
    }
}

TEST (LoopingReaderSource, FillsEveryBlockWithTheLoopHoweverShortTheFile)
{
    const auto source = sourceOf ({ 0.1f, 0.2f, 0.3f });
    ASSERT_NE (source, nullptr);
    source->setLooping (true);
    // Traced: from index 2 the 8 samples wrap twice and stop after index 0, so the next read is at
    // (2 + 8) mod 3 = 1; a wrap lands on 0, never on 3.
    source->setNextReadPosition (2);

    EXPECT_EQ (nextBlock (*source, 8), (std::vector<float> { 0.3f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.1f }));
    EXPECT_EQ (source->getNextReadPosition(), 1);
    EXPECT_EQ (nextBlock (*source, 2), (std::vector<float> { 0.2f, 0.3f }));
    EXPECT_EQ (nextBlock (*source, 3), (std::vector<float> { 0.1f, 0.2f, 0.3f }));
    EXPECT_EQ (source->getNextReadPosition(), 0);
}

TEST (LoopingReaderSource, WithoutTheLoopPlaysOnceThenSilence)
{
    const auto source = sourceOf ({ 0.1f, 0.2f, 0.3f });
    ASSERT_NE (source, nullptr);

    EXPECT_EQ (nextBlock (*source, 5), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.0f, 0.0f }));
    EXPECT_EQ (nextBlock (*source, 2), (std::vector<float> { 0.0f, 0.0f }));
}

// The same source runs once, then looping; a length of 0 must give zeros either way.
TEST (LoopingReaderSource, AFileOfNoLengthIsSilenceLoopingOrNot)
{
    const auto source = sourceOf ({});
    ASSERT_NE (source, nullptr);

    for (const auto looping : { false, true })
    {
        source->setLooping (looping);
        EXPECT_EQ (nextBlock (*source, 4), std::vector<float> (4, 0.0f)) << (looping ? "looping" : "once");
    }
}
