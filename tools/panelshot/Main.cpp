// panelshot: writes a picture of the editor as a user first sees it: a fresh processor with the
// start-up sound, its editor opened and refreshed, drawn at the given width.
//   panelshot <out.png> [width, 800 to 2400, default 1200]
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: panelshot <out.png> [width]\n";
        return 2;
    }
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[1]));
    const int width = juce::jlimit(800, 2400, argc > 2 ? juce::String(argv[2]).getIntValue() : 1200);

    const juce::ScopedJuceInitialiser_GUI gui;
    orx::OrnivaProcessor proc;
    proc.prepareToPlay(48000.0, 512);
    std::unique_ptr<orx::OrnivaEditor> editor(dynamic_cast<orx::OrnivaEditor*>(proc.createEditor()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(300); // a few refresh ticks

    const float scale = static_cast<float>(width) / static_cast<float>(editor->getWidth());
    const auto image = editor->createComponentSnapshot(editor->getLocalBounds(), true, scale);
    out.deleteFile();
    juce::FileOutputStream stream(out);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
    {
        std::cerr << "could not write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
