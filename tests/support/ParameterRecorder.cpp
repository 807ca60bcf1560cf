/*
 * Listens to a processor's parameter changes and gestures and stores each as a string, in order,
 * for tests to compare: "id=value" to six places, "begin id" and "end id".
 */
#include "ParameterRecorder.h"

namespace halcyra::test
{

ParameterRecorder::ParameterRecorder (juce::AudioProcessor& processorToWatch)
    : processor (processorToWatch)
{
    processor.addListener (this);
}

ParameterRecorder::~ParameterRecorder()
{
    processor.removeListener (this);
}

std::string ParameterRecorder::idOf (int index) const
{
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
        return withId->paramID.toStdString();

    // Parameters without an ID are named by their index, for example "#3".
    return "#" + std::to_string (index);
}

void ParameterRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    events.push_back (idOf (index) + "=" + juce::String (newValue, 6).toStdString());
}

void ParameterRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    events.push_back ("begin " + idOf (index));
}

void ParameterRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    events.push_back ("end " + idOf (index));
}

std::vector<std::string> ParameterRecorder::eventNames() const
{
    std::vector<std::string> names;

    for (const auto& event : events)
        names.push_back (event.substr (0, event.find ('=')));

    return names;
}

float ParameterRecorder::lastValue (const std::string& parameterId) const
{
    for (auto it = events.rbegin(); it != events.rend(); ++it)
        if (it->rfind (parameterId + "=", 0) == 0)
            return std::stof (it->substr (parameterId.size() + 1));

    return -1.0f;
}

} // namespace halcyra::test
