/*
 * Loads the built VST3 through JUCE's hosting and gives tests direct access to its VST3 component.
 * The component state is saved through a MemoryStream and restored in the XML form JUCE's host
 * reads, and audio is run through processBlock in fixed blocks. componentOf reaches the component
 * through JUCE's extensions visitor, and audioProcessorOf and saveComponentState build on it.
 * render expects a plug-in that has already been prepared for blocks of blockSize samples.
 */
#include "HostedPlugin.h"

#include "MemoryStream.h"

#include <cmath>

namespace halcyra::host
{

using namespace Steinberg;

namespace
{
    // JUCE calls visitVST3Client only for a VST3 instance; for any other kind of instance,
    // component stays null.
    struct ComponentFinder final : public juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override   { component = client.getIComponentPtr(); }

        Vst::IComponent* component = nullptr;
    };
}

std::unique_ptr<juce::AudioPluginInstance> loadHalcyra()
{
    // The binary lies in <bundle>/Contents/x86_64-linux; hosts are given the bundle.
    const auto bundle = juce::File (HALCYRA_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> descriptions;
    format.findAllTypesForFile (descriptions, bundle.getFullPathName());

    // A bundle that yields no plug-in types gives null. Only the first description is used, at 48
    // kHz with 512-sample blocks, and a failed creation also returns null, with its error text
    // dropped.
    if (descriptions.isEmpty())
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*descriptions[0], 48000.0, 512, error);
}

Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
{
    ComponentFinder finder;
    plugin.getExtensions (finder);
    return finder.component;
}

IPtr<Vst::IAudioProcessor> audioProcessorOf (juce::AudioPluginInstance& plugin)
{
    // FUnknownPtr queries the component for IAudioProcessor; a null component, or one without that
    // interface, gives a null pointer.
    return FUnknownPtr<Vst::IAudioProcessor> (componentOf (plugin));
}

juce::MemoryBlock saveComponentState (juce::AudioPluginInstance& plugin)
{
    MemoryStream stream;

    // A missing component and a failed getState both give an empty block, the same result as a
    // plug-in that wrote no bytes.
    if (auto* component = componentOf (plugin); component == nullptr || component->getState (&stream) != kResultOk)
        return {};

    return stream.getData();
}

void restoreComponentState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    // JUCE's host keeps a VST3 plug-in's state as its component and controller chunks in
    // base64 under <VST3PluginState>; given only the component chunk it calls setState()
    // on the component and setComponentState() on the controller with those bytes.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (chunk.toBase64Encoding());

    juce::MemoryBlock hostState;
    // copyXmlToBinary wraps the element in JUCE's binary XML form, which is what
    // setStateInformation parses.
    juce::AudioProcessor::copyXmlToBinary (state, hostState);
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

bool setMainLayout (juce::AudioPluginInstance& plugin, const juce::AudioChannelSet& input,
                    const juce::AudioChannelSet& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (input);
    layout.outputBuses.add (output);
    return plugin.setBusesLayout (layout);
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (128) == name)
            return parameter;

    return nullptr;
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    const auto ins = plugin.getTotalNumInputChannels();
    const auto outs = plugin.getTotalNumOutputChannels();
    const auto total = input.getNumSamples();

    juce::AudioBuffer<float> output (outs, total);
    // processBlock works in place, so one buffer must hold every input and every output channel.
    juce::AudioBuffer<float> block (juce::jmax (ins, outs), blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, total - start);
        // The last block is shrunk without reallocating: with total 1000 and blockSize 512, blocks
        // of 512 and 488 samples are run. Clearing zeroes any channel that the input does not
        // fill.
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();

        // Input channels beyond those the input buffer has stay silent.
        for (int ch = 0; ch < juce::jmin (ins, input.getNumChannels()); ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        plugin.processBlock (block, midi);

        // The outputs are the first outs channels of the processed block.
        for (int ch = 0; ch < outs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }

    return output;
}

juce::AudioBuffer<float> impulses (const std::vector<float>& amplitudes, int numSamples)
{
    // There is one channel for each amplitude, and every sample after sample 0 is zero.
    juce::AudioBuffer<float> buffer ((int) amplitudes.size(), numSamples);
    buffer.clear();

    for (size_t ch = 0; ch < amplitudes.size(); ++ch)
        buffer.setSample ((int) ch, 0, amplitudes[ch]);

    return buffer;
}

float largestDifference (const juce::AudioBuffer<float>& buffer, int channel, const std::vector<float>& expected)
{
    auto largest = 0.0f;

    // expected must hold at least as many values as the buffer has samples; an empty buffer gives
    // 0.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        largest = juce::jmax (largest, std::abs (buffer.getSample (channel, i) - expected[(size_t) i]));

    return largest;
}

} // namespace halcyra::host
