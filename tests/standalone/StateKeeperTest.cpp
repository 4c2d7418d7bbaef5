// The app's settings take the processor's state soon after each change the user makes, and only
// then: what the processor announces (a knob, a learnt controller, a memory stored), a state the
// menu loads from a file, and the changes of a processor the menu made anew. What the user does in
// one act is written at once; values on their way wait for the batch.

#include "processor/PluginProcessor.h"
#include "standalone/StateKeeper.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace
{
// Generous: a change is written about a second after it, unless the machine is very busy.
constexpr int writtenLimitMs = 30000;

class StateKeeperTest : public ::testing::Test
{
protected:
    StateKeeperTest()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        makeProcessor();
        startKeeper();
    }

    // The keeper as the app starts it, on settings read from the file (empty on a first start).
    // As in the app, the settings fall back on "common" settings that read the same file.
    void startKeeper()
    {
        keeper = nullptr;
        juce::PropertiesFile::Options options;
        options.applicationName = "state-keeper-test";
        options.filenameSuffix = ".settings";
        options.millisecondsBeforeSaving = 0;
        settings = std::make_unique<juce::PropertiesFile>(file, options);
        commons = std::make_unique<juce::PropertiesFile>(file, options);
        settings->setFallbackPropertySet(commons.get());
        keeper = std::make_unique<orx::StateKeeper>([this] { return processor.get(); }, [this] { write(); }, *settings);
        startWrites = std::exchange(writes, 0);
    }

    ~StateKeeperTest() override
    {
        keeper = nullptr;
        file.deleteFile();
    }

    // The processor as the app makes it, in the app's menu too.
    void makeProcessor()
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<orx::OrnivaProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    }

    // What the app does to write the work.
    void write()
    {
        ++writes;
        juce::MemoryBlock state;
        processor->getStateInformation(state);
        settings->setValue("filterState", state.toBase64Encoding());
    }

    // The processor's state as the settings hold it.
    std::unique_ptr<orx::OrnivaProcessor> written() const
    {
        juce::MemoryBlock state;
        state.fromBase64Encoding(settings->getValue("filterState"));
        auto restored = std::make_unique<orx::OrnivaProcessor>();
        restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
        return restored;
    }

    static float cutoffOf(orx::OrnivaProcessor& p) { return p.apvts.getRawParameterValue("cutoff")->load(); }

    // Runs the message loop (the processor's tick and the keeper's timer) until the condition
    // holds or the time runs out; what to do meanwhile, once a loop.
    static bool runUntil(const std::function<bool()>& condition, int limitMs, const std::function<void()>& meanwhile = {})
    {
        const auto limit = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
        while (!condition() && juce::Time::getMillisecondCounter() < limit)
        {
            if (meanwhile)
                meanwhile();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        }
        return condition();
    }

    bool writtenSoon() { return runUntil([this] { return writes > 0; }, writtenLimitMs); }

    // In the test program's own home (see TestMain.cpp): copies of the tests run side by side.
    const juce::File file =
        juce::File::getSpecialLocation(juce::File::userHomeDirectory).getNonexistentChildFile("keeper", ".settings");
    std::unique_ptr<juce::PropertiesFile> settings, commons;
    std::unique_ptr<orx::OrnivaProcessor> processor;
    std::unique_ptr<orx::StateKeeper> keeper;
    int writes = 0;
    int startWrites = 0; // the keeper's own, as it starts: none
};

TEST_F(StateKeeperTest, NothingIsWrittenWhileNothingChanges)
{
    EXPECT_EQ(startWrites, 0);
    runUntil([] { return false; }, 3 * orx::StateKeeper::writeDelayMs);
    EXPECT_EQ(writes, 0);
}

TEST_F(StateKeeperTest, EachChangeOfTheUsersIsWritten)
{
    struct Case
    {
        const char* what;
        std::function<void(orx::OrnivaProcessor&)> change;
    };
    const Case cases[] = {
        { "a knob turned", [](orx::OrnivaProcessor& p) { p.setValue("cutoff", 640.f); } },
        { "a learnt controller, on the audio thread",
          [](orx::OrnivaProcessor& p) {
              std::thread([&p] { p.apvts.getParameter("cutoff")->setValueNotifyingHost(0.25f); }).join();
          } },
        { "a memory stored",
          [](orx::OrnivaProcessor& p) {
              p.loadFactory(77);
              p.storeMemory(9);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        writes = 0;
        c.change(*processor);
        ASSERT_TRUE(writtenSoon());
        const auto w = written();
        EXPECT_EQ(cutoffOf(*w), cutoffOf(*processor));
        EXPECT_EQ(w->currentFactory, processor->currentFactory);
        EXPECT_EQ(w->memories[9].name, processor->memories[9].name);
    }
}

TEST_F(StateKeeperTest, AStateTheMenuLoadsFromAFileIsWritten)
{
    orx::OrnivaProcessor fromFile;
    fromFile.loadFactory(321);
    juce::MemoryBlock state;
    fromFile.getStateInformation(state);

    // As the menu does: the file's name into the settings, then its state into the processor.
    settings->setValue("lastStateFile", "/somewhere/my.state");
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    ASSERT_TRUE(writtenSoon());
    EXPECT_EQ(written()->currentFactory, 321);
}

// The menu's reset: the state goes from the settings and a new processor comes, written whatever
// came before it, and then watched. The app tells the keeper of it; where the settings
// held a state, their change tells too.
TEST_F(StateKeeperTest, AProcessorTheMenuMadeAnewIsWrittenAndWatched)
{
    struct Case
    {
        const char* what;
        bool savedState; // the settings file held a state as the app started
        bool appTells;
    };
    const Case cases[] = {
        { "no change since a start on saved settings, told by the settings alone", true, false },
        { "a first start, told by the app", false, true },
        { "no change since a start on saved settings, told by the app", true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        keeper = nullptr;
        file.deleteFile();
        if (c.savedState)
        {
            write(); // a run before, with its work
            ASSERT_TRUE(settings->save());
        }
        startKeeper();

        processor = nullptr;
        settings->removeValue("filterState");
        makeProcessor();
        if (c.appTells)
            keeper->userActed();
        ASSERT_TRUE(writtenSoon()) << "the reset is written";

        writes = 0;
        processor->setValue("cutoff", 900.f);
        ASSERT_TRUE(writtenSoon());
        EXPECT_EQ(cutoffOf(*written()), cutoffOf(*processor));
    }
}

TEST_F(StateKeeperTest, AnActIsWrittenAtTheTickThatTellsOfItAValueWaits)
{
    struct Case
    {
        const char* what;
        std::function<void(orx::OrnivaProcessor&)> change;
        bool atOnce;
    };
    const Case cases[] = {
        { "a memory stored", [](orx::OrnivaProcessor& p) { p.storeMemory(5); }, true },
        { "a sound chosen", [](orx::OrnivaProcessor& p) { p.loadFactory(123); }, true },
        { "a sound saved under a name", [](orx::OrnivaProcessor& p) { p.soundName = "My Pad"; }, true },
        { "a chord learnt",
          [](orx::OrnivaProcessor& p) {
              const juce::SpinLock::ScopedLockType lock(p.seqLock);
              p.chordIntervals = { 0, 4, 7 };
          },
          true },
        { "a knob turned", [](orx::OrnivaProcessor& p) { p.setValue("cutoff", 777.f); }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Acts are written at most once every actSpacingMs.
        juce::Thread::sleep(orx::StateKeeper::actSpacingMs + 50);
        writes = 0;
        c.change(*processor);
        processor->timerCallback(); // the tick that tells of it
        EXPECT_EQ(writes, c.atOnce ? 1 : 0);
        ASSERT_TRUE(writtenSoon());
        EXPECT_EQ(written()->soundName, processor->soundName);
    }
}

TEST_F(StateKeeperTest, ActsInQuickSuccessionAreWrittenAtMostEverySpacing)
{
    juce::Thread::sleep(orx::StateKeeper::actSpacingMs + 50);
    processor->storeMemory(1);
    processor->timerCallback();
    ASSERT_EQ(writes, 1);
    processor->storeMemory(2);
    processor->timerCallback();
    EXPECT_EQ(writes, 1) << "the second waits for the spacing";
    ASSERT_TRUE(runUntil([this] { return writes == 2; }, writtenLimitMs));
    EXPECT_TRUE(written()->memories[2].isFilled());
}

TEST_F(StateKeeperTest, AStateLoadedFromTheSameFileAgainIsWritten)
{
    orx::OrnivaProcessor fromFile;
    fromFile.loadFactory(321);
    juce::MemoryBlock state;
    fromFile.getStateInformation(state);
    settings->setValue("lastStateFile", "/somewhere/my.state");
    runUntil([] { return false; }, 2 * orx::StateKeeper::actSpacingMs);
    processor->loadFactory(5);
    processor->timerCallback();
    ASSERT_TRUE(writtenSoon());

    // The menu loads the file named already: nothing in the settings changes.
    writes = 0;
    processor->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    keeper->userActed();
    ASSERT_TRUE(writtenSoon());
    EXPECT_EQ(written()->currentFactory, 321);
}

TEST_F(StateKeeperTest, AProcessorMadeAnewIsWatchedWhateverWasWrittenBeforeItsNotice)
{
    // The menu's reset, with a write landing between it and the settings' notice of it (one due
    // for a knob turned just before): the settings hold the new processor's state by then.
    auto fresh = std::move(processor);
    makeProcessor();
    std::swap(fresh, processor);
    runUntil([] { return false; }, 2 * orx::StateKeeper::actSpacingMs);

    processor->setValue("cutoff", 500.f);
    processor = std::move(fresh);
    settings->removeValue("filterState");
    keeper->userActed();
    runUntil([] { return false; }, 2 * orx::StateKeeper::actSpacingMs);

    writes = 0;
    processor->setValue("cutoff", 900.f);
    ASSERT_TRUE(writtenSoon()) << "the new processor's changes are written";
    EXPECT_EQ(cutoffOf(*written()), cutoffOf(*processor));
}

TEST_F(StateKeeperTest, AKnobTurnedWithoutPauseIsWrittenWhileItTurns)
{
    float cutoff = 100.f;
    const bool written = runUntil([this] { return writes > 0; }, writtenLimitMs, [&] {
        cutoff += 1.f;
        processor->setValue("cutoff", cutoff);
    });
    EXPECT_TRUE(written);
}

} // namespace
