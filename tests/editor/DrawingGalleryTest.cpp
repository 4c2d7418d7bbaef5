/*
 * Paints the editor's widgets in chosen states, and the whole panel at several sizes, into PNG
 * files. Each widget test builds components from a table of cases, sets their fields by hand and
 * passes them to a Sheet, which takes the picture at once and lays out all its pictures when
 * written. The panel test instead goes through the harness: parameters and a refresh first, then
 * lights set by hand, then one snapshot per width. The checks look only at file sizes and at the
 * advanced page being open; how the drawings look is left to the viewer.
 */
#include "editor/Chip.h"
#include "editor/Drawing.h"
#include "editor/EditorHarness.h"
#include "editor/Fonts.h"
#include "editor/Keys.h"
#include "editor/Knob.h"
#include "editor/Layout.h"
#include "editor/Lcd.h"
#include "editor/MatrixRow.h"
#include "editor/MemButton.h"
#include "editor/Palette.h"
#include "editor/PanelButton.h"
#include "editor/StepGrid.h"
#include "editor/UiText.h"
#include "editor/Wheel.h"
#include "editor/PaintProbe.h"
#include "support/ScreenGrab.h"

#include <gtest/gtest.h>

#include <vector>

// The gallery: every widget in every state, and the whole panel at three window sizes, written
// as PNGs into the build folder's snapshot folder for a person to look at.
namespace
{
using editor_testing::EditorHarness;
using namespace paint_probe;

constexpr float zoom = 2.f; // widgets are small: their sheets are drawn at two pixels per unit
constexpr int margin = 12;  // of module plate around each widget, so glows show against it

// A sheet of captioned pictures in rows, written as one PNG.
class Sheet
{
public:
    // Has to be at least 1, as write divides by it.
    explicit Sheet(int picturesPerRow) : perRow(picturesPerRow) {}

    // The component as it stands, with its children, on a piece of module plate; clipped to its
    // bounds, as its parent clips it on the panel.
    void add(const juce::String& caption, juce::Component& c)
    {
        // The margin goes on both sides: a chip of 64 x 28 gets a tile of 88 x 52 units, which is
        // 176 x 104 pixels at zoom 2.
        const int w = c.getWidth() + 2 * margin, h = c.getHeight() + 2 * margin;
        tiles.push_back({ caption, picture(w, h, juce::Colours::black,
                                           [&](juce::Graphics& g) {
                                               // The plate is painted before the origin moves and
                                               // the clip shrinks, so it fills the margin too. The
                                               // clip has to follow the move, because the
                                               // component's local bounds start at 0, 0.
                                               orx::plate(g, { 0.f, 0.f, static_cast<float>(w), static_cast<float>(h) }, 0.f);
                                               g.setOrigin(margin, margin);
                                               g.reduceClipRegion(c.getLocalBounds());
                                               c.paintEntireComponent(g, true);
                                           },
                                           zoom) });
    }

    juce::File write(const juce::String& name) const
    {
        constexpr int gap = 16, captionHeight = 24;
        // Every cell takes the greatest width and the greatest height found, which may come from
        // different pictures, so that widgets of unequal size still line up in columns.
        int cellW = 0, cellH = 0;
        for (const auto& t : tiles)
        {
            cellW = std::max(cellW, t.image.getWidth());
            cellH = std::max(cellH, t.image.getHeight());
        }
        // A sheet with fewer pictures than fit in a row is only as wide as they need. The row
        // count rounds up: 10 pictures at 6 to a row give (10 + 5) / 6 = 2 rows.
        const int columns = std::min(perRow, static_cast<int>(tiles.size()));
        const int rows = (static_cast<int>(tiles.size()) + perRow - 1) / perRow;
        juce::Image sheet(juce::Image::RGB, gap + columns * (cellW + gap), gap + rows * (cellH + captionHeight + gap), true);
        juce::Graphics g(sheet);
        g.fillAll(juce::Colour(0xFF101010));
        g.setFont(orx::Fonts::bold(18.f, 0.04f));
        for (int i = 0; i < static_cast<int>(tiles.size()); ++i)
        {
            // Pictures fill the sheet row by row: with 6 to a row, index 7 lands in column 1 of
            // row 1, both counted from 0.
            const int x = gap + (i % perRow) * (cellW + gap);
            const int y = gap + (i / perRow) * (cellH + captionHeight + gap);
            g.setColour(juce::Colours::lightgrey);
            g.drawText(tiles[static_cast<std::size_t>(i)].caption, x, y, cellW, captionHeight,
                       juce::Justification::centredLeft, true);
            // Drawn pixel for pixel, since the tile was already enlarged when it was painted; the
            // caption takes the strip above it.
            g.drawImageAt(tiles[static_cast<std::size_t>(i)].image, x, y + captionHeight);
        }
        const auto file = EditorHarness::snapshotFolder().getChildFile("gallery-" + name + ".png");
        testing_support::writePng(sheet, file);
        return file;
    }

private:
    // Holds a finished picture, not the component, so a widget can be changed and added again
    // before the sheet is written.
    struct Tile
    {
        juce::String caption;
        juce::Image image;
    };
    int perRow;
    std::vector<Tile> tiles;
};

class DrawingGallery : public ::testing::Test
{
protected:
    // A missing file has size 0 in JUCE, so this also catches a PNG that was never written. It
    // says nothing about what is drawn.
    static void expectWritten(const juce::File& file) { EXPECT_GT(file.getSize(), 1000) << file.getFullPathName(); }

    // Declared before the processor, so it is set up first and outlives it.
    PaintingScope scope;
    std::unique_ptr<orx::OrnivaProcessor> processor = std::make_unique<orx::OrnivaProcessor>();
};

TEST_F(DrawingGallery, Knobs)
{
    Sheet sheet(6);
    struct Case
    {
        const char* caption;
        float size, value;
        bool neon;
        // Where the modulation starts and where it stands now, as fractions of the knob's travel.
        // Rows without neon leave both at 0.
        float base, live;
        juce::Colour colour;
        const char* label;
    };
    // The sizes include a fractional one, 38.5, and the modulation goes up, down, nowhere and,
    // with live at 1.4, past the end of the travel.
    const Case cases[] = {
        { "38 at 0", 38.f, 0.f, false, 0, 0, {}, "DETUNE" },
        { "38.5 at 1", 38.5f, 1.f, false, 0, 0, {}, "FINE" },
        { "44 at 0.5", 44.f, 0.5f, false, 0, 0, {}, "CUTOFF" },
        { "56 at 0.25", 56.f, 0.25f, false, 0, 0, {}, "VOLUME" },
        { "LFO up", 44.f, 0.3f, true, 0.3f, 0.7f, orx::col::neonLfo, "CUTOFF" },
        { "wheel down", 44.f, 0.8f, true, 0.8f, 0.35f, orx::col::neonWheel, "RESONANCE" },
        { "velocity, equal", 44.f, 0.5f, true, 0.5f, 0.5f, orx::col::neonVel, "DRIVE" },
        { "aftertouch, full", 44.f, 0.f, true, 0.f, 1.f, orx::col::neonAt, "PWM" },
        { "env, past the end", 38.f, 0.9f, true, 0.9f, 1.4f, orx::col::trace2, "LFO1 RATE" },
        { "long label", 38.f, 0.6f, false, 0, 0, {}, "A VERY LONG KNOB LABEL" },
    };
    std::vector<std::unique_ptr<orx::Knob>> knobs;
    for (const auto& c : cases)
    {
        auto& k = *knobs.emplace_back(std::make_unique<orx::Knob>(processor->apvts, c.label, c.size));
        // The fraction is cut at different points for width and height: 38.5 gives 38 + 40 = 78
        // across and 82.5, cut to 82, down.
        k.setSize(static_cast<int>(c.size) + 40, static_cast<int>(c.size + 44.f));
        // The range comes before the value, because a slider holds its value within the range it
        // has at that time. With 0 to 1 the value is also the position along the travel.
        k.slider.setRange(0.0, 1.0);
        k.slider.setValue(c.value, juce::dontSendNotification);
        k.lnf.neonOn = c.neon;
        k.lnf.neonBase = c.base;
        k.lnf.neonLive = c.live;
        k.lnf.neonColour = c.colour;
        sheet.add(c.caption, k);
    }
    expectWritten(sheet.write("knobs"));
}

TEST_F(DrawingGallery, ChipsAndButtons)
{
    Sheet chips(6);
    struct ChipCase
    {
        const char* caption;
        bool lit, pressed;
        juce::Colour litColour;
        const char* text;
        float fontSize;
    };
    const ChipCase chipCases[] = {
        { "unlit", false, false, {}, "SYNC", 15.f },
        { "pressed", false, true, {}, "SYNC", 15.f },
        { "lit", true, false, {}, "SAW", 15.f },
        { "lit, pressed", true, true, {}, "SAW", 15.f },
        { "lit colour", true, false, orx::col::neonLfo, "LFO", 15.f },
        { "squeezed text", false, false, {}, "CHORUS II WIDE", 13.f },
    };
    std::vector<std::unique_ptr<orx::Chip>> chipList;
    for (const auto& c : chipCases)
    {
        auto& chip = *chipList.emplace_back(std::make_unique<orx::Chip>(c.text));
        // One size for all the chips, so the long text of the last case has to be squeezed into
        // the same 64 units as "SAW".
        chip.setSize(64, 28);
        chip.lit = c.lit;
        chip.pressed = c.pressed;
        chip.litColour = c.litColour;
        chip.fontSize = c.fontSize;
        chips.add(c.caption, chip);
    }
    expectWritten(chips.write("chips"));

    Sheet buttons(4);
    struct ButtonCase
    {
        const char* caption;
        const char* label;
        float fontSize;
        juce::Colour colour;
        bool lit, pressed;
        int width;
    };
    // Widths differ with the label, as the table gives them; the height is the same throughout.
    // Each pressed row repeats an earlier button with only the pressed flag changed, so the two
    // can be compared side by side.
    const ButtonCase buttonCases[] = {
        { "BROWSE", "BROWSE", 16.f, orx::col::label, false, false, 104 },
        { "BROWSE pressed", "BROWSE", 16.f, orx::col::label, false, true, 104 },
        { "ADVANCED lit", "ADVANCED", 16.f, orx::col::label, true, false, 124 },
        { "ADVANCED lit, pressed", "ADVANCED", 16.f, orx::col::label, true, true, 124 },
        { "OCT -", "OCT -", 15.f, orx::col::label, false, false, 70 },
        { "SAVE", "SAVE", 16.f, orx::col::accent, false, false, 90 },
        { "SAVE armed", "SAVE", 16.f, orx::col::accent, true, false, 90 },
        { "SAVE armed, pressed", "SAVE", 16.f, orx::col::accent, true, true, 90 },
    };
    std::vector<std::unique_ptr<orx::PanelButton>> buttonList;
    for (const auto& c : buttonCases)
    {
        auto& b = *buttonList.emplace_back(std::make_unique<orx::PanelButton>(c.label, c.fontSize, c.colour));
        b.setSize(c.width, 48);
        b.lit = c.lit;
        b.pressed = c.pressed;
        buttons.add(c.caption, b);
    }
    expectWritten(buttons.write("panel-buttons"));
}

TEST_F(DrawingGallery, WheelsAndLcd)
{
    Sheet wheels(6);
    struct WheelCase
    {
        const char* caption;
        bool bipolar;
        float value;
    };
    // The bipolar wheel is shown at both ends and at its centre, 0; the other one runs from 0 to
    // 1, so its rest position is an end.
    const WheelCase wheelCases[] = { { "PITCH -1", true, -1.f }, { "PITCH 0", true, 0.f },  { "PITCH 1", true, 1.f },
                                     { "MOD 0", false, 0.f },    { "MOD 0.37", false, 0.37f }, { "MOD 1", false, 1.f } };
    std::vector<std::unique_ptr<orx::Wheel>> wheelList;
    for (const auto& c : wheelCases)
    {
        auto& w = *wheelList.emplace_back(std::make_unique<orx::Wheel>(c.bipolar ? "PITCH" : "MOD", c.bipolar));
        w.setSize(40, 168);
        w.value = c.value;
        wheels.add(c.caption, w);
    }
    expectWritten(wheels.write("wheels"));

    Sheet lcds(1);
    struct LcdCase
    {
        const char* caption;
        const char* status;
        const char* name;
        const char* badge;
        bool highlight;
    };
    // Pairs short, overlong, accented and empty texts, so that the status, the name and the badge
    // can be seen competing for the same width.
    const LcdCase lcdCases[] = {
        { "sound, POLY", "Factory 12/684 · KEYS", "Glass Piano", "POLY", false },
        { "message in amber, no badge", "Saved to M3", "Glass Piano", "", true },
        { "long name, SEQ", "User sound · /home/someone/Sounds", "A Very Long Sound Name That Runs On And On", "SEQ", false },
        { "learn prompt, ARP", "PRÓXIMO: move a controller for M1", "Pad Learn", "ARP", true },
        { "the longest messages, the longest name", "ACORDE: NOTAS ALÉM DE 3 OITAVAS FICARAM FORA",
          "Warm Analog Pad with a Slow Filter Sweep and Chorus Live", "POLY", true },
        { "a state not read, an accented name", "ESTADO SALVO NÃO PÔDE SER LIDO", "Órgão de Tubos — Catedral São João (ação mecânica)", "POLY", true },
        { "empty", "", "", "", false },
    };
    std::vector<std::unique_ptr<orx::Lcd>> lcdList;
    for (const auto& c : lcdCases)
    {
        auto& lcd = *lcdList.emplace_back(std::make_unique<orx::Lcd>());
        lcd.setSize(826, 58);
        // Status and name hold characters outside ASCII, such as the middle dot and accented
        // capitals, so their bytes have to be read as UTF-8. The badges are plain ASCII and are
        // assigned directly.
        lcd.status = orx::utf8(c.status);
        lcd.name = orx::utf8(c.name);
        lcd.badge = c.badge;
        lcd.highlight = c.highlight;
        lcds.add(c.caption, lcd);
    }
    expectWritten(lcds.write("lcd"));
}

TEST_F(DrawingGallery, MemoryButtonsAndMatrixRows)
{
    Sheet memories(5);
    struct MemCase
    {
        const char* caption;
        int slot;
        bool filled, armed, blink, pressed, learning, mapped;
        const char* name;
    };
    // The order matters, as the cases share one processor and what they set stays set. Slot 5 is
    // drawn first without a mapped note and again later with one; once "learning a pad" has run,
    // slot 6 remains the learn target for the rows after it.
    const MemCase memCases[] = {
        { "empty", 2, false, false, false, false, false, false, "" },
        { "filled", 0, true, false, false, false, false, false, "Glass Piano" },
        { "current", 5, true, false, false, false, false, false, "Warm Pad" },
        { "pressed", 1, true, false, false, true, false, false, "Bass" },
        { "SAVE armed, blink on", 3, true, true, true, false, false, false, "Strings" },
        { "SAVE armed, blink off", 3, true, true, false, false, false, false, "Strings" },
        { "learning a pad", 6, false, false, true, false, true, false, "" },
        { "mapped", 7, true, false, false, false, false, true, "Lead" },
        { "current, armed, blink", 5, true, true, true, false, false, true, "Warm Pad" },
        { "long name, M16", 15, true, false, false, false, false, false, "An Extremely Long Memory Name" },
    };
    // Makes slot 5 the current memory for the whole sheet; the two cases named "current" are the
    // ones that use that slot.
    processor->currentMemory = 5;
    processor->controllerMap.clear();
    std::vector<std::unique_ptr<orx::MemButton>> buttons;
    for (const auto& c : memCases)
    {
        auto& memory = processor->memories[static_cast<std::size_t>(c.slot)];
        // A valid tree marks the slot as filled, whatever it contains; a default ValueTree is
        // invalid and stands for an empty slot.
        memory.state = c.filled ? juce::ValueTree("SOUND") : juce::ValueTree();
        memory.name = c.name;
        // Gives each mapped slot a note of its own, so slot 7 answers to note 47 and slot 5 to
        // note 45.
        if (c.mapped)
            processor->noteMap[static_cast<std::size_t>(40 + c.slot)] = static_cast<int16_t>(c.slot);
        if (c.learning)
            processor->learnTarget = c.slot;
        auto& b = *buttons.emplace_back(std::make_unique<orx::MemButton>(*processor, c.slot));
        b.setSize(82, 96);
        b.armed = c.armed;
        b.blink = c.blink;
        b.pressed = c.pressed;
        memories.add(c.caption, b);
    }
    expectWritten(memories.write("memory-buttons"));

    Sheet rows(2);
    struct RowCase
    {
        const char* caption;
        int src, dst;
        float amount;
        bool compact;
    };
    // Source and destination are given as indices, with 0 for OFF on either side. The amounts
    // cover both signs, the two ends and 0.
    const RowCase rowCases[] = {
        { "LFO 1 > CUTOFF +1", 1, 9, 1.f, false },   { "MOD WHEEL > PWM -0.5", 6, 6, -0.5f, false },
        { "VELOCITY > AMP +0.3", 5, 12, 0.3f, false }, { "AFTERTOUCH -1", 7, 9, -1.f, false },
        { "FILTER ENV", 3, 7, 0.6f, false },         { "source OFF", 0, 9, 0.5f, false },
        { "destination OFF", 2, 0, 0.5f, false },    { "amount 0", 9, 9, 0.f, false },
        { "compact, KEY", 8, 5, 0.25f, true },       { "compact, PITCH BEND", 10, 17, -0.75f, true },
    };
    std::vector<std::unique_ptr<orx::MatrixRow>> rowList;
    for (const auto& c : rowCases)
    {
        // Every row is built for the same matrix slot. What differs is written into its last-shown
        // values below, so the processor's parameters are not touched.
        auto& r = *rowList.emplace_back(std::make_unique<orx::MatrixRow>(*processor, 0));
        r.setSize(c.compact ? 420 : 272, c.compact ? 30 : 34);
        r.compact = c.compact;
        r.lastSrc = c.src;
        r.lastDst = c.dst;
        r.lastAmt = c.amount;
        rows.add(c.caption, r);
    }
    expectWritten(rows.write("matrix-rows"));
}

TEST_F(DrawingGallery, StepGridAndKeys)
{
    {
        // The lock covers only the filling of the steps and is released at the closing brace,
        // before anything is painted. A JUCE SpinLock is not re-entrant, so painting code that
        // took it while it was held here would wait forever.
        const juce::SpinLock::ScopedLockType lock(processor->seqLock);
        const int semis[] = { 0, 7, 12, 24, -24, -12, 5, 3, 0, -5, 10, 19 };
        // The periods differ so that the combinations vary across the pages: pitches repeat every
        // 12 steps, the second value climbs from 0.3 to 0.95 over 14, and the flags come every 7
        // and every 9. Both flags meet once, at index 40.
        for (int i = 0; i < 64; ++i)
            processor->steps[static_cast<std::size_t>(i)] = { semis[i % 12], 0.3f + 0.05f * static_cast<float>(i % 14),
                                                              0.6f, i % 7 == 5, i % 9 == 4 };
    }
    // With a length of 12, indices 12 to 15 of the first page lie beyond the end, so one picture
    // shows steps on both sides of it.
    processor->apvts.getRawParameterValue("seqlen")->store(12.f);
    Sheet grids(1);
    orx::StepGrid grid(*processor);
    grid.setSize(1180, 260);
    grids.add("page 1, length 12: rests, ties, +-24, outside the length", grid);
    // The same grid serves for the second picture, as the first is already painted. Page 3,
    // counted from 0, starts at index 3 * 16 = 48, well past the length of 12.
    grid.page = 3;
    grids.add("page 4 (steps 49 to 64), all outside", grid);
    expectWritten(grids.write("step-grid"));

    Sheet keyboards(1);
    orx::Keys keys(processor->keyboardState);
    keys.setSize(1326, 238);
    // The lit keys are indexed by MIDI note number, not by position on the drawn keyboard: 36 is
    // the C at its left end.
    for (const int n : { 36, 40, 43, 49, 58 })
        keys.lit[static_cast<std::size_t>(n)] = true;
    keyboards.add("base 36: C2 E2 G2, C#3, A#3 down", keys);
    keys.baseNote = 84;
    // Lights every note there is, so that any dark key at the upper end is one beyond note 127.
    keys.lit.fill(true);
    keyboards.add("base 84, every note down: nothing above 127 lights", keys);
    expectWritten(keyboards.write("keys"));
}

// The whole window at its smallest, design and largest widths, with a few modules and knobs
// showing modulation, some keys down and a memory current; then the same with ADVANCED shown.
TEST(DrawingGalleryPanel, WholeWindowAtThreeWidths)
{
    EditorHarness h;
    auto& panel = h.panel();
    h.proc->currentMemory = 0;
    struct Slot
    {
        const char *src, *dst, *amt;
        float source, destination, amount;
    };
    // Sources and destinations use the same indices as the matrix rows of the other sheet: 1 to 9
    // is LFO 1 to CUTOFF, 6 to 6 is MOD WHEEL to PWM, 5 to 12 is VELOCITY to AMP. The parameters
    // take them as floats.
    for (const auto& s : { Slot { "m1src", "m1dst", "m1amt", 1.f, 9.f, 0.5f }, Slot { "m2src", "m2dst", "m2amt", 6.f, 6.f, -0.4f },
                           Slot { "m3src", "m3dst", "m3amt", 5.f, 12.f, 0.3f } })
    {
        h.proc->setValue(s.src, s.source);
        h.proc->setValue(s.dst, s.destination);
        h.proc->setValue(s.amt, s.amount);
    }
    h.proc->setValue("seqlen", 12.f);
    {
        // Held only while the steps are written, and given back before the tick below.
        const juce::SpinLock::ScopedLockType lock(h.proc->seqLock);
        const int semis[] = { 0, 12, 7, 3, -5, 0, 24, -12 };
        for (int i = 0; i < 16; ++i)
            h.proc->steps[static_cast<std::size_t>(i)] = { semis[i % 8], 0.4f + 0.04f * static_cast<float>(i), 0.6f,
                                                          i == 5, i == 9 };
    }
    h.tick(); // the LCD, the lights, the rows and the oscillator slots as the refresh sets them
    // These highlights are placed by hand after the tick, and the test calls no other before the
    // three pictures without ADVANCED are taken.
    for (auto& m : panel.modules)
    {
        if (m.title == "FILTER")
        {
            m.neon = orx::col::neonLfo;
            m.neonSource = "LFO";
        }
        if (m.title == "LFO 1")
        {
            m.neon = orx::col::neonLfo;
            m.neonSource = "ON";
        }
        if (m.title == "OSC 2")
        {
            m.neon = orx::col::neonWheel;
            m.neonSource = "MOD WHEEL";
        }
    }
    for (auto* k : panel.knobs)
        if (k->paramId == "cutoff" || k->paramId == "o2lvl")
        {
            k->lnf.neonOn = true;
            k->lnf.neonColour = k->paramId == "cutoff" ? orx::col::neonLfo : orx::col::neonWheel;
            // The ring needs a position, not a value: the conversion allows for the slider's range
            // and skew, so a cutoff becomes a fraction from 0 to 1. The live end is 0.3 further on
            // and stops at 1, so a base of 0.85 gives 1 and not 1.15.
            k->lnf.neonBase = static_cast<float>(k->slider.valueToProportionOfLength(k->slider.getValue()));
            k->lnf.neonLive = juce::jlimit(0.f, 1.f, k->lnf.neonBase + 0.3f);
        }
    for (const int n : { 48, 52, 55, 61 })
        panel.keys.lit[static_cast<std::size_t>(n)] = true;

    // The plain panel has to come first: the click opens the advanced page and nothing here closes
    // it again.
    for (const bool advanced : { false, true })
    {
        if (advanced)
        {
            h.clickCentre(panel.advBtn);
            // Assertions, not expectations, since the page is dereferenced next and the pictures
            // named "-advanced" would be pointless without it.
            ASSERT_NE(panel.page, nullptr);
            ASSERT_TRUE(panel.page->isVisible());
            h.tick(); // the page's matrix rows and steps follow while it shows
        }
        for (const int width : { 800, 1600, 2400 })
        {
            // The height follows from the design's proportions. Multiplying before dividing keeps
            // them even if both constants are whole numbers.
            h.editor->setSize(width, width * orx::L::designHeight / orx::L::designWidth);
            // The width and the suffix keep the names apart, so the advanced round does not
            // overwrite the plain one.
            const auto name = "gallery-panel-" + juce::String(width) + (advanced ? "-advanced" : "");
            EXPECT_GT(EditorHarness::snapshot(*h.editor, name).getSize(), 10000) << name;
        }
    }
}

} // namespace
