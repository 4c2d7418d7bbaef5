#include "editor/Knob.h"

#include "editor/Drawing.h"
#include "editor/Fonts.h"
#include "editor/KnobBodyCache.h"
#include "editor/Palette.h"

#include <algorithm>
#include <cmath>

namespace orx
{
namespace
{
constexpr float twoPi = juce::MathConstants<float>::twoPi;
constexpr float bodyOversampling = 3.f; // pixels per design unit of a cached body
constexpr float arcGap = 11.f;          // the highlight arc stands this far outside the rim
constexpr float arcWidth = 2.6f;
constexpr float squareMargin = 14.f; // the slider's square is 28 wider than the knob
constexpr int rimSegments = 72;
constexpr int labelHeight = 20;
constexpr int labelGap = 2; // kept clear on each side where a label meets its neighbour's

juce::Point<float> polar(juce::Point<float> c, float distance, float angle)
{
    return { c.x + distance * std::sin(angle), c.y - distance * std::cos(angle) };
}

// The knob's body without its pointer: a soft drop shadow falling below it, a knurled rim of
// alternating segments with a diagonal light, and a domed cap. Drawn at three pixels per unit
// into an image of (S + 12) x (S + 14) units with the body disc at (6, 4, S, S).
juce::Image renderBody(int sizeInUnits)
{
    const float s = static_cast<float>(sizeInUnits);
    juce::Image image(juce::Image::ARGB, static_cast<int>((s + 12.f) * bodyOversampling),
                      static_cast<int>((s + 14.f) * bodyOversampling), true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(bodyOversampling));

    const juce::Rectangle<float> disc(6.f, 4.f, s, s);
    const auto m = disc.getCentre();
    const float radius = s / 2.f;

    g.setColour(alpha8(juce::Colours::black, 26));
    for (int i = 6; i >= 1; --i)
    {
        const float k = static_cast<float>(i);
        g.fillEllipse(disc.expanded(0.4f * k, 0.3f * k).translated(0.f, 1.2f * k));
    }

    for (int k = 0; k < rimSegments; ++k)
    {
        juce::Path segment;
        segment.addPieSegment(disc, twoPi * static_cast<float>(k) / rimSegments,
                              twoPi * static_cast<float>(k + 1) / rimSegments, 0.f);
        g.setColour(k % 2 == 0 ? col::knurlA : col::knurlB);
        g.fillPath(segment);
    }
    g.setGradientFill(juce::ColourGradient(alpha8(juce::Colours::white, 26), disc.getX(), disc.getY(),
                                           alpha8(juce::Colours::black, 64), disc.getRight(), disc.getBottom(), false));
    g.fillEllipse(disc);

    const float rc = 0.72f * radius;
    g.setGradientFill(juce::ColourGradient(col::capHi, m.x - 0.3f * rc, m.y - 0.4f * rc, col::capLo, m.x + 0.7f * rc,
                                           m.y + 0.8f * rc, true));
    g.fillEllipse(m.x - rc, m.y - rc, 2.f * rc, 2.f * rc);
    g.setColour(alpha8(juce::Colours::white, 46));
    g.drawEllipse(m.x - rc + 0.5f, m.y - rc + 0.5f, 2.f * rc - 1.f, 2.f * rc - 1.f, 0.8f);
    g.setColour(alpha8(juce::Colours::black, 115));
    g.drawEllipse(m.x - rc - 0.5f, m.y - rc + 1.f, 2.f * rc + 1.f, 2.f * rc, 1.f);
    return image;
}

// The oversampled body resampled into the area's device pixels, drawn by the same call as a
// direct paint would draw it, over nothing; made once per knob size, scale and sub-pixel position.
const juce::Image& deviceBody(const juce::Image& body, float knobSize, juce::Rectangle<float> area,
                              float pixelsPerUnit, juce::Point<float> fraction)
{
    constexpr std::size_t maxEntries = 128; // a window resized many times keeps only its recent ones
    auto& cache = knobDeviceBodyCache();
    const DeviceBodyKey key { knobSize, pixelsPerUnit, fraction.x, fraction.y };
    if (const auto found = cache.find(key); found != cache.end())
        return found->second;
    if (cache.size() >= maxEntries)
        cache.clear();

    juce::Image image(juce::Image::ARGB, static_cast<int>(std::ceil(fraction.x + area.getWidth() * pixelsPerUnit)) + 1,
                      static_cast<int>(std::ceil(fraction.y + area.getHeight() * pixelsPerUnit)) + 1, true);
    juce::Graphics g(image);
    g.addTransform(juce::AffineTransform::scale(pixelsPerUnit).translated(fraction));
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.drawImage(body, area.withPosition(0.f, 0.f));
    return cache[key] = image;
}

// The body at an area of the slider: resampled from its oversampled image, either directly or,
// once for this device pixel grid, into an image that is then copied onto whole pixels.
void drawBody(juce::Graphics& g, const juce::Image& body, float knobSize, juce::Rectangle<float> area)
{
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    g.setOpacity(1.f);
    const auto toDevice = deviceGridTransform(g);
    if (!Knob::KnobLnf::copyDeviceBodies || !toDevice.has_value())
    {
        g.drawImage(body, area);
        return;
    }
    const float pixelsPerUnit = toDevice->mat00;
    const auto corner = area.getPosition().transformedBy(*toDevice);
    const juce::Point<float> whole(std::floor(corner.x), std::floor(corner.y));
    copyOntoDeviceGrid(g, deviceBody(body, knobSize, area, pixelsPerUnit, corner - whole), *toDevice, whole);
}

// The rows (parent coordinates) that a knob's label takes.
juce::Range<int> labelRows(const Knob& knob)
{
    return juce::Range<int>::withStartAndLength(knob.getY() + knob.slider.getBottom() - 6, labelHeight);
}

// The columns (the knob's own) that its label may take: 2 beyond the knob on each side; but where
// a neighbouring knob's label row stands closer than the knob is wide (knobs set closer than
// their width, as the macros are), only up to a small gap before the midpoint between the two,
// so that neighbouring labels never run together.
juce::Range<int> labelColumns(const Knob& knob)
{
    const int w = knob.getWidth();
    juce::Range<int> columns(-2, w + 2);
    const auto* parent = knob.getParentComponent();
    if (parent == nullptr)
        return columns;
    for (const auto* child : parent->getChildren())
    {
        const int apart = child->getBounds().getCentreX() - knob.getBounds().getCentreX();
        if (apart == 0 || std::abs(apart) >= w || !child->isVisible())
            continue;
        const auto* other = dynamic_cast<const Knob*>(child);
        if (other == nullptr || !labelRows(*other).intersects(labelRows(knob)))
            continue;
        const int midpoint = w / 2 + apart / 2;
        if (apart > 0)
            columns.setEnd(std::min(columns.getEnd(), midpoint - labelGap));
        else
            columns.setStart(std::max(columns.getStart(), midpoint + labelGap));
    }
    return columns;
}
} // namespace

void Knob::KnobLnf::drawRotarySlider(juce::Graphics& g, int, int, int width, int height, float sliderPos,
                                     float rotaryStartAngle, float rotaryEndAngle, juce::Slider&)
{
    const juce::Point<float> c(static_cast<float>(width) / 2.f, static_cast<float>(height) / 2.f);
    const float r = size / 2.f;
    const float span = rotaryEndAngle - rotaryStartAngle;
    const auto angleAt = [&](float proportion) { return rotaryStartAngle + proportion * span; };

    // The eleven ticks filled as one path: they never touch, so this draws what eleven lines
    // would, for one edge table instead of eleven.
    juce::Path ticks;
    for (int i = 0; i <= 10; ++i)
    {
        const float a = angleAt(static_cast<float>(i) / 10.f);
        ticks.addLineSegment({ polar(c, r + 4.f, a), polar(c, r + 8.5f, a) }, 1.6f);
    }
    g.setColour(col::tick);
    g.fillPath(ticks);

    if (neonOn)
    {
        // From the knob's own value to its modulated value, never shorter than 0.01 of the span.
        const float lo = juce::jlimit(0.f, 1.f, std::min(neonBase, neonLive));
        const float hi = juce::jlimit(0.f, 1.f, std::max(neonBase, neonLive));
        juce::Path arc;
        arc.addCentredArc(c.x, c.y, r + arcGap, r + arcGap, 0.f, angleAt(lo), angleAt(std::max(lo + 0.01f, hi)),
                          true);
        drawGlow(g, arc, neonColour, arcWidth, 1.f);
    }

    const int bodySize = static_cast<int>(size);
    auto& body = knobBodyCache()[bodySize];
    if (!body.isValid())
        body = renderBody(bodySize);
    drawBody(g, body, size, { c.x - r - 6.f, c.y - r - 4.f, size + 12.f, size + 14.f });

    // A bar 3 wide from 3 inside the rim towards the centre.
    juce::Path pointer;
    pointer.addRoundedRectangle(-1.5f, 3.f - r, 3.f, 0.36f * size, 1.5f);
    g.setColour(col::ind);
    g.fillPath(pointer, juce::AffineTransform::rotation(angleAt(sliderPos)).translated(c));
}

void Knob::paint(juce::Graphics& g)
{
    g.setColour(col::label);
    g.setFont(Fonts::bold(18.f, 0.02f));
    const auto columns = labelColumns(*this);
    g.drawFittedText(label, { columns.getStart(), slider.getBottom() - 6, columns.getLength(), labelHeight },
                     juce::Justification::centredTop, 1, 0.6f);
}

void Knob::repaintWithGlow()
{
    // The widest glow stroke reaches half its width beyond the arc; one unit more for smoothing.
    const float reach = arcGap + (arcWidth + 12.f) / 2.f - squareMargin + 1.f;
    repaint(slider.getBounds().expanded(static_cast<int>(std::ceil(reach))));
}

} // namespace orx
