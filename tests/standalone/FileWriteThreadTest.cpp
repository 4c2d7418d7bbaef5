// The app's file thread writes what the message thread hands it, one file at a time and in order,
// off the message thread, and tells how each went back on the message thread. Newer bytes for a
// file replace those still waiting; a quit's write waits for the one in flight and lands last;
// nothing handed over is dropped when the thread goes, and as the app ends every result is told.

#include "standalone/FileWriteThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
class FileWriteThreadTest : public ::testing::Test
{
protected:
    FileWriteThreadTest() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }

    // A write that notes its name when it runs (and on which thread), held until released.
    orx::FileWriteThread::Write write(const std::string& name, std::shared_future<void> release = ready())
    {
        return [this, name, release] {
            release.wait();
            const std::lock_guard<std::mutex> guard(lock);
            ran.push_back(name);
            offTheMessageThread = offTheMessageThread && !juce::MessageManager::getInstance()->isThisTheMessageThread();
            return orx::FileWrite { name == "failing" ? "No space left on device" : "", 0 };
        };
    }

    orx::FileWriteThread::Done tell(const std::string& name)
    {
        return [this, name](const orx::FileWrite& result) {
            told.push_back(name + (result.ok() ? "" : ": " + result.failure.toStdString()));
            toldOnTheMessageThread = toldOnTheMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        };
    }

    static std::shared_future<void> ready()
    {
        std::promise<void> done;
        done.set_value();
        return done.get_future().share();
    }

    std::vector<std::string> written()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return ran;
    }

    // Runs the message loop until the thread told this many writes, or the time is up.
    bool toldWithin(size_t count)
    {
        for (int i = 0; i < 500 && told.size() < count; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return told.size() == count;
    }

    const juce::File settings { "/nowhere/settings" }, state { "/nowhere/state" };
    std::mutex lock;
    std::vector<std::string> ran; // under the lock
    bool offTheMessageThread = true;
    std::vector<std::string> told;
    bool toldOnTheMessageThread = true;
};

TEST_F(FileWriteThreadTest, WritesInOrderOffTheMessageThreadAndTellsOnIt)
{
    orx::FileWriteThread thread;
    thread.writeLater(settings, write("settings"), tell("settings"));
    thread.writeLater(state, write("failing"), tell("state"));
    ASSERT_TRUE(toldWithin(2));
    EXPECT_EQ(written(), (std::vector<std::string> { "settings", "failing" }));
    EXPECT_EQ(told, (std::vector<std::string> { "settings", "state: No space left on device" }));
    EXPECT_TRUE(offTheMessageThread);
    EXPECT_TRUE(toldOnTheMessageThread);
}

TEST_F(FileWriteThreadTest, NewerBytesReplaceTheWaitingOnes)
{
    std::promise<void> release;
    orx::FileWriteThread thread;
    thread.writeLater(state, write("state", release.get_future().share()), tell("state"));
    thread.writeLater(settings, write("settings 1"), tell("settings 1"));
    thread.writeLater(settings, write("settings 2"), tell("settings 2"));
    release.set_value();
    ASSERT_TRUE(toldWithin(2));
    EXPECT_EQ(written(), (std::vector<std::string> { "state", "settings 2" }));
}

TEST_F(FileWriteThreadTest, AQuitsWriteWaitsForTheOneInFlightAndLandsLast)
{
    std::promise<void> started, release;
    orx::FileWriteThread thread;
    const auto held = write("in flight", release.get_future().share());
    thread.writeLater(state, [&started, held] {
        started.set_value();
        return held();
    }, tell("in flight"));
    started.get_future().wait();
    thread.writeLater(settings, write("waiting"), tell("waiting"));
    std::thread releaser([&release] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.set_value();
    });
    const auto result = thread.writeNow(settings, write("quit"));
    releaser.join();
    EXPECT_TRUE(result.ok());
    // The waiting one is dropped as the quit's write comes, unless the machine was so slow that
    // the one in flight ended and it started first: either way the quit's bytes land last.
    const auto order = written();
    EXPECT_EQ(order.front(), "in flight");
    EXPECT_EQ(order.back(), "quit");
}

TEST_F(FileWriteThreadTest, EveryWriteHandedOverIsMadeBeforeTheThreadGoes)
{
    std::promise<void> release;
    {
        orx::FileWriteThread thread;
        thread.writeLater(settings, write("settings", release.get_future().share()), tell("settings"));
        thread.writeLater(state, write("state"), tell("state"));
        release.set_value();
    }
    EXPECT_EQ(written(), (std::vector<std::string> { "settings", "state" }));
}

// As the app ends, what is still waiting or being written is finished and told, on the message
// thread, while the message thread writes files of its own beside it.
TEST_F(FileWriteThreadTest, WritesStillUnderWayAsTheAppEndsAreMadeAndTold)
{
    const auto folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getNonexistentChildFile("file-thread", "");
    ASSERT_TRUE(folder.createDirectory());
    constexpr int filesEach = 20;
    orx::FileWriteThread thread;
    for (int i = 0; i < filesEach; ++i)
    {
        const auto file = folder.getChildFile("thread " + juce::String(i));
        thread.writeLater(file, [file] { return orx::replaceFileContent(file, "t", 1); }, tell("thread"));
    }
    thread.writeLater(state, write("failing"), tell("state"));
    for (int i = 0; i < filesEach; ++i)
        EXPECT_TRUE(orx::replaceFileContent(folder.getChildFile("message " + juce::String(i)), "m", 1).ok());
    thread.finishAndTell();

    ASSERT_EQ(told.size(), static_cast<size_t>(filesEach + 1));
    EXPECT_EQ(told.back(), "state: No space left on device");
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2 * filesEach);
    folder.deleteRecursively();
}

} // namespace
