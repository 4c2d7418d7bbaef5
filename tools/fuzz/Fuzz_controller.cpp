// The controller file as the constructor reads it: any bytes, through ControllerMap::read.
#include "FuzzSetup.h"

#include "processor/ControllerMap.h"

// libFuzzer calls this once before the first input, so HOME is changed before inputFile looks up
// the home folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::useScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::atomic<int> learnTarget { -1 }, learnEvent { -1 }, lastLearnTarget { -1 }, lastCcParam { -1 },
        pendingSlot { -1 }, pendingStep { 0 };
    static std::atomic<juce::uint32> learnStartMs { 0 };
    static orx::ControllerMap map({ learnTarget, learnEvent, learnStartMs, lastLearnTarget, lastCcParam, pendingSlot,
                                    pendingStep });
    // The map is static and outlives each input, so it is cleared before the next file is read
    // into it.
    map.clear();
    map.read(fuzzing::inputFile(data, size, "Controlador.xml"));
    return 0;
}
