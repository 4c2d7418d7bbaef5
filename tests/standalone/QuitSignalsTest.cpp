// SIGINT, SIGTERM and SIGHUP become a quit the app handles on its message thread, instead of
// ending the program; the signals' dispositions come back when the handling goes.

#include "standalone/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace
{
// A signal arrives at once; the message loop runs this long at most for the quit to come.
constexpr int quitLimitMs = 10000;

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

TEST(QuitSignals, TheDispositionsTheSignalsHadComeBack)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &before), 0);
    {
        const orx::QuitSignals signals([] {});
    }
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGHUP, &before, nullptr);
}

} // namespace
