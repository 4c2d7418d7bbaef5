#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace testing_support
{

// Runs work on its own thread and waits at most limit for it. Work that hangs ends the whole test
// program at once with a message (it cannot be stopped any other way), so a hang fails its test
// instead of stalling the suite. Each test runs as its own program under ctest.
//
// Called on the message thread, it keeps dispatching messages while it waits: the work may be a
// host's call that needs the message thread (the processor's state and program calls take the
// message manager's lock when they come from another thread).
inline void runsWithin(std::chrono::milliseconds limit, const char* what, std::function<void()> work)
{
    struct Done
    {
        std::mutex mutex;
        std::condition_variable signal;
        bool finished = false;
    };
    auto done = std::make_shared<Done>();
    std::thread worker([done, work = std::move(work)] {
        work();
        const std::lock_guard lock(done->mutex);
        done->finished = true;
        done->signal.notify_one();
    });

    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    const bool onMessageThread = messages != nullptr && messages->isThisTheMessageThread();
    constexpr auto slice = std::chrono::milliseconds(5);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(done->mutex);
    while (!done->finished)
    {
        if (std::chrono::steady_clock::now() >= deadline)
        {
            std::fprintf(stderr, "FAILED: %s did not finish within %lld ms\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
        if (onMessageThread)
        {
            lock.unlock();
            messages->runDispatchLoopUntil(static_cast<int>(slice.count()));
            lock.lock();
        }
        else
            done->signal.wait_for(lock, slice);
    }
    lock.unlock();
    worker.join();
}

} // namespace testing_support
