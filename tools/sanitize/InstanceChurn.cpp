#include "InstanceChurn.h"

#include "Renderer.h"

#include <random>

namespace sanitizehost
{

InstanceChurn::InstanceChurn(juce::AudioPluginFormatManager& formatManager, juce::PluginDescription plugin,
                             double sampleRate, int blockSize, int blocks)
    : formats(formatManager), description(std::move(plugin)), rate(sampleRate), block(blockSize),
      blocksPerRound(blocks)
{
}

InstanceChurn::~InstanceChurn()
{
    running = false;
    for (auto& worker : workers)
        if (worker.joinable())
            worker.join();
}

void InstanceChurn::start(int threads)
{
    running = true;
    for (int t = 0; t < threads; ++t)
    {
        ++active;
        workers.emplace_back([this, t] { work(static_cast<unsigned>(1000 + t)); });
    }
}

bool InstanceChurn::stop()
{
    running = false;
    if (active.load() > 0)
        return false;
    for (auto& worker : workers)
        if (worker.joinable())
            worker.join();
    return true;
}

namespace
{
// Runs work on the message thread and waits for it.
template <typename Work>
void onMessageThread(Work&& work)
{
    juce::WaitableEvent finished;
    juce::MessageManager::callAsync([&] {
        work();
        finished.signal();
    });
    finished.wait();
}
} // namespace

void InstanceChurn::work(unsigned seed)
{
    std::mt19937 draw(seed);
    while (running.load())
    {
        // Made, prepared, given its program, released and destroyed on the message thread while
        // this thread waits; played here. The toolkit's LV2 host keeps one plug-in world for all its
        // instances, and reaching it from two threads at once corrupts it. The plug-in still sees
        // threads other than its own message thread.
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String message;
        const auto programDraw = draw();
        onMessageThread([&] {
            instance = formats.createPluginInstance(description, rate, block, message);
            if (instance == nullptr)
                return;
            instance->enableAllBuses();
            instance->prepareToPlay(rate, block);
            if (const int programs = instance->getNumPrograms(); programs > 0)
                instance->setCurrentProgram(static_cast<int>(programDraw % static_cast<unsigned>(programs)));
        });
        if (instance == nullptr)
        {
            ++failed;
            const juce::ScopedLock lock(errorLock);
            error = message;
            continue;
        }
        renderChord(*instance, block, blocksPerRound, static_cast<int>(draw() % 5));
        onMessageThread([&] {
            instance->releaseResources();
            instance.reset();
        });
        ++done;
    }
    --active;
}

} // namespace sanitizehost
