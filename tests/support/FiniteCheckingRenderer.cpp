/*
 * A software renderer that inspects the geometry of each drawing call before forwarding it
 * unchanged to the base class, so images come out as usual. Any call carrying a NaN or infinity
 * adds its name to nonFiniteCalls, which a test reads afterwards.
 */
#include "FiniteCheckingRenderer.h"

#include <cmath>

namespace halcyra::test
{

FiniteCheckingRenderer::FiniteCheckingRenderer (const juce::Image& target)
    : juce::LowLevelGraphicsSoftwareRenderer (target)
{
}

// Adds the call's name at most once per invocation, stopping at the first non-finite value;
// separate calls each add their own entry, so names can repeat.
void FiniteCheckingRenderer::check (const char* call, std::initializer_list<float> values)
{
    for (auto v : values)
    {
        if (! std::isfinite (v))
        {
            nonFiniteCalls.add (call);
            return;
        }
    }
}

void FiniteCheckingRenderer::check (const char* call, const juce::AffineTransform& t)
{
    // All six matrix entries, translation included, are checked.
    check (call, { t.mat00, t.mat01, t.mat02, t.mat10, t.mat11, t.mat12 });
}

void FiniteCheckingRenderer::fillRect (const juce::Rectangle<float>& r)
{
    check ("fillRect", { r.getX(), r.getY(), r.getWidth(), r.getHeight() });
    juce::LowLevelGraphicsSoftwareRenderer::fillRect (r);
}

void FiniteCheckingRenderer::fillRectList (const juce::RectangleList<float>& list)
{
    // Each rectangle is checked on its own, so a list with two bad rectangles records the name
    // twice.
    for (const auto& r : list)
        check ("fillRectList", { r.getX(), r.getY(), r.getWidth(), r.getHeight() });

    juce::LowLevelGraphicsSoftwareRenderer::fillRectList (list);
}

void FiniteCheckingRenderer::fillPath (const juce::Path& path, const juce::AffineTransform& t)
{
    // Only the path's bounding box is checked, not each of its points.
    const auto bounds = path.getBounds();
    check ("fillPath", { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
    check ("fillPath", t);
    juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, t);
}

void FiniteCheckingRenderer::clipToPath (const juce::Path& path, const juce::AffineTransform& t)
{
    const auto bounds = path.getBounds();
    check ("clipToPath", { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() });
    check ("clipToPath", t);
    juce::LowLevelGraphicsSoftwareRenderer::clipToPath (path, t);
}

void FiniteCheckingRenderer::drawGlyph (int glyphNumber, const juce::AffineTransform& t)
{
    check ("drawGlyph", t);
    juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
}

void FiniteCheckingRenderer::drawLine (const juce::Line<float>& line)
{
    check ("drawLine", { line.getStartX(), line.getStartY(), line.getEndX(), line.getEndY() });
    juce::LowLevelGraphicsSoftwareRenderer::drawLine (line);
}

void FiniteCheckingRenderer::setFill (const juce::FillType& fill)
{
    // Gradient end points exist only for gradient fills, while the transform is checked for every
    // fill type.
    if (fill.isGradient())
        check ("setFill", { fill.gradient->point1.x, fill.gradient->point1.y,
                            fill.gradient->point2.x, fill.gradient->point2.y });

    check ("setFill", fill.transform);
    juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
}

} // namespace halcyra::test
