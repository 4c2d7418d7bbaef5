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

void InstanceChurn::work(unsigned seed)
{
    std::mt19937 draw(seed);
    while (running.load())
    {
        juce::String message;
        auto instance = formats.createPluginInstance(description, rate, block, message);
        if (instance == nullptr)
        {
            ++failed;
            const juce::ScopedLock lock(errorLock);
            error = message;
            continue;
        }
        instance->enableAllBuses();
        instance->prepareToPlay(rate, block);
        const int programs = instance->getNumPrograms();
        if (programs > 0)
            instance->setCurrentProgram(std::uniform_int_distribution<int>(0, programs - 1)(draw));
        renderChord(*instance, block, blocksPerRound, static_cast<int>(draw() % 5));
        instance->releaseResources();
        instance.reset();
        ++done;
    }
    --active;
}

} // namespace sanitizehost
