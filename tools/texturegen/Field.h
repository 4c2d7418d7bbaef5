#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace texturegen
{
// A grey-level picture of floats whose edges join: reading past one edge reads from the opposite
// one, and every filter here wraps the same way, so whatever is built from them tiles seamlessly.
class Field
{
public:
    Field(int width, int height);

    int width() const { return w; }
    int height() const { return h; }

    float& at(int x, int y) { return values[index(x, y)]; }
    float at(int x, int y) const { return values[index(x, y)]; }

    // Independent values, uniform in [-1, 1].
    void fillNoise(juce::Random& random);
    // Three box passes of the given radius along one axis: close to a Gaussian blur, and wrapped.
    void blurX(int radius);
    void blurY(int radius);
    // Shifts and scales the values to mean 0 and standard deviation 1.
    void normalise();

private:
    int index(int x, int y) const;

    int w;
    int h;
    std::vector<float> values;
};

// Value noise that repeats over the field: a random value at each of cellsX x cellsY lattice
// points, smoothly interpolated between them, normalised to mean 0 and deviation 1.
Field smoothNoise(int width, int height, int cellsX, int cellsY, juce::Random& random);

// Noise streaked along one axis: white noise blurred with the given radii (0 leaves that axis).
Field streaks(int width, int height, int radiusX, int radiusY, juce::Random& random);
} // namespace texturegen
