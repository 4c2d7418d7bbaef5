#include "RawVst3.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <latch>
#include <vector>

namespace sanitizehost
{
namespace
{
using Steinberg::int32;
using Steinberg::tresult;
using Steinberg::uint32;
namespace Vst = Steinberg::Vst;

constexpr int chordNotes = 16;
constexpr float audibleLevel = 1.0e-4f; // -80 dBFS

// The library inside a bundle: "NAME.vst3/Contents/x86_64-linux/NAME.so".
std::string libraryIn(const std::string& bundle)
{
    const std::filesystem::path path(bundle);
    return (path / "Contents" / "x86_64-linux" / (path.stem().string() + ".so")).string();
}

bool sameId(const Steinberg::TUID a, const Steinberg::TUID b) { return std::memcmp(a, b, sizeof(Steinberg::TUID)) == 0; }

// The events of one block: the sixteen-note chord struck at its first sample, or none. Lives on
// the stack of the thread that plays, so counting references is not needed.
class ChordEvents : public Vst::IEventList
{
public:
    void strike(int shift)
    {
        for (int k = 0; k < chordNotes; ++k)
        {
            Vst::Event event {};
            event.type = Vst::Event::kNoteOnEvent;
            event.noteOn.channel = 0;
            event.noteOn.pitch = static_cast<Steinberg::int16>(24 + 5 * k + shift);
            event.noteOn.velocity = static_cast<float>(40 + (k * 37) % 88) / 127.f;
            event.noteOn.noteId = -1;
            events[static_cast<size_t>(k)] = event;
        }
        count = chordNotes;
    }
    void clear() { count = 0; }

    int32 PLUGIN_API getEventCount() override { return count; }
    tresult PLUGIN_API getEvent(int32 index, Vst::Event& event) override
    {
        if (index < 0 || index >= count)
            return Steinberg::kInvalidArgument;
        event = events[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    tresult PLUGIN_API addEvent(Vst::Event&) override { return Steinberg::kNotImplemented; }

    tresult PLUGIN_API queryInterface(const Steinberg::TUID id, void** object) override
    {
        if (sameId(id, Vst::IEventList_iid) || sameId(id, Steinberg::FUnknown_iid))
        {
            *object = this;
            return Steinberg::kResultOk;
        }
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    std::array<Vst::Event, chordNotes> events {};
    int32 count = 0;
};

// One instance of the audio component and its processing side.
struct Instance
{
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
};

// Makes and initialises an instance; null members when that fails.
Instance makeInstance(Steinberg::IPluginFactory& factory, const Steinberg::TUID classId)
{
    Instance made;
    if (factory.createInstance(classId, Vst::IComponent_iid, reinterpret_cast<void**>(&made.component))
            != Steinberg::kResultOk
        || made.component == nullptr)
        return {};
    made.component->initialize(nullptr);
    if (made.component->queryInterface(Vst::IAudioProcessor_iid, reinterpret_cast<void**>(&made.processor))
            != Steinberg::kResultOk
        || made.processor == nullptr)
    {
        made.component->terminate();
        made.component->release();
        return {};
    }
    return made;
}

void releaseInstance(Instance& instance)
{
    instance.processor->release();
    instance.component->terminate();
    instance.component->release();
}

// Activates an instance, plays the chord for a few blocks and deactivates it. True when the chord
// was heard.
bool playChord(Instance& instance, double rate, int block, int blocks, int shift)
{
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, block, rate };
    instance.processor->setupProcessing(setup);
    instance.component->activateBus(Vst::kAudio, Vst::kOutput, 0, true);
    instance.component->setActive(true);
    instance.processor->setProcessing(true);

    std::vector<float> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
    std::array<float*, 2> channels { left.data(), right.data() };
    Vst::AudioBusBuffers output {};
    output.numChannels = 2;
    output.channelBuffers32 = channels.data();
    ChordEvents events;
    Vst::ProcessData data;
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block;
    data.numOutputs = 1;
    data.outputs = &output;
    data.inputEvents = &events;
    float peak = 0.f;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == 0)
            events.strike(shift);
        else
            events.clear();
        std::fill(left.begin(), left.end(), 0.f);
        std::fill(right.begin(), right.end(), 0.f);
        instance.processor->process(data);
        for (const float* channel : channels)
            for (int i = 0; i < block; ++i)
                if (std::isfinite(channel[i]))
                    peak = std::max(peak, std::abs(channel[i]));
    }

    instance.processor->setProcessing(false);
    instance.component->setActive(false);
    return peak > audibleLevel;
}
} // namespace

RawVst3Churn::RawVst3Churn(std::string bundlePath, double sampleRate, int blockSize, int blocks)
    : library(libraryIn(bundlePath)), rate(sampleRate), block(blockSize), blocksPerRound(blocks)
{
}

RawVst3Churn::~RawVst3Churn() { stop(); }

void RawVst3Churn::start(int instancesAtOnce)
{
    running = true;
    worker = std::thread([this, instancesAtOnce] {
        while (running.load())
            if (!round(instancesAtOnce))
                ++failed;
    });
}

void RawVst3Churn::stop()
{
    running = false;
    if (worker.joinable())
        worker.join();
}

std::string RawVst3Churn::lastError() const
{
    const char* text = error.load();
    return text != nullptr ? text : "";
}

bool RawVst3Churn::round(int instancesAtOnce)
{
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        error = "dlopen failed";
        return false;
    }
    using EntryProc = bool (*)(void*);
    using ExitProc = bool (*)();
    auto* entry = reinterpret_cast<EntryProc>(::dlsym(handle, "ModuleEntry"));
    auto* moduleExit = reinterpret_cast<ExitProc>(::dlsym(handle, "ModuleExit"));
    auto* getFactory = reinterpret_cast<GetFactoryProc>(::dlsym(handle, "GetPluginFactory"));
    if (entry == nullptr || moduleExit == nullptr || getFactory == nullptr || !entry(handle))
    {
        error = "no VST3 entry points";
        ::dlclose(handle);
        return false;
    }

    bool ok = false;
    if (Steinberg::IPluginFactory* factory = getFactory())
    {
        Steinberg::PClassInfo info {};
        for (int32 i = 0; i < factory->countClasses(); ++i)
            if (factory->getClassInfo(i, &info) == Steinberg::kResultOk
                && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            {
                ok = true;
                break;
            }
        if (!ok)
            error = "no audio component in the factory";
        else
        {
            // Made and released on this thread, as the VST3 rules have hosts do (the toolkit's
            // wrapper starts and stops its message loop with the first and the last instance,
            // without a lock, and races when several threads do it at once).
            std::vector<Instance> instances;
            for (int t = 0; t < instancesAtOnce; ++t)
                if (auto made = makeInstance(*factory, info.cid); made.component != nullptr)
                    instances.push_back(made);
            ok = static_cast<int>(instances.size()) == instancesAtOnce;
            if (!ok)
                error = "createInstance failed";

            // Every thread activates and plays its instance the moment the last one is ready: the
            // first activations after the load build the shared tables at once.
            std::latch ready(static_cast<std::ptrdiff_t>(instances.size()));
            std::vector<std::thread> threads;
            for (size_t t = 0; t < instances.size(); ++t)
                threads.emplace_back([&, t] {
                    ready.arrive_and_wait();
                    audible += playChord(instances[t], rate, block, blocksPerRound, static_cast<int>(t % 5)) ? 1 : 0;
                });
            for (auto& thread : threads)
                thread.join();
            for (auto& instance : instances)
                releaseInstance(instance);
        }
        factory->release();
    }
    moduleExit();
    ::dlclose(handle);

    // Gone from the process unless something keeps it (a symbol that pins it, another handle).
    if (void* still = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD))
        ::dlclose(still);
    else
        ++unloaded;
    ++done;
    return ok;
}

} // namespace sanitizehost
