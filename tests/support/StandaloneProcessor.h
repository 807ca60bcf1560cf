#pragma once

#include "HalcyraAudioProcessor.h"

#include <memory>

namespace halcyra::test
{

/** A processor made as JUCE's standalone wrapper makes it: with the standalone
    wrapper type, which switches the source player and its panel on. */
inline std::unique_ptr<HalcyraAudioProcessor> makeStandaloneProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto processor = std::make_unique<HalcyraAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

} // namespace halcyra::test
