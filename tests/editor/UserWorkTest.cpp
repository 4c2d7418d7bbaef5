// What the user makes reaches the host: every change to the plug-in state made through the panel
// or a controller is announced to the host as a change of the state (so that it marks its project
// modified), while what the host loads itself is not announced back. And a state the plug-in
// cannot read never takes the place of work the instance holds.
#include "EditorHarness.h"
#include "PanelTestParts.h"
#include "processor/ProcessorHarness.h"

#include "editor/DialogPresenter.h"
#include "editor/UiText.h"
#include "factory/FactoryBank.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
using editor_testing::EditorHarness;
using processor_testing::stateOf;
using processor_testing::wrappedState;

constexpr int saveId = 2001;         // "Salvar som..." of the BROWSE menu
constexpr int exportId = 2003;       // "Exportar memorias..."
constexpr int importId = 2004;       // "Importar memorias..."
constexpr int memoryCodeBase = 0;    // a controller's target: memory 1 is code 0
constexpr int padKey = 36;           // the pad's note, on channel 1

void restore(orx::OrnivaProcessor& proc, const juce::MemoryBlock& state)
{
    proc.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

// A host's listener: counts the notices of a state change that is not a parameter's.
struct NoticeCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        notices += details.nonParameterStateChanged ? 1 : 0;
    }
    int notices = 0;
};

// The editor on the desktop with its ADVANCED page open, a host's listener on the processor, and
// dialogs and choosers answered by the test. Made as the plug-in of one format.
class UserWorkPanel
{
    // Makes the processor made next the plug-in of a format.
    struct NextPluginFormat
    {
        explicit NextPluginFormat(juce::AudioProcessor::WrapperType format)
        {
            juce::AudioProcessor::setTypeOfNextNewPlugin(format);
        }
    };

public:
    explicit UserWorkPanel(juce::AudioProcessor::WrapperType format) : nextFormat(format)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        presenter.alert = [this](std::unique_ptr<juce::AlertWindow> window, orx::dialogs::Answer answer) {
            dialog = std::move(window);
            dialogAnswer = std::move(answer);
        };
        presenter.chooser = [](juce::FileChooser&, int, orx::dialogs::ChooserAnswer) {};
        orx::dialogs::setPresenter(presenter);
        proc().addListener(&host);
    }

    ~UserWorkPanel()
    {
        proc().removeListener(&host);
        orx::dialogs::setPresenter({});
    }

    orx::OrnivaProcessor& proc() { return *h.proc; }
    orx::Panel& panel() { return h.panel(); }

    // The processor's tick, as often as it comes in a few tenths of a second.
    int noticesAfterTicks()
    {
        for (int i = 0; i < 5; ++i)
            proc().timerCallback();
        return host.notices;
    }

    // Keys played into the audio path, one block each.
    void play(std::initializer_list<int> keys)
    {
        for (const int key : keys)
            panel_parts::playBlock(proc(), juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)));
    }

    void turnKnob(const juce::String& id)
    {
        auto& slider = panel_parts::knobOf(panel(), id)->slider;
        const auto centre = slider.getLocalBounds().toFloat().getCentre();
        h.down(slider, centre);
        for (int i = 1; i <= 4; ++i)
            h.drag(slider, centre - juce::Point<float>(0.f, 10.f * static_cast<float>(i)));
        h.up(slider, centre - juce::Point<float>(0.f, 40.f));
    }

    void openPage()
    {
        if (panel().page == nullptr || !panel().page->isVisible())
            h.clickCentre(panel().advBtn);
    }

    void saveSoundAs(const juce::String& name)
    {
        panel().browseResult(saveId, {});
        dialog->getTextEditor("name")->setText(name);
        dialogAnswer(1, *dialog);
    }

    // A chip of the ADVANCED page, which is opened for it.
    orx::Chip* pageChip(const juce::String& text)
    {
        openPage();
        for (auto* chip : panel().chips)
            if (chip->text == text && chip->getParentComponent() == panel().page.get())
                return chip;
        return nullptr;
    }

    NextPluginFormat nextFormat; // before the harness, which makes the processor
    EditorHarness h;
    NoticeCounter host;
    orx::dialogs::Presenter presenter;
    std::unique_ptr<juce::AlertWindow> dialog;
    orx::dialogs::Answer dialogAnswer;
};

constexpr auto vst3 = juce::AudioProcessor::wrapperType_VST3;
constexpr auto lv2 = juce::AudioProcessor::wrapperType_LV2;
constexpr auto standalone = juce::AudioProcessor::wrapperType_Standalone;

TEST(UserWork, EveryChangeTheUserMakesIsAnnouncedOnceAndWhatTheHostLoadsIsNot)
{
    const auto savedState = [] {
        UserWorkPanel source(vst3);
        source.proc().setCurrentProgram(120);
        source.proc().storeMemory(2);
        return stateOf(source.proc());
    }();

    struct Case
    {
        const char* what;
        juce::AudioProcessor::WrapperType format;
        std::function<void(UserWorkPanel&)> action;
        int notices;
    };
    const Case cases[] = {
        { "nothing done", lv2, [](UserWorkPanel&) {}, 0 },
        // An LV2 host hears a value and nothing more; a VST3 host records the edit itself.
        { "a knob turned (LV2)", lv2, [](UserWorkPanel& p) { p.turnKnob("cutoff"); }, 1 },
        { "a knob turned (VST3)", vst3, [](UserWorkPanel& p) { p.turnKnob("cutoff"); }, 0 },
        // The standalone app keeps its settings file by the notices: there, nothing but the user
        // moves a parameter, a learnt controller on the audio thread included.
        { "a knob turned (standalone)", standalone, [](UserWorkPanel& p) { p.turnKnob("cutoff"); }, 1 },
        { "a value a learnt controller sets from the audio thread (standalone)", standalone,
          [](UserWorkPanel& p) {
              std::thread audio([&] { p.proc().apvts.getParameter("cutoff")->setValueNotifyingHost(0.2f); });
              audio.join();
          },
          1 },
        { "a state the app restores (standalone)", standalone,
          [&](UserWorkPanel& p) { restore(p.proc(), savedState); }, 0 },
        { "a memory stored", vst3,
          [](UserWorkPanel& p) {
              p.h.clickCentre(p.panel().saveBtn);
              p.h.clickCentre(*p.panel().memButtons[7]);
          },
          1 },
        { "a memory recalled", vst3, [](UserWorkPanel& p) { p.h.clickCentre(*p.panel().memButtons[5]); }, 1 },
        { "a sound saved under a new name", vst3, [](UserWorkPanel& p) { p.saveSoundAs("Night Drive"); }, 1 },
        { "a factory sound chosen in the BROWSE menu", vst3, [](UserWorkPanel& p) { p.panel().browseResult(300, {}); },
          1 },
        { "a bank imported", vst3,
          [](UserWorkPanel& p) {
              const auto bank = orx::OrnivaProcessor::userFolder().getChildFile("mine.ornivabank");
              p.panel().chooserResult(exportId, bank);
              p.noticesAfterTicks(); // exporting changes nothing here
              p.panel().chooserResult(importId, bank);
          },
          1 },
        { "a chord learnt from keys", vst3,
          [](UserWorkPanel& p) {
              auto& learn = *p.pageChip("LEARN");
              p.h.clickCentre(learn);
              p.play({ 48, 52, 55 });
              p.h.clickCentre(learn);
          },
          1 },
        { "a chord chosen", vst3,
          [](UserWorkPanel& p) {
              p.openPage();
              p.h.clickCentre(*p.panel().chordChips[3]);
          },
          1 },
        { "a step edited", vst3,
          [](UserWorkPanel& p) {
              p.openPage();
              // The first step's lane, at the grid's foot: the step becomes tied.
              auto& grid = *p.panel().grid;
              p.h.click(grid, { 10.f, static_cast<float>(grid.getHeight()) - 4.f });
          },
          1 },
        { "every step cleared", vst3,
          [](UserWorkPanel& p) {
              {
                  const juce::SpinLock::ScopedLockType lock(p.proc().seqLock);
                  p.proc().steps[9].rest = true;
              }
              p.noticesAfterTicks();
              p.host.notices = 0;
              p.h.clickCentre(*p.pageChip("CLEAR"));
          },
          1 },
        { "a pad learnt to recall a memory, struck", vst3,
          [](UserWorkPanel& p) {
              p.proc().noteMap[static_cast<size_t>(padKey)] = memoryCodeBase + 4;
              p.play({ padKey });
          },
          1 },
        // What the host does itself it knows.
        { "a state the host restores", vst3, [&](UserWorkPanel& p) { restore(p.proc(), savedState); }, 0 },
        { "a state the host restores (LV2)", lv2, [&](UserWorkPanel& p) { restore(p.proc(), savedState); }, 0 },
        { "a program the host chooses", vst3, [](UserWorkPanel& p) { p.proc().setCurrentProgram(42); }, 0 },
        { "a program the host chooses (LV2)", lv2, [](UserWorkPanel& p) { p.proc().setCurrentProgram(42); }, 0 },
        { "a value the host sets from its audio thread (LV2)", lv2,
          [](UserWorkPanel& p) {
              std::thread audio([&] { p.proc().apvts.getParameter("cutoff")->setValueNotifyingHost(0.2f); });
              audio.join();
          },
          0 },
        { "the host asking for the state", vst3, [](UserWorkPanel& p) { stateOf(p.proc()); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UserWorkPanel p(c.format);
        EXPECT_EQ(p.noticesAfterTicks(), 0) << "a new instance has told the host nothing";
        c.action(p);
        EXPECT_EQ(p.noticesAfterTicks(), c.notices);
    }
}

// A user's change just before a host's load is still announced, after the load.
TEST(UserWork, AChangeMadeJustBeforeAHostLoadIsAnnouncedAfterIt)
{
    UserWorkPanel p(vst3);
    p.proc().storeMemory(3);
    p.proc().setCurrentProgram(9);
    EXPECT_EQ(p.noticesAfterTicks(), 1);
}

// Every row ends with the state a host would save now, restored into a new instance.
TEST(UserWork, AStateThatCannotBeReadNeverTakesThePlaceOfTheUsersWork)
{
    const juce::String unreadableMessage = orx::utf8("ESTADO SALVO NÃO PÔDE SER LIDO");
    const auto refused = wrappedState("<ORNIVAX><MEMORIES>");
    const auto project = [] {
        UserWorkPanel source(vst3);
        source.proc().setCurrentProgram(200);
        source.proc().setValue("cutoff", 500.f);
        source.proc().storeMemory(11);
        return stateOf(source.proc());
    }();
    // Every memory empty, and the sound a new instance starts with.
    const auto emptyMemories = [] {
        UserWorkPanel source(vst3);
        for (auto& memory : source.proc().memories)
            memory = {};
        return stateOf(source.proc());
    }();

    struct Case
    {
        const char* what;
        std::function<void(UserWorkPanel&)> steps;
        bool refusedKept; // the host saves the refused block as it came
        std::function<void(orx::OrnivaProcessor&)> expectReopened; // otherwise, what it then holds
    };
    const Case cases[] = {
        { "a new instance given a refused block", [&](UserWorkPanel& p) { restore(p.proc(), refused); }, true, {} },
        { "a host reopening its project: the program it remembers, then a refused block",
          [&](UserWorkPanel& p) {
              p.proc().setCurrentProgram(33);
              restore(p.proc(), refused);
          },
          true, {} },
        { "a knob turned, then a refused block",
          [&](UserWorkPanel& p) {
              p.proc().setValue("cutoff", 500.f);
              restore(p.proc(), refused);
          },
          false,
          [](orx::OrnivaProcessor& reopened) {
              // 500 Hz set through the parameter's skewed range lands a few float steps off.
              EXPECT_NEAR(reopened.apvts.getRawParameterValue("cutoff")->load(), 500.f, 0.01f);
          } },
        { "a memory stored, then a refused block",
          [&](UserWorkPanel& p) {
              p.proc().loadFactory(77);
              p.proc().storeMemory(8);
              restore(p.proc(), refused);
          },
          false,
          [](orx::OrnivaProcessor& reopened) {
              EXPECT_EQ(reopened.memories[8].name, orx::factoryBank()[77].name);
          } },
        { "a program chosen in the BROWSE menu, then a refused block",
          [&](UserWorkPanel& p) {
              p.panel().browseResult(5 + 1, {});
              restore(p.proc(), refused);
          },
          false, [](orx::OrnivaProcessor& reopened) { EXPECT_EQ(reopened.currentFactory, 5); } },
        { "a program the host chose, played, then a refused block",
          [&](UserWorkPanel& p) {
              p.proc().setCurrentProgram(5);
              p.play({ 60 });
              restore(p.proc(), refused);
          },
          false, [](orx::OrnivaProcessor& reopened) { EXPECT_EQ(reopened.currentFactory, 5); } },
        { "a readable project restored, then a refused block",
          [&](UserWorkPanel& p) {
              restore(p.proc(), project);
              restore(p.proc(), refused);
          },
          false,
          [](orx::OrnivaProcessor& reopened) {
              EXPECT_EQ(reopened.currentFactory, 200);
              EXPECT_EQ(reopened.memories[11].name, orx::factoryBank()[200].name);
          } },
        { "a refused block, then a readable state with the contents the instance had then",
          [&](UserWorkPanel& p) {
              restore(p.proc(), emptyMemories);
              restore(p.proc(), refused);
              restore(p.proc(), emptyMemories);
          },
          false,
          [](orx::OrnivaProcessor& reopened) {
              EXPECT_FALSE(reopened.stateUnreadable);
              EXPECT_FALSE(reopened.memories[0].isFilled());
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        UserWorkPanel p(vst3);
        c.steps(p);
        // The LCD says so whenever the last state given could not be read, kept or not.
        const bool lastRefused = p.proc().stateUnreadable;
        p.h.tick();
        EXPECT_EQ(p.panel().lcd.status == unreadableMessage, lastRefused);

        const auto saved = stateOf(p.proc());
        EXPECT_EQ(saved == refused, c.refusedKept);
        auto reopened = std::make_unique<orx::OrnivaProcessor>();
        restore(*reopened, saved);
        EXPECT_EQ(reopened->stateUnreadable, c.refusedKept);
        if (!c.refusedKept)
            c.expectReopened(*reopened);
    }
}

// A refused block kept for a new instance stays only until the user changes something, even a
// change the user undoes.
TEST(UserWork, AKeptStateGoesWithTheFirstChangeOfTheUsers)
{
    const auto refused = wrappedState("<ORNIVAX><MEMORIES>");
    UserWorkPanel p(vst3);
    restore(p.proc(), refused);
    EXPECT_TRUE(stateOf(p.proc()) == refused);

    p.proc().loadFactory(3);
    p.proc().timerCallback();
    p.proc().loadFactory(0);
    p.proc().timerCallback();
    EXPECT_FALSE(stateOf(p.proc()) == refused);
}

} // namespace
