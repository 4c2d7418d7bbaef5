/*
 * Makes noise that tiles, by wrapping each coordinate at the field's size. The two free functions
 * fill a field with random values, shape it by blurring or by interpolating a coarse lattice, and
 * normalise last, because shaping narrows the spread. The random source is passed by reference, so
 * each call advances it and the order of calls decides the result. Both sizes of a field must be
 * above zero, since wrapping divides by them.
 */
#include "Field.h"

#include <cmath>

namespace texturegen
{
namespace
{
// One wrapped box blur of a line of n values spaced `stride` apart, starting at `first`.
void boxLine(std::vector<float>& values, int first, int stride, int n, int radius,
             std::vector<float>& scratch)
{
    scratch.resize(static_cast<size_t>(n));
    const auto wrap = [n](int i) { return ((i % n) + n) % n; };
    const auto value = [&](int i) { return values[static_cast<size_t>(first + wrap(i) * stride)]; };

    // The sum starts as the window around value 0 and then slides, so the cost per value does not
    // grow with the radius.
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += value(i);
    const double scale = 1.0 / (2 * radius + 1);
    for (int i = 0; i < n; ++i)
    {
        scratch[static_cast<size_t>(i)] = static_cast<float>(sum * scale);
        // Moving from 0 to 1 with radius 2 adds value 3 and drops value -2, which wraps to n - 2.
        // The line itself must stay unchanged until this loop ends, so the results wait in
        // scratch.
        sum += value(i + radius + 1) - value(i - radius);
    }
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(first + i * stride)] = scratch[static_cast<size_t>(i)];
}

float smoothStep(float t) { return t * t * (3.f - 2.f * t); }
} // namespace

Field::Field(int width, int height)
    : w(width), h(height), values(static_cast<size_t>(width * height), 0.f)
{
}

int Field::index(int x, int y) const
{
    // % keeps the sign of x, so negatives need the second step: with w = 5, -1 stays -1, then
    // becomes 4.
    x = ((x % w) + w) % w;
    y = ((y % h) + h) % h;
    return y * w + x;
}

void Field::fillNoise(juce::Random& random)
{
    for (auto& v : values)
        v = random.nextFloat() * 2.f - 1.f;
}

void Field::blurX(int radius)
{
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass)
        for (int y = 0; y < h; ++y)
            boxLine(values, y * w, 1, w, radius, scratch);
}

void Field::blurY(int radius)
{
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass)
        for (int x = 0; x < w; ++x)
            boxLine(values, x, w, h, radius, scratch);
}

void Field::normalise()
{
    double sum = 0.0, squares = 0.0;
    for (float v : values)
    {
        sum += v;
        squares += static_cast<double>(v) * v;
    }
    const double mean = sum / static_cast<double>(values.size());
    // The floor keeps a flat field from dividing by zero.
    const double deviation = std::sqrt(std::max(squares / static_cast<double>(values.size()) - mean * mean, 1e-12));
    for (auto& v : values)
        v = static_cast<float>((v - mean) / deviation);
}

Field smoothNoise(int width, int height, int cellsX, int cellsY, juce::Random& random)
{
    Field lattice(cellsX, cellsY);
    lattice.fillNoise(random);

    Field field(width, height);
    for (int y = 0; y < height; ++y)
    {
        const float ly = static_cast<float>(y) * static_cast<float>(cellsY) / static_cast<float>(height);
        const int y0 = static_cast<int>(ly);
        const float fy = smoothStep(ly - static_cast<float>(y0));
        for (int x = 0; x < width; ++x)
        {
            // With width 640 and 3 cells, x = 500 lies at 2.34, between points 2 and 3; point 3
            // wraps to 0, which joins the edges.
            const float lx = static_cast<float>(x) * static_cast<float>(cellsX) / static_cast<float>(width);
            const int x0 = static_cast<int>(lx);
            const float fx = smoothStep(lx - static_cast<float>(x0));
            const float top = lattice.at(x0, y0) + (lattice.at(x0 + 1, y0) - lattice.at(x0, y0)) * fx;
            const float bottom = lattice.at(x0, y0 + 1) + (lattice.at(x0 + 1, y0 + 1) - lattice.at(x0, y0 + 1)) * fx;
            field.at(x, y) = top + (bottom - top) * fy;
        }
    }
    field.normalise();
    return field;
}

Field streaks(int width, int height, int radiusX, int radiusY, juce::Random& random)
{
    Field field(width, height);
    field.fillNoise(random);
    if (radiusX > 0)
        field.blurX(radiusX);
    if (radiusY > 0)
        field.blurY(radiusY);
    field.normalise();
    return field;
}
} // namespace texturegen
