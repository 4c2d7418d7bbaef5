/*
 * Draws the panel's widgets from their current size and state. Each paint method works from back
 * to front, so the order of its calls decides what covers what: face, then light or shade, then
 * outline and text. The glow and screen-text helpers are shared, and they change the colour set in
 * the graphics context, so callers set theirs again afterwards. The step grid takes a locked copy
 * of its steps before drawing, and the keyboard can draw through a stored picture that is renewed
 * when its notes change.
 */
#include "editor/Chip.h"
#include "editor/Drawing.h"
#include "editor/Fonts.h"
#include "editor/Keys.h"
#include "editor/Lcd.h"
#include "editor/MatrixRow.h"
#include "editor/MemButton.h"
#include "editor/Palette.h"
#include "editor/PanelButton.h"
#include "editor/StepGrid.h"
#include "editor/UiText.h"
#include "editor/Wheel.h"
#include "processor/ParamTable.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace orx
{
namespace
{
const juce::Colour black = juce::Colours::black;
const juce::Colour white = juce::Colours::white;

// Soft layers around a lit face, widest first; the component's clip keeps what lies inside it.
void glowLayers(juce::Graphics& g, juce::Rectangle<float> face, juce::Colour colour,
                std::initializer_list<std::pair<float, float>> growAndRadius)
{
    // The translucent layers overlap, so the glow builds up towards the face. With growths of 4.5,
    // 3 and 1.5 the outermost band is covered once, the next twice and the one touching the face
    // three times.
    g.setColour(colour);
    for (const auto& [grow, radius] : growAndRadius)
        g.fillRoundedRectangle(face.expanded(grow), radius);
}

// A screen text with a faint glow: four copies a unit off in each direction, then the text.
void glowingText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour)
{
    // The caller sets the font first. Text too wide for the area ends in an ellipsis, in the faint
    // copies as in the text itself.
    constexpr auto left = juce::Justification::centredLeft;
    g.setColour(alpha8(colour, 56));
    g.drawText(text, area.translated(-1.f, 0.f), left, true);
    g.drawText(text, area.translated(1.f, 0.f), left, true);
    g.drawText(text, area.translated(0.f, -1.f), left, true);
    g.drawText(text, area.translated(0.f, 1.f), left, true);
    g.setColour(colour);
    g.drawText(text, area, left, true);
}

// One cell of a matrix row: a small screen with its text, optionally doubled by a faint glow copy.
void matrixCell(juce::Graphics& g, juce::Rectangle<float> q, const juce::String& text, juce::Colour colour,
                bool glow, bool compact)
{
    g.setColour(col::display);
    g.fillRoundedRectangle(q, 4.f);
    g.setColour(black);
    g.drawRoundedRectangle(q, 4.f, 1.f);

    g.setFont(Fonts::bold(compact ? 14.f : 15.f, 0.02f));
    const juce::Rectangle<float> textArea(q.getX() + 6.f, q.getY(), q.getWidth() - 12.f, q.getHeight());
    if (glow)
    {
        g.setColour(alpha8(colour, 76));
        g.drawText(text, textArea.translated(0.6f, 0.f), juce::Justification::centredLeft, true);
    }
    g.setColour(colour);
    // Squeezes a long name to as little as 80% of its width before cutting it short, so that it
    // stays on one line.
    g.drawFittedText(text, textArea.toNearestInt(), juce::Justification::centredLeft, 1, 0.8f);
}
} // namespace

void Chip::paint(juce::Graphics& g)
{
    // The one-unit margin keeps the outline, which is stroked half outside the face, within the
    // component's clip.
    const auto f = getLocalBounds().toFloat().reduced(1.f);
    juce::Colour ink;
    if (lit)
    {
        // A fully transparent litColour means that no colour of its own was given, and the accent
        // colour stands in.
        const auto light = litColour.getAlpha() != 0 ? litColour : col::accent;
        glowLayers(g, f, alpha8(light, 31), { { 4.5f, 7.f }, { 3.f, 6.f }, { 1.5f, 5.f } });
        g.setColour(light);
        g.fillRoundedRectangle(f, 4.f);
        g.setColour(alpha8(white, 64));
        g.drawHorizontalLine(2, 4.f, f.getRight() - 3.f);
        g.setColour(black);
        g.drawRoundedRectangle(f, 4.f, 1.f);
        ink = col::ink;
    }
    else
    {
        g.setGradientFill(verticalGradient(col::btnTop, f.getY(), col::btnBot, f.getBottom()));
        g.fillRoundedRectangle(f, 4.f);
        g.setColour(black);
        g.drawRoundedRectangle(f, 4.f, 1.f);
        g.setColour(alpha8(white, 18));
        g.drawHorizontalLine(2, 4.f, f.getRight() - 3.f);
        ink = col::dim;
    }
    // The shade goes over the face but under the text, so a pressed chip darkens while its text
    // keeps its full colour.
    if (pressed)
    {
        g.setColour(alpha8(black, 64));
        g.fillRoundedRectangle(f, 4.f);
    }
    g.setColour(ink);
    g.setFont(Fonts::bold(fontSize, 0.04f));
    g.drawFittedText(text, { 2, 0, getWidth() - 4, getHeight() }, juce::Justification::centred, 1, 0.7f);
}

void PanelButton::paint(juce::Graphics& g)
{
    // The face ends 4 units above the component's bottom, 1 from the margin and 3 from the trim,
    // which leaves room for the ring and the label to move down by one unit while the button is
    // pressed.
    const auto f = getLocalBounds().toFloat().reduced(1.f).withTrimmedBottom(3.f);
    const float sink = pressed ? 1.f : 0.f;
    fillButtonFace(g, f, 6.f, pressed);
    if (lit)
    {
        g.setColour(alpha8(col::accent, 230));
        g.drawRoundedRectangle(f.reduced(1.5f).translated(0.f, sink), 5.f, 1.5f);
    }
    g.setColour(lit ? col::accent : colour);
    g.setFont(Fonts::bold(fontSize, 0.16f));
    g.drawText(label, f.translated(0.f, sink), juce::Justification::centred, true);
}

void Wheel::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // The lowest 18 units are kept free for the label, which takes 16 of them.
    const juce::Rectangle<float> slot(0.f, 0.f, w, h - 18.f);
    g.setColour(juce::Colour(0xFF020202));
    g.fillRoundedRectangle(slot, 8.f);
    g.setColour(alpha8(white, 20));
    g.drawHorizontalLine(static_cast<int>(h - 18.f), 6.f, w - 6.f);

    // The wheel: a cylinder lit from the front, dark at both ends.
    const auto body = slot.reduced(5.f, 9.f);
    // The body starts at y = 9 because the slot is reduced by 9 above and below. That 9 returns as
    // a plain number in the gradient, the ridges and the marker, so a new inset has to be changed
    // in all of them.
    auto cylinder = verticalGradient(juce::Colour(0xFF050505), 9.f, juce::Colour(0xFF050505), 9.f + body.getHeight());
    cylinder.addColour(0.22, juce::Colour(0xFF3A3734));
    cylinder.addColour(0.5, juce::Colour(0xFF55514B));
    cylinder.addColour(0.78, juce::Colour(0xFF3A3734));
    g.setGradientFill(cylinder);
    g.fillRoundedRectangle(body, 5.f);

    // Both kinds of wheel are brought to 0..1 here. A bipolar wheel at rest has value 0, which
    // gives v = 0.5 and puts the marker in the middle; a wheel of range 0..1 at 0 has its marker
    // at the bottom.
    const float v = bipolar ? (value + 1.f) / 2.f : value;
    const float t = 1.f - v; // 0 at the top of the travel
    {
        // The first ridge starts between y = 2 and y = 9, above the body, and the last can run
        // past its end. The clip cuts both off, and the saved state lifts the clip again before
        // the outline and the label are drawn.
        const juce::Graphics::ScopedSaveState saved(g);
        g.reduceClipRegion(body.toNearestInt());
        // Ridges move with the value (120 units over the whole travel, repeating every 7) and
        // fade towards both ends of the body.
        for (float y = std::fmod(120.f * t, 7.f) + 2.f; y < body.getBottom(); y += 7.f)
        {
            // Half a sine wave over the body: 0 at its top and bottom, 1 in the middle. The clamp
            // keeps ridges that start above the body at 0.
            const float s = std::sin(juce::MathConstants<float>::pi
                                     * juce::jlimit(0.f, 1.f, (y - 9.f) / body.getHeight()));
            g.setColour(white.withAlpha(alphaByte(0.1f * s)));
            g.fillRect(juce::Rectangle<float>(5.f, y, body.getWidth(), 2.f));
            g.setColour(black.withAlpha(alphaByte(0.35f * s)));
            g.fillRect(juce::Rectangle<float>(5.f, y + 2.f, body.getWidth(), 2.f));
        }
        g.setColour(col::accent);
        // The marker is 7 high but its travel is the body's height less 8, so at t = 1 it stops
        // one unit above the body's bottom edge.
        g.fillRect(juce::Rectangle<float>(5.f, 9.f + t * (body.getHeight() - 8.f), body.getWidth(), 7.f));
    }
    g.setColour(alpha8(black, 153));
    g.drawRoundedRectangle(body, 5.f, 1.f);

    g.setColour(col::label);
    g.setFont(Fonts::bold(14.f, 0.12f));
    g.drawText(label, juce::Rectangle<float>(0.f, h - 16.f, w, 16.f), juce::Justification::centred, true);
}

void Lcd::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    screen(g, bounds, 3.f);

    auto r = bounds.reduced(16.f, 0.f);
    // Each removal shrinks r, so what is left after both is the space between the arrows. At a
    // width of 400 the boxes span 16..60 and 340..384, and the texts get 74..326 once the 14-unit
    // margins are taken off.
    const auto leftBox = r.removeFromLeft(44.f).withSizeKeepingCentre(44.f, 44.f);
    const auto rightBox = r.removeFromRight(44.f).withSizeKeepingCentre(44.f, 44.f);
    g.setFont(Fonts::semi(28.f, 0.f));
    for (const auto& [box, arrow] : { std::pair(leftBox, utf8("‹")), std::pair(rightBox, utf8("›")) })
    {
        g.setColour(col::grid);
        g.drawRoundedRectangle(box, 6.f, 1.f);
        g.setColour(col::trace);
        g.drawText(arrow, box.translated(0.f, -2.f), juce::Justification::centred, true);
    }

    auto t = r.reduced(14.f, 0.f);
    if (badge.isNotEmpty())
    {
        const auto font = Fonts::bold(15.f, 0.1f);
        // The box is as wide as its text plus 10 units on either side. It is cut from t before the
        // status and the name are drawn, so a long name is shortened rather than run under the
        // badge.
        const float bw = font.getStringWidthFloat(badge) + 20.f;
        const auto box = t.removeFromRight(bw).withSizeKeepingCentre(bw, 30.f);
        g.setColour(col::grid);
        g.drawRoundedRectangle(box, 5.f, 1.f);
        g.setColour(col::trace);
        g.setFont(font);
        g.drawText(badge, box, juce::Justification::centred, true);
        t.removeFromRight(10.f);
    }

    g.setFont(Fonts::bold(15.f, 0.12f));
    // The two lines stand at fixed heights, 3..22 for the status and 22..52 for the name, so the
    // screen needs a height of at least 52 to show both.
    glowingText(g, status, { t.getX(), 3.f, t.getWidth(), 19.f }, highlight ? col::trace2 : col::trace);
    g.setFont(Fonts::logo(21.f));
    glowingText(g, name, { t.getX(), 22.f, t.getWidth(), 30.f }, col::trace);

    // Comes last so that the reflection lies over the texts as well as the screen.
    glare(g, bounds.reduced(3.f));
}

void MemButton::paint(juce::Graphics& g)
{
    const auto f = getLocalBounds().toFloat().withTrimmedBottom(2.f).reduced(1.f);
    const bool current = processor.currentMemory == slot;
    // The slot is checked before it is used as an index. The name further down is read just when
    // filled is true, so it relies on this same check.
    const bool filled = isMemorySlot(slot) && processor.memories[static_cast<std::size_t>(slot)].isFilled();

    if (current)
    {
        glowLayers(g, f, alpha8(col::accent, 26), { { 8.f, 13.f }, { 6.f, 11.f }, { 4.f, 9.f }, { 2.f, 7.f } });
        g.setColour(black);
        g.fillRoundedRectangle(f.translated(0.f, 2.f), 5.f);
        g.setColour(col::accent);
        g.fillRoundedRectangle(f, 5.f);
        g.setColour(alpha8(white, 64));
        g.drawHorizontalLine(2, 5.f, f.getRight() - 4.f);
    }
    else
    {
        fillButtonFace(g, f, 5.f, pressed);
    }
    g.setColour(black);
    g.drawRoundedRectangle(f, 5.f, 1.f);

    if (armed && blink) // SAVE is waiting for a memory
    {
        g.setColour(col::accent);
        g.drawRoundedRectangle(f.reduced(1.5f), 4.f, 2.f);
    }
    // Independent of the SAVE ring: both can be due at once, and this one, wider and on the same
    // outline, then covers the other.
    if (processor.learnTarget.load() == slot && blink) // a pad is being taught to this memory
    {
        g.setColour(col::neonLfo);
        g.drawRoundedRectangle(f.reduced(1.5f), 4.f, 2.5f);
    }
    if (processor.controlLabel(slot).isNotEmpty()) // a controller recalls this memory
    {
        g.setColour(alpha8(col::neonLfo, 64));
        // Both discs share a centre 9 units in from the face's right and top edges; the wider,
        // translucent one forms a halo around the dot.
        g.fillEllipse(f.getRight() - 15.f, f.getY() + 3.f, 12.f, 12.f);
        g.setColour(col::neonLfo);
        g.fillEllipse(f.getRight() - 13.f, f.getY() + 5.f, 8.f, 8.f);
    }

    // The current memory comes first because its face is filled with the accent colour and needs
    // the ink colour whether it holds a sound or not.
    g.setColour(current ? col::ink : filled ? col::label : alpha8(col::dim, 153));
    g.setFont(Fonts::bold(20.f, 0.f));
    // The number sits at the bottom of the upper 58% of the face and the name hangs from the top
    // of the rest, so the two meet at one line at any button height. Slot 0 reads M1.
    g.drawText("M" + juce::String(slot + 1), f.withTrimmedBottom(0.42f * f.getHeight()),
               juce::Justification::centredBottom, true);
    g.setFont(Fonts::bold(15.5f, 0.f));
    const auto name = filled ? processor.memories[static_cast<std::size_t>(slot)].name : juce::String("Empty");
    g.drawFittedText(name, f.withTrimmedTop(0.58f * f.getHeight()).reduced(4.f, 0.f).toNearestInt(),
                     juce::Justification::centredTop, 1, 0.75f);
}

void MatrixRow::paint(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    // Three equal parts with two gaps of 6. A width of 312 gives parts of 100, starting at 0, 106
    // and 212.
    const float third = (w - 12.f) / 3.f;
    const auto colour = matrixSourceColour(lastSrc);

    // Index 0 stands for no source, and likewise for no destination below. Other values index the
    // name lists directly, so they must lie within them.
    if (lastSrc == 0)
        matrixCell(g, { 0.f, 0.f, third, h }, "OFF", col::dim, false, compact);
    else
        matrixCell(g, { 0.f, 0.f, third, h }, modSrcNames()[lastSrc], colour, true, compact);
    if (lastDst == 0)
        matrixCell(g, { third + 6.f, 0.f, third, h }, "OFF", col::dim, false, compact);
    else
        matrixCell(g, { third + 6.f, 0.f, third, h }, modDstNames()[lastDst], col::trace, false, compact);

    const float ax = 2.f * third + 12.f;
    const juce::Rectangle<float> track(ax, (h - 6.f) / 2.f, third, 6.f);
    g.setColour(black);
    g.fillRoundedRectangle(track, 3.f);
    const float cx = ax + third / 2.f;
    g.setColour(alpha8(col::tick, 153));
    // The centre tick is 10 high on a track of 6, so it shows 2 units above and below, even where
    // the bar covers its middle.
    g.fillRect(juce::Rectangle<float>(cx - 0.5f, track.getY() - 2.f, 1.f, 10.f));

    // An amount has no bar while either end of the route is off, or while it is too small to be
    // seen.
    if (lastSrc != 0 && lastDst != 0 && std::abs(lastAmt) > 0.001f)
    {
        // The bar grows from the centre to either side. With a third of 100, an amount of -0.5
        // puts xe 25 units left of cx; the minimum and the absolute difference then give a
        // rectangle of positive width.
        const float xe = cx + lastAmt * third / 2.f;
        const juce::Rectangle<float> bar(std::min(cx, xe), track.getY(), std::abs(xe - cx), 6.f);
        glowLayers(g, bar, alpha8(colour, 36), { { 4.5f, 6.f }, { 3.f, 5.f }, { 1.5f, 4.f } });
        g.setColour(colour);
        g.fillRoundedRectangle(bar, 3.f);
    }
}

void StepGrid::paint(juce::Graphics& g)
{
    const auto* lengthValue = processor.apvts.getRawParameterValue("seqlen");
    // Without the parameter the length is 0, and each step is drawn as lying beyond the end.
    const int len = lengthValue != nullptr ? static_cast<int>(lengthValue->load()) : 0;

    // Copy the steps under the lock and draw from the copy, so the audio thread's try-lock is
    // kept waiting only for the copy.
    std::array<kyv::SeqStep, OrnivaProcessor::numSteps> steps {};
    {
        const juce::SpinLock::ScopedLockType lock(processor.seqLock);
        steps = processor.steps;
    }

    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float cw = w / 16.f;
    // The areas drawn here have to agree with the zones that mouseDown tests: pitch down to h -
    // 52, the level bar at h - 48..h - 36 inside the level zone, and the buttons from h - 32
    // inside the lane zone. Moving one without the other makes clicks land on the wrong part.
    const float ph = h - 52.f; // the pitch area
    const float mid = ph / 2.f;
    for (int k = 0; k < 16; ++k)
    {
        const int idx = page * 16 + k;
        // stepAt clamps the page, but here a page outside the steps draws nothing, which keeps the
        // index below in range.
        if (idx < 0 || idx >= OrnivaProcessor::numSteps)
            continue;
        const auto& s = steps[static_cast<std::size_t>(idx)];
        const float x = static_cast<float>(k) * cw + 2.f;
        const float cellWidth = cw - 4.f;
        // Steps beyond the pattern's length stay visible but dimmed. With a length of 20, page 1
        // shows its first four columns, steps 16 to 19, in full colour and the other twelve
        // dimmed.
        const bool in = idx < len;

        const juce::Rectangle<float> cell(x, 0.f, cellWidth, ph);
        g.setColour(col::display);
        g.fillRoundedRectangle(cell, 4.f);
        g.setColour(black);
        g.drawRoundedRectangle(cell, 4.f, 1.f);
        g.setColour(col::grid);
        g.drawHorizontalLine(static_cast<int>(mid), x + 2.f, x + cw - 6.f);

        if (!s.rest)
        {
            const auto bar = in ? col::trace : col::grid;
            // +24 semitones stand 6 below the top, -24 6 above the bottom.
            const float yv = mid - (static_cast<float>(s.semis) / 24.f) * (ph / 2.f - 6.f);
            g.setColour(alpha8(bar, 89));
            // Spans from the centre line to the step's pitch in either direction. The minimum
            // height of 3 keeps a step at 0 semitones visible.
            g.fillRect(juce::Rectangle<float>(x + 4.f, std::min(yv, mid), cw - 12.f, std::max(std::abs(yv - mid), 3.f)));
            g.setColour(bar);
            g.fillRect(juce::Rectangle<float>(x + 4.f, yv - 2.f, cw - 12.f, 4.f));
            if (s.tie) // across the gap from the previous column
            {
                g.setColour(col::trace2);
                // The previous cell ends at x - 4 and this step's own bar begins at x + 4, so 8
                // units join the two. The link lies at this step's pitch, whatever the pitch of
                // the step before.
                g.fillRect(juce::Rectangle<float>(x - 4.f, yv - 1.f, 8.f, 2.f));
            }
        }
        g.setColour(in ? col::trace : col::grid);
        g.setFont(Fonts::bold(14.f, 0.f));
        const auto pitch = s.rest ? juce::String("--") : (s.semis > 0 ? "+" : "") + juce::String(s.semis);
        g.drawText(pitch, juce::Rectangle<float>(x, ph - 16.f, cellWidth, 16.f), juce::Justification::centred, true);

        const juce::Rectangle<float> level(x, h - 48.f, cellWidth, 12.f);
        g.setColour(black);
        g.fillRoundedRectangle(level, 3.f);
        g.setColour(alpha8(in ? col::neonVel : col::grid, 217));
        // A level of 1 fills the cell's width and 0.5 half of it, in line with mouseDown, which
        // sets the level from the pointer's place across the column.
        g.fillRoundedRectangle(level.withWidth(s.vel * cellWidth), 3.f);

        const juce::Rectangle<float> lane(x, h - 32.f, cellWidth, 26.f);
        g.setGradientFill(verticalGradient(col::btnTop, h - 32.f, col::btnBot, h - 6.f));
        g.fillRoundedRectangle(lane, 4.f);
        g.setColour(black);
        g.drawRoundedRectangle(lane, 4.f, 1.f);
        if (s.rest)
            g.setColour(col::dim);
        else if (s.tie)
            g.setColour(col::trace2);
        else
            g.setColour(in ? col::label : alpha8(col::dim, 128));
        g.setFont(Fonts::bold(14.f, 0.03f));
        // A rest is tested before a tie here and in the colours above, so a step with both flags
        // reads REST. Numbers run on across the pages: page 2, column 3 is index 35 and reads 36.
        g.drawText(s.rest ? juce::String("REST") : s.tie ? juce::String("TIE") : juce::String(idx + 1), lane,
                   juce::Justification::centred, true);
    }
}

void Keys::paint(juce::Graphics& g)
{
    if (!keepAsPicture)
    {
        paintKeys(g);
        return;
    }
    // paintKeys draws from lit and baseNote, so a change in either makes the stored picture stale.
    // The values are noted at once, and repaints with the same notes reuse the picture. Further
    // state that paintKeys comes to read has to be compared here too.
    if (lit != litInPicture || baseNote != baseNoteInPicture)
    {
        picture.outdate();
        litInPicture = lit;
        baseNoteInPicture = baseNote;
    }
    // Clipped to the keys as the window clips them, so that the picture's partly covered edge
    // pixels hold what a direct paint leaves there.
    picture.draw(g, getLocalBounds().toFloat(), [this](juce::Graphics& layer) {
        layer.reduceClipRegion(getLocalBounds());
        paintKeys(layer);
    });
}

void Keys::paintKeys(juce::Graphics& g) const
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float kw = w / static_cast<float>(whiteKeys);
    // Seven white keys make an octave. k = 9 is the third white key of the second octave, which
    // gives baseNote + 12 + whiteToSemi(2).
    const auto whiteNote = [this](int k) { return baseNote + 12 * (k / 7) + whiteToSemi(k % 7); };
    // The range test comes first because a key's note can fall outside the 128 that lit is indexed
    // by; such a key is drawn as up.
    const auto isLit = [this](int n) { return n >= 0 && n <= 127 && lit[static_cast<std::size_t>(n)]; };

    g.fillAll(juce::Colour(0xFF050505));

    // All white keys are drawn before the first black one, since the black keys overlap their
    // neighbours on both sides.
    for (int k = 0; k < whiteKeys; ++k)
    {
        const int n = whiteNote(k);
        const bool down = isLit(n);
        const float x = static_cast<float>(k) * kw + 1.f;
        // The rounded top corners lie above the component, so only the front corners show.
        const juce::Rectangle<float> key(x, -6.f, kw - 2.f, h + 6.f);
        g.setGradientFill(down ? verticalGradient(juce::Colour(0xFFD8D2C4), 0.f, juce::Colour(0xFFE6E0D2), h)
                               : verticalGradient(juce::Colour(0xFFECE8DE), 0.f, juce::Colour(0xFFF4F1EA), 0.12f * h));
        g.fillRoundedRectangle(key, 6.f);

        const float lip = down ? 7.f : 10.f; // a pressed key sinks
        g.setColour(juce::Colour(down ? 0xFFC9C3B6 : 0xFFD5D0C4));
        g.fillRoundedRectangle(juce::Rectangle<float>(x, h - lip, kw - 2.f, lip), 6.f);
        g.setColour(alpha8(black, 20));
        g.drawHorizontalLine(static_cast<int>(h - lip - 1.f), x, x + kw - 2.f);
        g.setColour(alpha8(white, 204));
        g.drawVerticalLine(static_cast<int>(x), 0.f, h - 10.f);
        if (down)
        {
            g.setColour(alpha8(col::accent, 128));
            g.fillRect(juce::Rectangle<float>(x + 3.f, h - 18.f, kw - 8.f, 3.f));
        }
        // Labels each C with its octave, counting note 60 as C4: 60 / 12 - 1 = 4.
        if (n % 12 == 0)
        {
            g.setColour(alpha8(black, 89));
            g.setFont(Fonts::bold(12.f, 0.f));
            g.drawText("C" + juce::String(n / 12 - 1),
                       juce::Rectangle<int>(juce::roundToInt(x), juce::roundToInt(h - 30.f), juce::roundToInt(kw - 2.f), 14),
                       juce::Justification::centred, true);
        }
    }

    // Stops one short of the last white key, because a black key straddles the border to the next
    // white one.
    for (int i = 0; i < whiteKeys - 1; ++i)
    {
        const int step = i % 7;
        // The steps count from the first key of the keyboard, so this pattern fits as long as
        // baseNote is a C.
        if (step == 2 || step == 6) // no black key after E and B
            continue;
        const int n = whiteNote(i) + 1;
        const bool down = isLit(n);
        // Centred on the border between two white keys: with white keys 40 wide, the first black
        // key spans 28..52 around the border at 40.
        const float bx = static_cast<float>(i + 1) * kw - 0.3f * kw;
        const float bw = 0.6f * kw;
        const float bh = 0.6f * h + 4.f;

        g.setColour(alpha8(black, 140));
        // The shadow lies 2 units to the right of the key and 4 lower, so it shows along the key's
        // right side and below its front.
        g.fillRoundedRectangle(juce::Rectangle<float>(bx + 2.f, 0.f, bw, bh), 5.f);
        g.setGradientFill(horizontalGradient(juce::Colour(0xFF1E1C1A), bx, juce::Colour(0xFF161412), bx + bw));
        g.fillRoundedRectangle(juce::Rectangle<float>(bx, -4.f, bw, bh), 5.f);
        // The sheen keeps its strength up to the middle of the key and then fades towards the
        // right edge; the end colour is the same with no opacity, so the tint does not shift on
        // the way.
        g.setGradientFill(horizontalGradient(juce::Colour(0xFF3A3734), bx + 0.5f * bw, juce::Colour(0x003A3734), bx + bw));
        g.fillRect(juce::Rectangle<float>(bx + 0.2f * bw, -4.f, 0.5f * bw, bh - 12.f));
        const float front = down ? 8.f : 12.f;
        g.setColour(juce::Colour(down ? 0xFF3A2A20 : 0xFF26231F));
        // The front face ends where the key ends, at bh - 4. A pressed key shows 8 units of it
        // instead of 12, which makes it look lower.
        g.fillRoundedRectangle(juce::Rectangle<float>(bx, bh - 4.f - front, bw, front), 5.f);
        if (down)
        {
            g.setColour(alpha8(col::accent, 178));
            g.fillRect(juce::Rectangle<float>(bx + 3.f, bh - 20.f, bw - 6.f, 2.f));
        }
    }

    // Drawn after both rows so that the shadow from the panel's edge falls across white and black
    // keys alike, fading out over 10 units.
    g.setGradientFill(verticalGradient(alpha8(black, 191), 0.f, juce::Colours::transparentBlack, 10.f));
    g.fillRect(juce::Rectangle<float>(0.f, 0.f, w, 10.f));
}

} // namespace orx
