#pragma once

#include "RoomView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyra
{

class HalcyraAudioProcessor;
struct RoomBank;

/** The plug-in window: the room view over its whole area, repainted 30 times a second
    and told when the processor plays another room. Message thread only. */
class HalcyraAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                          private juce::Timer
{
public:
    explicit HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit);
    ~HalcyraAudioProcessorEditor() override;

    void resized() override;

    RoomView& getRoomView() noexcept { return roomView; }

private:
    void timerCallback() override;

    HalcyraAudioProcessor& processor;
    RoomView roomView;
    const RoomBank* shownRoom = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyraAudioProcessorEditor)
};

} // namespace halcyra
