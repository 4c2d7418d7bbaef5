#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/BlepTable.h"
#include "engine/WaveBank.h"
#include "factory/FactoryBank.h"
#include "processor/FactoryLoader.h"
#include "processor/OutputGuard.h"
#include "processor/ParamTable.h"
#include "processor/PatchAssembly.h"
#include "processor/PluginState.h"
#include "processor/SafeXml.h"
#include "processor/SoundDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace orx
{
namespace
{
constexpr int tickPeriodMs = 33;
constexpr double tailSeconds = 4.0;
constexpr double defaultBpm = 120.0;
constexpr double minBpm = 20.0;
constexpr double maxBpm = 400.0;
constexpr int minScratchSamples = 4096;
// Keys down at once, held or kept by the pedal: every key of a keyboard.
constexpr auto maxKeysDown = static_cast<size_t>(kyv::noteLimits::keys);
// How far (in float steps of the normalised value) setValue looks for an exact plain value.
constexpr int normalisedSearchSteps = 64;

std::unique_ptr<juce::RangedAudioParameter> makeParameter(const ParamDef& row)
{
    const juce::ParameterID id { row.id, 1 };
    switch (row.kind)
    {
        case ParamDef::Int:
            return std::make_unique<juce::AudioParameterInt>(id, row.name, static_cast<int>(row.min),
                                                             static_cast<int>(row.max), static_cast<int>(row.def));
        case ParamDef::Bool:
            return std::make_unique<juce::AudioParameterBool>(id, row.name, row.def > 0.5f);
        case ParamDef::Choice:
            return std::make_unique<juce::AudioParameterChoice>(id, row.name, row.choices, static_cast<int>(row.def));
        default:
            return std::make_unique<juce::AudioParameterFloat>(id, row.name, hostRange(row), row.def);
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& row : defs())
        layout.add(makeParameter(row));
    return layout;
}

void removeFirst(std::vector<int>& list, int key)
{
    const auto it = std::find(list.begin(), list.end(), key);
    if (it != list.end())
        list.erase(it);
}

bool contains(const std::vector<int>& list, int key)
{
    return std::find(list.begin(), list.end(), key) != list.end();
}

// A meter takes a new value only when it differs (by its bits) from the one it holds: the audio
// thread is its only writer, and an idle block then leaves the meters as they are instead of
// making every core see a store of the same value.
template <typename T>
void publish(std::atomic<T>& meter, T value)
{
    const T held = meter.load(std::memory_order_relaxed);
    if (std::memcmp(&held, &value, sizeof(T)) != 0)
        meter.store(value);
}

// The plug-in's folder in the user's music folder; the sound folder and the controller file
// live in it.
juce::File appFolder()
{
    return juce::File::getSpecialLocation(juce::File::userMusicDirectory)
        .getChildFile("Kyvelt")
        .getChildFile("ORNIVA X");
}
} // namespace

OrnivaProcessor::OrnivaProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "PARAMS", makeLayout())
{
    capturedNotes.reserve(maxCapturedNotes);

    const auto& table = defs();
    for (size_t row = 0; row < rawParams.size(); ++row)
        rawParams[row] = row < table.size() ? apvts.getRawParameterValue(table[row].id) : nullptr;

    controllerMap.bindParameters(apvts);
    controllerMap.read(controllerFile());

    fillStartupMemories();
    loadFactory(0);
    currentMemory = -1;
    soundChanged = false;

    juce::AudioProcessor::addListener(&userWork); // not through the gate: it watches the user
    userWork.start(currentState());
    startTimer(tickPeriodMs);
}

OrnivaProcessor::~OrnivaProcessor()
{
    // A host may destroy the plug-in on its own thread: from here on nothing runs on the message
    // thread, neither this tick nor the parameter state's timer.
    destructionLock.emplace();
    stopTimer();
    juce::AudioProcessor::removeListener(&userWork);
}

const juce::String OrnivaProcessor::getName() const { return "ORNIVA X"; }
void OrnivaProcessor::releaseResources() {}
double OrnivaProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool OrnivaProcessor::acceptsMidi() const { return true; }
bool OrnivaProcessor::producesMidi() const { return false; }
bool OrnivaProcessor::isMidiEffect() const { return false; }
bool OrnivaProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* OrnivaProcessor::createEditor()
{
    return new OrnivaEditor(*this);
}

int OrnivaProcessor::getNumPrograms() { return static_cast<int>(factoryBank().size()); }
int OrnivaProcessor::getCurrentProgram()
{
    const juce::MessageManagerLock lock;
    return currentFactory;
}

void OrnivaProcessor::setCurrentProgram(int index)
{
    const juce::MessageManagerLock lock;
    lookForUserChanges();
    const HostLoadGate::HostLoad hostLoad(hostGate);
    loadFactory(index);
    userWork.hostChoseProgram(currentState());
}
void OrnivaProcessor::changeProgramName(int, const juce::String&) {}

const juce::String OrnivaProcessor::getProgramName(int index)
{
    const auto& bank = factoryBank();
    if (static_cast<size_t>(static_cast<unsigned>(index)) >= bank.size())
        return {};
    return bank[static_cast<size_t>(index)].name;
}

bool OrnivaProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void OrnivaProcessor::addListener(juce::AudioProcessorListener* listener)
{
    juce::AudioProcessor::addListener(hostGate.wrap(listener));
}

void OrnivaProcessor::removeListener(juce::AudioProcessorListener* listener)
{
    juce::AudioProcessor::removeListener(hostGate.unwrap(listener));
}

// ---- preparation ---------------------------------------------------------------------------------

void OrnivaProcessor::prepareToPlay(double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // The shared tables are built here, with audio stopped, so the audio thread only reads them.
    kyv::blepTable();
    kyv::waveBank();

    // A rate no device runs at (0, not a number, 0.1 Hz, 10 MHz) keeps the last good one: the
    // beat clock divides by it and the engines size their buffers by it.
    if (kyv::Synth::isUsableSampleRate(newSampleRate))
        sampleRate = newSampleRate;
    const int scratch = std::max(maximumExpectedSamplesPerBlock, minScratchSamples);
    synths.prepare(static_cast<float>(sampleRate), scratch);

    performer = std::make_unique<Performer>(synths, static_cast<float>(sampleRate));
    performer->intervals.reserve(sounddoc::maxChordIntervals);

    blockEvents.prepare();
    scratchRight.assign(static_cast<size_t>(2 * scratch), 0.f);
    sustainedNotes.clear();
    heldNotes.clear();
    sustainedNotes.reserve(maxKeysDown);
    heldNotes.reserve(maxKeysDown);
    sustainDown = false;
    soundChanged = false;

    const auto patch = buildPatch(bpm.load());
    for (auto& engine : synths.engines)
        engine->patch = patch;
}

// ---- the audio callback --------------------------------------------------------------------------

void OrnivaProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();
    buffer.clear();
    hostGate.announceHeld();
    userWork.blockPlayed();
    if (performer == nullptr || n == 0 || buffer.getNumChannels() == 0)
        return;

    takeMidiIntake(midi);
    // On-screen keys join after the intake: they are never learned, mapped or swallowed.
    blockEvents.mergeScreenKeys(keyboardState, n);

    double tempo = defaultBpm;
    double blockBeat = beatPos;
    readTempo(n, tempo, blockBeat);
    const double beatsPerSample = tempo / 60.0 / sampleRate;

    // The patch is taken only when no load ran while it was assembled: a load counts once before
    // it changes a parameter and once after, so an odd count, or one that moved meanwhile, means
    // the values may mix two sounds. The engines then keep the patch they have, and a pending
    // switch waits for the next block, which reads the whole new sound.
    if (const auto loadsBefore = soundLoads.load(); loadsBefore % 2 == 0 && !soundLoading.load())
    {
        const auto& patch = blockPatch.assemble(rawParams, tempo);
        const bool changed = soundChanged.exchange(false);
        if (soundLoads.load() == loadsBefore)
        {
            if (changed)
                synths.switchEngine();
            synths.engines[static_cast<size_t>(synths.active)]->patch = patch;
        }
        else if (changed)
            soundChanged = true;
    }

    applyPerformerSettings();
    takeStepsAndChord();

    if (const float wheel = pendingModWheel.exchange(-1.f); wheel >= 0.f)
        liveControls.modWheel = wheel;
    if (const float bend = pendingPitchBend.exchange(-2.f); bend >= -1.f)
        liveControls.pitchBend = bend;

    float* left = buffer.getWritePointer(0);
    float* right = nullptr;
    if (buffer.getNumChannels() > 1)
        right = buffer.getWritePointer(1);
    else
    {
        if (scratchRight.size() < static_cast<size_t>(n))
            return;
        std::fill_n(scratchRight.begin(), n, 0.f);
        right = scratchRight.data();
    }

    int rendered = 0;
    blockEvents.forEach([&](const BlockEvents::Event& event) {
        const int pos = juce::jlimit(0, n, event.samplePosition);
        if (pos > rendered)
        {
            renderSpan(left, right, rendered, pos, tempo, blockBeat, beatsPerSample);
            rendered = pos;
        }
        handleEvent(event.data, event.numBytes);
    });
    if (rendered < n)
        renderSpan(left, right, rendered, n, tempo, blockBeat, beatsPerSample);

    midi.clear();

    if (buffer.getNumChannels() == 1)
        for (int i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;

    float peak = 0.f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max(peak, silenceNonFiniteAndPeak(buffer.getWritePointer(ch), n));

    publishMeters(peak, blockBeat);
}

void OrnivaProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // A host that bypasses the plug-in still shows its parameters: it hears the values a load it
    // asked for left them at here as well.
    hostGate.announceHeld();
    userWork.blockPlayed();
    juce::AudioProcessor::processBlockBypassed(buffer, midi);
}

void OrnivaProcessor::takeMidiIntake(const juce::MidiBuffer& midi)
{
    blockEvents.clear();
    // While a learn is pending an event may be caught for it; otherwise a mapped one acts.
    for (const auto event : midi)
        if (!controllerMap.intake(event.data, event.numBytes))
            blockEvents.addHostEvent(event);
}

void OrnivaProcessor::readTempo(int numSamples, double& tempo, double& blockBeat)
{
    if (auto* head = getPlayHead())
    {
        if (const auto position = head->getPosition())
        {
            // A non-finite tempo or position from a host counts as absent.
            if (const auto hostBpm = position->getBpm(); hostBpm && std::isfinite(*hostBpm))
                tempo = juce::jlimit(minBpm, maxBpm, *hostBpm);
            if (const auto ppq = position->getPpqPosition();
                position->getIsPlaying() && ppq && std::isfinite(*ppq))
                blockBeat = *ppq;
        }
    }
    bpm = tempo;
    beatPos = blockBeat + numSamples * (tempo / 60.0 / sampleRate);
}

void OrnivaProcessor::applyPerformerSettings()
{
    auto& p = *performer;
    p.arpOn = rawValue(rows::arpon) > 0.5f;
    p.arpMode = static_cast<int>(rawValue(rows::arpmode));
    p.arpOct = static_cast<int>(rawValue(rows::arpoct));
    p.arpRate = divBeats(divIndex(rawValue(rows::arprate)));
    p.arpGate = rawValue(rows::arpgate);
    p.arpSwing = rawValue(rows::arpswing);
    p.arpLatch = rawValue(rows::arplatch) > 0.5f;
    p.arpAccent = rawValue(rows::arpaccent);
    p.seqOn = rawValue(rows::seqon) > 0.5f;
    p.seqLen = static_cast<int>(rawValue(rows::seqlen));
    p.seqRate = divBeats(divIndex(rawValue(rows::seqrate)));
    p.seqSwing = rawValue(rows::seqswing);
    p.seqLatch = p.arpLatch; // the sequencer has no latch of its own
    p.chordOn = rawValue(rows::chordon) > 0.5f;
}

void OrnivaProcessor::takeStepsAndChord()
{
    // Never waits: when the editor holds the lock the performer keeps last block's copies.
    if (!seqLock.tryEnter())
        return;
    std::copy(steps.begin(), steps.end(), performer->steps.begin());
    // No more than the performer reserved: it plays only that many intervals anyway.
    const auto chord = chordIntervals.begin();
    const auto chordEnd = chord + std::min(chordIntervals.size(), static_cast<size_t>(kyv::noteLimits::chordNotes));
    if (!std::equal(chord, chordEnd, performer->intervals.begin(), performer->intervals.end()))
        performer->intervals.assign(chord, chordEnd);
    seqLock.exit();
}

void OrnivaProcessor::renderSpan(float* left, float* right, int from, int to, double tempo, double blockBeat,
                                 double beatsPerSample)
{
    liveControls.ppq = blockBeat + from * beatsPerSample;
    liveControls.beatsPerSec = static_cast<float>(tempo) / 60.f;
    for (auto& engine : synths.engines)
    {
        engine->modWheel = liveControls.modWheel;
        engine->aftertouch = liveControls.aftertouch;
        engine->pitchBend = liveControls.pitchBend;
        engine->ppq = liveControls.ppq;
        engine->beatsPerSec = liveControls.beatsPerSec;
    }
    performer->render(left + from, right + from, to - from, tempo, liveControls.ppq);
}

void OrnivaProcessor::handleEvent(const juce::uint8* data, int size)
{
    if (data == nullptr || size < 1)
        return;
    const int status = data[0];
    // Data bytes are masked to 7 bits before they index anything; an event too short for its
    // kind is ignored.
    const int d1 = size > 1 ? (data[1] & 0x7f) : -1;
    const int d2 = size > 2 ? (data[2] & 0x7f) : -1;
    switch (status & 0xf0)
    {
        case 0x90:
            if (d2 > 0)
                handleNoteOn(d1, d2);
            else if (d2 == 0)
                handleNoteOff(d1);
            break;
        case 0x80:
            if (d2 >= 0)
                handleNoteOff(d1);
            break;
        case 0xb0:
            if (d2 < 0)
                break;
            if (d1 == 1)
                liveControls.modWheel = static_cast<float>(d2) / 127.f;
            else if (d1 == 64)
            {
                if (d2 < 64 && sustainDown)
                {
                    for (int key : sustainedNotes)
                        performer->keyOff(key);
                    sustainedNotes.clear();
                }
                sustainDown = d2 >= 64;
            }
            else if (d1 == 120 || d1 == 123)
            {
                performer->allOff();
                sustainedNotes.clear();
                heldNotes.clear();
            }
            break;
        case 0xc0:
            if (d1 >= 0 && d1 <= 15)
                pendingSlot = d1;
            break;
        case 0xd0:
            if (d1 >= 0)
                liveControls.aftertouch = static_cast<float>(d1) / 127.f;
            break;
        case 0xa0:
            if (d2 >= 0)
                liveControls.aftertouch = std::max(static_cast<float>(d2) / 127.f, liveControls.aftertouch);
            break;
        case 0xe0:
            if (d2 >= 0)
            {
                const int value = (d2 * 128 + d1) - 8192;
                liveControls.pitchBend = juce::jlimit(-1.f, 1.f, static_cast<float>(value) / 8191.f);
            }
            break;
        default:
            break;
    }
}

void OrnivaProcessor::handleNoteOn(int key, int velocity)
{
    if (chordCapture.load() && seqLock.tryEnter())
    {
        if (static_cast<int>(capturedNotes.size()) < maxCapturedNotes)
            capturedNotes.push_back(key);
        seqLock.exit();
    }
    // A key struck again while the pedal holds it is released first.
    if (contains(sustainedNotes, key))
    {
        removeFirst(sustainedNotes, key);
        performer->keyOff(key);
    }
    // One keyboard never has more keys down. A stream that does (a key struck again and again
    // without a release) is not played past that, and its extra releases find nothing held.
    if (heldNotes.size() + sustainedNotes.size() >= maxKeysDown)
        return;
    heldNotes.push_back(key);
    performer->keyOn(key, static_cast<float>(velocity) * (1.f / 127.f));
}

void OrnivaProcessor::handleNoteOff(int key)
{
    if (!contains(heldNotes, key))
        return;
    removeFirst(heldNotes, key);
    if (sustainDown)
        sustainedNotes.push_back(key);
    else
        performer->keyOff(key);
}

void OrnivaProcessor::publishMeters(float peak, double blockBeat)
{
    const auto& active = *synths.engines[static_cast<size_t>(synths.active)];
    for (size_t i = 0; i < meters.display.size(); ++i)
        publish(meters.display[i], active.display[i]);
    publish(meters.modWheel, liveControls.modWheel);
    publish(meters.pitchBend, liveControls.pitchBend);

    int voices = 0;
    for (const auto& engine : synths.engines)
        for (const auto& voice : engine->voices)
            voices += voice.aenvStage != 0 ? 1 : 0;
    publish(meters.voices, voices);

    publish(meters.peak, peak);
    publish(meters.beatPos, blockBeat);
    publish(meters.performerFlag, performer->running);
}

float OrnivaProcessor::rawValue(int row) const
{
    const auto* cell = rawParams[static_cast<size_t>(row)];
    if (cell == nullptr)
        return 0.f;
    // A host may write a non-finite value; the row then plays its default, as the patch rows do.
    const float value = cell->load();
    return std::isfinite(value) ? value : defs()[static_cast<size_t>(row)].def;
}

// ---- parameters and sounds -----------------------------------------------------------------------

kyv::Patch OrnivaProcessor::buildPatch(double tempo) const
{
    kyv::Patch patch;
    assemblePatch(patch, rawParams, tempo);
    return patch;
}

void OrnivaProcessor::setValue(const char* id, float value)
{
    auto* parameter = apvts.getParameter(id);
    if (parameter == nullptr || std::isnan(value))
        return;
    parameter->setValueNotifyingHost(normalisedFor(*parameter, value));
}

float OrnivaProcessor::normalisedFor(const juce::RangedAudioParameter& parameter, float value)
{
    // The parameter keeps its plain value, and the tree's raw cell holds that value normalised
    // and brought back through the range once more. On a skewed range those round trips can
    // miss the value by a few float steps, and a sound saved and loaded over and over would
    // drift. So, among the normalised values next to the toolkit's own, take one whose raw value
    // is exactly the snapped value (or the nearest).
    const auto rawFor = [&parameter](float normalised) {
        return parameter.convertFrom0to1(parameter.convertTo0to1(parameter.convertFrom0to1(normalised)));
    };
    const auto& range = parameter.getNormalisableRange();
    const float target = range.snapToLegalValue(juce::jlimit(range.start, range.end, value));
    const float first = parameter.convertTo0to1(target);
    float best = first;
    float bestError = std::abs(rawFor(first) - target);
    float below = first, above = first;
    for (int step = 0; step < normalisedSearchSteps && bestError > 0.f; ++step)
    {
        below = std::nextafter(below, 0.f);
        above = std::nextafter(above, 1.f);
        for (const float candidate : { below, above })
        {
            const float error = std::abs(rawFor(candidate) - target);
            if (error < bestError)
            {
                best = candidate;
                bestError = error;
            }
        }
    }
    return best;
}

sounddoc::Contents OrnivaProcessor::currentSound() const
{
    sounddoc::Contents sound;
    sound.name = soundName;
    sound.category = soundCategory;
    for (size_t row = 0; row < sound.values.size(); ++row)
        sound.values[row] = rawParams[row] != nullptr ? rawParams[row]->load() : defs()[row].def;
    const juce::SpinLock::ScopedLockType lock(seqLock);
    sound.steps = steps;
    sound.chord = chordIntervals;
    return sound;
}

StateContents OrnivaProcessor::currentState() const
{
    return { currentSound(), currentMemory, currentFactory, memories };
}

juce::ValueTree OrnivaProcessor::captureSoundState() const { return sounddoc::make(currentSound()); }

void OrnivaProcessor::loadSoundState(const juce::ValueTree& tree)
{
    if (!tree.hasType(sounddoc::sound))
        return;
    // Read whole before anything changes, and outside the lock, which the audio thread only tries.
    const auto sound = sounddoc::read(tree);

    ++soundLoads; // odd while the sound is being applied
    soundLoading = true;
    soundName = sound.name;
    soundCategory = sound.category;

    const auto& table = defs();
    for (size_t row = 0; row < table.size(); ++row)
        setValue(table[row].id, sound.values[row]);

    {
        const juce::SpinLock::ScopedLockType lock(seqLock);
        steps = sound.steps;
        // A document without a chord leaves the chord as it was.
        if (!sound.chord.empty())
        {
            chordIntervals.reserve(sounddoc::maxChordIntervals);
            chordIntervals.assign(sound.chord.begin(), sound.chord.end());
        }
    }

    soundChanged = true;
    soundLoading = false;
    ++soundLoads;
}

void OrnivaProcessor::loadFactory(int index)
{
    const auto& bank = factoryBank();
    if (static_cast<size_t>(static_cast<unsigned>(index)) >= bank.size())
        return;
    loadSoundState(factorySoundDocument(bank[static_cast<size_t>(index)]));
    currentFactory = index;
    currentMemory = -1;
}

// ---- memories, stepping and files ----------------------------------------------------------------

void OrnivaProcessor::storeMemory(int slot)
{
    if (!isMemorySlot(slot))
        return;
    auto& memory = memories[static_cast<size_t>(slot)];
    memory.state = captureSoundState();
    memory.name = soundName;
    currentMemory = slot;
    saveArmed = false;
}

void OrnivaProcessor::recallMemory(int slot)
{
    if (!isMemorySlot(slot) || !memories[static_cast<size_t>(slot)].isFilled())
        return;
    loadSoundState(memories[static_cast<size_t>(slot)].state);
    currentMemory = slot;
    currentFactory = -1;
}

void OrnivaProcessor::stepSound(int dir)
{
    const int bankSize = static_cast<int>(factoryBank().size());
    if (currentMemory >= 0 && currentFactory < 0)
    {
        recallMemory(steppedMemory(memories, currentMemory, dir));
        return;
    }
    loadFactory(steppedFactory(currentFactory, dir, bankSize));
}

void OrnivaProcessor::fillStartupMemories()
{
    // Memory k holds factory sound floor(N x k / 16). Every instance starts with the same ones, so
    // the first instance in the process stores them, loading each sound, and later ones take its
    // documents. Instances can share them: nothing changes a memory's document in place (storing,
    // recalling, importing or clearing a slot replaces or copies its tree).
    static std::mutex lock;
    static std::optional<MemoryBank> startup;
    const std::scoped_lock guard(lock);
    if (!startup)
    {
        const int bankSize = static_cast<int>(factoryBank().size());
        for (int k = 0; k < numMemories && k < bankSize; ++k)
        {
            loadFactory(static_cast<int>(static_cast<juce::int64>(bankSize) * k / numMemories));
            storeMemory(k);
        }
        startup = memories;
    }
    memories = *startup;
}

juce::File OrnivaProcessor::userFolder()
{
    const auto folder = appFolder().getChildFile("Sounds");
    folder.createDirectory();
    return folder;
}

bool OrnivaProcessor::loadSoundFile(const juce::File& file)
{
    const auto tree = safexml::readTreeFile(file);
    if (!tree.hasType(sounddoc::sound))
        return false;
    loadSoundState(tree);
    currentFactory = -1;
    currentMemory = -1;
    return true;
}

// ---- plug-in state -------------------------------------------------------------------------------

void OrnivaProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    const juce::MessageManagerLock lock;
    const auto contents = currentState();
    // A state that could not be read is given back as it came while nothing here changed.
    if (unreadableState.fetch(contents, destData))
        return;
    unreadableState.forget();
    writeState(contents, destData);
}

void OrnivaProcessor::getPlayingState(juce::MemoryBlock& destData)
{
    const juce::MessageManagerLock lock;
    writeState(currentState(), destData);
}

void OrnivaProcessor::writeState(const StateContents& contents, juce::MemoryBlock& destData)
{
    if (stateCache.fetch(contents, destData))
        return;
    if (!sharedStateCache().fetch(contents, destData))
    {
        const auto document = pluginstate::makeDocument(currentMemory, currentFactory,
                                                        sounddoc::make(contents.sound), memories);
        pluginstate::writeBlob(document, destData);
        sharedStateCache().keepIfEmpty(contents, destData);
    }
    stateCache.keep(contents, destData);
}

void OrnivaProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    const auto document = pluginstate::readBlob(data, sizeInBytes);
    const juce::MessageManagerLock lock;
    lookForUserChanges();
    if (!document.isValid())
    {
        keepUnreadableState(data, sizeInBytes);
        return;
    }
    const HostLoadGate::HostLoad hostLoad(hostGate);
    unreadableState.forget();
    memories = pluginstate::readMemories(document);
    loadSoundState(document.getChildWithName(sounddoc::sound));
    currentMemory = pluginstate::readIndex(document, pluginstate::memory, numMemories - 1);
    currentFactory = pluginstate::readIndex(document, pluginstate::factory,
                                            static_cast<int>(factoryBank().size()) - 1);
    stateUnreadable = false;
    userWork.hostRestoredState(currentState());
}

void OrnivaProcessor::keepUnreadableState(const void* data, int sizeInBytes)
{
    // It may be the only copy of the user's sounds (damaged, or written by a later version): the
    // host is given it back as it came, so that its project keeps it, for as long as nothing here
    // changes. But only while that loses nothing the user made here: otherwise the host keeps
    // getting the instance's own state, and the LCD says what was refused.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    stateUnreadable = true;
    const auto contents = currentState();
    if (userWork.mayGiveWayToUnreadableState(contents))
        unreadableState.keep(contents, juce::MemoryBlock(data, static_cast<size_t>(sizeInBytes)));
}

// ---- the timer -----------------------------------------------------------------------------------

void OrnivaProcessor::timerCallback()
{
    recallMemory(pendingSlot.exchange(-1));
    if (const int step = pendingStep.exchange(0); step != 0)
        stepSound(step > 0 ? 1 : -1);
    commitControllerLearn();

    lookForUserChanges();
    // Told from here, never from inside a host's own call: a VST3 wrapper passes it on to the
    // host at once when it comes on the message thread.
    const bool act = userWork.takeActOwed();
    if (userWork.takeNoticeOwed())
    {
        const juce::ScopedValueSetter<bool> telling(announcingAct, act);
        updateHostDisplay(ChangeDetails {}.withNonParameterStateChanged(true));
    }
}

void OrnivaProcessor::lookForUserChanges()
{
    // Whatever the user changed, through the editor or a controller, is in the state now: a
    // state kept because it could not be read no longer stands for it.
    if (userWork.look(currentState()))
        unreadableState.forget();
}

void OrnivaProcessor::commitControllerLearn()
{
    // Take in what other instances saved first, so that the learnt target leaves every source
    // the file gives it, not only the ones this instance knew of.
    if (learnTarget.load() >= 0 && learnEvent.load() >= 0)
        controllerMap.merge(controllerFile());
    if (controllerMap.commitLearn(juce::Time::getMillisecondCounter()))
        saveControllerMap();
}

// ---- controller maps -----------------------------------------------------------------------------

void OrnivaProcessor::saveControllerMap()
{
    const auto file = controllerFile();
    tellControllerWrite(controllerMap.save(file), file);
}

void OrnivaProcessor::tellControllerWrite(const FileWrite& written, const juce::File& file)
{
    controllerFileBehind = !written.ok();
    if (written.ok())
        return;
    ++controllerWriteFailures;
    sayNotWritten("the controller map could not be saved as", file, written);
}

juce::String OrnivaProcessor::controlLabel(int code) const { return controllerMap.label(code); }
juce::StringArray OrnivaProcessor::describeControllerMap() const { return controllerMap.describe(); }

void OrnivaProcessor::startLearn(int code)
{
    learnEvent.exchange(-1);
    learnTarget.exchange(code);
    learnStartMs = juce::Time::getMillisecondCounter();
}

void OrnivaProcessor::cancelLearn()
{
    learnTarget.exchange(-1);
    learnEvent.exchange(-1);
}

void OrnivaProcessor::forgetController(int code)
{
    const auto file = controllerFile();
    controllerMap.merge(file);
    controllerMap.forget(code);
    tellControllerWrite(controllerMap.write(file), file);
}

void OrnivaProcessor::clearControllerMap()
{
    // Cleared as the file holds it now: the mappings other instances saved go too.
    const auto file = controllerFile();
    controllerMap.merge(file);
    controllerMap.clear();
    tellControllerWrite(controllerMap.write(file), file);
}

juce::File OrnivaProcessor::controllerFile()
{
    const auto folder = appFolder();
    folder.createDirectory();
    return folder.getChildFile("Controlador.xml");
}

} // namespace orx

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new orx::OrnivaProcessor();
}
