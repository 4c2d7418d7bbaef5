#pragma once

#include <jack/jack.h>

#include <chrono>
#include <string>
#include <sys/types.h>

namespace standalone_testing
{

// A JACK server with the dummy back end (no sound card), under the name JACK_DEFAULT_SERVER gives:
// the clients started after it find it by that name. It runs without real-time scheduling (a test
// machine may not grant it) and with a long client time-out (the machine may be loaded). Its
// output goes to a log file. Stopped, if still running, when destroyed. A client knows it runs
// once it can join it.
class JackServer
{
public:
    // What the server writes into its log: its warnings and errors, or also each step of each
    // client (its opening, activation, ports...). The JACK library of a verbose server's clients
    // writes their side of each step into their own output.
    enum class Log
    {
        brief,
        verbose
    };

    JackServer(const std::string& logFile, int sampleRate, Log detail = Log::brief);
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // For the wait until a client can join: starts the server again when it ended because the
    // machine already runs as many JACK servers as jackd allows (eight, other programs' and other
    // copies of the tests' counted), which end in turn. False once it ended for another reason.
    bool keepStarting();

    // Opens a client of this name on the server once it runs, waiting its turn (keepStarting) for
    // up to the limit; null when the server never came. The caller closes it.
    jack_client_t* join(const std::string& clientName, std::chrono::seconds limit);

    // Asks the server to end, as its user would, and waits for it; true when it ended.
    bool stop();

    // What the server wrote, for a test to show when the server did not do what it should.
    std::string log() const;

private:
    void start();

    std::string logFile;
    int sampleRate = 0;
    Log detail = Log::brief;
    pid_t server = -1;
};

// jackd keeps a client's socket under the client's name alone, whatever its server: programs that
// open clients of the same name at once, even on different servers, spoil each other's opening.
// The app's clients have fixed names (its own, and the toolkit's "JuceJackDummy" that looks for
// devices), so copies of the tests run side by side take turns while the app or a test opens
// them. Held for as long as it exists; a program that ends lets go of it.
class JackClientNamesLock
{
public:
    JackClientNamesLock();
    ~JackClientNamesLock();
    JackClientNamesLock(const JackClientNamesLock&) = delete;
    JackClientNamesLock& operator=(const JackClientNamesLock&) = delete;

private:
    int file = -1;
};

} // namespace standalone_testing
