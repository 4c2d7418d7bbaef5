/*
 * Runs queued file writes on one thread and carries their results back through an async update.
 * One lock guards the queue, the results and the flags, but it is free while a write runs: the
 * writing flag keeps writes apart, whichever thread makes them.
 */
#include "standalone/FileWriteThread.h"

#include <algorithm>
#include <utility>

namespace orx
{

FileWriteThread::FileWriteThread() : thread([this] { run(); }) {}

FileWriteThread::~FileWriteThread()
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    changed.notify_all();
    thread.join();
    // After the join, as the thread can trigger an update until it ends; results not yet told are
    // dropped.
    cancelPendingUpdate();
}

void FileWriteThread::writeLater(const juce::File& file, Write write, Done done)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        const auto same = std::find_if(waiting.begin(), waiting.end(), [&](const Job& job) { return job.file == file; });
        // The new write takes the old one's place: with A then B waiting, a new A still runs
        // before B, and the old A's done is never called.
        if (same != waiting.end())
            *same = { file, std::move(write), std::move(done) };
        else
            waiting.push_back({ file, std::move(write), std::move(done) });
    }
    changed.notify_all();
}

FileWrite FileWriteThread::writeNow(const juce::File& file, const Write& write)
{
    {
        std::unique_lock<std::mutex> guard(lock);
        waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&](const Job& job) { return job.file == file; }),
                      waiting.end());
        changed.wait(guard, [this] { return !writing; });
        writing = true;
    }
    auto result = write();
    {
        const std::lock_guard<std::mutex> guard(lock);
        writing = false;
    }
    changed.notify_all();
    return result;
}

void FileWriteThread::finishAndTell()
{
    {
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [this] { return waiting.empty() && !writing; });
    }
    // The thread triggers its update before it releases the lock, so none for these results can
    // come after this cancel.
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void FileWriteThread::run()
{
    juce::Thread::setCurrentThreadName("ORNIVA X file writes");
    std::unique_lock<std::mutex> guard(lock);
    for (;;)
    {
        changed.wait(guard, [this] { return (!waiting.empty() && !writing) || (stopping && waiting.empty()); });
        if (waiting.empty())
            return;
        auto job = std::move(waiting.front());
        waiting.pop_front();
        writing = true;
        guard.unlock();
        auto result = job.write();
        guard.lock();
        writing = false;
        finished.push_back({ std::move(job.done), std::move(result) });
        changed.notify_all();
        triggerAsyncUpdate();
    }
}

void FileWriteThread::handleAsyncUpdate()
{
    std::vector<Told> toTell;
    {
        const std::lock_guard<std::mutex> guard(lock);
        // Taken out so that the callbacks run without the lock, which a done calling writeLater
        // would need.
        toTell.swap(finished);
    }
    for (auto& told : toTell)
        if (told.done)
            told.done(told.result);
}

} // namespace orx
