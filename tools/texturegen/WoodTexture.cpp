#include "WoodTexture.h"

#include "Field.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace texturegen
{
namespace
{
// The growth rings met across the strip: where each ring starts on the ring axis, how dark its
// latewood is and how dark the whole ring is besides (rings differ in colour as well).
struct Rings
{
    std::vector<float> starts;
    std::vector<float> latewood;
    std::vector<float> shade;

    // How dark the wood is at position u on the ring axis: light earlywood that darkens towards
    // the ring's end, where the next ring starts light again.
    float darkness(float u) const
    {
        const auto next = std::upper_bound(starts.begin(), starts.end(), u);
        const auto ring = static_cast<size_t>(std::max<std::ptrdiff_t>(next - starts.begin() - 1, 0));
        const float width = starts[ring + 1] - starts[ring];
        const float t = juce::jlimit(0.f, 1.f, (u - starts[ring]) / width);
        // The drop back to earlywood takes about one pixel, not zero, to keep the edge smooth.
        const float edge = juce::jlimit(0.f, 1.f, (1.f - t) * width);
        return shade[ring] + latewood[ring] * std::pow(t, 3.f) * edge;
    }
};

Rings makeRings(float from, float to, juce::Random& random)
{
    Rings rings;
    // Mostly narrow rings with now and then a wide one, as in a slowly grown hardwood.
    for (float u = from; u < to + 40.f; u += 4.f + 24.f * std::pow(random.nextFloat(), 2.f))
    {
        rings.starts.push_back(u);
        rings.latewood.push_back(0.25f + 0.35f * random.nextFloat());
        rings.shade.push_back(0.20f * random.nextFloat());
    }
    return rings;
}

// Short dark dashes along the grain: the open pores of the wood.
void addPores(Field& dark, int count, juce::Random& random)
{
    for (int i = 0; i < count; ++i)
    {
        const int x = random.nextInt(dark.width());
        const int y = random.nextInt(dark.height());
        const int length = 4 + random.nextInt(14);
        const float strength = 0.10f + 0.20f * random.nextFloat();
        for (int j = 0; j < length; ++j)
        {
            const float t = static_cast<float>(j) / static_cast<float>(length);
            dark.at(x, y + j) += strength * std::sin(t * juce::MathConstants<float>::pi);
        }
    }
}
} // namespace

juce::Image makeWood(int width, int height, juce::int64 seed)
{
    juce::Random random(seed);

    // Where each pixel lies across the rings: its column, shifted by a slow drift over the
    // length, a long meander, and a small ripple of its own.
    const float drift = (random.nextFloat() - 0.5f) * 0.03f;
    const Field sweep = smoothNoise(1, height, 1, 3, random);
    const Field meander = smoothNoise(1, height, 1, 9, random);
    const Field ripple = smoothNoise(width, height, 5, 18, random);
    Field ringAxis(width, height);
    float lowest = 1e9f, highest = -1e9f;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float u = static_cast<float>(x) + drift * static_cast<float>(y)
                          + 10.f * sweep.at(0, y) + 5.f * meander.at(0, y) + 1.f * ripple.at(x, y);
            ringAxis.at(x, y) = u;
            lowest = std::min(lowest, u);
            highest = std::max(highest, u);
        }
    const Rings rings = makeRings(lowest - 30.f, highest, random);

    const Field longFibres = streaks(width, height, 0, 40, random);
    const Field shortFibres = streaks(width, height, 0, 5, random);
    const Field tone = smoothNoise(width, height, 2, 9, random);

    Field dark(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Three samples across the pixel soften the rings' edges.
            const float u = ringAxis.at(x, y);
            const float ringDark = (rings.darkness(u - 0.33f) + rings.darkness(u) + rings.darkness(u + 0.33f)) / 3.f;
            dark.at(x, y) = ringDark + 0.06f * longFibres.at(x, y) + 0.05f * shortFibres.at(x, y);
        }
    addPores(dark, width * height / 200, random);

    const juce::Colour light(0xFF5C3A22);
    const juce::Colour deep(0xFF1C100A);
    juce::Image image(juce::Image::RGB, width, height, false);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const float d = juce::jlimit(0.f, 1.f, dark.at(x, y) + 0.05f * tone.at(x, y) + 0.10f);
            pixels.setPixelColour(x, y, light.interpolatedWith(deep, d));
        }
    return image;
}
} // namespace texturegen
