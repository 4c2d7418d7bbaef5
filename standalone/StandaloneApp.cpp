// The standalone app: the toolkit's standalone shell as it comes (its window with the Options
// menu, the settings file and its keys, the state saved on quit), with the JACK device looked
// after (see JackDevice.h): a first start plays through a running JACK server, and a server that
// goes away while the app runs is said on the LCD; the app plays on with its work and quits
// cleanly.

#include "editor/PluginEditor.h"
#include "editor/UiText.h"
#include "standalone/JackDevice.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace orx
{

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        auto* settings = appProperties.getUserSettings();
        preferJackOnFirstStart(*settings);
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(getApplicationName(), background, settings, false);
        keepJackDevicesThatLoseTheirServer(mainWindow->getDeviceManager());
        mainWindow->setVisible(true);
        jackWatch = std::make_unique<JackServerWatch>(mainWindow->getDeviceManager(), [this] { jackServerGone(); });
    }

    void shutdown() override
    {
        jackWatch = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    void jackServerGone()
    {
        // The work so far goes into the settings file at once: the user may well end the app
        // next, in whatever way.
        mainWindow->pluginHolder->savePluginState();
        appProperties.saveIfNeeded();
        if (auto* editor = dynamic_cast<OrnivaEditor*>(mainWindow->getAudioProcessor()->getActiveEditor()))
            editor->panel->showMessage(utf8("SERVIDOR JACK PAROU: SEM ÁUDIO"));
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<JackServerWatch> jackWatch;
};

} // namespace orx

JUCE_CREATE_APPLICATION_DEFINE(orx::StandaloneApp)
