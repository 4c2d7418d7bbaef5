// The standalone app: the toolkit's standalone shell (its window with the Options menu, the
// settings file and its keys, the state saved on quit), with the musician's work kept however the
// app ends, every failure to keep it said, and the JACK device looked after (see JackDevice.h).
//
// The work is written into the settings file as the user works (StateKeeper), on a thread of the
// app's own so that the panel never waits on the disk (FileWriteThread), and at once when the app
// quits: through its window's close button, when the system asks it to, on SIGINT, SIGTERM or
// SIGHUP (QuitSignals), and when its display goes away (DisplayLoss). The app writes the file
// itself (WorkWriter): a write that fails is said on standard error and on the LCD, a close asks
// before it quits without the work, and a quit whose last write failed ends with a non-zero
// status, as does one whose save of the state to a file fails as it quits: every write still under
// way when the app ends is finished and said. Nothing is written as it starts while nothing
// changed, and a copy that changed nothing since its start writes nothing at all, so that it never
// puts its start over what another copy saved. The settings keep the state the app plays, never a
// state file it refused to read. A settings file the app cannot read, or whose state it cannot
// read, is put aside, never written over; one it cannot read at all, or cannot put aside, is left
// alone and nothing is written in that run (SettingsCheck), as is a named pipe or a device at its
// path, which nothing opens. A first start plays through a running JACK server, and a server that
// goes away while the app runs is said on the LCD; the app plays on with its work and quits
// cleanly.

#include "editor/DialogPresenter.h"
#include "editor/PluginEditor.h"
#include "editor/UiText.h"
#include "standalone/AppWindow.h"
#include "standalone/DisplayLoss.h"
#include "standalone/DisplayNeeded.h"
#include "standalone/FileWriteThread.h"
#include "standalone/JackDevice.h"
#include "standalone/QuitSignals.h"
#include "standalone/SettingsCheck.h"
#include "standalone/StateKeeper.h"
#include "standalone/WorkWriter.h"

#include <iostream>
#include <memory>

namespace orx
{

class StandaloneApp : public juce::JUCEApplication
{
public:
    // The answers of the dialog a close shows when the work could not be written.
    enum QuitAnswer
    {
        stayInTheApp = 0,
        writeAgain = 1,
        quitWithoutTheWork = 2,
    };

    StandaloneApp()
    {
        settingsOptions.applicationName = getApplicationName();
        settingsOptions.filenameSuffix = ".settings";
        settingsOptions.folderName = "~/.config";
        // The toolkit's settings object reads the file and holds the values; the app writes the
        // file itself (WorkWriter), so that a write that fails is never passed over.
        settingsOptions.doNotSave = true;
        settingsOptions.millisecondsBeforeSaving = -1;
        appProperties.setStorageParameters(settingsOptions);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        if (!openDisplayOrSayWhyNot(getApplicationName()))
        {
            setApplicationReturnValue(1);
            quit();
            return;
        }
        const auto settingsFile = settingsOptions.getDefaultFile();
        const auto check = checkSettingsAtStart(settingsFile);
        // The toolkit's settings object opens the file at the path to read it, and an open of a
        // named pipe there would hold the start until a writer came: what is not a file is never
        // read, and the app starts on settings with nothing in them (writing none in this run).
        if (check.notAFile)
            settingsReadFromNothing = std::make_unique<juce::PropertiesFile>(juce::File(), settingsOptions);
        auto* settings = check.notAFile ? settingsReadFromNothing.get() : appProperties.getUserSettings();
        auto noWrites = check.noWrites;
        // The toolkit read the file after the check did: a passing error there leaves it empty.
        // A file kept aside under a second name may still be at the path, unreadable as it was
        // judged: the app's first write replaces it.
        if (noWrites.isEmpty() && check.keptAside == juce::File() && !settings->isValidFile())
            noWrites = "it could not be read";

        // Set before the shell is made, which opens its first device at once: the JACK device
        // type goes under its cover before that, so the app's JACK client is activated once, and
        // a first start takes a running JACK server.
        juce::StandalonePluginHolder::prepareDeviceManager = [settings](juce::AudioDeviceManager& devices) {
            coverJackDevices(devices);
            preferJackOnFirstStart(*settings, devices);
        };
        fileThread = std::make_unique<FileWriteThread>();
        mainWindow = std::make_unique<AppWindow>(getApplicationName(), settings, *fileThread,
                                                 AppWindow::Reactions { [this] { quitFromWindow(); },
                                                                        [this] { stateKeeper->userActed(); },
                                                                        [this] { stateKeeper->userActed(); },
                                                                        [this] { stateNotSaved(); } });
        mainWindow->setVisible(true);
        jackWatch = std::make_unique<JackServerWatch>(mainWindow->getDeviceManager(), [this] { jackServerGone(); });

        workWriter = std::make_unique<WorkWriter>(
            *settings, settingsFile, *fileThread, [this, settings] { putPlayingStateIn(*settings); },
            WorkWriter::Lcd { [this](const juce::String& text) { showOnLcd(text); },
                              [this](const juce::String& text) { withdrawFromLcd(text); } });
        if (noWrites.isNotEmpty())
            workWriter->refuseWrites(noWrites);
        else if (check.keptAside != juce::File())
            sayKeptAside(settingsFile, check.keptAside);

        // What the start itself changed (a first start's device, a state read in an older shape) is
        // kept; a file that holds it already is not touched.
        workWriter->writeWorkUnlessKept();
        stateKeeper = std::make_unique<StateKeeper>([this] { return processor(); }, [this] { workWriter->writeWork(); },
                                                    *settings);
        quitSignals = std::make_unique<QuitSignals>([this] { systemRequestedQuit(); });
        displayLoss = std::make_unique<DisplayLoss>([this](bool onMessageThread) { displayGone(onMessageThread); });
    }

    void shutdown() override
    {
        displayLoss = nullptr;
        quitSignals = nullptr;
        stateKeeper = nullptr;
        jackWatch = nullptr;
        // The window puts its place, and its player the audio device, into the settings as they go.
        quitting = true;
        mainWindow = nullptr;
        if (workWriter != nullptr && workWriter->lastFailure().isEmpty() && !workWriter->writeSettingsNow())
            setApplicationReturnValue(1);
        // What was handed over and is still waiting or being written (a state being saved to a
        // file, a write of the settings) is finished and said, whatever the quit itself wrote.
        if (fileThread != nullptr)
            fileThread->finishAndTell();
        if ((workWriter != nullptr && workWriter->lastFailure().isNotEmpty()) || stateSaveFailedAsItQuit)
            setApplicationReturnValue(1);
        workWriter = nullptr;
        fileThread = nullptr;
    }

    void systemRequestedQuit() override
    {
        quitting = true;
        if (mainWindow != nullptr)
            setApplicationReturnValue(workWriter->writeWorkNow() ? 0 : 1);
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quitNow();
    }

    // What a close of the window shows when the work could not be written.
    std::unique_ptr<juce::AlertWindow> quitWithoutTheWorkDialog() const
    {
        auto dialog = std::make_unique<juce::AlertWindow>(
            utf8("Trabalho não gravado"),
            utf8("Os ajustes não puderam ser gravados em \"") + settingsOptions.getDefaultFile().getFullPathName()
                + "\":\n" + workWriter->lastFailure() + utf8(".\n\nSair agora perde o trabalho desta sessão."),
            juce::MessageBoxIconType::WarningIcon);
        dialog->addButton("Gravar de novo", writeAgain, juce::KeyPress(juce::KeyPress::returnKey));
        dialog->addButton("Sair sem o trabalho", quitWithoutTheWork);
        return dialog;
    }

    // What the dialog's answer does.
    void answerQuitWithoutTheWork(int answer)
    {
        if (answer == writeAgain)
            quitFromWindow();
        else if (answer == quitWithoutTheWork)
        {
            setApplicationReturnValue(1);
            quitNow();
        }
    }

private:
    OrnivaProcessor* processor() const { return dynamic_cast<OrnivaProcessor*>(mainWindow->getAudioProcessor()); }

    // The state the app plays into the settings, where the shell keeps it: never a state the app
    // refused (a file it could not read), which would make the next start put the settings aside.
    void putPlayingStateIn(juce::PropertySet& settings) const
    {
        if (auto* playing = processor())
        {
            juce::MemoryBlock state;
            playing->getPlayingState(state);
            settings.setValue("filterState", state.toBase64Encoding());
        }
    }

    // The window's close button: the work written, then the app quits; when it cannot be written,
    // the musician is asked first.
    void quitFromWindow()
    {
        if (workWriter->writeWorkNow())
        {
            setApplicationReturnValue(0);
            quitNow();
            return;
        }
        dialogs::show(quitWithoutTheWorkDialog(), [this](int answer, juce::AlertWindow&) { answerQuitWithoutTheWork(answer); });
    }

    void quitNow()
    {
        quitting = true;
        quit();
    }

    // A save of the state to a file failed (said, and shown while the window is up). One that
    // comes back once the app is quitting is the musician's last word on it: the quit fails.
    void stateNotSaved()
    {
        if (quitting)
            stateSaveFailedAsItQuit = true;
    }

    // The panel the app shows, if its editor is up.
    Panel* panel() const
    {
        if (mainWindow == nullptr)
            return nullptr;
        auto* editor = dynamic_cast<OrnivaEditor*>(mainWindow->getAudioProcessor()->getActiveEditor());
        return editor != nullptr ? editor->panel.get() : nullptr;
    }

    void showOnLcd(const juce::String& message)
    {
        if (auto* shown = panel())
            shown->showStandingMessage(message);
    }

    void withdrawFromLcd(const juce::String& message)
    {
        if (auto* shown = panel())
            shown->withdrawMessage(message);
    }

    // The X display went away, and the app ends with it as soon as this returns.
    void displayGone(bool onMessageThread)
    {
        // Only the message thread may write the work.
        const auto file = settingsOptions.getDefaultFile().getFullPathName().quoted();
        const auto work = !onMessageThread             ? "the work is as it was last written to " + file
                          : workWriter->writeWorkNow() ? "the work is kept in " + file
                                                       : juce::String("the work could not be kept");
        std::cerr << "ORNIVA X: the X display went away, and the app ends: " << work << "." << std::endl;
        // The app ends without its shutdown: what is still being written is finished and said now.
        if (onMessageThread)
        {
            quitting = true;
            fileThread->finishAndTell();
        }
    }

    void sayKeptAside(const juce::File& settingsFile, const juce::File& keptAs)
    {
        std::cerr << "ORNIVA X: the settings file \"" << settingsFile.getFullPathName()
                  << "\" could not be read: it is kept as \"" << keptAs.getFullPathName()
                  << "\", and the app starts on its defaults." << std::endl;
        showOnLcd(utf8("AJUSTES ILEGÍVEIS: GUARDADOS À PARTE"));
    }

    void jackServerGone()
    {
        // The work so far goes into the settings file at once: the user may well end the app
        // next, in whatever way.
        workWriter->writeWork();
        showOnLcd(utf8("SERVIDOR JACK PAROU: SEM ÁUDIO"));
    }

    juce::PropertiesFile::Options settingsOptions;
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::PropertiesFile> settingsReadFromNothing; // in place of the user settings
    std::unique_ptr<FileWriteThread> fileThread;
    std::unique_ptr<AppWindow> mainWindow;
    std::unique_ptr<JackServerWatch> jackWatch;
    std::unique_ptr<WorkWriter> workWriter;
    std::unique_ptr<StateKeeper> stateKeeper;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<DisplayLoss> displayLoss;
    bool quitting = false;
    bool stateSaveFailedAsItQuit = false; // a save of the state to a file failed once the app was quitting
};

} // namespace orx

JUCE_CREATE_APPLICATION_DEFINE(orx::StandaloneApp)
