#include "FilePlayerPanel.h"

#include "HalcyraAudioProcessor.h"
#include "Theme.h"

namespace halcyra
{

FilePlayerPanel::FilePlayerPanel (HalcyraAudioProcessor& processor)
    : processorRef (processor)
{
}

FilePlayerPanel::~FilePlayerPanel() = default;

void FilePlayerPanel::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> card (bounds.getX() + 6.0f, bounds.getY() + 6.0f,
                                       juce::jmax (0.0f, bounds.getWidth() - 12.0f), juce::jmax (0.0f, bounds.getHeight() - 12.0f));
    Theme::drawCard (g, card, {});

    g.setColour (Theme::textDim);
    g.setFont (Theme::labelFont (11.0f));
    g.drawText ("SOURCE PLAYER",
                juce::Rectangle<float> (card.getX() + 12.0f, card.getY() + 6.0f, juce::jmax (0.0f, card.getWidth() - 24.0f),
                                        juce::jmax (0.0f, juce::jmin (13.0f, card.getHeight() - 12.0f))),
                juce::Justification::topLeft, true);
}

} // namespace halcyra
