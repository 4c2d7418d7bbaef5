/*
 * Runs the standalone app's window with its own options menu, close button and saving and loading
 * of states, and tells the app of the outcome through its reactions. A button click opens the
 * menu, and the chosen item leads to a file chooser, the reset dialog or the toolkit's own
 * handler. The menu, dialogs and choosers answer in callbacks after the function that opened them
 * has returned, so those callbacks hold a SafePointer and check it before they use the window.
 * Saving passes the state's bytes to the file thread, while loading reads the file directly in the
 * chooser's callback.
 */
#include "standalone/AppWindow.h"

#include "editor/DialogPresenter.h"
#include "editor/UiText.h"

#include <utility>

namespace orx
{

// The false passed to the base class leaves the settings owned by the caller, so they must outlive
// the window.
AppWindow::AppWindow(const juce::String& title, juce::PropertySet* settings, FileWriteThread& fileThread,
                     Reactions whatToDo)
    : StandaloneFilterWindow(title,
                             juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
                             settings, false),
      disk(fileThread), reactions(std::move(whatToDo))
{
}

juce::PopupMenu AppWindow::optionsMenu()
{
    juce::PopupMenu menu;
    // The ids must not be 0, which buttonClicked takes as a menu closed without a choice. This one
    // is passed on to handleMenuResult, so it must also be the id the toolkit knows.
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
    if (item == saveState)
        saveStateToFile();
    else if (item == loadState)
        loadStateFromFile();
    else if (item == resetState)
    {
        // The dialog is answered later, when the window may be gone; the SafePointer then reads as
        // null, where a captured this would dangle.
        juce::Component::SafePointer<AppWindow> window(this);
        dialogs::show(resetDialog(), [window](int answer, juce::AlertWindow&) {
            if (window != nullptr)
                window->answerReset(answer);
        });
    }
    else
        handleMenuResult(item);
}

std::unique_ptr<juce::AlertWindow> AppWindow::resetDialog()
{
    auto dialog = std::make_unique<juce::AlertWindow>(
        utf8("Restaurar o estado inicial"),
        utf8("O som atual e as 16 memórias dão lugar ao estado inicial do instrumento.\n\n"
             "O que não foi salvo em arquivo se perde."),
        juce::MessageBoxIconType::WarningIcon);
    dialog->addButton("Restaurar", reset);
    // Escape gives the harmless answer, and answerReset ignores everything but reset.
    dialog->addButton("Cancelar", keepTheWork, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

void AppWindow::answerReset(int answer)
{
    if (answer != reset)
        return;
    // The reset comes first, so the reaction finds the default state already in place.
    resetToDefaultState();
    if (reactions.stateReset)
        reactions.stateReset();
}

std::unique_ptr<juce::AlertWindow> AppWindow::saveFailedDialog(const juce::File& file, const FileWrite& failure)
{
    // The toolkit's own alert for it, with where and why.
    auto dialog = std::make_unique<juce::AlertWindow>(TRANS("Error whilst saving"),
                                                      TRANS("Couldn't write to the specified file!") + "\n\n\""
                                                          + file.getFullPathName() + "\":\n" + failure.failure,
                                                      juce::MessageBoxIconType::WarningIcon);
    dialog->addButton(TRANS("OK"), 0, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

void AppWindow::closeButtonPressed()
{
    // The base class is not called, so the button alone closes nothing: what happens is up to the
    // reaction, and without one the press has no effect.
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

void AppWindow::saveStateToFile()
{
    // The toolkit's chooser and its question before a file is replaced; the write is the app's.
    auto& holder = *pluginHolder;
    // Kept in the holder because the chooser must live on after this function returns; destroying
    // it would end the dialog.
    holder.stateFileChooser = std::make_unique<juce::FileChooser>(TRANS("Save current state"), holder.getLastFile(),
                                                                  holder.getFilePatterns({}));
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;
    juce::Component::SafePointer<AppWindow> window(this);
    dialogs::launch(*holder.stateFileChooser, flags, [window](const juce::FileChooser& chooser) {
        const auto file = chooser.getResult();
        // A cancelled chooser returns an empty File.
        if (window == nullptr || file == juce::File())
            return;
        // Fetched again through the checked window, since the reference taken outside might no
        // longer be valid when the chooser answers.
        auto& holder = *window->pluginHolder;
        holder.setLastFile(chooser);
        juce::MemoryBlock state;
        // The state is taken here and copied into the write job, so the file holds the sound as it
        // was at this moment, even if the user plays on or edits before the write runs.
        holder.processor->getStateInformation(state);
        // Told even once the window is gone, as the app ends: the app counts it in its status.
        window->disk.writeLater(file, [file, state] { return replaceFileContent(file, state); },
                                [window, file, notSaved = window->reactions.stateNotSaved](const FileWrite& written) {
                                    if (written.ok())
                                        return;
                                    // Only the alert needs the window. notSaved was copied out of
                                    // the reactions when the write was queued, so it can be called
                                    // after the window is destroyed.
                                    sayNotWritten("the state could not be saved as", file, written);
                                    if (notSaved)
                                        notSaved();
                                    if (window != nullptr)
                                        dialogs::show(saveFailedDialog(file, written), {});
                                });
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
        // A file that cannot be read ends here, before the processor is touched: the present state
        // stays and stateLoaded is not called.
        if (!chooser.getResult().loadFileAsData(data))
        {
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, TRANS("Error whilst loading"),
                                                   TRANS("Couldn't read from the specified file!"));
            return;
        }
        // This call returns no result, so stateLoaded means that the bytes were handed over, not
        // that the processor accepted them.
        holder.processor->setStateInformation(data.getData(), static_cast<int>(data.getSize()));
        if (window->reactions.stateLoaded)
            window->reactions.stateLoaded();
    });
}

} // namespace orx
