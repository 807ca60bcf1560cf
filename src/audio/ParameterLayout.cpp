#include "ParameterLayout.h"

#include "ParameterIds.h"

namespace halcyra
{

namespace
{
    // Every parameter gets version hint 1, marking all eight as present since the plugin's first
    // version.
    juce::ParameterID idFor (const char* id)
    {
        return { id, 1 };
    }
}

// Builds the eight host parameters, with their ranges, defaults, units and version-1 IDs. Each ID
// comes from ParameterIds, so the processor, its position feed and the editor find a parameter by
// the same key the host stores. Both mic coordinates and the height choice feed the engine's
// nearest-position search, the source integer picks a room source, and Move Glide's 5 to 400 ms
// range is the one the processor clamps to again.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // Fractions of the room's floor, 0.5 centring the mic. SignalPath::pointInBox turns them into
    // room coordinates.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (ParameterIds::micX), "Mic X",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), 0.5f));
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (ParameterIds::micY), "Mic Y",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, 1.0f), 0.5f));
    // Default index 1 is Mid. The processor truncates the stored value into a height row, clamped
    // to the rows the room has.
    layout.add (std::make_unique<juce::AudioParameterChoice> (idFor (ParameterIds::height), "Mic Height",
                                                              juce::StringArray { "Low", "Mid", "High" }, 1));

    // Sources are shown as letters; typing a letter back is not mapped to a number.
    layout.add (std::make_unique<juce::AudioParameterInt> (idFor (ParameterIds::source), "Source", 0, 7, 0,
                                                           juce::AudioParameterIntAttributes().withStringFromValueFunction (
                                                               [] (int value, int) { return juce::String::charToString ((juce::juce_wchar) ('A' + value)); })));

    // Mix runs 0 to 100 in steps of 0.1, starting at 100.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (ParameterIds::mix), "Mix",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f, 1.0f), 100.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("%")));
    // A trim of up to 24 dB either way in 0.1 dB steps, starting at no change.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (ParameterIds::outputTrim), "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("dB")));
    layout.add (std::make_unique<juce::AudioParameterBool> (idFor (ParameterIds::normalise), "Normalise Level", false));

    // A skew of 0.4 gives the short glides more of a control's travel.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idFor (ParameterIds::crossfadeMs), "Move Glide",
                                                             juce::NormalisableRange<float> (5.0f, 400.0f, 1.0f, 0.4f), 60.0f,
                                                             juce::AudioParameterFloatAttributes().withLabel ("ms")));
    return layout;
}

} // namespace halcyra
