// texturegen: makes the editor's four textures, the same pixels on every run.
//
//   texturegen OUTPUT_FOLDER [--preview FILE.png]
//
// Writes wood.jpg and wood_r.jpg (104 x 2180, the side cheeks) and metal.jpg and metal_dark.jpg
// (640 x 640, tiling squares for the panel face and the module plates) into OUTPUT_FOLDER.
// --preview also writes a sketch of the panel made with them. Exit codes: 0 done, 1 bad
// arguments, 2 a file could not be written.

#include "MetalTexture.h"
#include "PanelPreview.h"
#include "WoodTexture.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// JPEG quality: the grain stays crisp while each file stays within a few tens of kilobytes.
constexpr float jpegQuality = 0.88f;

bool write(juce::ImageFileFormat& format, const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk() || !format.writeImageToStream(image, out))
    {
        std::cerr << "texturegen: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << file.getFileName() << ": " << image.getWidth() << " x " << image.getHeight() << ", "
              << out.getPosition() << " bytes\n";
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2 && !(argc == 4 && juce::String(argv[2]) == "--preview"))
    {
        std::cerr << "usage: texturegen OUTPUT_FOLDER [--preview FILE.png]\n";
        return 1;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    folder.createDirectory();

    // Each texture has a seed of its own; the dark metal is the same kind of metal as the face's
    // at two thirds of its brightness, centred on the colour shown when a texture is missing.
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(jpegQuality);
    const auto wood = folder.getChildFile("wood.jpg");
    const auto woodR = folder.getChildFile("wood_r.jpg");
    const auto metal = folder.getChildFile("metal.jpg");
    const auto metalDark = folder.getChildFile("metal_dark.jpg");
    bool ok = write(jpeg, texturegen::makeWood(104, 2180, 1101), wood)
           && write(jpeg, texturegen::makeWood(104, 2180, 2202), woodR)
           && write(jpeg, texturegen::makeMetal(640, juce::Colour(0xFF39362F), 3303), metal)
           && write(jpeg, texturegen::makeMetal(640, juce::Colour(0xFF26241F), 4404), metalDark);

    if (ok && argc == 4)
    {
        // The sketch uses the files as written, so it shows the JPEG artefacts too.
        const texturegen::PanelTextures textures {juce::ImageFileFormat::loadFrom(wood),
                                                  juce::ImageFileFormat::loadFrom(woodR),
                                                  juce::ImageFileFormat::loadFrom(metal),
                                                  juce::ImageFileFormat::loadFrom(metalDark)};
        juce::PNGImageFormat png;
        ok = write(png, texturegen::makePanelPreview(textures),
                   juce::File::getCurrentWorkingDirectory().getChildFile(argv[3]));
    }
    return ok ? 0 : 2;
}
