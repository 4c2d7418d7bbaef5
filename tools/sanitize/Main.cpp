// sanitizehost: plays a plug-in bundle the way hosts do, for a build under the address and
// undefined-behaviour sanitizers (tools/sanitize/run.sh builds it and runs the whole matrix).
//
//   sanitizehost --render BUNDLE [--rate HZ] [--max-block N] [--blocks fixed:N|odd|random]
//                [--first I] [--count N | --programs I,J,..] [--segment-ms MS] [--seed N]
//                [--churn BUNDLE] [--churn-threads N] [--raw-churn BUNDLE.vst3] [--raw-threads N]
//                [--exit-mid-render]
//
// One instance of --render, prepared for the rate and the largest block, plays the programs
// first .. first + count - 1 (all from first on when count is not given) or the listed ones, one
// segment of --segment-ms each, on an audio thread of its own (NoteScript: sixteen notes, pedal,
// wheel, bend, releases). A program thread selects each program at a random moment of the segment
// before it, while the audio keeps running, as a host does when its user picks a preset during
// playback; the audio thread waits only at the segment's end for that change to have been made.
// (Program numbers are the host's: the toolkit's LV2 host lists the presets in an order of its
// own.) Meanwhile:
//   --churn        makes, prepares, plays and destroys instances of BUNDLE through the toolkit's
//                  hosting on --churn-threads worker threads (the message thread makes them),
//   --raw-churn    loads the VST3 library by itself, makes --raw-threads instances of it on as
//                  many threads at the same moment, plays them, and unloads the library again,
//   --exit-mid-render  ends the process with exit() from the main thread halfway through the
//                  render, as a host does that quits (or gives up after a failed load) while its
//                  audio thread still plays.
// The processor's folders go to a temporary HOME. Prints one line of figures; exit code 0 when
// every segment was audible, no sample was not finite, the last program change reached the
// plug-in and nothing failed, 1 otherwise, 2 on bad arguments or a plug-in that can't be loaded.

#include "BlockPlan.h"
#include "InstanceChurn.h"
#include "PluginLoader.h"
#include "RawVst3.h"
#include "Renderer.h"

#include "processor/PluginState.h"
#include "processor/SoundDocument.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace sanitizehost;

struct Options
{
    juce::File render;
    double rate = 48000.0;
    int maxBlock = 512;
    std::string blocks = "fixed:512";
    int first = 0;
    int count = -1; // all programs from first on
    std::vector<int> programs; // or these
    double segmentMs = 500.0;
    unsigned seed = 1;
    juce::File churn;
    int churnThreads = 2;
    juce::File rawChurn;
    int rawThreads = 4;
    bool exitMidRender = false;
};

void printUsage()
{
    std::cerr << "usage: sanitizehost --render BUNDLE [--rate HZ] [--max-block N] [--blocks fixed:N|odd|random]\n"
                 "                    [--first I] [--count N | --programs I,J,..] [--segment-ms MS] [--seed N]\n"
                 "                    [--churn BUNDLE] [--churn-threads N] [--raw-churn BUNDLE.vst3] [--raw-threads N]\n"
                 "                    [--exit-mid-render]\n";
}

bool parse(int argc, char* argv[], Options& options)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    for (int i = 1; i < argc; ++i)
    {
        const juce::String flag(argv[i]);
        if (flag == "--exit-mid-render")
        {
            options.exitMidRender = true;
            continue;
        }
        if (i + 1 >= argc)
            return false;
        const juce::String value = juce::String::fromUTF8(argv[++i]);
        if (flag == "--render")
            options.render = cwd.getChildFile(value);
        else if (flag == "--rate")
            options.rate = value.getDoubleValue();
        else if (flag == "--max-block")
            options.maxBlock = value.getIntValue();
        else if (flag == "--blocks")
            options.blocks = value.toStdString();
        else if (flag == "--first")
            options.first = value.getIntValue();
        else if (flag == "--count")
            options.count = value.getIntValue();
        else if (flag == "--programs")
            for (const auto& number : juce::StringArray::fromTokens(value, ",", ""))
                options.programs.push_back(number.getIntValue());
        else if (flag == "--segment-ms")
            options.segmentMs = value.getDoubleValue();
        else if (flag == "--seed")
            options.seed = static_cast<unsigned>(value.getLargeIntValue());
        else if (flag == "--churn")
            options.churn = cwd.getChildFile(value);
        else if (flag == "--churn-threads")
            options.churnThreads = value.getIntValue();
        else if (flag == "--raw-churn")
            options.rawChurn = cwd.getChildFile(value);
        else if (flag == "--raw-threads")
            options.rawThreads = value.getIntValue();
        else
            return false;
    }
    return options.render != juce::File() && options.rate >= 8000.0 && options.rate <= 384000.0
           && options.maxBlock >= 1 && options.maxBlock <= 65536 && options.first >= 0 && options.segmentMs >= 1.0
           && options.churnThreads >= 1 && options.rawThreads >= 1;
}

// The processor makes folders in the user's Music folder: never the real one. The folder goes
// when the run ends normally.
class TemporaryHome
{
public:
    TemporaryHome()
    {
        if (::mkdtemp(pattern.data()) != nullptr)
        {
            ::setenv("HOME", pattern.c_str(), 1);
            ::unsetenv("XDG_MUSIC_DIR");
            ::unsetenv("XDG_CONFIG_HOME");
        }
    }
    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }

private:
    std::string pattern = (std::filesystem::temp_directory_path() / "sanitizehost-home-XXXXXX").string();
};

// Selects the programs of the render, each at a random moment of the segment before its own,
// and lets the audio thread into a segment only once its program has been selected.
class ProgramChanger
{
public:
    ProgramChanger(juce::AudioProcessor& processor, const Renderer& renderer, std::vector<int> programOrder,
                   int segmentSamples, unsigned seed)
        : proc(processor), render(renderer), order(std::move(programOrder)), length(segmentSamples), draw(seed)
    {
    }

    // On the program thread: selects the programs of segments 1 .. count - 1.
    void run()
    {
        const int count = static_cast<int>(order.size());
        for (int segment = 1; segment < count && !cancelled.load(); ++segment)
        {
            const int moment = std::uniform_int_distribution<int>(length / 4, 7 * length / 8)(draw);
            const juce::int64 due = static_cast<juce::int64>(segment - 1) * length + moment;
            while (render.position() < due && !cancelled.load())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            proc.setCurrentProgram(order[static_cast<size_t>(segment)]);
            selected = segment;
        }
    }

    // On the audio thread, before segment k.
    void waitFor(int segment) const
    {
        while (selected.load() < segment && !cancelled.load())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    void cancel() { cancelled = true; }

private:
    juce::AudioProcessor& proc;
    const Renderer& render;
    const std::vector<int> order;
    const int length;
    std::mt19937 draw;
    std::atomic<int> selected { 0 };
    std::atomic<bool> cancelled { false };
};

// True when the plug-in's own document in a state a host keeps has the sound of that name as its
// current sound. Hosts and the format wrappers nest the plug-in's state in theirs as a block in
// the toolkit's base-64 form ("size.data"), in an attribute or text of their XML or in their text.
bool stateShowsSound(const juce::MemoryBlock& state, const juce::String& name, int depth = 4)
{
    if (depth == 0)
        return false;
    const auto nestedShows = [&](const juce::String& text) {
        juce::MemoryBlock nested;
        return text.containsChar('.') && nested.fromBase64Encoding(text.trim())
               && stateShowsSound(nested, name, depth - 1);
    };
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    if (xml == nullptr)
    {
        for (const auto& token : juce::StringArray::fromTokens(state.toString(), " \t\r\n\"<>;", ""))
            if (nestedShows(token))
                return true;
        return false;
    }
    if (xml->hasTagName(orx::pluginstate::root.toString()))
    {
        const auto* sound = xml->getChildByName(orx::sounddoc::sound);
        return sound != nullptr && sound->getStringAttribute(orx::sounddoc::name) == name;
    }

    bool found = false;
    std::function<void(const juce::XmlElement&)> visit = [&](const juce::XmlElement& element) {
        for (int i = 0; i < element.getNumAttributes() && !found; ++i)
            found = nestedShows(element.getAttributeValue(i));
        if (!found && element.isTextElement())
            found = nestedShows(element.getText());
        for (const auto* child : element.getChildIterator())
            if (!found)
                visit(*child);
    };
    visit(*xml);
    return found;
}

struct Churns
{
    std::unique_ptr<InstanceChurn> hosted;
    std::unique_ptr<RawVst3Churn> raw;
};

// Lets the message thread work (it makes the churn's instances) until done() holds.
template <typename Done>
void dispatchUntil(Done done)
{
    while (!done())
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

int run(const Options& options)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // Kept until the process ends: the toolkit's LV2 host frees its plug-in world wrongly once
    // instances have come and gone (a use-after-free in sord_free when the format goes), which
    // says nothing about the plug-in.
    auto& formats = *new juce::AudioPluginFormatManager();
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());

    juce::String error;
    juce::PluginDescription renderPlugin;
    if (!renderhost::findPlugin(formats, options.render, renderPlugin, error))
    {
        std::cerr << "sanitizehost: " << error << "\n";
        return 2;
    }
    auto instance = formats.createPluginInstance(renderPlugin, options.rate, options.maxBlock, error);
    if (instance == nullptr)
    {
        std::cerr << "sanitizehost: " << error << "\n";
        return 2;
    }
    instance->enableAllBuses();
    instance->prepareToPlay(options.rate, options.maxBlock);

    const int programs = instance->getNumPrograms();
    std::vector<int> order = options.programs;
    if (order.empty())
        for (int p = options.first; p < (options.count < 0 ? programs : options.first + options.count); ++p)
            order.push_back(p);
    const auto outside = [programs](int p) { return p < 0 || p >= programs; };
    if (order.empty() || std::any_of(order.begin(), order.end(), outside))
    {
        std::cerr << "sanitizehost: programs asked for that the plug-in (" << programs << " programs) lacks\n";
        return 2;
    }
    const int count = static_cast<int>(order.size());
    instance->setCurrentProgram(order.front());

    BlockPlan blocks;
    if (!blocks.parse(options.blocks, options.maxBlock, options.seed))
    {
        printUsage();
        return 2;
    }

    constexpr int churnBlock = 256;
    constexpr int churnBlocks = 40;
    Churns churns;
    if (options.churn != juce::File())
    {
        juce::PluginDescription churnPlugin = renderPlugin;
        if (options.churn != options.render && !renderhost::findPlugin(formats, options.churn, churnPlugin, error))
        {
            std::cerr << "sanitizehost: " << error << "\n";
            return 2;
        }
        churns.hosted = std::make_unique<InstanceChurn>(formats, churnPlugin, options.rate, churnBlock, churnBlocks);
        churns.hosted->start(options.churnThreads);
    }
    if (options.rawChurn != juce::File())
    {
        churns.raw = std::make_unique<RawVst3Churn>(options.rawChurn.getFullPathName().toStdString(), options.rate,
                                                    churnBlock, churnBlocks);
        churns.raw->start(options.rawThreads);
    }

    const int segmentSamples = static_cast<int>(options.segmentMs * options.rate / 1000.0);
    Renderer renderer(*instance, options.rate, blocks, segmentSamples);
    ProgramChanger changer(*instance, renderer, order, segmentSamples, options.seed);
    const auto started = std::chrono::steady_clock::now();

    RenderStats stats;
    std::atomic<bool> rendered { false };
    std::thread programThread([&] { changer.run(); });
    std::thread audioThread([&] {
        stats = renderer.run(count, [&](int segment) { changer.waitFor(segment); });
        rendered = true;
    });

    const juce::int64 halfway = static_cast<juce::int64>(count) * segmentSamples / 2;
    dispatchUntil([&] {
        if (options.exitMidRender && renderer.position() >= halfway)
        {
            std::cout << "exit() with the audio thread at sample " << renderer.position() << std::endl;
            std::exit(0);
        }
        return rendered.load();
    });
    changer.cancel();
    programThread.join();
    audioThread.join();

    if (churns.hosted != nullptr)
        dispatchUntil([&] { return churns.hosted->stop(); });
    if (churns.raw != nullptr)
        churns.raw->stop();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    // The last program change reached the plug-in when its state has that program's sound as the
    // current one. (A host's program numbers need not be the bank's: the LV2 host lists presets
    // in an order of its own.)
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    const bool changesArrived = stateShowsSound(state, instance->getProgramName(order.back()));
    instance->releaseResources();
    instance.reset();

    bool ok = stats.nonFinite == 0 && stats.audibleSegments == stats.segments && changesArrived;
    std::cout << renderPlugin.pluginFormatName << " " << options.rate << " Hz, blocks " << blocks.name() << " (max "
              << options.maxBlock << "), programs " << order.front() << ".." << order.back() << ": "
              << stats.segments << " segments, " << stats.audibleSegments << " audible, " << stats.blocks
              << " blocks, " << stats.samples << " samples, " << stats.nonFinite << " not finite, last program "
              << (changesArrived ? "arrived" : "did not arrive");
    if (churns.hosted != nullptr)
    {
        std::cout << "; churn " << churns.hosted->rounds() << " instances, " << churns.hosted->failures()
                  << " failed";
        if (churns.hosted->failures() > 0)
            std::cout << " (" << churns.hosted->lastError() << ")";
        ok = ok && churns.hosted->failures() == 0 && churns.hosted->rounds() > 0;
    }
    if (churns.raw != nullptr)
    {
        std::cout << "; raw VST3 " << churns.raw->rounds() << " rounds x " << options.rawThreads << ", "
                  << churns.raw->unloads() << " unloaded, " << churns.raw->audibleInstances() << " audible, "
                  << churns.raw->failures() << " failed";
        if (churns.raw->failures() > 0)
            std::cout << " (" << churns.raw->lastError() << ")";
        ok = ok && churns.raw->failures() == 0 && churns.raw->rounds() > 0;
    }
    std::cout << "; " << seconds << " s" << std::endl;
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, options))
    {
        printUsage();
        return 2;
    }
    const TemporaryHome home;
    if (options.exitMidRender)
    {
        // Registered before anything the plug-in registers, so it runs after the plug-in's exit
        // handlers: the audio thread keeps playing for a second after they ran, as it does in a
        // host whose own teardown takes a while.
        std::atexit([] { std::this_thread::sleep_for(std::chrono::seconds(1)); });
    }
    return run(options);
}
