/*
 * Checks the processor's parameters as a host sees them: their order, IDs, names, default text,
 * labels and version hint, then the source letters, the glide's skewed range, which values snap to
 * a step, and the height choices.
 */
#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"

#include <gtest/gtest.h>

using namespace halcyra;

namespace
{
    struct ParameterCase
    {
        const char* id;
        const char* name;
        const char* defaultText;
        const char* label;
    };

    // Rows in the order getParameters must return them; row i is compared with parameter i.
    const ParameterCase parameterCases[] = {
        { ParameterIds::micX,        "Mic X",           "0.5000000", "" },
        { ParameterIds::micY,        "Mic Y",           "0.5000000", "" },
        { ParameterIds::height,      "Mic Height",      "Mid",  "" },
        { ParameterIds::source,      "Source",          "A",    "" },
        { ParameterIds::mix,         "Mix",             "100.0", "%" },
        { ParameterIds::outputTrim,  "Output",          "0.0",  "dB" },
        { ParameterIds::normalise,   "Normalise Level", "Off",  "" },
        { ParameterIds::crossfadeMs, "Move Glide",      "60", "ms" },
    };

    class ParameterLayoutTest : public ::testing::Test
    {
    protected:
        juce::RangedAudioParameter& parameter (const char* id)
        {
            // The id must be one the processor's parameter tree holds, as the result is
            // dereferenced directly.
            return *processor.parameters.getParameter (id);
        }

        HalcyraAudioProcessor processor;
    };
}

TEST_F (ParameterLayoutTest, ListsTheEightParametersInHostOrderWithTheirDefaults)
{
    const auto& all = processor.getParameters();
    ASSERT_EQ (all.size(), (int) std::size (parameterCases));

    for (int i = 0; i < all.size(); ++i)
    {
        const auto& expected = parameterCases[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected.id);
        EXPECT_EQ (p->getName (64), expected.name);
        EXPECT_EQ (p->getCurrentValueAsText(), expected.defaultText) << expected.id;
        EXPECT_EQ (p->getLabel(), expected.label) << expected.id;
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
    }
}

TEST_F (ParameterLayoutTest, SourceShowsLettersAtBothEnds)
{
    auto& source = parameter (ParameterIds::source);
    // Source values 0 and 7 are its two ends, shown as the letters A and H.
    EXPECT_EQ (source.getText (source.convertTo0to1 (0.0f), 8), "A");
    EXPECT_EQ (source.getText (source.convertTo0to1 (7.0f), 8), "H");
}

TEST_F (ParameterLayoutTest, MoveGlideGivesShortGlidesMoreTravel)
{
    auto& glide = parameter (ParameterIds::crossfadeMs);
    // A range of 5 to 400 ms whose midpoint sits at 75 ms, not the linear 202.5, so the short
    // glides get more of the control's travel; the default 60 ms sits near 0.454.
    EXPECT_FLOAT_EQ (glide.convertFrom0to1 (0.5f), 75.0f);
    EXPECT_NEAR (glide.convertTo0to1 (60.0f), 0.454f, 0.001f);
    EXPECT_FLOAT_EQ (glide.convertFrom0to1 (0.0f), 5.0f);
    EXPECT_FLOAT_EQ (glide.convertFrom0to1 (1.0f), 400.0f);
}

TEST_F (ParameterLayoutTest, SnapsMixTrimAndGlideButNotTheMicrophone)
{
    struct SnapCase { const char* id; float value; float snapped; };

    for (const auto c : { SnapCase { ParameterIds::mix, 42.37f, 42.4f },
                          SnapCase { ParameterIds::outputTrim, -3.04f, -3.0f },
                          SnapCase { ParameterIds::crossfadeMs, 60.4f, 60.0f },
                          SnapCase { ParameterIds::micX, 0.123456f, 0.123456f },
                          SnapCase { ParameterIds::micY, 0.654321f, 0.654321f } })
    {
        auto& p = parameter (c.id);
        // A round trip through the normalised value applies each range's step: mix 42.37 gives
        // 42.4, trim -3.04 gives -3.0, glide 60.4 gives 60; the mic coordinates come back as they
        // were set.
        EXPECT_NEAR (p.convertFrom0to1 (p.convertTo0to1 (c.value)), c.snapped, 1e-4f) << c.id;
    }
}

TEST_F (ParameterLayoutTest, HeightOffersThreeLayers)
{
    auto* height = dynamic_cast<juce::AudioParameterChoice*> (&parameter (ParameterIds::height));
    ASSERT_NE (height, nullptr);
    EXPECT_EQ (height->choices, juce::StringArray ({ "Low", "Mid", "High" }));
    // Index 1, Mid, is the default, as the first test's default text shows.
    EXPECT_EQ (height->getIndex(), 1);
}
