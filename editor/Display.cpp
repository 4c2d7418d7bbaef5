#include "editor/Display.h"

#include "editor/Drawing.h"
#include "editor/Fonts.h"
#include "editor/Palette.h"
#include "editor/ScopeMath.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace orx
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
constexpr double pi = juce::MathConstants<double>::pi;

double fraction(double x) { return x - std::floor(x); }

juce::Colour withAlpha(juce::Colour c, double alpha) { return c.withAlpha(alphaByte(static_cast<float>(alpha))); }

juce::Path polyline(const std::vector<juce::Point<float>>& points)
{
    juce::Path path;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (i == 0)
            path.startNewSubPath(points[i]);
        else
            path.lineTo(points[i]);
    return path;
}
} // namespace

Display::Display(OrnivaProcessor& proc) : processor(proc), clockMs([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    addAndMakeVisible(glass);
}

Display::~Display() = default;

Display::Glass::Glass(Display& owner) : display(owner)
{
    setOpaque(true);
    setInterceptsMouseClicks(false, false);
}

void Display::Glass::paint(juce::Graphics& g)
{
    // Drawn directly, the bezel's fill ends at the glass's edge, where the renderer leaves the
    // last column a 256th short of covered: the bezel's own colour under it keeps the glass
    // opaque (the kept picture holds the whole screen and has no such edge).
    if (!display.keepingLayers())
        g.fillAll(col::bezel);
    g.setOrigin(-getPosition());
    display.paintScreen(g);
    display.paintGlass(g);
}

void Display::resized() { glass.setBounds(getLocalBounds().reduced(glassInset)); }

void Display::repaintGlass() { glass.repaint(); }

// The bezel: the glass covers the screen's middle and paints everything on it.
void Display::paint(juce::Graphics& g) { paintScreen(g); }

// While the activity moves, the screen with its grid, the preview's glow and the glare, which
// change only with the size and the sound, are kept as pictures. Without activity the scope
// repaints only when what it shows changed: all drawn directly.
bool Display::keepingLayers() const { return keepStillLayers && level > 0.f; }

void Display::paintScreen(juce::Graphics& g)
{
    const auto geo = scope::geometry(getWidth(), getHeight());
    const auto paint = [&](juce::Graphics& lg) {
        screen(lg, getLocalBounds().toFloat(), static_cast<float>(glassInset));
        lg.setColour(col::grid);
        for (const auto& line : scope::gridLines(geo))
            lg.fillRect(line);
    };
    if (keepingLayers())
        screenLayer.draw(g, getLocalBounds().toFloat(), paint);
    else
        paint(g);
}

// The header stands clear of the grid, so it may be drawn over the kept screen. The response and
// the texts follow the modulated cutoff and are always drawn.
void Display::paintGlass(juce::Graphics& g)
{
    const auto geo = scope::geometry(getWidth(), getHeight());
    const auto area = getLocalBounds().toFloat();
    const auto glassArea = area.reduced(static_cast<float>(glassInset));
    paintHeader(g, geo);
    if (level > 0.f)
        paintActivity(g, geo);
    if (!keepingLayers())
    {
        paintPreview(g, geo);
        paintResponse(g, geo);
        paintFooter(g, geo);
        glare(g, glassArea);
        return;
    }

    if (auto points = previewPoints(geo); points != previewShown)
    {
        previewShown = std::move(points);
        previewLayer.outdate();
    }
    // The glow's widest stroke reaches 7 beyond the wave; the layer holds only that band.
    const auto wave = polyline(previewShown);
    previewLayer.draw(g, wave.getBounds().expanded(8.f).getIntersection(area),
                      [&](juce::Graphics& lg) { drawGlow(lg, wave, col::trace, 2.f, 0.6f); });
    paintResponse(g, geo);
    paintFooter(g, geo);
    // One gradient fill laid over the rest: kept, it gives the same pixels.
    glareLayer.draw(g, glassArea, [&](juce::Graphics& lg) { glare(lg, glassArea); });
}

void Display::paintHeader(juce::Graphics& g, const scope::Geometry& geo) const
{
    g.setFont(Fonts::bold(14.f, 0.08f));
    g.setColour(col::trace);
    g.drawText(scope::headerLeft(patch), geo.header(), juce::Justification::centredLeft, true);
    const juce::Rectangle<int> right(scope::marginX, scope::marginY + geo.headerHeight - 18, geo.innerWidth, 18);
    g.drawText(scope::headerRight(patch, cutoff), right, juce::Justification::centredRight, true);
}

// Glow, waves, particles, the beat ring and the badges, moving with the clock and the tempo.
void Display::paintActivity(juce::Graphics& g, const scope::Geometry& geo) const
{
    const juce::Graphics::ScopedSaveState saved(g);
    g.reduceClipRegion(10, geo.plotTop - 4, geo.innerWidth + 12, geo.plotHeight + 8);

    const double t = clockMs() / 1000.0;
    const double b = processor.bpm.load() / 60.0;
    const double L = level;
    const float iw = static_cast<float>(geo.innerWidth);
    const float ph = static_cast<float>(geo.plotHeight);
    const float left = static_cast<float>(scope::marginX);
    const float cx = geo.centreX();
    const float cy = geo.centreY();
    const auto colour = [this](int k) { return scope::activityColour(badges, k); };

    const double pulse = std::sin(twoPi * 0.5 * b * t);
    const double glowAlpha = 0.3 * L * (0.75 + 0.25 * pulse);
    g.setGradientFill(juce::ColourGradient(withAlpha(colour(0), glowAlpha), cx, cy, colour(1).withAlpha(0.f),
                                           cx + 0.62f * iw, cy, true));
    g.fillRect(juce::Rectangle<float>(8.f, static_cast<float>(geo.plotTop) - 8.f, iw + 16.f, ph + 16.f));

    constexpr double speeds[] = { 0.6, 0.95, 1.3 };
    constexpr double amplitudes[] = { 0.16, 0.23, 0.3 };
    constexpr double cycles[] = { 1.5, 2.3, 3.1 };
    constexpr double offsets[] = { 0.0, 2.1, 4.2 };
    const double rate = 0.5 + 0.5 * b;
    for (int k = 0; k < 3; ++k)
    {
        const double phase = speeds[k] * rate * t;
        const double amp = amplitudes[k] * ph * L;
        const double env = 0.65 + 0.35 * std::sin(0.7 * t + k);
        juce::Path wave;
        wave.startNewSubPath(left, cy);
        for (int i = 1; i <= 120; ++i)
        {
            const double u = i / 120.0;
            const double y = cy + std::sin(pi * u) * std::sin(twoPi * cycles[k] * u + phase + offsets[k]) * amp * env;
            wave.lineTo(left + static_cast<float>(u) * iw, static_cast<float>(y));
        }
        drawGlow(g, wave, withAlpha(colour(k), 0.55 * L), 1.3f, static_cast<float>(0.7 * L));
    }

    for (int j = 0; j < 22; ++j)
    {
        const double speed = 0.04 + 0.025 * (j % 5);
        const double u = fraction(0.6180339 * j + speed * t * (0.6 + 0.4 * b));
        const double env = std::sin(pi * u);
        const double offset = 0.34 * ph * std::sin(2.1 * j + 1.3 * t);
        const float size = 1.4f + static_cast<float>(j % 3);
        const juce::Point<float> centre(left + static_cast<float>(u) * iw, cy + static_cast<float>(env * offset));
        g.setColour(withAlpha(colour(j), 0.18 * L * env));
        g.fillEllipse(juce::Rectangle<float>(5.f * size, 5.f * size).withCentre(centre));
        g.setColour(withAlpha(colour(j), 0.85 * L * env));
        g.fillEllipse(juce::Rectangle<float>(1.2f * size, 1.2f * size).withCentre(centre));
    }

    if (processor.meters.performerFlag.load())
    {
        const double f = fraction(processor.meters.beatPos.load());
        const float radius = 8.f + static_cast<float>(f) * ph * 0.95f;
        const auto ring = juce::Rectangle<float>(2.f * radius, 2.f * radius).withCentre({ cx, cy });
        g.setColour(withAlpha(col::accent, 0.7 * (1.0 - f) * L));
        g.drawEllipse(ring, 2.f);
        g.setColour(withAlpha(col::accent, 0.18 * (1.0 - f) * L));
        g.drawEllipse(ring, 7.f);
    }

    const auto font = Fonts::bold(12.5f, 0.06f);
    g.setFont(font);
    const auto row = scope::badgeRow(badges, font, geo);
    for (size_t i = 0; i < row.size(); ++i)
    {
        const auto& badge = badges.getReference(static_cast<int>(i));
        g.setColour(withAlpha(badge.colour, 0.16 * L));
        g.fillRoundedRectangle(row[i], 9.f);
        const auto ink = withAlpha(badge.colour, 0.9 * L);
        g.setColour(ink);
        g.drawRoundedRectangle(row[i], 9.f, 1.f);
        g.drawText(badge.label, row[i], juce::Justification::centred, false);
    }
}

// Two periods of oscillator 1's wave across the plot.
std::vector<juce::Point<float>> Display::previewPoints(const scope::Geometry& geo) const
{
    const float iw = static_cast<float>(geo.innerWidth);
    const float ph = static_cast<float>(geo.plotHeight);
    const float cy = geo.centreY();
    std::vector<juce::Point<float>> points;
    points.reserve(201);
    for (int i = 0; i <= 200; ++i)
    {
        const float x = static_cast<float>(scope::marginX) + static_cast<float>(i) * iw / 200.f;
        const float phase = static_cast<float>(i % 100) / 100.f;
        points.emplace_back(x, cy - 0.32f * ph * scope::previewValue(patch, phase));
    }
    return points;
}

// The filter's magnitude from 20 Hz to 20 kHz on a logarithmic axis.
std::vector<juce::Point<float>> Display::responsePoints(const scope::Geometry& geo) const
{
    const float iw = static_cast<float>(geo.innerWidth);
    std::vector<juce::Point<float>> points;
    points.reserve(151);
    for (int i = 0; i <= 150; ++i)
    {
        const float hz = 20.f * std::pow(1000.f, static_cast<float>(i) / 150.f);
        const float x = static_cast<float>(scope::marginX) + static_cast<float>(i) * iw / 150.f;
        points.emplace_back(x, scope::responseY(scope::filterMagnitude(patch, cutoff, hz), geo));
    }
    return points;
}


void Display::paintPreview(juce::Graphics& g, const scope::Geometry& geo) const
{
    drawGlow(g, polyline(previewPoints(geo)), col::trace, 2.f, 0.6f);
}

// The response, dashed.
void Display::paintResponse(juce::Graphics& g, const scope::Geometry& geo) const
{
    constexpr float dashes[] = { 5.f, 4.f };
    juce::Path dashed;
    juce::PathStrokeType(2.f).createDashedStroke(dashed, polyline(responsePoints(geo)), dashes, 2);
    g.setColour(col::trace2);
    g.fillPath(dashed);
}

void Display::paintFooter(juce::Graphics& g, const scope::Geometry& geo) const
{
    g.setFont(Fonts::bold(14.f, 0.06f));
    g.setColour(col::trace);
    const auto row = geo.footer();
    g.drawText(scope::voicesText(voices), row, juce::Justification::centredLeft, true);
    g.drawText(scope::tempoText(processor.bpm.load()), row, juce::Justification::centred, true);
    g.drawText(scope::tuningText, row, juce::Justification::centredRight, true);
}

} // namespace orx
