#pragma once

#include <juce_core/juce_core.h>

namespace halcyra::host
{

/** A JACK server of this test's own, on the dummy driver (no sound card needed): 48 kHz,
    512-sample periods, running in real time. Clients started by this process find it
    through JACK_DEFAULT_SERVER, which names it while the object lives. */
class JackServer final
{
public:
    JackServer();
    ~JackServer();

    /** True once the server answers clients. */
    bool isRunning() const noexcept { return running; }

    const juce::String& getName() const noexcept { return name; }

private:
    juce::String name;
    juce::ChildProcess process;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE (JackServer)
};

} // namespace halcyra::host
