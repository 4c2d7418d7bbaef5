// hosted_bench: what a host pays for each instance of a plug-in, measured through the toolkit's
// hosting as a host loads the built bundles: making an instance, its memory, idle and the cost
// of playing. Every plug-in under test is measured in the same process, one after another within
// each round, so that a machine's drift touches them alike; the figures are medians over rounds.
//
//   hosted_bench [--rounds N] [--only TEXT] [--what instances|idle|note|chords] [LABEL=BUNDLE_OR_LV2_URI ...]
//
// Without subjects it measures the built VST3 and LV2 bundles and, where it is installed
// (bench/hosted/install-comparison), synthv1's LV2 plug-in, and gives each figure as a ratio to
// synthv1's. For a profiler, --only keeps the subjects whose label holds TEXT and --what one kind
// of measurement. Run it pinned to one core: taskset -c 7 build/bench/hosted_bench

#include "Subject.h"

#include "support/ProcessMemory.h"

#include <juce_events/juce_events.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

namespace
{
using hosted::Player;
using hosted::Subject;

const juce::String comparisonLabel = "synthv1 (LV2)";
const juce::String comparisonUri = "http://synthv1.sourceforge.net/lv2";

constexpr int furtherInstances = 3; // made and kept per round, for the memory an instance adds
constexpr double idleSeconds = 20.0;
constexpr double noteSeconds = 5.0;
constexpr double attackSeconds = 3.5; // longer than the slowest attack of any factory sound
constexpr double chordSeconds = 4.0;

// A player's wide two-hand chord, C2 to C7 in major thirds: the chord of the processor's own
// benchmarks.
std::vector<int> wideChord()
{
    std::vector<int> keys;
    for (int key = 36; key <= 96; key += 4)
        keys.push_back(key);
    return keys;
}

// A line of the table: what is measured, and in what unit.
struct Row
{
    const char* name;
    const char* unit;
};

// Each figure of each round, by row and subject.
using Figures = std::map<std::string, std::map<std::string, std::vector<double>>>;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

// CPU time of this thread, user and system (page faults included), rather than the time on the
// wall: on a shared machine the wall also counts the time other programs held the core.
double millisecondsOf(const std::function<void()>& work)
{
    const double start = bench::threadCpuSeconds();
    work();
    return 1000.0 * (bench::threadCpuSeconds() - start);
}

std::unique_ptr<juce::AudioPluginInstance> createPrepared(const Subject& subject)
{
    auto instance = subject.create();
    if (instance != nullptr)
        instance->prepareToPlay(hosted::sampleRate, hosted::blockSize);
    return instance;
}

// The first instance of a subject in this process (after its description was read, which makes
// one of its own for a VST3).
void measureFirst(const Subject& subject, Figures& figures)
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    figures["first instance: create + prepare"][subject.label.toStdString()].push_back(
        millisecondsOf([&] { instance = createPrepared(subject); }));
}

// Further instances while one is already there: the time to make one and to make and prepare
// one, and the heap and resident memory each adds once prepared.
void measureFurther(const Subject& subject, Figures& figures)
{
    const auto label = subject.label.toStdString();
    const auto anchor = createPrepared(subject);
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> made;
    // Memory freed by earlier measurements is handed back first, so that the pages the new
    // instances touch count as theirs instead of reusing pages already resident.
    malloc_trim(0);
    const double heapBefore = bench::heapBytes();
    const double residentBefore = bench::residentBytes();
    for (int i = 0; i < furtherInstances; ++i)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        const double create = millisecondsOf([&] { instance = subject.create(); });
        const double prepare = millisecondsOf([&] { instance->prepareToPlay(hosted::sampleRate, hosted::blockSize); });
        figures["further instance: create"][label].push_back(create);
        figures["further instance: create + prepare"][label].push_back(create + prepare);
        made.push_back(std::move(instance));
    }
    figures["heap a further instance adds"][label].push_back((bench::heapBytes() - heapBefore) / furtherInstances / 1e6);
    figures["resident a further instance adds"][label].push_back((bench::residentBytes() - residentBefore)
                                                                 / furtherInstances / 1e6);
}

void measureIdle(const Subject& subject, Figures& figures)
{
    Player player(createPrepared(subject));
    player.play(1.0);
    figures["idle, no notes"][subject.label.toStdString()].push_back(100.0 * player.coreShare(idleSeconds));
}

void measureOneNote(const Subject& subject, Figures& figures)
{
    Player player(createPrepared(subject));
    player.keys({ 60 }, true);
    player.play(0.5);
    figures["one note, start-up sound"][subject.label.toStdString()].push_back(1.0 / player.coreShare(noteSeconds));
}

// 16 held notes of a program; a plug-in without that program is skipped (an empty name is the
// start-up sound).
void measureChord(const Subject& subject, const juce::String& program, const std::string& row, Figures& figures)
{
    Player player(createPrepared(subject));
    if (program.isNotEmpty() && !player.selectProgram(program))
        return;
    player.play(0.5);
    player.keys(wideChord(), true);
    player.play(attackSeconds);
    figures[row][subject.label.toStdString()].push_back(1.0 / player.coreShare(chordSeconds));
}

const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "first instance: create + prepare", "ms" },
        { "further instance: create", "ms" },
        { "further instance: create + prepare", "ms" },
        { "heap a further instance adds", "MB" },
        { "resident a further instance adds", "MB" },
        { "idle, no notes", "% of a core" },
        { "one note, start-up sound", "x real time" },
        { "16 notes, start-up sound", "x real time" },
        { "16 notes, \"Bright Hymn\"", "x real time" },
        { "16 notes, \"Slow Breath\"", "x real time" },
    };
    return table;
}

// One line per row: each subject's median and, beside it, its ratio to synthv1's figure (for
// the 16-note rows, to synthv1's start-up sound): a cost as times synthv1's cost, a speed as
// times synthv1's speed.
void report(const std::vector<std::unique_ptr<Subject>>& subjects, const Figures& figures, int rounds)
{
    std::printf("\nmedians of %d rounds, 48 kHz, %d-sample blocks; ratio = figure / %s's\n\n", rounds,
                hosted::blockSize, comparisonLabel.toRawUTF8());
    std::printf("| what | unit |");
    for (const auto& subject : subjects)
        std::printf(" %s | ratio |", subject->label.toRawUTF8());
    std::printf("\n|---|---|");
    for (size_t i = 0; i < subjects.size(); ++i)
        std::printf("---:|---:|");
    std::printf("\n");

    const auto medianOf = [&figures](const std::string& row, const juce::String& label) {
        const auto r = figures.find(row);
        if (r == figures.end())
            return 0.0;
        const auto s = r->second.find(label.toStdString());
        return s == r->second.end() ? 0.0 : median(s->second);
    };
    const auto hasFigures = [&figures](const std::string& row, const juce::String& label) {
        const auto r = figures.find(row);
        return r != figures.end() && r->second.count(label.toStdString()) != 0;
    };
    for (const auto& row : rows())
    {
        const std::string name = row.name;
        const bool chord = name.rfind("16 notes", 0) == 0;
        const double reference = medianOf(chord ? "16 notes, start-up sound" : name, comparisonLabel);
        std::printf("| %s | %s |", row.name, row.unit);
        for (const auto& subject : subjects)
        {
            const double value = medianOf(name, subject->label);
            if (!hasFigures(name, subject->label))
                std::printf(" - | |");
            else if (reference > 0.0 && subject->label != comparisonLabel)
                std::printf(" %.4g | %.2f |", value, value / reference);
            else
                std::printf(" %.4g | |", value);
        }
        std::printf("\n");
    }
}

struct Options
{
    int rounds = 5;
    juce::String only;
    juce::String what; // empty: every kind
    std::vector<std::pair<juce::String, juce::String>> subjects; // label, bundle or URI
};

bool parse(int argc, char* argv[], Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg = juce::String::fromUTF8(argv[i]);
        if ((arg == "--rounds" || arg == "--only" || arg == "--what") && i + 1 < argc)
        {
            const juce::String value = juce::String::fromUTF8(argv[++i]);
            if (arg == "--rounds")
                options.rounds = std::max(1, value.getIntValue());
            else if (arg == "--only")
                options.only = value;
            else
                options.what = value;
        }
        else if (arg.contains("="))
            options.subjects.emplace_back(arg.upToFirstOccurrenceOf("=", false, false),
                                          arg.fromFirstOccurrenceOf("=", false, false));
        else
            return false;
    }
    if (options.subjects.empty())
        options.subjects = { { "ORNIVA X (VST3)", VST3_BUNDLE_PATH },
                             { "ORNIVA X (LV2)", LV2_BUNDLE_PATH },
                             { comparisonLabel, comparisonUri } };
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, options))
    {
        std::fprintf(stderr, "usage: hosted_bench [--rounds N] [--only TEXT] [--what instances|idle|note|chords]\n"
                             "                    [LABEL=BUNDLE_OR_LV2_URI ...]\n");
        return 1;
    }

    // synthv1 starts a Qt application when an instance is made; without a display Qt's own
    // off-screen platform lets it run, as it would beside a host's window.
    if (std::getenv("DISPLAY") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 0);

    const juce::ScopedJuceInitialiser_GUI toolkit;
    juce::AudioPluginFormatManager formats;
    formats.addFormat(new juce::VST3PluginFormat());
    formats.addFormat(new juce::LV2PluginFormat());

    std::vector<std::unique_ptr<Subject>> subjects;
    for (const auto& [label, where] : options.subjects)
    {
        if (options.only.isNotEmpty() && !label.contains(options.only))
            continue;
        juce::String error;
        if (auto subject = Subject::find(formats, label, where, error))
            subjects.push_back(std::move(subject));
        else
            std::fprintf(stderr, "hosted_bench: %s left out: %s\n", label.toRawUTF8(), error.toRawUTF8());
    }

    const auto measures = [&options](const char* what) { return options.what.isEmpty() || options.what == what; };
    Figures figures;
    if (measures("instances"))
        for (const auto& subject : subjects)
            measureFirst(*subject, figures);
    const std::vector<std::pair<juce::String, std::string>> chords {
        { {}, "16 notes, start-up sound" },
        { "Bright Hymn", "16 notes, \"Bright Hymn\"" },
        { "Slow Breath", "16 notes, \"Slow Breath\"" },
    };
    std::vector<const Subject*> order;
    for (const auto& subject : subjects)
        order.push_back(subject.get());
    for (int round = 0; round < options.rounds; ++round)
    {
        std::fprintf(stderr, "round %d of %d\n", round + 1, options.rounds);
        // Each round starts with another subject, so that none is always measured first.
        if (round > 0)
            std::rotate(order.begin(), order.begin() + 1, order.end());
        for (const auto* subject : order)
            if (measures("instances"))
                measureFurther(*subject, figures);
        for (const auto* subject : order)
            if (measures("idle"))
                measureIdle(*subject, figures);
        for (const auto* subject : order)
            if (measures("note"))
                measureOneNote(*subject, figures);
        for (const auto& [program, row] : chords)
            for (const auto* subject : order)
                if (measures("chords"))
                    measureChord(*subject, program, row, figures);
    }
    report(subjects, figures, options.rounds);
    return 0;
}
