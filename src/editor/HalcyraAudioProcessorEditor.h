#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyra
{

class HalcyraAudioProcessor;

/** The plug-in window. Message thread only. */
class HalcyraAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit HalcyraAudioProcessorEditor (HalcyraAudioProcessor& processorToEdit);
    ~HalcyraAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    HalcyraAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalcyraAudioProcessorEditor)
};

} // namespace halcyra
