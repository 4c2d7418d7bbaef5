/*
 * Decodes the embedded images into one static holder when get() finds it empty, and fills areas
 * with a repeated image through tile(). Clearing the holder that instance() returns drops the set,
 * and the next get() loads it again.
 */
#include "editor/Textures.h"

#include "BinaryData.h"

namespace orx
{

std::unique_ptr<Tex>& Tex::instance()
{
    static std::unique_ptr<Tex> holder;
    return holder;
}

Tex& Tex::get()
{
    auto& holder = instance();
    if (holder == nullptr)
    {
        auto tex = std::make_unique<Tex>();
        tex->wood = juce::ImageCache::getFromMemory(BinaryData::wood_jpg, BinaryData::wood_jpgSize);
        tex->woodR = juce::ImageCache::getFromMemory(BinaryData::wood_r_jpg, BinaryData::wood_r_jpgSize);
        tex->metal = juce::ImageCache::getFromMemory(BinaryData::metal_jpg, BinaryData::metal_jpgSize);
        tex->metalDark = juce::ImageCache::getFromMemory(BinaryData::metal_dark_jpg, BinaryData::metal_dark_jpgSize);
        holder = std::move(tex);
    }
    return *holder;
}

void Tex::tile(juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float tileWidth)
{
    // An invalid image has no width, so this test also keeps the scale below from dividing by
    // zero.
    if (!image.isValid())
    {
        g.setColour(textureFallback);
        g.fillRect(area);
        return;
    }
    // The pattern is anchored at g's origin, so neighbouring areas continue one pattern.
    const float scale = tileWidth / static_cast<float>(image.getWidth());
    // An image 512 wide with a tileWidth of 256 is drawn at a scale of 0.5.
    g.setFillType(juce::FillType(image, juce::AffineTransform::scale(scale)));
    g.fillRect(area);
}

} // namespace orx
