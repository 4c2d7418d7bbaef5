#pragma once

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <functional>

namespace orx
{

// The toolkit's standalone window, its "Options" menu and close button as they are, but telling
// the app what the musician did there: the app writes a state loaded from a file at once (the same
// file again too, which changes nothing in the settings), and decides what a close does when the
// work could not be written.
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

    struct Reactions
    {
        std::function<void()> closePressed; // the window's close button
        std::function<void()> stateLoaded;  // a state loaded from a file into the processor
    };

    AppWindow(const juce::String& title, juce::PropertySet* settings, Reactions reactions);

    // The "Options" menu, as the toolkit makes it, and what choosing an item of it does.
    static juce::PopupMenu optionsMenu();
    void chooseFromOptionsMenu(int item);

    void closeButtonPressed() override;

private:
    void buttonClicked(juce::Button*) override;
    void loadStateFromFile();

    Reactions reactions;
};

} // namespace orx
