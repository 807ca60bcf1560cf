#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace halcyra
{

class HalcyraAudioProcessor;

/** The standalone app's source player: a card along the bottom of the editor window.
    The editor constructs it in every wrapper but shows it only in the standalone app.
    Message thread only. */
class FilePlayerPanel final : public juce::Component
{
public:
    explicit FilePlayerPanel (HalcyraAudioProcessor& processor);
    ~FilePlayerPanel() override;

    void paint (juce::Graphics&) override;

private:
    HalcyraAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilePlayerPanel)
};

} // namespace halcyra
