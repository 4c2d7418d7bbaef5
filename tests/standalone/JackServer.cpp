/*
 * Runs jackd as a child process and follows it by its process id, which is -1 once the child has
 * been waited for. Construction forks and returns without knowing whether the server came up; a
 * caller finds out by trying to join, with keepStarting between tries to restart a server that was
 * refused a place. Stopping waits for the child, and the destructor does so too if nobody stopped
 * it. A separate file lock makes programs that open clients of fixed names take turns.
 */
#include "JackServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace standalone_testing
{

JackServer::JackServer(const std::string& logFileToWrite, int rate, Log logDetail)
    : logFile(logFileToWrite), sampleRate(rate), detail(logDetail)
{
    start();
}

jack_client_t* JackServer::join(const std::string& clientName, std::chrono::seconds limit)
{
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < limit;)
    {
        // JackNoStartServer keeps the library from launching a server of its own while this one is
        // still coming up.
        if (auto* client = jack_client_open(clientName.c_str(), JackNoStartServer, nullptr))
            return client;
        if (!keepStarting())
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

void JackServer::start()
{
    // Made before the fork: the child of a program with threads allocates nothing before exec.
    const std::string rate = std::to_string(sampleRate);
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    std::vector<const char*> args { "jackd", "--no-realtime", "-n", name != nullptr ? name : "default", "-t", "20000" };
    if (detail == Log::verbose)
        args.push_back("--verbose");
    args.insert(args.end(), { "-d", "dummy", "-r", rate.c_str(), "-p", "512", nullptr });
    server = fork();
    if (server == 0)
    {
        const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0)
        {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        execvp("jackd", const_cast<char* const*>(args.data()));
        // Reached if exec failed; _exit skips the exit handlers and buffered output copied from
        // the parent.
        _exit(127);
    }
}

JackServer::~JackServer() { stop(); }

bool JackServer::keepStarting()
{
    if (server <= 0)
        return false;
    // With WNOHANG this gives 0 while the server runs. Its id comes back once, when it has ended,
    // and must not be used after that.
    if (waitpid(server, nullptr, WNOHANG) != server)
        return true;
    server = -1;
    // Each start truncates the log, so a refusal found here belongs to the run that just ended.
    if (log().find("Too many servers already active") == std::string::npos)
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    start();
    return true;
}

bool JackServer::stop()
{
    using namespace std::chrono_literals;
    if (server <= 0)
        return false;
    kill(server, SIGTERM);
    bool ended = false;
    for (const auto start = std::chrono::steady_clock::now(); !ended && std::chrono::steady_clock::now() - start < 30s;)
    {
        ended = waitpid(server, nullptr, WNOHANG) == server;
        if (!ended)
            std::this_thread::sleep_for(50ms);
    }
    if (!ended)
    {
        // SIGKILL cannot be ignored, so the wait without a limit ends; the result stays false.
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    server = -1;
    return ended;
}

std::string JackServer::log() const
{
    std::ifstream file(logFile);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

JackClientNamesLock::JackClientNamesLock()
{
    const auto path = std::filesystem::temp_directory_path() / "orniva-jack-client-names.lock";
    // O_CLOEXEC matters: a jackd started later would otherwise inherit the descriptor and hold the
    // lock after this program let go.
    file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (file >= 0)
        flock(file, LOCK_EX);
}

JackClientNamesLock::~JackClientNamesLock()
{
    if (file >= 0)
        close(file); // lets go of the lock
}

} // namespace standalone_testing
