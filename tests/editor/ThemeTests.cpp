/*
 * Tests the editor theme: the fixed palette, the embedded typefaces and the card drawing helper.
 * The typefaces are loaded from binary data into one shared set that is built once, even when
 * first requested from several threads. Every font factory hands out that set's faces and falls
 * back to a named face when one is missing. Cards are drawn into transparent software images, and
 * the pixels are inspected for the panel fill, the separator rim, the title and anything drawn
 * outside the given area.
 */
#include "EditorTestSupport.h"
#include "Theme.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <thread>

using namespace halcyra;
using namespace halcyra::test;

TEST (Theme, PaletteHoldsItsElevenOpaqueColours)
{
    // Each colour is compared as packed ARGB, so alpha is checked too; every entry has full alpha.
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        { Theme::background, 0xff0b0e13 }, { Theme::panel, 0xff11161e },   { Theme::surface, 0xff171d27 },
        { Theme::surfaceRaised, 0xff1f2833 }, { Theme::outline, 0xff2b3543 }, { Theme::separator, 0xff2b3543 },
        { Theme::text, 0xffe7ecf3 },       { Theme::textDim, 0xff8a94a2 }, { Theme::accent, 0xff3f9dff },
        { Theme::track, 0xff2a4d6d },      { Theme::sourceColour, 0xffe8843a },
    };

    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (Theme, FontsUseTheEmbeddedFacesAtTheRequestedHeight)
{
    const auto& faces = Theme::getEmbeddedTypefaces();
    ASSERT_NE (faces.titleTypeface, nullptr);
    ASSERT_NE (faces.labelTypeface, nullptr);
    ASSERT_NE (faces.monoTypeface, nullptr);

    struct Case { juce::Font font; juce::Typeface::Ptr face; const char* family; float height; };
    const Case cases[] = {
        { Theme::titleFont (22.0f), faces.titleTypeface, "Orbitron", 22.0f },
        { Theme::labelFont (13.0f), faces.labelTypeface, "Rajdhani", 13.0f },
        { Theme::monoFont (11.5f),  faces.monoTypeface,  "IBM Plex Mono", 11.5f },
    };

    for (const auto& c : cases)
    {
        // Comparing the typeface pointer, not only the name, shows that the font holds the
        // embedded face itself.
        EXPECT_EQ (c.font.getTypefacePtr(), c.face) << c.family;
        EXPECT_EQ (c.font.getTypefaceName(), c.family);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height) << c.family;
        // The glyphs really come from the face: text has a width.
        EXPECT_GT (c.font.getStringWidthFloat ("Halcyra"), 0.0f) << c.family;
    }
}

TEST (Theme, TypefacesAreMadeOnceAndShared)
{
    const auto& first = Theme::getEmbeddedTypefaces();
    const auto& second = Theme::getEmbeddedTypefaces();
    // Both calls return the same object, so the set is built once and kept for later calls.
    EXPECT_EQ (&first, &second);

    // The label face is the embedded Rajdhani SemiBold, not a face found by name.
    const auto* face = first.labelTypeface.get();
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Rajdhani");
    EXPECT_EQ (face->getStyle(), "SemiBold");

    // The count is taken before any font exists, so the difference below counts only the fonts
    // made here.
    const auto references = face->getReferenceCount();

    {
        // Every font shares the one face and holds a reference of its own to it.
        const auto small = Theme::labelFont (13.0f);
        const auto large = Theme::labelFont (20.0f);
        EXPECT_EQ (small.getTypefacePtr().get(), face);
        EXPECT_EQ (large.getTypefacePtr().get(), face);
        EXPECT_EQ (face->getReferenceCount(), references + 2);
    }

    // And gives it back: the set's own reference is all that keeps the face.
    EXPECT_EQ (face->getReferenceCount(), references);
}

TEST (Theme, FirstRequestsFromManyThreadsShareOneSet)
{
    // Eight threads each record the address they were given; every address must match the one
    // returned afterwards on this thread.
    std::vector<const Theme::EmbeddedTypefaces*> seen (8, nullptr);
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] { seen[i] = &Theme::getEmbeddedTypefaces(); });

    for (auto& t : threads)
        t.join();

    for (const auto* s : seen)
        EXPECT_EQ (s, &Theme::getEmbeddedTypefaces());
}

TEST (Theme, AMissingTypefaceFallsBackToItsNamedFaceAlone)
{
    const juce::Typeface::Ptr missing;

    // A null typeface gives a font built from the fallback name, keeping the bold flag and height.
    const auto label = Theme::makeFont (missing, 13.0f, "Arial", true);
    EXPECT_EQ (label.getTypefaceName(), "Arial");
    EXPECT_TRUE (label.isBold());
    EXPECT_FLOAT_EQ (label.getHeight(), 13.0f);

    const auto mono = Theme::makeFont (missing, 12.0f, "Consolas", false);
    EXPECT_EQ (mono.getTypefaceName(), "Consolas");
    EXPECT_FALSE (mono.isBold());

    // The other fonts keep their embedded faces.
    EXPECT_EQ (Theme::titleFont (13.0f).getTypefacePtr(), Theme::getEmbeddedTypefaces().titleTypeface);
}

TEST (Theme, BoldIsIgnoredForAnEmbeddedFace)
{
    const auto& face = Theme::getEmbeddedTypefaces().monoTypeface;
    // With an embedded face the bold flag makes no difference, so the two fonts compare equal.
    EXPECT_TRUE (Theme::makeFont (face, 14.0f, "Consolas", true) == Theme::makeFont (face, 14.0f, "Consolas", false));
}

TEST (Theme, BytesThatAreNotAFontMakeNoTypeface)
{
    // A null pointer with a non-zero size is rejected rather than read.
    EXPECT_EQ (Theme::loadEmbeddedTypeface (nullptr, 100), nullptr);

    const char garbage[] = "definitely not a TrueType file";
    EXPECT_EQ (Theme::loadEmbeddedTypeface (garbage, sizeof (garbage)), nullptr);

    // Half a real font file is no font either.
    EXPECT_EQ (Theme::loadEmbeddedTypeface (BinaryData::RajdhaniSemiBold_ttf, 64), nullptr);

    EXPECT_NE (Theme::loadEmbeddedTypeface (BinaryData::RajdhaniSemiBold_ttf, (size_t) BinaryData::RajdhaniSemiBold_ttfSize), nullptr);
}

//==============================================================================
namespace
{
    juce::Image drawCardImage (juce::Rectangle<float> area, const juce::String& title, int width = 240, int height = 120)
    {
        // The image is cleared to transparent, so any pixel with alpha came from drawCard.
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        Theme::drawCard (g, area, title);
        return image;
    }

    // Scans the half-open rectangle and stops at the first pixel that is not exactly the given
    // colour.
    bool anyPixelDiffersFrom (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y) != colour)
                    return true;

        return false;
    }

    // Any pixel outside the area with non-zero alpha counts as drawing past the card.
    bool anythingOutside (const juce::Image& image, juce::Rectangle<int> area)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }
}

TEST (Theme, ACardIsAPanelWithASeparatorRim)
{
    const auto image = drawCardImage ({ 10.0f, 10.0f, 200.0f, 80.0f }, {});

    // A tolerance of 0 demands exact colours. The rim shows at the left column (x = 10) and the
    // bottom row (y = 89, the last row of the card).
    EXPECT_TRUE (coloursNear (image.getPixelAt (110, 60), Theme::panel, 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 50), Theme::separator, 0));
    EXPECT_TRUE (coloursNear (image.getPixelAt (110, 89), Theme::separator, 0));
    // No title: nothing but the panel along the top.
    EXPECT_FALSE (anyPixelDiffersFrom (image, { 24, 12, 180, 24 }, Theme::panel));
    EXPECT_FALSE (anythingOutside (image, { 10, 10, 200, 80 }));
}

TEST (Theme, ACardTitleIsDrawnInUpperCaseInTheTopBand)
{
    const juce::Rectangle<float> card (10.0f, 10.0f, 200.0f, 80.0f);
    // Two titles that differ only in case must give identical images, which holds if the title is
    // drawn in upper case.
    const auto lower = drawCardImage (card, "monitor");
    const auto upper = drawCardImage (card, "MONITOR");

    EXPECT_TRUE (anyPixelDiffersFrom (lower, { 24, 12, 120, 22 }, Theme::panel));

    bool same = true;

    for (int y = 0; y < 120 && same; ++y)
        for (int x = 0; x < 240 && same; ++x)
            same = lower.getPixelAt (x, y) == upper.getPixelAt (x, y);

    EXPECT_TRUE (same);

    // The text is textDim, left in the first 26 pixels, and 14 pixels in from the left.
    bool sawTextDim = false;

    // The title is told apart from the panel by a pixel that is exactly textDim somewhere in rows
    // 11 to 35.
    for (int y = 11; y < 36; ++y)
        for (int x = 24; x < 120; ++x)
            sawTextDim = sawTextDim || lower.getPixelAt (x, y) == Theme::textDim;

    EXPECT_TRUE (sawTextDim);
    // Left of the title's inset, and below row 37, the card is plain panel, so the text stays in
    // its band.
    EXPECT_FALSE (anyPixelDiffersFrom (lower, { 12, 20, 12, 60 }, Theme::panel));
    EXPECT_FALSE (anyPixelDiffersFrom (lower, { 20, 37, 180, 45 }, Theme::panel));
}

TEST (Theme, TinyCardsStayInsideTheirArea)
{
    const juce::Rectangle<float> cards[] = {
        { 20.0f, 20.0f, 0.5f, 0.5f },    // less than a pixel: the rim has no size
        { 20.0f, 20.0f, 12.0f, 40.0f },  // narrower than the title's inset
        { 20.0f, 20.0f, 120.0f, 12.0f }, // lower than the title band
        { 20.0f, 20.0f, 0.0f, 0.0f },
    };

    for (const auto& card : cards)
    {
        const auto image = drawCardImage (card, "Source Player");
        // The drawing must stay within the integer pixels covering each card, even when the card
        // is smaller than the rim, the title inset or the title band.
        EXPECT_FALSE (anythingOutside (image, card.getSmallestIntegerContainer())) << card.toString();
    }
}
