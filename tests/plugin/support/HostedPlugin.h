#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <memory>
#include <vector>

namespace halcyra::host
{

/** A new instance of the built Halcyra.vst3 through JUCE's VST3 hosting; null when it
    cannot be loaded. Not prepared: the host has only called setupProcessing(). */
std::unique_ptr<juce::AudioPluginInstance> loadHalcyra();

/** The hosted instance's VST3 component and its audio processor interface. */
Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin);
Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> audioProcessorOf (juce::AudioPluginInstance& plugin);

/** The raw chunk IComponent::getState() writes. */
juce::MemoryBlock saveComponentState (juce::AudioPluginInstance& plugin);

/** Loads chunk as a host loads a saved project: IComponent::setState() with exactly
    these bytes, then IEditController::setComponentState() with the same bytes, after
    which the host reads the controller's parameter values back. */
void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk);

/** Sets a layout of one main input and one main output; false when refused. */
bool setMainLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& input,
                    const juce::AudioChannelSet& output);

/** The hosted parameter with this name, or null. */
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name);

/** Runs input (one channel per input channel of the main bus) through the prepared
    plug-in in blocks of blockSize and returns the output channels. */
juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize);

/** numSamples of numChannels, each channel an impulse of its amplitude at sample 0. */
juce::AudioBuffer<float> impulses (const std::vector<float>& amplitudes, int numSamples);

/** The largest absolute difference between a channel and the expected samples. */
float largestDifference (const juce::AudioBuffer<float>& buffer, int channel, const std::vector<float>& expected);

} // namespace halcyra::host
