// The editor benchmarks' main: the toolkit's GUI side must be up, on this thread, before any
// editor is made, and the virtual display needs the window manager's atoms before the first
// window goes on its desktop.
#include "support/VirtualDisplay.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing_support::ensureWindowManagerAtoms();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
