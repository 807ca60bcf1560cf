// Writes the starting corpus for state_fuzzer: real state chunks of the processor,
// with folder rooms, per-room texts and the player's settings.
//
//     make_state_seeds <output folder>

#include "HalcyraAudioProcessor.h"
#include "ParameterIds.h"
#include "StateFuzzRooms.h"

#include <iostream>

namespace
{
    // Each call snapshots everything changed so far, so every later seed also carries the changes
    // made before it. The result of the file write is not checked.
    void write (const juce::File& folder, const juce::String& name, halcyra::HalcyraAudioProcessor& p)
    {
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        folder.getChildFile (name).replaceWithData (chunk.getData(), chunk.getSize());
    }

    // The value is given in the parameter's own units, and its range maps it to 0..1 before the
    // host is told.
    void set (halcyra::HalcyraAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_state_seeds <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // This runs before the processor is created, so the rooms folder is already in place when the
    // processor is built.
    halcyra::fuzz::installRoomFolder();

    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    halcyra::HalcyraAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    write (folder, "default", p);

    set (p, halcyra::ParameterIds::micX, 0.2f);
    set (p, halcyra::ParameterIds::source, 6.0f);
    set (p, halcyra::ParameterIds::mix, 35.5f);
    set (p, halcyra::ParameterIds::normalise, 1.0f);
    p.setRoomLabel ("Built-in, renamed");
    write (folder, "parameters-and-label", p);

    // Entry 0 is left as it is, and only the later catalogue entries get a label and a
    // description. The label's <&> and the non-ASCII description make the saved state need
    // escaping.
    for (int i = 1; i < (int) p.catalogue.entries.size(); ++i)
    {
        p.selectRoom (i);
        p.setRoomLabel ("Room " + juce::String (i) + " <&>");
        p.setRoomDescription (juce::String (juce::CharPointer_UTF8 ("A description \xe2\x80\x94 with text")));
    }

    write (folder, "folder-rooms", p);

    // These are written straight into the state tree. Nothing checks whether the file exists, so a
    // path that does not exist is saved as it is.
    p.parameters.state.setProperty ("lastAudioFile", "/nonexistent/file.wav", nullptr);
    p.parameters.state.setProperty ("fileLooping", true, nullptr);
    p.parameters.state.setProperty ("fileAsInput", false, nullptr);
    write (folder, "player-settings", p);
    return 0;
}
