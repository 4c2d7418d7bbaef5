// A sound file as a user might open one: any bytes, through loadSoundFile.
#include "FuzzSetup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::useScratchHome();
    fuzzing::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzing::processor().loadSoundFile(fuzzing::inputFile(data, size, "input.orniva"));
    return 0;
}
