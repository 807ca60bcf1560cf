#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace halcyra::test
{

/** Holds a critical section on another thread from construction until destruction,
    as a message-thread operation would while the audio thread runs. */
class LockHolder final
{
public:
    explicit LockHolder (juce::CriticalSection& lockToHold);
    ~LockHolder();

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool locked = false, released = false;
    std::thread thread;
};

} // namespace halcyra::test
