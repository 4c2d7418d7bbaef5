/*
 * Draws the editor's widgets into off-screen images and checks single pixels and small areas of
 * them. The cases set a widget's public fields or the processor's data, draw over black, and
 * compare the result with expected colours. Flat areas are probed for an exact or nearly exact
 * colour; text is checked by counting the pixels near its ink, since smoothed glyph edges blend
 * with the face. The probe positions follow from each widget's layout, so a change of geometry
 * needs new probe numbers. One test also watches the drawing calls themselves, to see whether the
 * step lock is held during them.
 */
#include "editor/Chip.h"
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
#include "editor/PaintProbe.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using namespace paint_probe;

// Serves both as the backdrop of the pictures and as the colour that shaded mixes in, so a
// half-transparent colour drawn on the bare backdrop can be predicted with shaded.
const juce::Colour black = juce::Colours::black;

// A colour darkened by a black layer of this 8-bit alpha.
juce::Colour shaded(juce::Colour c, int alpha) { return c.interpolatedWith(black, static_cast<float>(alpha) / 255.f); }

class WidgetDrawingTest : public ::testing::Test
{
protected:
    // Declared first, so it is set up before the processor and outlives it. The grid and the keys
    // of the derived fixtures are built after both and destroyed before them.
    PaintingScope scope;
    std::unique_ptr<orx::OrnivaProcessor> processor = std::make_unique<orx::OrnivaProcessor>();
};

// ---- LCD ---------------------------------------------------------------------------------------

// The panel's LCD (826 x 58) drawn at two pixels per unit, so its one-unit outlines cover whole
// pixels: arrow boxes at (16, 7, 44, 44) and (766, 7, 44, 44), text from x 74 to 752.
TEST_F(WidgetDrawingTest, LcdAreasAndColours)
{
    struct Case
    {
        const char* name;
        const char* badge;
        bool highlight;
    };
    const Case cases[] = {
        { "sound shown", "POLY", false },
        { "message, no badge", "", true },
        { "wide badge", "SEQ ARP MONO", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        orx::Lcd lcd;
        lcd.setSize(826, 58);
        lcd.status = orx::utf8("Factory 12/684 · KEYS");
        lcd.name = "Glass Piano";
        lcd.badge = c.badge;
        lcd.highlight = c.highlight;
        // The factor 2 turns a position in units into a pixel twice as large, which is why the
        // probes below are written as 2 times a unit.
        const auto image = picture(826, 58, black, [&](juce::Graphics& g) { lcd.paint(g); }, 2.f);

        EXPECT_EQ(at(image, 2, 58), juce::Colour(0xFF050505)) << "the bezel";
        // The arrow boxes' sides; the glare lightens the left box a little.
        for (const float x : { 16.f, 60.f })
        {
            // A one-unit outline straddles the box's edge. For x = 16 it covers 15.5 to 16.5,
            // which is pixels 31 and 32, and 2 * 16 - 1 picks the first. The glare rules out an
            // exact match, so the pixel only has to be closer to the outline colour than to the
            // display's.
            const auto side = at(image, 2.f * x - 1.f, 58);
            EXPECT_LT(difference(side, orx::col::grid), difference(side, orx::col::display)) << x;
        }
        for (const float x : { 766.f, 810.f })
            EXPECT_EQ(at(image, 2.f * x - 1.f, 58), orx::col::grid) << x;
        EXPECT_GT(countNear(image, { 2 * 16, 2 * 7, 2 * 44, 2 * 44 }, orx::col::trace, 40), 0) << "the left arrow";
        EXPECT_GT(countNear(image, { 2 * 766, 2 * 7, 2 * 44, 2 * 44 }, orx::col::trace, 40), 0) << "the right arrow";

        // The status line (rows 3 to 22) in amber while a message stands, else green; the name
        // line below always green.
        const juce::Rectangle<int> statusRows(2 * 74, 2 * 3, 2 * 300, 2 * 19), nameRows(2 * 74, 2 * 24, 2 * 300, 2 * 26);
        // Comparing presence with the flag in both lines demands one colour and forbids the other,
        // so a status line drawn in both would fail.
        EXPECT_EQ(countNear(image, statusRows, orx::col::trace2, 40) > 0, c.highlight);
        EXPECT_EQ(countNear(image, statusRows, orx::col::trace, 40) > 0, !c.highlight);
        EXPECT_GT(countNear(image, nameRows, orx::col::trace, 40), 0);
        EXPECT_EQ(countNear(image, nameRows, orx::col::trace2, 40), 0);

        // The badge box ends at the text area's right end (752) and is 30 high; none without a badge.
        const juce::Rectangle<int> badgeArea(2 * 600, 0, 2 * 153, 2 * 58);
        // The area reaches one unit past 752, so it would include the outer half of the box's
        // right outline.
        if (juce::String(c.badge).isEmpty())
        {
            EXPECT_EQ(countNear(image, badgeArea, orx::col::grid, 6), 0);
        }
        else
        {
            // The box is as wide as its text plus 20 units. Measuring with the same font here
            // keeps the probes on the outline whatever width the text has.
            const float bw = orx::Fonts::bold(15.f, 0.1f).getStringWidthFloat(c.badge) + 20.f;
            EXPECT_EQ(at(image, 2 * 752 - 1, 58), orx::col::grid);
            // The width is seldom whole, so the left outline starts inside a pixel. With a left
            // edge at 700.3 it covers pixels 1399.6 to 1401.6, and rounding 1399.6 up gives 1400,
            // the first pixel covered in full.
            EXPECT_EQ(at(image, std::ceil(2.f * (752.f - bw) - 1.f), 58), orx::col::grid);
            const float middle = 2.f * (752.f - bw / 2.f);
            EXPECT_EQ(at(image, middle, 2 * 14 - 1), orx::col::grid) << "the box's top at 14";
            EXPECT_EQ(at(image, middle, 2 * 44 - 1), orx::col::grid) << "its bottom at 44";
            // Row 24 is unit 12, two units above the box, so the outline found at 14 is really its
            // top and not part of a larger filled area.
            EXPECT_NE(at(image, middle, 2 * 12), orx::col::grid);
        }
    }
}

// ---- chips and buttons -------------------------------------------------------------------------

TEST_F(WidgetDrawingTest, ChipStates)
{
    struct Case
    {
        const char* name;
        bool lit, pressed;
        juce::Colour litColour;
        juce::Colour face; // at (6, 22) of a 60 x 28 chip, below its text
        juce::Colour ink;
    };
    const auto restingFace = juce::Colour(0xFF25231F); // the face gradient near its bottom
    // An empty litColour means the accent is used when lit. Pressing lays black of alpha 64, about
    // a quarter, over whichever face is shown, and the ink keeps its colour.
    const Case cases[] = {
        { "unlit", false, false, {}, restingFace, orx::col::dim },
        { "unlit, pressed", false, true, {}, shaded(restingFace, 64), orx::col::dim },
        { "lit", true, false, {}, orx::col::accent, orx::col::ink },
        { "lit, pressed", true, true, {}, shaded(orx::col::accent, 64), orx::col::ink },
        { "lit in its own colour", true, false, orx::col::neonLfo, orx::col::neonLfo, orx::col::ink },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        orx::Chip chip("SYNC");
        chip.setSize(60, 28);
        chip.lit = c.lit;
        chip.pressed = c.pressed;
        chip.litColour = c.litColour;
        const auto image = picture(chip, black);
        // The small tolerance allows for the face gradient, whose colour at this row is only
        // approximated by the resting value.
        EXPECT_LE(difference(at(image, 6, 22), c.face), 6);
        EXPECT_GT(countNear(image, { 10, 4, 40, 20 }, c.ink, 30), 8) << "the text";
    }
}

TEST_F(WidgetDrawingTest, PanelButtonStates)
{
    struct Case
    {
        const char* name;
        juce::Colour labelColour;
        bool lit, pressed;
        juce::Colour text;
        int highlightRow;
    };
    // Being lit turns a label-coloured text into the accent. A text that is already accent
    // coloured does not change, so there the ring alone shows the lit state. Pressing moves the
    // highlight row from 2 to 3.
    const Case cases[] = {
        { "BROWSE", orx::col::label, false, false, orx::col::label, 2 },
        { "BROWSE pressed", orx::col::label, false, true, orx::col::label, 3 },
        { "SAVE unlit", orx::col::accent, false, false, orx::col::accent, 2 },
        { "SAVE lit", orx::col::accent, true, false, orx::col::accent, 2 },
        { "ADVANCED lit", orx::col::label, true, false, orx::col::accent, 2 },
        { "ADVANCED lit, pressed", orx::col::label, true, true, orx::col::accent, 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The button reads SAVE in each case; the case name only tells which button of the panel
        // the colours and states belong to.
        orx::PanelButton button("SAVE", 16.f, c.labelColour);
        button.setSize(104, 48);
        button.lit = c.lit;
        button.pressed = c.pressed;
        const auto image = picture(button, black);

        // The face (1, 1, 102, 43): its ring 1.5 inside the face's sides while lit.
        EXPECT_EQ(difference(at(image, 2, 24), orx::col::accent) < 60, c.lit);
        EXPECT_GT(countNear(image, { 20, 10, 64, 28 }, c.text, 30), 8);
        // The text is one of two colours, and the next check makes sure that the other one is
        // absent.
        const auto otherColour = c.text == orx::col::accent ? orx::col::label : orx::col::accent;
        EXPECT_EQ(countNear(image, { 20, 10, 64, 28 }, otherColour, 30), 0);
        // The face's highlight row moves down with the face when pressed.
        EXPECT_GT(brightness(at(image, 52, static_cast<float>(c.highlightRow)))
                      - brightness(at(image, 52, static_cast<float>(c.highlightRow + 2))),
                  40);
    }
}

TEST_F(WidgetDrawingTest, MemoryButtonStates)
{
    constexpr int slot = 2;
    struct Case
    {
        const char* name;
        bool current, filled, armed, blink, learning, mapped;
        juce::Colour face; // beside the number, clear of the rings
        juce::Colour ring; // transparent: none
        juce::Colour text;
    };
    const auto restFace = juce::Colour(0xFF2D2A26);
    const auto none = juce::Colours::transparentBlack;
    // Alpha 153 is 0.6 of 255, so the text of an empty memory lets 40 percent of the face show
    // through.
    const auto emptyText = orx::col::dim.withAlpha(static_cast<juce::uint8>(153));
    // The accent ring needs both armed and blink, and learning puts its own colour in place of it.
    // The current memory has an accent face, so its armed ring cannot be told from the face by
    // colour.
    const Case cases[] = {
        { "empty", false, false, false, false, false, false, restFace, none, emptyText },
        { "filled", false, true, false, false, false, false, restFace, none, orx::col::label },
        { "current", true, true, false, false, false, false, orx::col::accent, none, orx::col::ink },
        { "current while SAVE is armed", true, true, true, true, false, false, orx::col::accent, orx::col::accent, orx::col::ink },
        { "armed, blink on", false, true, true, true, false, false, restFace, orx::col::accent, orx::col::label },
        { "armed, blink off", false, true, true, false, false, false, restFace, none, orx::col::label },
        { "learning, blink on", false, false, false, true, true, false, restFace, orx::col::neonLfo, emptyText },
        { "learning while armed", false, true, true, true, true, false, restFace, orx::col::neonLfo, orx::col::label },
        { "mapped", false, true, false, false, false, true, restFace, none, orx::col::label },
    };
    processor->controllerMap.clear(); // no controller recalls a memory but the one mapped below
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& p = *processor;
        // The processor is shared by the cases, so each field is written for both outcomes;
        // otherwise a state would carry over to the next button. The value -1 stands for no
        // memory.
        p.currentMemory = c.current ? slot : -1;
        // A default ValueTree is invalid, which makes the memory count as empty even though its
        // name is still set below.
        p.memories[slot].state = c.filled ? juce::ValueTree("SOUND") : juce::ValueTree();
        p.memories[slot].name = "Pad";
        p.learnTarget = c.learning ? slot : -1;
        p.noteMap[60] = static_cast<int16_t>(c.mapped ? slot : -1);

        orx::MemButton button(p, slot);
        button.setSize(82, 96);
        button.armed = c.armed;
        button.blink = c.blink;
        const auto image = picture(button, black);

        // F = (1, 1, 80, 92); the rings 1.5 inside it, the mapped mark's dot centred at (72, 10).
        EXPECT_LE(difference(at(image, 8, 30), c.face), 12);
        // The face starts at x = 1, so a ring 1.5 inside it is centred on 2.5, the middle of pixel
        // 2. That is why the ring's colour can be compared exactly.
        if (c.ring.isTransparent())
            EXPECT_LE(difference(at(image, 2, 48), c.face), 12);
        else
            EXPECT_EQ(at(image, 2, 48), c.ring);
        EXPECT_EQ(at(image, 72, 10) == orx::col::neonLfo, c.mapped);

        // Text with alpha never appears in its own colour. This works out the opaque colour it
        // leaves on the face: for an empty memory, 0.6 of the text colour and 0.4 of the face.
        const auto seen = c.face.interpolatedWith(c.text.withAlpha(1.f), c.text.getFloatAlpha());
        EXPECT_GT(countNear(image, { 20, 20, 42, 36 }, seen, 24), 8) << "the number";
        EXPECT_GT(countNear(image, { 8, 56, 66, 30 }, seen, 24), 8) << "the name";
    }
}

// ---- wheels --------------------------------------------------------------------------------------

TEST_F(WidgetDrawingTest, WheelMarkerFollowsTheValue)
{
    // The panel's wheels are 40 x 168: body (5, 9, 30, 132), the 7-high marker 124 units of travel.
    struct Case
    {
        const char* name;
        bool bipolar;
        float value;
        float markerTop;
    };
    // The marker's top is 9 at the upper end and 9 + 124 = 133 at the lower. MOD at 0.5 is
    // halfway, 9 + 62 = 71, and so is PITCH at 0, because its range runs from -1 to 1.
    const Case cases[] = {
        { "MOD at 1", false, 1.f, 9.f },    { "MOD at 0", false, 0.f, 133.f },  { "MOD at 0.5", false, 0.5f, 71.f },
        { "PITCH at 0", true, 0.f, 71.f },  { "PITCH at 1", true, 1.f, 9.f },   { "PITCH at -1", true, -1.f, 133.f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        orx::Wheel wheel(c.bipolar ? "PITCH" : "MOD", c.bipolar);
        wheel.setSize(40, 168);
        wheel.value = c.value;
        const auto image = picture(wheel, black);
        // Three below the top is the middle of the 7-high marker. The next two probes lie just
        // above and just below it, so a marker that is too tall or shifted fails.
        EXPECT_EQ(at(image, 20, c.markerTop + 3.f), orx::col::accent);
        EXPECT_NE(at(image, 20, c.markerTop - 2.f), orx::col::accent);
        EXPECT_NE(at(image, 20, c.markerTop + 8.f), orx::col::accent);
        EXPECT_GT(countNear(image, { 0, 152, 40, 16 }, orx::col::label, 30), 4) << "the label";
    }
}

// ---- matrix rows ---------------------------------------------------------------------------------

TEST_F(WidgetDrawingTest, MatrixRowStates)
{
    // A 312 x 30 row at two pixels per unit: cells of 100 with gaps of 6, the track (212, 12,
    // 100, 6) with its centre mark at 262.
    struct Case
    {
        const char* name;
        int src, dst;
        float amount;
        bool bar;
        juce::Colour colour;
    };
    // Source and destination are choice indices with 0 as OFF. A bar needs both to be set and an
    // amount that is not close to zero. Its colour depends on the source, and FILTER ENV and
    // RANDOM share one.
    const Case cases[] = {
        { "LFO 1 to CUTOFF, +1", 1, 9, 1.f, true, orx::col::neonLfo },
        { "MOD WHEEL, -0.5", 6, 9, -0.5f, true, orx::col::neonWheel },
        { "VELOCITY", 5, 4, 0.5f, true, orx::col::neonVel },
        { "AFTERTOUCH", 7, 4, 0.5f, true, orx::col::neonAt },
        { "FILTER ENV", 3, 4, 0.5f, true, orx::col::trace2 },
        { "RANDOM", 9, 4, 0.5f, true, orx::col::trace2 },
        { "source OFF", 0, 9, 0.5f, false, orx::col::dim },
        { "destination OFF", 1, 0, 0.5f, false, orx::col::neonLfo },
        { "amount 0.001", 1, 9, 0.001f, false, orx::col::neonLfo },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        orx::MatrixRow row(*processor, 0);
        row.setSize(312, 30);
        // These fields are what paint shows. Setting them directly lets a case draw a row without
        // moving the processor's parameters.
        row.lastSrc = c.src;
        row.lastDst = c.dst;
        row.lastAmt = c.amount;
        const auto image = picture(312, 30, black, [&](juce::Graphics& g) { row.paint(g); }, 2.f);

        if (c.bar)
        {
            // Half the track is 50 units, so a bar ends at 262 + amount * 50 and its middle is at
            // amount * 25. An amount of 1 gives 287, and -0.5 gives 249.5, left of the centre.
            const float halfway = 262.f + c.amount * 25.f;
            EXPECT_EQ(at(image, 2.f * halfway, 30), c.colour);
        }
        else
        {
            EXPECT_EQ(at(image, 2 * 240, 30), black) << "only the bare track";
            // Pixel row 22 is unit 11, just above the track that starts at 12, so the mark is seen
            // there on the black backdrop. Shading by 102 of 255 equals drawing the tick colour at
            // 60 percent.
            EXPECT_LE(difference(at(image, 2 * 262 - 1, 22), shaded(orx::col::tick, 102)), 3) << "the centre mark";
        }

        // Each area stays within its own 100-unit cell, so the two texts cannot be counted for one
        // another. The source keeps its colour even when the destination is OFF.
        EXPECT_GT(countNear(image, { 12, 8, 176, 44 }, c.colour, 30), 4) << "the source text";
        const auto dstColour = c.dst == 0 ? orx::col::dim : orx::col::trace;
        EXPECT_GT(countNear(image, { 224, 8, 176, 44 }, dstColour, 30), 4) << "the destination text";
    }
}

// ---- step grid -----------------------------------------------------------------------------------

class StepGridDrawing : public WidgetDrawingTest
{
protected:
    // At 640 wide, the sixteen columns of a page are 40 each, which the column positions below
    // rely on.
    StepGridDrawing() { grid.setSize(640, 200); }

    // The grid reads the raw value, which is set directly: 0 lies below the parameter's range.
    void setLength(float steps) { processor->apvts.getRawParameterValue("seqlen")->store(steps); }

    // The steps are written under the lock that the grid takes to copy them. In the values passed,
    // the first is the pitch in semitones and the second the velocity; the two flags are rest and
    // tie.
    void setStep(int i, kyv::SeqStep s)
    {
        const juce::SpinLock::ScopedLockType lock(processor->seqLock);
        processor->steps[static_cast<std::size_t>(i)] = s;
    }

    juce::Image draw() { return picture(grid, black); }

    // Column k of the page: x = 40 k + 2, 36 wide. The pitch area is 148 high, its zero line at
    // 74; +24 semitones stand at 6, -24 at 142. Bars are probed 6 into the column, beside the
    // pitch text.
    static float barX(int k) { return 40.f * static_cast<float>(k) + 8.f; }

    orx::StepGrid grid { *processor };
};

TEST_F(StepGridDrawing, PitchRowsRestsTiesAndTheLength)
{
    // Steps 0 to 4 lie inside the length and 9 to 11 outside it, so each kind of step can be
    // compared in both places.
    setLength(8.f);
    setStep(0, { 24, 0.85f, 0.6f, false, false });
    setStep(1, { -24, 0.85f, 0.6f, false, false });
    setStep(2, { 0, 0.5f, 0.6f, false, false });
    setStep(3, { 0, 0.85f, 0.6f, true, false });
    setStep(4, { 7, 0.85f, 0.6f, false, true });
    setStep(9, { 12, 0.85f, 0.6f, false, false }); // outside the length of 8
    setStep(10, { 0, 0.85f, 0.6f, true, false });
    setStep(11, { 0, 0.85f, 0.6f, false, true });
    const auto image = draw();

    // A pitch stands at row 74 - pitch / 24 * 68, so +24 gives 74 - 68 = 6. Row 12, six lower, has
    // to be free of the bar.
    EXPECT_EQ(at(image, barX(0), 6), orx::col::trace);
    EXPECT_NE(at(image, barX(0), 12), orx::col::trace);
    EXPECT_EQ(at(image, barX(1), 141), orx::col::trace);
    EXPECT_EQ(at(image, barX(2), 73), orx::col::trace);
    EXPECT_NE(at(image, barX(3), 72), orx::col::trace) << "a rest draws no bar";
    // Column 3 ends at 158 and column 4 starts at 162, so x = 160 is in the gap between them. The
    // row is that of the tied step's own pitch, 74 - 7 / 24 * 68, about 54.
    EXPECT_EQ(at(image, 40.f * 4.f, 74.f - 7.f / 24.f * 68.f), orx::col::trace2) << "the tie mark across the gap";
    EXPECT_NE(at(image, 40.f * 3.f, 73), orx::col::trace2);
    EXPECT_EQ(at(image, barX(9), 74.f - 0.5f * 68.f), orx::col::grid) << "outside the length";

    // Level bars: 12 high at 152, as long as the velocity.
    EXPECT_LE(difference(at(image, 2.f + 36.f * 0.4f, 158), shaded(orx::col::neonVel, 38)), 3);
    // Velocities 0.5 and 0.85 give the same shade at 0.4 of the width, so the velocity sets the
    // bar's length and not its opacity. At 0.6 only the longer one would still be filled.
    EXPECT_EQ(at(image, 80.f + 2.f + 36.f * 0.4f, 158), at(image, 2.f + 36.f * 0.4f, 158));
    EXPECT_EQ(at(image, 80.f + 2.f + 36.f * 0.6f, 158), black) << "velocity 0.5 fills half";
    EXPECT_LE(difference(at(image, 360.f + 2.f + 36.f * 0.4f, 158), shaded(orx::col::grid, 38)), 3);

    // Lane texts: step numbers in label (dim and faint outside), REST in dim, TIE in amber.
    const auto lane = [](int k) { return juce::Rectangle<int>(40 * k + 4, 170, 32, 22); };
    // The lane rectangles start 4 into a column and are 32 wide, so the text of a neighbouring
    // column is not counted.
    EXPECT_GT(countNear(image, lane(0), orx::col::label, 30), 4);
    EXPECT_GT(countNear(image, lane(3), orx::col::dim, 30), 4);
    EXPECT_EQ(countNear(image, lane(3), orx::col::label, 30), 0);
    EXPECT_GT(countNear(image, lane(4), orx::col::trace2, 30), 4);
    EXPECT_EQ(countNear(image, lane(9), orx::col::label, 30), 0);
    EXPECT_GT(countNear(image, lane(10), orx::col::dim, 30), 4) << "a rest outside still reads REST";
    EXPECT_GT(countNear(image, lane(11), orx::col::trace2, 30), 4) << "a tie outside still reads TIE";
}

TEST_F(StepGridDrawing, LengthZeroDrawsEveryColumnOutside)
{
    // With no step inside the length, even column 0 has to take the outside colour.
    setLength(0.f);
    for (int i = 0; i < 16; ++i)
        setStep(i, { 5, 0.85f, 0.6f, false, false });
    const auto image = draw();
    for (int k = 0; k < 16; ++k)
    {
        // The whole pitch area of the column is searched, so neither a bar nor a pitch text may
        // use the colour of an active step. The probe after it shows that the bar is still drawn,
        // at 74 - 5 / 24 * 68, about row 60.
        EXPECT_EQ(countNear(image, { 40 * k + 2, 0, 36, 148 }, orx::col::trace, 20), 0) << k;
        EXPECT_EQ(at(image, barX(k), 74.f - 5.f / 24.f * 68.f), orx::col::grid) << k;
    }
}

TEST_F(StepGridDrawing, PageShowsItsSixteenSteps)
{
    setLength(64.f);
    // The index counts from 0, so on page 2 it falls in column 33 - 2 * 16 = 1.
    setStep(33, { 24, 0.85f, 0.6f, false, false });
    grid.page = 2; // steps 33 to 48
    const auto image = draw();
    EXPECT_EQ(at(image, barX(1), 6), orx::col::trace);
    EXPECT_NE(at(image, barX(0), 6), orx::col::trace);
    EXPECT_NE(at(image, barX(2), 6), orx::col::trace);
}

// The grid enters the step lock to copy the steps and draws after leaving it.
TEST_F(StepGridDrawing, HoldsTheStepLockOnlyWhileCopying)
{
    // A software renderer that tests the lock at each drawing call it overrides, then passes the
    // call to the base class, so the picture is still made and can be checked afterwards.
    struct LockWatcher : juce::LowLevelGraphicsSoftwareRenderer
    {
        LockWatcher(const juce::Image& image, juce::SpinLock& l) : juce::LowLevelGraphicsSoftwareRenderer(image), lock(l) {}

        void note()
        {
            ++draws;
            // A SpinLock is not re-entrant, so tryEnter fails even when the painting thread itself
            // is the holder. That makes it a usable test for drawing done under the lock.
            if (lock.tryEnter())
                lock.exit();
            else
                ++drawsUnderLock;
        }
        void fillRect(const juce::Rectangle<int>& r, bool replace) override
        {
            note();
            LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
        }
        void fillRect(const juce::Rectangle<float>& r) override
        {
            note();
            LowLevelGraphicsSoftwareRenderer::fillRect(r);
        }
        void fillPath(const juce::Path& p, const juce::AffineTransform& t) override
        {
            note();
            LowLevelGraphicsSoftwareRenderer::fillPath(p, t);
        }
        void drawGlyph(int glyph, const juce::AffineTransform& t) override
        {
            note();
            LowLevelGraphicsSoftwareRenderer::drawGlyph(glyph, t);
        }

        juce::SpinLock& lock;
        int draws = 0, drawsUnderLock = 0;
    };

    // Another thread holds the lock while it writes the steps; the paint waits for it, then
    // shows what was written.
    std::atomic<bool> holding { false };
    // The step is written after the pause, at the end of the time the lock is held. A paint that
    // did not wait would copy the old step and miss the bar at +24.
    std::thread writer([&] {
        const juce::SpinLock::ScopedLockType lock(processor->seqLock);
        // Set only once the lock is taken, so the main thread cannot start painting before the
        // lock is really held.
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        processor->steps[0] = { 24, 0.85f, 0.6f, false, false };
    });
    while (!holding)
        std::this_thread::yield();
    // The length is stored without the step lock, so this does not wait for the writer.
    setLength(16.f);

    juce::Image image(juce::Image::ARGB, 640, 200, true);
    LockWatcher watcher(image, processor->seqLock);
    juce::Graphics g(watcher);
    // Painted directly through the watcher instead of through picture, so that the drawing calls
    // pass its overrides.
    grid.paint(g);
    // The thread uses locals of this test by reference and has to be finished before they go out
    // of scope.
    writer.join();

    // A large count shows that the drawing went through the overrides; without it, zero draws
    // under the lock would prove nothing.
    EXPECT_GT(watcher.draws, 100);
    EXPECT_EQ(watcher.drawsUnderLock, 0);
    EXPECT_EQ(at(image, barX(0), 6), orx::col::trace) << "the steps as the other thread left them";
}

// ---- keys ----------------------------------------------------------------------------------------

class KeysDrawing : public WidgetDrawingTest
{
protected:
    KeysDrawing() { keys.setSize(1326, 238); }

    // The panel's keys: white keys 1326 / 29 = 45.72 wide; black keys 0.6 of that, 146.8 high.
    static constexpr float kw = 1326.f / 29.f;
    static float whiteCentre(int k) { return static_cast<float>(k) * kw + kw / 2.f; }
    // A black key is centred on the border between white key i and the next, so blackCentre(0) is
    // kw. Only borders that have a black key make sense here; the one after the third white key of
    // an octave has none.
    static float blackCentre(int i) { return static_cast<float>(i + 1) * kw; }

    juce::Image draw() { return picture(keys, black); }

    orx::Keys keys { processor->keyboardState };
};

TEST_F(KeysDrawing, LitKeysShowADarkerFaceAShorterLipAndAnAccentBar)
{
    // The base note is the one on the leftmost white key, while lit is indexed by note number and
    // not by key position.
    keys.baseNote = 36;
    keys.lit[36] = true; // white key 0, C2
    keys.lit[37] = true; // the black key after it
    const auto image = draw();

    // White keys at row 198, below the black keys and above the label and lip.
    const auto litFace = at(image, whiteCentre(0), 198), plainFace = at(image, whiteCentre(1), 198);
    EXPECT_LE(difference(plainFace, juce::Colour(0xFFF4F1EA)), 3);
    EXPECT_LE(difference(litFace, juce::Colour(0xFFE4DECF)), 6);
    // The bar is half transparent over the lit face, so the expected colour is midway between the
    // two. Row 221.5 is just above the lip.
    EXPECT_LE(difference(at(image, whiteCentre(0), 238 - 16.5f), orx::col::accent.interpolatedWith(litFace, 0.5f)), 12);
    EXPECT_GT(brightness(at(image, whiteCentre(1), 238 - 16.5f)), brightness(litFace));
    // The lip: 10 high at rest, 7 when pressed.
    EXPECT_EQ(at(image, whiteCentre(1), 238 - 9), juce::Colour(0xFFD5D0C4));
    // Row 229 is inside the resting lip, which starts at 228, but above the pressed one, which
    // starts at 231. Row 233 below is in the lip in both states.
    EXPECT_LE(difference(at(image, whiteCentre(0), 238 - 9), at(image, whiteCentre(0), 238 - 12)), 2) << "still the face";
    EXPECT_EQ(at(image, whiteCentre(0), 238 - 5), juce::Colour(0xFFC9C3B6));

    // Black key fronts: 12 high at rest (0xFF26231F), 8 lit (0xFF3A2A20), ending 4 above 146.8.
    EXPECT_EQ(at(image, blackCentre(0), 137), juce::Colour(0xFF3A2A20));
    EXPECT_EQ(at(image, blackCentre(1), 137), juce::Colour(0xFF26231F));
    // The fronts end at 142.8. At rest they start at 130.8 and when lit at 134.8, so row 137 is in
    // both and row 132 only in the resting one.
    EXPECT_EQ(at(image, blackCentre(1), 132), juce::Colour(0xFF26231F));
    EXPECT_NE(at(image, blackCentre(0), 132), juce::Colour(0xFF3A2A20));
}

TEST_F(KeysDrawing, LabelsTheCsAndLightsNothingAbove127)
{
    keys.baseNote = 84;
    // With each flag set, only the note limit can leave a key unlit.
    keys.lit.fill(true);
    const auto image = draw();

    // C6 .. C10 on white keys 0, 7, 14, 21 and 28, in black alpha 89 over the key's face.
    for (int k = 0; k < 29; ++k)
    {
        const bool isC = k % 7 == 0;
        // The ink is worked out from the same key's face, because lit and unlit faces differ.
        // Alpha 89 darkens it by about 35 percent.
        const auto ink = shaded(at(image, whiteCentre(k), 198), 89);
        const juce::Rectangle<int> label(juce::roundToInt(static_cast<float>(k) * kw + 1.f), 238 - 30,
                                         juce::roundToInt(kw - 2.f), 14);
        // White key 28 would play 132 and stays unlit, yet it still needs its label.
        EXPECT_EQ(countNear(image, label.reduced(4, 0), ink, 24) > 0, isC) << k; // clear of the key's edges
    }
    // White key 25 plays 127 and lights; 26 plays 129 and does not. The black key after 25 is 128.
    EXPECT_LE(difference(at(image, whiteCentre(25), 198), juce::Colour(0xFFE4DECF)), 6);
    // From C at 84, white key 25 is three octaves and a fifth up: 84 + 36 + 7 = 127. The next
    // white key is two semitones higher, with 128 on the black key between them.
    EXPECT_LE(difference(at(image, whiteCentre(26), 198), juce::Colour(0xFFF4F1EA)), 3);
    EXPECT_EQ(at(image, blackCentre(24), 137), juce::Colour(0xFF3A2A20)) << "126 is lit";
    EXPECT_EQ(at(image, blackCentre(25), 137), juce::Colour(0xFF26231F)) << "128 is not";
}

} // namespace
