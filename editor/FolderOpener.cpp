#include "editor/FolderOpener.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orx
{

void openInFileBrowser(const juce::File& folder)
{
    // The openers started so far: a finished one is reaped (isRunning waits for it without
    // blocking) before the next starts, so none stays behind as a zombie.
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    started.erase(std::remove_if(started.begin(), started.end(), [](const auto& p) { return !p->isRunning(); }),
                  started.end());

    auto opener = std::make_unique<juce::ChildProcess>();
    if (opener->start(juce::StringArray { "xdg-open", folder.getFullPathName() }, 0))
        started.push_back(std::move(opener));
}

} // namespace orx
