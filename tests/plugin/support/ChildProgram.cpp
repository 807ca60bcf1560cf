/*
 * Starts a program with posix_spawnp, giving it this process's environment with the given
 * variables replaced or added, and later ends it with a signal of the caller's choosing. The
 * constructor records the child's pid, or -1 when spawning failed. isRunning, stop and the
 * destructor all test that pid, and stop sets it back to -1 once the child has been waited for, so
 * a stopped program is not signalled again.
 */
#include "ChildProgram.h"

#include <csignal>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace halcyra::host
{

ChildProgram::ChildProgram (const juce::StringArray& arguments, const juce::StringPairArray& changedEnvironment)
{
    std::vector<std::string> variables;

    // An inherited variable whose name (the text before the first "=") is a key of
    // changedEnvironment is left out, so the child sees only the changed value added below.
    for (auto** entry = environ; *entry != nullptr; ++entry)
    {
        const juce::String variable (*entry);

        if (! changedEnvironment.containsKey (variable.upToFirstOccurrenceOf ("=", false, false)))
            variables.push_back (variable.toStdString());
    }

    for (const auto& key : changedEnvironment.getAllKeys())
        variables.push_back ((key + "=" + changedEnvironment[key]).toStdString());

    std::vector<std::string> words;

    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());

    // These pointers point into the strings held by words and variables, which stay alive and
    // unchanged until posix_spawnp has used them; each array ends with the null entry the call
    // requires.
    std::vector<char*> argv, envp;

    for (auto& w : words)
        argv.push_back (w.data());

    for (auto& v : variables)
        envp.push_back (v.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    // posix_spawnp looks the first word up on PATH; an empty argument list or a failed spawn
    // leaves pid at -1, which isRunning reports as not running.
    if (words.empty() || posix_spawnp (&pid, words[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
}

ChildProgram::~ChildProgram()
{
    if (isRunning())
        stop (SIGKILL, 5000);
}

bool ChildProgram::isRunning() const
{
    return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0;
}

int ChildProgram::stop (int signal, int timeoutMs)
{
    if (pid <= 0)
        return -1;

    kill (pid, signal);

    // Polls every 20 ms: with timeoutMs 5000 that is up to 251 checks before the child is killed.
    for (auto waited = 0; waited <= timeoutMs; waited += 20)
    {
        int status = 0;

        if (waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            // A child ended by a signal has no exit status, so that case gives -1 as well.
            return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
        }

        juce::Thread::sleep (20);
    }

    // Past the timeout the child is killed and waited for without a limit, so no zombie is left.
    kill (pid, SIGKILL);
    waitpid (pid, nullptr, 0);
    pid = -1;
    return -1;
}

} // namespace halcyra::host
