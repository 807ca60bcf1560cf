#include "HalcyraAudioProcessor.h"

// The entry point through which JUCE's wrappers create the processor; the wrapper owns it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new halcyra::HalcyraAudioProcessor();
}
