#pragma once

#include "HalcyraAudioProcessor.h"

namespace halcyra::test
{

/** Sets a parameter to a value in its own range, as a host's automation does. */
inline void setParameter (HalcyraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A parameter's current value in its own range. */
inline float parameterValue (HalcyraAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

} // namespace halcyra::test
