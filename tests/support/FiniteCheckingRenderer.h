#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halcyra::test
{

/** JUCE's software renderer, drawing into an image, that notes every coordinate handed
    to it that is not finite (a NaN or an infinity from a division by zero upstream),
    before it draws as usual. */
class FiniteCheckingRenderer final : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit FiniteCheckingRenderer (const juce::Image& target);

    void fillRect (const juce::Rectangle<float>&) override;
    void fillRectList (const juce::RectangleList<float>&) override;
    void fillPath (const juce::Path&, const juce::AffineTransform&) override;
    void clipToPath (const juce::Path&, const juce::AffineTransform&) override;
    void drawGlyph (int glyphNumber, const juce::AffineTransform&) override;
    void drawLine (const juce::Line<float>&) override;
    void setFill (const juce::FillType&) override;
    using juce::LowLevelGraphicsSoftwareRenderer::fillRect;

    /** Each call that carried a value that was not finite, by name. */
    juce::StringArray nonFiniteCalls;

private:
    void check (const char* call, std::initializer_list<float> values);
    void check (const char* call, const juce::AffineTransform&);
};

} // namespace halcyra::test
