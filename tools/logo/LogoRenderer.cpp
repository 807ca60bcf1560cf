/*
 * Renders the logo into a transparent ARGB image. render trims a margin, hands the top part to
 * drawMark and the rest to drawWordMark. drawMark draws a gradient rounded square with three arcs
 * fanning from a source dot towards a ringed spot. drawWordMark sets the word in the stored
 * typeface, shrunk to fit the width.
 */
#include "LogoRenderer.h"

namespace halcyra
{

namespace
{
    const juce::Colour accent     { 0xff35d0c8 };
    const juce::Colour accentDeep { 0xff2a7fd4 };
    const juce::Colour ink        { 0xffe8f1f5 };
}

LogoRenderer::LogoRenderer (juce::Typeface::Ptr titleTypeface)
    : typeface (std::move (titleTypeface))
{
}

juce::Image LogoRenderer::render (int width, int height) const
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    // The margin is 6% of the width on all four sides: 1371 x 1073 loses about 82 px per side,
    // leaving roughly 1206 x 908, of which about 600 px of height goes to the mark.
    auto area = image.getBounds().toFloat().reduced ((float) width * 0.06f);
    const auto markArea = area.removeFromTop (area.getHeight() * 0.66f);

    drawMark (g, markArea);
    drawWordMark (g, area);
    return image;
}

void LogoRenderer::drawMark (juce::Graphics& g, juce::Rectangle<float> area) const
{
    // The square is 92% of the shorter edge, which is about 552 px for the 600 px-high mark area.
    const auto side = juce::jmin (area.getWidth(), area.getHeight()) * 0.92f;
    const auto room = juce::Rectangle<float> (side, side).withCentre (area.getCentre());
    const auto stroke = side * 0.045f;

    g.setGradientFill (juce::ColourGradient (accent, room.getTopLeft(), accentDeep, room.getBottomRight(), false));
    // Insetting by half the stroke keeps the whole outline inside the square.
    g.drawRoundedRectangle (room.reduced (stroke * 0.5f), side * 0.16f, stroke);

    // The source sits low left; three wave fronts travel towards the spot at the
    // upper right, as a response travels through the room.
    const auto source = room.getRelativePoint (0.30f, 0.70f);
    const auto spot   = room.getRelativePoint (0.72f, 0.30f);
    const auto angle  = source.getAngleToPoint (spot);

    for (int i = 1; i <= 3; ++i)
    {
        // Radii step by 9.5% of the side (19.5%, 29%, 38.5%), each spanning 0.62 rad either side
        // of the aim, while alpha falls 1.0, 0.78, 0.56 outward.
        const auto radius = side * (0.10f + 0.095f * (float) i);
        juce::Path wave;
        wave.addCentredArc (source.x, source.y, radius, radius, 0.0f,
                            angle - 0.62f, angle + 0.62f, true);
        g.setColour (accent.withAlpha (1.0f - 0.22f * (float) (i - 1)));
        g.strokePath (wave, juce::PathStrokeType (stroke * 0.8f, juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    g.setColour (ink);
    const auto dot = side * 0.085f;
    g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (source));

    g.setColour (accent);
    g.drawEllipse (juce::Rectangle<float> (dot * 1.5f, dot * 1.5f).withCentre (spot), stroke * 0.7f);
    g.fillEllipse (juce::Rectangle<float> (dot * 0.55f, dot * 0.55f).withCentre (spot));
}

void LogoRenderer::drawWordMark (juce::Graphics& g, juce::Rectangle<float> area) const
{
    juce::Font font (typeface);
    font.setHeight (area.getHeight() * 0.62f);
    font.setExtraKerningFactor (0.12f);

    const juce::String word ("HALCYRA");

    // Scale the word down if the typeface sets it wider than the logo.
    const auto natural = font.getStringWidthFloat (word);

    // Height scales by the width ratio: a 1300 px word in a 1200 px area shrinks to 1200/1300 of
    // its height.
    if (natural > area.getWidth())
        font.setHeight (font.getHeight() * area.getWidth() / natural);

    g.setFont (font);
    g.setGradientFill (juce::ColourGradient (ink, area.getTopLeft(), accent, area.getBottomRight(), false));
    g.drawText (word, area, juce::Justification::centred, false);
}

} // namespace halcyra
