#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace halcyra::host
{

/** A program the tests start and stop themselves, with this process's environment and
    the variables given changed. Unlike juce::ChildProcess it can be asked to end with a
    signal of the test's choosing, so a server can shut down cleanly. */
class ChildProgram final
{
public:
    ChildProgram (const juce::StringArray& arguments, const juce::StringPairArray& changedEnvironment = {});

    /** Sends SIGKILL if it still runs. */
    ~ChildProgram();

    bool isRunning() const;

    /** Sends the signal and waits; the exit status, or -1 when it did not end in time
        (it is then killed) or ended by a signal. */
    int stop (int signal, int timeoutMs);

    pid_t getPid() const noexcept { return pid; }

private:
    pid_t pid = -1;

    JUCE_DECLARE_NON_COPYABLE (ChildProgram)
};

} // namespace halcyra::host
