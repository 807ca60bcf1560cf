#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halcyra
{

/** Draws the Halcyra brand mark: a room outline with a source radiating towards a
    microphone spot, above the word mark set in the title typeface. The background is
    transparent so the mark sits on the editor's dark header. */
class LogoRenderer final
{
public:
    explicit LogoRenderer (juce::Typeface::Ptr titleTypeface);

    /** An ARGB image of width x height pixels. */
    juce::Image render (int width, int height) const;

private:
    void drawMark (juce::Graphics& g, juce::Rectangle<float> area) const;
    void drawWordMark (juce::Graphics& g, juce::Rectangle<float> area) const;

    juce::Typeface::Ptr typeface;
};

} // namespace halcyra
