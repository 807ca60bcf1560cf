#include "Theme.h"

#include <BinaryData.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace halcyra::Theme
{

namespace
{
    constexpr float cardCorner = 8.0f;
    constexpr float cardTitleInset = 14.0f;
    constexpr float cardTitleHeight = 26.0f;

    // JUCE's FreeType typeface dereferences a face FreeType could not open, so the bytes
    // are tried here first: only what FreeType reads as a font reaches JUCE.
    bool isReadableFont (const void* data, size_t size)
    {
        FT_Library library = nullptr;

        if (FT_Init_FreeType (&library) != 0)
            return false;

        FT_Face face = nullptr;
        const auto readable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

        if (readable)
            FT_Done_Face (face);

        FT_Done_FreeType (library);
        return readable;
    }
}

EmbeddedTypefaces::EmbeddedTypefaces()
{
    titleTypeface = loadEmbeddedTypeface (BinaryData::OrbitronBold_ttf, (size_t) BinaryData::OrbitronBold_ttfSize);
    labelTypeface = loadEmbeddedTypeface (BinaryData::RajdhaniSemiBold_ttf, (size_t) BinaryData::RajdhaniSemiBold_ttfSize);
    monoTypeface = loadEmbeddedTypeface (BinaryData::IBMPlexMonoRegular_ttf, (size_t) BinaryData::IBMPlexMonoRegular_ttfSize);
}

const EmbeddedTypefaces& getEmbeddedTypefaces()
{
    // Parsed once per process and shared by every editor window: the label font's file
    // alone is some 360 kB.
    static const EmbeddedTypefaces typefaces;
    return typefaces;
}

juce::Typeface::Ptr loadEmbeddedTypeface (const void* data, size_t size)
{
    if (data == nullptr || ! isReadableFont (data, size))
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, size);
}

juce::Font makeFont (const juce::Typeface::Ptr& typeface, float height,
                     const juce::String& fallbackName, bool bold)
{
    if (typeface != nullptr)
        return juce::Font (typeface).withHeight (height);

    return juce::Font (fallbackName, height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font titleFont (float height)
{
    return makeFont (getEmbeddedTypefaces().titleTypeface, height, "Arial", true);
}

juce::Font labelFont (float height)
{
    return makeFont (getEmbeddedTypefaces().labelTypeface, height, "Arial", true);
}

juce::Font monoFont (float height)
{
    return makeFont (getEmbeddedTypefaces().monoTypeface, height, "Consolas", false);
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title)
{
    g.setColour (panel);
    g.fillRoundedRectangle (area, cardCorner);

    // The rim's one-pixel line sits on the pixel centres just inside the card.
    g.setColour (separator);
    g.drawRoundedRectangle (area.reduced (0.5f), cardCorner, 1.0f);

    if (title.isEmpty())
        return;

    g.setColour (textDim);
    g.setFont (labelFont (15.0f));

    const auto whole = area.toNearestInt();
    const juce::Rectangle<int> titleArea (whole.getX() + (int) cardTitleInset, whole.getY(),
                                          juce::jmax (0, whole.getWidth() - (int) cardTitleInset),
                                          juce::jmin ((int) cardTitleHeight, whole.getHeight()));
    g.drawText (title.toUpperCase(), titleArea, juce::Justification::centredLeft, true);
}

} // namespace halcyra::Theme
