#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

namespace halcyra::test
{

/** Records what a host hears from a processor's parameters, in order, as texts:
    "begin micX", "micX=0.5" (the normalised value, as written), "end micX". */
class ParameterRecorder final : public juce::AudioProcessorListener
{
public:
    explicit ParameterRecorder (juce::AudioProcessor& processorToWatch);
    ~ParameterRecorder() override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    /** The events without the values: "begin micX", "micX", "end micX". */
    std::vector<std::string> eventNames() const;

    /** The last value written to a parameter, or -1 when none was. */
    float lastValue (const std::string& parameterId) const;

    std::vector<std::string> events;

private:
    std::string idOf (int index) const;

    juce::AudioProcessor& processor;
};

} // namespace halcyra::test
