#pragma once

#include "ChildProgram.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace halcyra::host
{

/** A JACK server of this test's own, on the dummy driver (no sound card needed): 48 kHz
    and periods of periodSize samples, running in real time; stopped as a user stops it. Clients started by this process find it
    through JACK_DEFAULT_SERVER, which names it while the object lives. */
class JackServer final
{
public:
    explicit JackServer (int periodSize);
    ~JackServer();

    /** True once the server answers clients. */
    bool isRunning() const noexcept { return running; }

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
    std::unique_ptr<ChildProgram> process;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (JackServer)
};

} // namespace halcyra::host
