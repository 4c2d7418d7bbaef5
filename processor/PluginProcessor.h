#pragma once

#include "engine/Patch.h"
#include "engine/Performer.h"
#include "engine/SeqStep.h"
#include "processor/BlockEvents.h"
#include "processor/ControllerMap.h"
#include "processor/DualSynth.h"
#include "processor/HostLoadGate.h"
#include "processor/Memories.h"
#include "processor/PatchAssembly.h"
#include "processor/SoundDocument.h"
#include "processor/StateCache.h"
#include "processor/UserWork.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orx
{

// The plug-in: owns the parameters, the current sound (name, steps, chord), the 16 memories, the
// controller maps, the two engines and the performer, and the mailboxes between the audio
// thread, the message thread and the editor. Audio thread: processBlock only. The message thread
// owns the sound document's fields (name, category, memories, current memory and factory sound,
// SAVE): its timer and the editor use them freely. A host may call for programs and state on a
// thread of its own (an LV2 host always does, as the toolkit runs its own message thread inside
// the plug-in): those calls hold the message manager's lock while they run, so that nothing on the
// message thread runs beside them.
class OrnivaProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    using Performer = kyv::PerformerT<DualSynth>;

    static constexpr int numSteps = Performer::stepCapacity;
    static constexpr int maxCapturedNotes = 16;

    // Values the panel shows; written by the audio thread at the end of every block.
    struct Meters
    {
        std::array<std::atomic<float>, 20> display {}; // modulation sums 0..17, LFO 1, LFO 2
        std::atomic<float> modWheel { 0.f };
        std::atomic<float> pitchBend { 0.f };
        std::atomic<float> peak { 0.f };
        std::atomic<int> voices { 0 };
        std::atomic<double> beatPos { 0.0 };
        std::atomic<bool> performerFlag { false };
    };

    // The performance controls copied into both engines before every rendered span.
    struct LiveControls
    {
        float modWheel = 0.f;
        float aftertouch = 0.f;
        float pitchBend = 0.f;
        double ppq = 0.0;
        float beatsPerSec = 2.f;
    };

    OrnivaProcessor();
    ~OrnivaProcessor() override;

    // juce::AudioProcessor
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    // The state of what the instrument plays, never a state it refused and keeps to give a host
    // back (see setStateInformation): what the standalone app keeps in its own settings.
    void getPlayingState(juce::MemoryBlock& destData);
    // A state that cannot be read changes nothing here. While the instance holds no work of the
    // user's it is given back unchanged by getStateInformation until something changes; otherwise
    // the instance's own state is.
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    // A host's wrapper listens through the gate (HostLoadGate.h).
    void addListener(juce::AudioProcessorListener* listener) override;
    void removeListener(juce::AudioProcessorListener* listener) override;

    // Sounds. All on the message thread.
    void loadFactory(int index);
    kyv::Patch buildPatch(double bpm) const;
    void setValue(const char* id, float value);
    juce::ValueTree captureSoundState() const;
    void loadSoundState(const juce::ValueTree& tree);
    void storeMemory(int slot);
    void recallMemory(int slot); // loads a filled memory and makes it current; else nothing
    void stepSound(int dir);
    // Makes the sound in a sound file the current sound. False, with nothing changed, when the
    // file is missing, refused as a document (see SafeXml.h) or holds no "SOUND": the editor then
    // tells the user that the file could not be opened.
    bool loadSoundFile(const juce::File& file);
    static juce::File userFolder();

    // Controller maps, on the message thread: the file beside the sound folder (written after
    // every change) and the texts the editor shows. Every instance of the plug-in shares the
    // file, so each change is applied to what the file holds at that moment: saving keeps the
    // mappings other instances saved and removes only what this one removed.
    void saveControllerMap();
    static juce::File controllerFile();
    // How the controller file's writes went, for the editor to take up on its tick (message
    // thread only): every write that failed is counted, and the last write says whether the file
    // holds the maps. After a failure the maps stay as learnt for this session and are written
    // again at their next change.
    int controllerWriteFailures = 0;
    bool controllerFileBehind = false;
    void forgetController(int code); // every source of the code, here and in the file
    void clearControllerMap();       // every mapping, here and in the file
    juce::String controlLabel(int code) const;
    juce::StringArray describeControllerMap() const;

    // Learning from the editor, on the message thread. Starting clears the caught event before it
    // names the target, so an event caught for an earlier target is never taken for this one;
    // cancelling clears the target first.
    void startLearn(int code);
    void cancelLearn();

    // The two engines, read-only (the panel and tests look at which one is active).
    const DualSynth& engines() const { return synths; }

    // The processor's 33 ms tick; public so that tests can drive it. It also tells the host of
    // the changes the user made to the state since the last tick (UserWork.h).
    void timerCallback() override;
    // True while the tick tells its listeners of a change the user made in one act (a memory
    // stored, a sound chosen or saved, a bank imported, a chord learnt, a step set) rather than
    // of values on their way: whoever keeps the state may write it at once.
    bool announcingAnAct() const { return announcingAct; }

    // Taken when destruction begins and held until the last member is gone: a host may destroy
    // the plug-in on its own thread, and the parameter state's timer must not run on the message
    // thread while the state is taken apart.
    std::optional<juce::MessageManagerLock> destructionLock;

    juce::AudioProcessorValueTreeState apvts;

    juce::String soundName { "Init" };
    juce::String soundCategory { "INIT" };
    int currentFactory = -1;
    MemoryBank memories;
    int currentMemory = -1;
    bool saveArmed = false;
    // Set when a host restored a state that could not be read (and which is given back to it as it
    // came, see setStateInformation); the editor takes it to say so on the LCD.
    bool stateUnreadable = false;

    // steps, chordIntervals and capturedNotes: only with seqLock entered.
    std::array<kyv::SeqStep, numSteps> steps {};
    std::vector<int> chordIntervals { 0, 7, 12 };
    juce::SpinLock seqLock;
    std::atomic<bool> chordCapture { false }; // set by the editor, read by the audio thread
    std::vector<int> capturedNotes;

    Meters meters;
    juce::MidiKeyboardState keyboardState;

    // Mailboxes with sentinels: the receiver takes each value by an exchange with the sentinel.
    std::atomic<float> pendingModWheel { -1.f };  // 0..1, -1 none
    std::atomic<float> pendingPitchBend { -2.f }; // -1..1, -2 none
    std::atomic<int> lastCcParam { -1 };
    std::atomic<int> lastLearnTarget { -1 };
    std::atomic<double> bpm { 120.0 };

    // Controller learning. Target codes: 0..15 memories, 100 next sound, 101 previous sound,
    // 1000 + row a parameter, -1 none.
    std::atomic<int> learnTarget { -1 };
    std::atomic<int> learnEvent { -1 }; // kind x 65536 + channel x 256 + number
    std::atomic<juce::uint32> learnStartMs { 0 };

    std::atomic<int> pendingSlot { -1 }; // memory requested from MIDI, taken by the timer
    std::atomic<int> pendingStep { 0 };  // sound step requested from MIDI, taken by the timer

    // The controller maps, acting on each block's MIDI. The editor reaches the three tables by
    // the names below (index channel x 128 + number, a target code or -1).
    ControllerMap controllerMap { { learnTarget, learnEvent, learnStartMs, lastLearnTarget, lastCcParam,
                                    pendingSlot, pendingStep } };
    ControllerMap::Table& noteMap = controllerMap.noteMap;
    ControllerMap::Table& ccMap = controllerMap.ccMap;
    ControllerMap::Table& pcMap = controllerMap.pcMap;

    std::atomic<bool> soundChanged { false };
    std::atomic<bool> soundLoading { false };
    // Loads begun plus loads finished: odd while a sound is being applied. The audio thread reads
    // it before and after assembling a patch to know the patch holds one whole sound.
    std::atomic<juce::uint32> soundLoads { 0 };

    // The parameter tree's raw-value cell of each parameter-table row, in row order.
    RawParams rawParams {};

private:
    void fillStartupMemories();
    void keepUnreadableState(const void* data, int sizeInBytes);
    void writeState(const StateContents& contents, juce::MemoryBlock& destData);
    void lookForUserChanges();
    static float normalisedFor(const juce::RangedAudioParameter& parameter, float value);
    float rawValue(int row) const; // the row's raw value; 0 when it has no cell, its default when not finite
    sounddoc::Contents currentSound() const;
    StateContents currentState() const; // what the plug-in state is made from
    void takeMidiIntake(const juce::MidiBuffer& midi);
    void readTempo(int numSamples, double& tempo, double& blockBeat);
    void applyPerformerSettings();
    void takeStepsAndChord();
    void renderSpan(float* left, float* right, int from, int to, double tempo, double blockBeat,
                    double beatsPerSample);
    void handleEvent(const juce::uint8* data, int size);
    void handleNoteOn(int key, int velocity);
    void handleNoteOff(int key);
    void publishMeters(float peak, double blockBeat);
    void commitControllerLearn();
    void tellControllerWrite(const FileWrite& written, const juce::File& file);

    HostLoadGate hostGate { *this };
    UserWork userWork { hostGate, UserWork::parameterHostOf(wrapperType) };
    bool announcingAct = false;
    StateCache stateCache;       // the last state the host was given, message thread
    StateCache unreadableState;  // a state that could not be read, kept to be given back as it came
    DualSynth synths;
    std::unique_ptr<Performer> performer;
    double sampleRate = 48000.0;
    double beatPos = 0.0;
    LiveControls liveControls;
    bool sustainDown = false;
    std::vector<int> sustainedNotes;
    std::vector<int> heldNotes;
    BlockEvents blockEvents; // the events of the block being played
    PatchAssembler blockPatch; // the patch each block assembles, kept for the next
    std::vector<float> scratchRight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(OrnivaProcessor)
};

} // namespace orx
