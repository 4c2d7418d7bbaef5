#include "editor/FolderOpener.h"

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <vector>

namespace orx
{
namespace
{
// The first executable of this name in PATH's folders, or none. Empty entries (the working
// folder) are passed over, and an unset PATH is searched as the C library would search it.
juce::File findOnPath(const juce::String& program)
{
    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/bin:/usr/bin");
    for (const auto& folder : juce::StringArray::fromTokens(path, ":", {}))
        if (juce::File::isAbsolutePath(folder))
            if (const auto candidate = juce::File(folder).getChildFile(program);
                candidate.existsAsFile() && ::access(candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate;
    return {};
}
} // namespace

bool openInFileBrowser(const juce::File& folder)
{
    // The openers started so far: a finished one is reaped (isRunning waits for it without
    // blocking) before the next starts, so none stays behind as a zombie.
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    started.erase(std::remove_if(started.begin(), started.end(), [](const auto& p) { return !p->isRunning(); }),
                  started.end());

    // The child process reports a program it cannot run only by its exit, after the start has
    // succeeded: the program is looked up here, and started by the path found.
    const auto opener = findOnPath("xdg-open");
    if (opener == juce::File())
        return false;
    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start(juce::StringArray { opener.getFullPathName(), folder.getFullPathName() }, 0))
        return false;
    started.push_back(std::move(process));
    return true;
}

} // namespace orx
