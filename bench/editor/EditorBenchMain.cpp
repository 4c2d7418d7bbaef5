// The editor benchmarks run on the virtual display like the editor tests: the toolkit's GUI is
// started once, and the window-manager atoms the display lacks are made first.
#include "support/VirtualDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main(int argc, char** argv)
{
    testing_support::ensureWindowManagerAtoms();
    const juce::ScopedJuceInitialiser_GUI gui;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
