#pragma once

#include "processor/FileReplacement.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orx
{

// The app's thread for writing files, so that the panel never waits on the disk: a busy or
// failing disk, or a network home, may take seconds for each flush.
//
// The message thread takes the bytes (what the processor and the settings hold at that moment)
// and hands the thread the write; the thread writes one file at a time, in the order they were
// handed over, and tells the message thread how each went. A write handed over for a file that
// already has one waiting replaces the one waiting: newer bytes make older ones that are not yet
// written pointless. When it goes, it finishes every write it was handed and tells of none (see
// finishAndTell).
//
// Message thread, but for the writes themselves.
class FileWriteThread : private juce::AsyncUpdater
{
public:
    // Writes the file, on whichever thread runs it.
    using Write = std::function<FileWrite()>;
    // Told how a write went, on the message thread.
    using Done = std::function<void(const FileWrite&)>;

    FileWriteThread();
    ~FileWriteThread() override;
    FileWriteThread(const FileWriteThread&) = delete;
    FileWriteThread& operator=(const FileWriteThread&) = delete;

    // Hands a write of the file to the thread.
    void writeLater(const juce::File& file, Write write, Done done);

    // Writes the file on the calling thread once the write in flight is done, dropping the one
    // waiting for that file: how a quit makes its last write. Returns how it went.
    FileWrite writeNow(const juce::File& file, const Write& write);

    // Waits until every write handed over is done, and tells how each went that is not told yet:
    // as the app ends, so that no result goes unsaid.
    void finishAndTell();

private:
    struct Job
    {
        juce::File file;
        Write write;
        Done done;
    };
    struct Told
    {
        Done done;
        FileWrite result;
    };

    void run();
    void handleAsyncUpdate() override;

    std::mutex lock;
    std::condition_variable changed;
    // Under the lock:
    std::deque<Job> waiting;
    std::vector<Told> finished; // to be told on the message thread
    bool writing = false;       // a write in flight, on the thread or the caller of writeNow
    bool stopping = false;

    std::thread thread;
};

} // namespace orx
