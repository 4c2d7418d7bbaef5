#include "standalone/AppWindow.h"

#include "editor/DialogPresenter.h"

#include <utility>

namespace orx
{

AppWindow::AppWindow(const juce::String& title, juce::PropertySet* settings, Reactions whatToDo)
    : StandaloneFilterWindow(title,
                             juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                             settings, false),
      reactions(std::move(whatToDo))
{
}

juce::PopupMenu AppWindow::optionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem(audioSettings, TRANS("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem(saveState, TRANS("Save current state..."));
    menu.addItem(loadState, TRANS("Load a saved state..."));
    menu.addSeparator();
    menu.addItem(resetState, TRANS("Reset to default state"));
    return menu;
}

void AppWindow::chooseFromOptionsMenu(int item)
{
    if (item == loadState)
        loadStateFromFile();
    else
        handleMenuResult(item);
}

void AppWindow::closeButtonPressed()
{
    if (reactions.closePressed)
        reactions.closePressed();
}

void AppWindow::buttonClicked(juce::Button*)
{
    juce::Component::SafePointer<AppWindow> window(this);
    optionsMenu().showMenuAsync(juce::PopupMenu::Options(), [window](int item) {
        if (window != nullptr && item != 0)
            window->chooseFromOptionsMenu(item);
    });
}

void AppWindow::loadStateFromFile()
{
    // As the toolkit's own "Load a saved state...", and the app told once the state is in.
    auto& holder = *pluginHolder;
    holder.stateFileChooser = std::make_unique<juce::FileChooser>(TRANS("Load a saved state"), holder.getLastFile(),
                                                                  holder.getFilePatterns({}));
    const auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<AppWindow> window(this);
    dialogs::launch(*holder.stateFileChooser, flags, [window](const juce::FileChooser& chooser) {
        if (window == nullptr || chooser.getResult() == juce::File())
            return;
        auto& holder = *window->pluginHolder;
        holder.setLastFile(chooser);
        juce::MemoryBlock data;
        if (!chooser.getResult().loadFileAsData(data))
        {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Error whilst loading"),
                                                   TRANS("Couldn't read from the specified file!"));
            return;
        }
        holder.processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        if (window->reactions.stateLoaded)
            window->reactions.stateLoaded();
    });
}

} // namespace orx
