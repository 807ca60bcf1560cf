#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace halcyra
{

/** The eight automatable parameters, in host order: Mic X, Mic Y, Mic Height, Source,
    Mix, Output, Normalise Level and Move Glide. No side effects. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace halcyra
