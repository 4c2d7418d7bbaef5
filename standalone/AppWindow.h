#pragma once

#include "standalone/FileWriteThread.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>
#include <memory>

namespace orx
{

// The toolkit's standalone window, its "Options" menu and close button as they are, but telling
// the app what the musician did there: the app writes a state loaded from a file at once (the same
// file again too, which changes nothing in the settings) and a processor made anew, and decides
// what a close does when the work could not be written.
//
// Where the toolkit's own items would lose work, the window does them itself: "Save current
// state..." writes the file as every file of the instrument is written (whole or not at all, on
// the app's file thread, the failure said: the toolkit's write leaves an empty file on a full
// disk and says nothing), and "Reset to default state", which drops the sound and the 16
// memories, asks first.
class AppWindow : public juce::StandaloneFilterWindow
{
public:
    // The menu's items, as the toolkit numbers them.
    enum MenuItem
    {
        audioSettings = 1,
        saveState = 2,
        loadState = 3,
        resetState = 4,
    };

    // The answers of the question a reset asks.
    enum ResetAnswer
    {
        keepTheWork = 0,
        reset = 1,
    };

    struct Reactions
    {
        std::function<void()> closePressed; // the window's close button
        std::function<void()> stateLoaded;  // a state loaded from a file into the processor
        std::function<void()> stateReset;   // the processor made anew, on its defaults
        std::function<void()> stateNotSaved; // a save of the state to a file failed (said already)
    };

    AppWindow(const juce::String& title, juce::PropertySet* settings, FileWriteThread& disk, Reactions reactions);

    // The "Options" menu, as the toolkit makes it, and what choosing an item of it does.
    static juce::PopupMenu optionsMenu();
    void chooseFromOptionsMenu(int item);

    // The question "Reset to default state" asks, and what its answer does.
    static std::unique_ptr<juce::AlertWindow> resetDialog();
    void answerReset(int answer);

    // What a save of the state shows when the file could not be written.
    static std::unique_ptr<juce::AlertWindow> saveFailedDialog(const juce::File& file, const FileWrite& failure);

    void closeButtonPressed() override;

private:
    void buttonClicked(juce::Button*) override;
    void saveStateToFile();
    void loadStateFromFile();

    FileWriteThread& disk;
    Reactions reactions;
};

} // namespace orx
