#include "HalcyraAudioProcessorEditor.h"

#include "HalcyraAudioProcessor.h"

namespace halcyra
{

HalcyraAudioProcessorEditor::HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      roomView (processorToEdit),
      shownRoom (&processorToEdit.getCurrentRoomOrEmpty())
{
    addAndMakeVisible (roomView);
    setSize (884, 606);
    startTimerHz (30);
}

HalcyraAudioProcessorEditor::~HalcyraAudioProcessorEditor() = default;

void HalcyraAudioProcessorEditor::resized()
{
    roomView.setBounds (getLocalBounds());
}

void HalcyraAudioProcessorEditor::timerCallback()
{
    const auto* room = &processor.getCurrentRoomOrEmpty();

    if (room != shownRoom)
    {
        shownRoom = room;
        roomView.updateWorldBounds();
    }

    roomView.repaint();
}

} // namespace halcyra
