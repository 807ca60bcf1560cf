#include "JackServer.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>

#include <unistd.h>

namespace halcyra::host
{

namespace
{
    bool serverAnswers()
    {
        jack_status_t status {};
        auto* client = jack_client_open ("halcyra-probe", JackNoStartServer, &status);

        if (client == nullptr)
            return false;

        jack_client_close (client);
        return true;
    }
}

JackServer::JackServer (int periodSize)
    : name ("halcyra-test-" + juce::String (getpid()))
{
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    // No desktop session here to ask for the (absent) sound card.
    setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);

    process = std::make_unique<ChildProgram> (juce::StringArray { "jackd", "--no-realtime", "--name", name, "-d", "dummy",
                                                                  "-r", "48000", "-p", juce::String (periodSize) });

    for (int attempt = 0; attempt < 100 && process->isRunning() && ! running; ++attempt)
    {
        juce::Thread::sleep (50);
        running = serverAnswers();
    }
}

JackServer::~JackServer()
{
    // A server that is killed leaves its registration behind, and JACK allows only a
    // few at a time: it is asked to shut down.
    process->stop (SIGTERM, 10000);
    unsetenv ("JACK_DEFAULT_SERVER");
}

} // namespace halcyra::host
