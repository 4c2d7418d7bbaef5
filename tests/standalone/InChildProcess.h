#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// What the settings tests share: the app's settings options, and a look run in a child process of
// its own, for what a test must not do to itself (use up its file descriptors, enter a mount
// namespace).
namespace standalone_testing
{

inline juce::PropertiesFile::Options appSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "ORNIVA X";
    options.filenameSuffix = ".settings";
    options.millisecondsBeforeSaving = -1;
    return options;
}

// Runs the look in a forked child and gives back what it told.
inline std::string toldByChild(const std::function<std::string()>& look)
{
    int report[2];
    if (pipe(report) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0)
    {
        close(report[0]);
        const auto told = look();
        [[maybe_unused]] const auto sent = write(report[1], told.data(), told.size());
        _exit(0);
    }
    close(report[1]);
    std::string told;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;)
        told.append(buffer, static_cast<size_t>(got));
    close(report[0]);
    waitpid(child, nullptr, 0);
    return told;
}

} // namespace standalone_testing
