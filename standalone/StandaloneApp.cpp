// The standalone app: the toolkit's standalone shell (its window with the Options menu, the
// settings file and its keys, the state saved on quit), with the musician's work kept however the
// app ends and the JACK device looked after (see JackDevice.h).
//
// The work is written into the settings file soon after each change (StateKeeper), and at once
// when the app quits: through its window's close button, when the system asks it to, on SIGINT,
// SIGTERM or SIGHUP (QuitSignals), and when its display goes away (DisplayLoss). A settings file
// the app cannot read is put aside, never written over, and the LCD says so. A first start plays
// through a running JACK server, and a server that goes away while the app runs is said on the
// LCD; the app plays on with its work and quits cleanly.

#include "editor/PluginEditor.h"
#include "editor/UiText.h"
#include "standalone/DisplayLoss.h"
#include "standalone/JackDevice.h"
#include "standalone/QuitSignals.h"
#include "standalone/StateKeeper.h"
#include "standalone/UnreadableSettings.h"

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
        settingsOptions.applicationName = getApplicationName();
        settingsOptions.filenameSuffix = ".settings";
        settingsOptions.folderName = "~/.config";
        // Every change to the settings goes onto the disk at once (each write is atomic): the
        // state is put in them only when it changed.
        settingsOptions.millisecondsBeforeSaving = 0;
        appProperties.setStorageParameters(settingsOptions);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        const auto keptAside = putAsideUnreadableSettings(settingsOptions.getDefaultFile(), settingsOptions);
        auto* settings = appProperties.getUserSettings();
        // Before the shell's device manager opens its first device: a JACK device is covered from
        // the start, so the app's JACK client is activated once.
        juce::StandalonePluginHolder::prepareDeviceManager = [settings](juce::AudioDeviceManager& devices) {
            coverJackDevices(devices);
            preferJackOnFirstStart(*settings, devices);
        };
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(getApplicationName(), background, settings, false);
        mainWindow->setVisible(true);
        jackWatch = std::make_unique<JackServerWatch>(mainWindow->getDeviceManager(), [this] { jackServerGone(); });

        stateKeeper = std::make_unique<StateKeeper>([this] { return mainWindow->getAudioProcessor(); },
                                                    [this] { writeWork(); }, *settings);
        quitSignals = std::make_unique<QuitSignals>([this] { systemRequestedQuit(); });
        displayLoss = std::make_unique<DisplayLoss>([this] { writeWork(); });
        if (keptAside != juce::File())
            showOnLcd(utf8("AJUSTES ILEGÍVEIS: GUARDADOS À PARTE"));
    }

    void shutdown() override
    {
        displayLoss = nullptr;
        quitSignals = nullptr;
        stateKeeper = nullptr;
        jackWatch = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            writeWork();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    // The processor's state into the settings, and the settings onto the disk.
    void writeWork()
    {
        mainWindow->pluginHolder->savePluginState();
        appProperties.saveIfNeeded();
    }

    void showOnLcd(const juce::String& message)
    {
        if (auto* editor = dynamic_cast<OrnivaEditor*>(mainWindow->getAudioProcessor()->getActiveEditor()))
            editor->panel->showMessage(message);
    }

    void jackServerGone()
    {
        // The work so far goes into the settings file at once: the user may well end the app
        // next, in whatever way.
        writeWork();
        showOnLcd(utf8("SERVIDOR JACK PAROU: SEM ÁUDIO"));
    }

    juce::PropertiesFile::Options settingsOptions;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<JackServerWatch> jackWatch;
    std::unique_ptr<StateKeeper> stateKeeper;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<DisplayLoss> displayLoss;
};

} // namespace orx

JUCE_CREATE_APPLICATION_DEFINE(orx::StandaloneApp)
