#include "HalcyraAudioProcessorEditor.h"

#include "HalcyraAudioProcessor.h"

namespace halcyra
{

HalcyraAudioProcessorEditor::HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit)
{
    setSize (820, 560);
}

HalcyraAudioProcessorEditor::~HalcyraAudioProcessorEditor() = default;

void HalcyraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101418));
    g.setColour (juce::Colours::white);
    g.setFont (22.0f);
    g.drawText (processor.getRoomLabel(), getLocalBounds(), juce::Justification::centred);
}

} // namespace halcyra
