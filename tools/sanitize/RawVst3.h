#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sanitizehost
{

// Loads a VST3 bundle's library by itself, as a host of its own would (dlopen, ModuleEntry, the
// factory), makes instances of its audio component (on its own thread, which plays the host's UI
// thread), activates them and plays the sixteen-note chord a few blocks on as many threads
// released at the same moment (the first activations after the load build the shared tables at
// once), releases them, calls ModuleExit and unloads the library; round after round on a thread
// of its own until stopped. The toolkit's own hosting keeps the libraries it opened until exit,
// so this is the only way here to unload one while another bundle plays.
class RawVst3Churn
{
public:
    RawVst3Churn(std::string bundlePath, double sampleRate, int blockSize, int blocksPerRound);
    ~RawVst3Churn();

    void start(int instancesAtOnce);
    void stop();

    int rounds() const { return done.load(); }
    // Rounds after which the library was really gone from the process (dlopen with RTLD_NOLOAD
    // found it no more).
    int unloads() const { return unloaded.load(); }
    int failures() const { return failed.load(); }
    int audibleInstances() const { return audible.load(); }
    std::string lastError() const;

private:
    bool round(int instancesAtOnce);

    const std::string library;
    const double rate;
    const int block;
    const int blocksPerRound;
    std::atomic<bool> running { false };
    std::atomic<int> done { 0 };
    std::atomic<int> unloaded { 0 };
    std::atomic<int> failed { 0 };
    std::atomic<int> audible { 0 };
    std::atomic<const char*> error { nullptr };
    std::thread worker;
};

} // namespace sanitizehost
