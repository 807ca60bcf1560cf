// libFuzzer target for restoring the plug-in's state: a chunk of any content must
// restore what it validly holds or change nothing, and never crash, hang, read
// outside the chunk (ASan) or hit undefined behaviour (UBSan).

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "StateFuzzRooms.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{
    void check (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }

    halcyra::HalcyraAudioProcessor* processor = nullptr;
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// One prepared processor for the whole run, with two folder rooms beside the built-in
// one, so chunks can also switch rooms and re-prepare the engine. JUCE and the
// processor live until the process ends: libFuzzer leaves through exit(), where the
// order in which static objects would tear JUCE down is not ours to choose.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    halcyra::fuzz::installRoomFolder();

    processor = new halcyra::HalcyraAudioProcessor();
    processor->prepareToPlay (48000.0, 256);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& p = *processor;
    p.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));

    const auto numRooms = (int) p.catalogue.entries.size();
    const auto index = p.currentRoomIndex.load();
    check (index >= 0 && index < numRooms);
    check (p.currentRoom.load() == nullptr || p.currentRoom.load()->loaded);
    check (p.getRoomLabel().isNotEmpty());

    for (auto* parameter : p.getParameters())
    {
        const auto value = parameter->getValue();
        check (value >= 0.0f && value <= 1.0f);
    }

    // Whatever was restored saves and restores again to the same room and parameters.
    // (Texts are not compared: JUCE's XML writer drops some control characters that
    // its reader accepts as character references.)
    std::vector<float> values;

    for (auto* parameter : p.getParameters())
        values.push_back (parameter->getValue());

    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());

    check (p.currentRoomIndex.load() == index);

    for (int i = 0; i < p.getParameters().size(); ++i)
        check (p.getParameters()[i]->getValue() == values[(size_t) i]);

    // And the audio path still runs on it.
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    p.timerCallback();
    p.processBlock (buffer, midi);

    return 0;
}
