// The plug-in state as a host hands it back: any bytes, through setStateInformation.
#include "FuzzSetup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzing::useScratchHome();
    fuzzing::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(std::numeric_limits<int>::max()))
        return 0;
    fuzzing::processor().setStateInformation(data, static_cast<int>(size));
    return 0;
}
