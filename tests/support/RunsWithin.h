#pragma once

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
    std::unique_lock lock(done->mutex);
    if (!done->signal.wait_for(lock, limit, [&] { return done->finished; }))
    {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld ms\n", what,
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
}

} // namespace testing_support
