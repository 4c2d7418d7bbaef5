// SIGINT, SIGTERM and SIGHUP become a quit the app handles on its message thread, instead of
// ending the program; one ignored stays ignored, and once the handling goes they are dropped.

#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace
{
// A signal arrives at once; the message loop runs this long at most for the quit to come.
constexpr int quitLimitMs = 10000;

bool isIgnored(int signalNumber)
{
    struct sigaction current {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

int quitsAfter(int signalNumber, bool fromAnotherThread)
{
    int quits = 0;
    bool onMessageThread = true;
    orx::QuitSignals signals([&] {
        ++quits;
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    });
    if (fromAnotherThread)
        std::thread([signalNumber] { raise(signalNumber); }).join();
    else
        raise(signalNumber);
    EXPECT_EQ(quits, 0) << "the quit comes on the message thread's turn, never from the handler";
    const auto limit = juce::Time::getMillisecondCounter() + quitLimitMs;
    while (quits == 0 && juce::Time::getMillisecondCounter() < limit)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(onMessageThread);
    return quits;
}

TEST(QuitSignals, EachSignalThatEndsAProgramAsksTheAppToQuitOnce)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    struct Case
    {
        const char* what;
        int signalNumber;
        bool fromAnotherThread;
    };
    const Case cases[] = {
        { "SIGINT", SIGINT, false },
        { "SIGTERM", SIGTERM, false },
        { "SIGHUP", SIGHUP, false },
        { "SIGTERM on another thread", SIGTERM, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(quitsAfter(c.signalNumber, c.fromAnotherThread), 1);
    }
}

TEST(QuitSignals, ASignalIgnoredWhenItIsMadeStaysIgnored)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    int quits = 0;
    {
        const orx::QuitSignals signals([&] { ++quits; });
        EXPECT_TRUE(isIgnored(SIGHUP));
        raise(SIGHUP);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    }
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(isIgnored(SIGHUP));
    sigaction(SIGHUP, &before, nullptr);
}

// Signals keep coming on another thread while it goes, as a second SIGTERM does while the app
// quits: they neither end the program nor reach the descriptor its pipe had, which the next file
// opened takes.
TEST(QuitSignals, ASignalAfterItGoesIsDroppedAndWritesIntoNoFile)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    constexpr int rounds = 1000;
    // Its handler, once in place, stays: a signal the sender raises before the first round's is
    // made must not end the test.
    {
        const orx::QuitSignals first([] {});
    }
    std::atomic<bool> sending { true };
    std::thread sender([&] {
        while (sending)
            raise(SIGTERM);
    });
    int filesWrittenInto = 0;
    for (int round = 0; round < rounds; ++round)
    {
        {
            const orx::QuitSignals signals([] {});
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        int next[2];
        ASSERT_EQ(pipe2(next, O_NONBLOCK), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        unsigned char byte = 0;
        if (read(next[0], &byte, 1) > 0)
            ++filesWrittenInto;
        close(next[0]);
        close(next[1]);
    }
    sending = false;
    sender.join();
    EXPECT_EQ(filesWrittenInto, 0);
}

} // namespace
