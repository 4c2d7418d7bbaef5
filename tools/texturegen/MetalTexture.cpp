#include "MetalTexture.h"

#include "Field.h"

#include <cmath>

namespace texturegen
{
namespace
{
// Thin horizontal scratches, brighter or darker than the metal around them, fading in and out
// along their length. Their ends wrap around the edges like everything else in the tile.
void addScratches(Field& shade, int count, juce::Random& random)
{
    for (int i = 0; i < count; ++i)
    {
        const int x0 = random.nextInt(shade.width());
        const int y = random.nextInt(shade.height());
        const int length = 40 + random.nextInt(360);
        const float strength = (random.nextFloat() < 0.7f ? 1.f : -1.f) * (0.04f + 0.10f * random.nextFloat());
        // Each scratch spreads over its row and, more faintly, the next one, so it is not
        // drawn as a perfectly crisp pixel line.
        const float spill = random.nextFloat() * 0.6f;
        for (int j = 0; j < length; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(length);
            const float fade = std::sin(t * juce::MathConstants<float>::pi);
            shade.at(x0 + j, y) += strength * fade * (1.f - spill * 0.5f);
            shade.at(x0 + j, y + 1) += strength * fade * spill * 0.5f;
        }
    }
}
} // namespace

juce::Image makeMetal(int size, juce::Colour meanColour, juce::int64 seed)
{
    juce::Random random(seed);

    const Field longStreaks = streaks(size, size, 90, 0, random);
    const Field bands = streaks(size, size, 160, 2, random);
    const Field fineGrain = streaks(size, size, 6, 0, random);
    const Field clouds = smoothNoise(size, size, 3, 4, random);

    Field shade(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            shade.at(x, y) = 0.050f * longStreaks.at(x, y) + 0.035f * bands.at(x, y)
                           + 0.045f * fineGrain.at(x, y) + 0.030f * clouds.at(x, y);
    addScratches(shade, 140, random);

    juce::Image image(juce::Image::RGB, size, size, false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    const auto channel = [](juce::uint8 mean, float gain) {
        return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(mean * gain)));
    };
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float gain = 1.f + shade.at(x, y);
            pixels.setPixelColour(x, y, juce::Colour(channel(meanColour.getRed(), gain),
                                                     channel(meanColour.getGreen(), gain),
                                                     channel(meanColour.getBlue(), gain)));
        }
    return image;
}
} // namespace texturegen
