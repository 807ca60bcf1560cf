/*
 * A worker thread takes the critical section, sets locked and waits until released; the
 * constructor returns only once locked is true.
 */
#include "LockHolder.h"

namespace halcyra::test
{

LockHolder::LockHolder (juce::CriticalSection& lockToHold)
    : thread ([this, &lockToHold]
      {
          const juce::ScopedLock held (lockToHold);
          std::unique_lock<std::mutex> guard (mutex);
          locked = true;
          changed.notify_all();
          changed.wait (guard, [this] { return released; });
      })
{
    std::unique_lock<std::mutex> guard (mutex);
    changed.wait (guard, [this] { return locked; });
}

LockHolder::~LockHolder()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        released = true;
    }

    changed.notify_all();
    // The thread leaves its scope, freeing the lock, before join returns.
    thread.join();
}

} // namespace halcyra::test
