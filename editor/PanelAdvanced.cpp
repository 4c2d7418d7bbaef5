/*
 * Builds the ADVANCED page and answers its clicks. buildAdvanced creates the page hidden, then for
 * each section records a title and rectangle for painting and runs a builder that places the
 * controls in page coordinates. The page is only the controls' parent: the panel owns them through
 * its arrays and unique pointers, and the step grid is handed back to be kept in stepGrid. The
 * chord and step handlers change data shared with the audio side, so they hold proc.seqLock while
 * they touch the notes, intervals or steps.
 */
#include "editor/Panel.h"

#include "editor/Drawing.h"
#include "editor/Fonts.h"
#include "editor/Layout.h"
#include "editor/Palette.h"
#include "editor/UiLanguage.h"
#include "editor/UiText.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace orx
{
namespace
{
// The values index the list that pageSections returns, so both must keep the same order: effects
// is 2 and picks the third entry.
enum Section { voice, lfo2, effects, matrix, arpeggiator, chordMemory, sequencer };

// Each list starts with 0, the key itself; MIN9 ends at 14, which is an octave and two semitones
// above it.
struct ChordPreset
{
    const char* name;
    std::vector<int> intervals; // semitones above the key
};

// Built once, on the first call, and shared afterwards; the order here is the order of the chips,
// four to a row.
const std::vector<ChordPreset>& chordPresets()
{
    static const std::vector<ChordPreset> presets {
        { "OCT", { 0, 12 } },        { "5TH", { 0, 7, 12 } },       { "MAJ", { 0, 4, 7 } },
        { "MIN", { 0, 3, 7 } },      { "SUS4", { 0, 5, 7 } },       { "MAJ7", { 0, 4, 7, 11 } },
        { "MIN7", { 0, 3, 7, 10 } }, { "MIN9", { 0, 3, 7, 10, 14 } },
    };
    return presets;
}

// Knob sizes of the page's sections.
constexpr float smallKnob = 28.f;
constexpr float largeKnob = 34.f;
constexpr float stepKnob = 30.f;

void buildVoice(Panel& p, juce::Component& page)
{
    p.keysyncChip = p.toggle("keysync", "KEY SYNC", &page);
    p.keysyncChip->setBounds(540, 23, 100, 25);
    auto* glide = p.toggle("pglide", "POLY GLIDE", &page);
    glide->setTooltip(Panel::polyGlideTooltip(uiPortuguese()));
    glide->setBounds(426, 23, 108, 25);

    // Five columns of 122 centred on 89, 211, 333, 455 and 577.
    Panel::placeKnobRow({ p.knob("veltoa", "VEL>VOL", smallKnob, &page), p.knob("bend", "BEND", smallKnob, &page),
                          p.knob("drift", "DRIFT", smallKnob, &page), p.knob("unidet", "DETUNE", smallKnob, &page),
                          p.knob("unispread", "WIDTH", smallKnob, &page) },
                        28, 5 * 122, 50);
    // A size 28 knob is placed 72 high, so the row above ends at 122 and this one starts 2 below
    // it.
    Panel::placeKnobRow({ p.knob("penv", "P.ENV", smallKnob, &page), p.knob("penvt", "P.ENV T", smallKnob, &page),
                          p.knob("o2env", "OSC2 ENV", smallKnob, &page),
                          p.knob("pwmrate", "PWM RATE", smallKnob, &page),
                          p.knob("volume", "VOLUME", smallKnob, &page) },
                        28, 5 * 122, 124);
}

void buildLfo2(Panel& p, juce::Component& page)
{
    p.lfo2waveChips = p.choice("lfo2wave", { "SIN", "TRI", "SAW", "SQR", "S&H" }, 0, &page);
    p.lfo2waveChips->equalWidths = true;
    p.lfo2waveChips->setBounds(680, 58, 246, 27);
    // The wave row ends at 926, so this chip stands 6 after it and ends at 1012, 14 inside the
    // section's right edge.
    p.menuChip("lfo2sync", {}, &page)->setBounds(932, 59, 80, 25);

    // Three columns of 110 centred on 735, 845 and 955.
    Panel::placeKnobRow({ p.knob("lfo2rate", "LFO2 RATE", largeKnob, &page),
                          p.knob("vibrate", "VIB RATE", largeKnob, &page),
                          p.knob("vibdelay", "VIB DELAY", largeKnob, &page) },
                        680, 3 * 110, 90);
}

void buildEffects(Panel& p, juce::Component& page)
{
    // The width left between the EFFECTS section's 14 unit margins: the section starts at 1038 and
    // ends at the page width less 14. A page 1500 wide gives 420, so the controls run from 1052 to
    // 1472, where the second menu chip also ends.
    const int iw = juce::jmax(page.getWidth() - 1080, 0);
    // The two menu chips stand right-aligned in the header strip, 4 apart.
    p.menuChip("windsync", "WIND ", &page)->setBounds(iw + 848, 23, 100, 25);
    p.menuChip("rvstime", "REV ", &page)->setBounds(iw + 952, 23, 100, 25);

    Panel::placeKnobRow({ p.knob("dlyfb", "DLY FDBK", smallKnob, &page),
                          p.knob("revsize", "REV SIZE", smallKnob, &page),
                          p.knob("motrate", "MOTION", smallKnob, &page), p.knob("warmth", "WARMTH", smallKnob, &page),
                          p.knob("air", "AIR", smallKnob, &page) },
                        1052, iw, 50);
    // Four knobs share the span that holds five above, so the columns do not line up: for a span
    // of 420 they are 105 wide here and 84 there.
    Panel::placeKnobRow({ p.knob("windtone", "W.TONE", smallKnob, &page),
                          p.knob("windmove", "W.MOVE", smallKnob, &page),
                          p.knob("rvsmix", "REVERSE", smallKnob, &page), p.knob("rvsfb", "R.FDBK", smallKnob, &page) },
                        1052, iw, 124);
}

void buildMatrix(Panel& p, juce::Component& page)
{
    for (int k = 0; k < 8; ++k)
    {
        auto* row = p.advRows.add(new MatrixRow(p.proc, k));
        row->compact = true;
        // The rows are 24 apart and 22 high: the eighth starts at 430 and ends at 452, just inside
        // the section's bottom edge at 454.
        row->setBounds(28, 262 + 24 * k, 492, 22);
        page.addAndMakeVisible(row);
    }
}

void buildArpeggiator(Panel& p, juce::Component& page)
{
    p.arpmodeChips = p.choice(
        "arpmode", { "UP", "DOWN", "UP/DN", "DN/UP", "RANDOM", "PLAYED", "CHORD", "BASS+CHD", "BROKEN" }, 0, &page);
    p.arpmodeChips->equalWidths = true;
    // The full inner width of the section, which is 560 less 14 on each side.
    p.arpmodeChips->setBounds(560, 266, 532, 27);
    p.arpoctChips = p.choice("arpoct", { "1 OCT", "2 OCT", "3 OCT", "4 OCT" }, 1, &page);
    p.arpoctChips->equalWidths = true;
    p.arpoctChips->setBounds(560, 300, 250, 27);
    p.latchChip = p.toggle("arplatch", "LATCH", &page);
    p.latchChip->setBounds(822, 300, 70, 25);
    p.menuChip("arprate", "RATE ", &page)->setBounds(900, 300, 110, 25);

    // Three columns of 177 centred on 648, 825 and 1002.
    Panel::placeKnobRow({ p.knob("arpgate", "GATE", largeKnob, &page), p.knob("arpswing", "SWING", largeKnob, &page),
                          p.knob("arpaccent", "ACCENT", largeKnob, &page) },
                        560, 3 * 177, 338);
}

void buildChordMemory(Panel& p, juce::Component& page)
{
    const int iw = juce::jmax(page.getWidth() - 1160, 0);
    // Four chips and the three gaps of 6 between them fill the width; adding one more gap makes
    // four equal steps. A width of 330 gives a step of 84 and chips 78 wide, and the last one ends
    // at 3 * 84 + 78 = 330.
    const int columnStep = (iw + 6) / 4;

    // The panel owns the chip, so the panel pointer in the callback stays valid for as long as the
    // chip can be clicked.
    p.learnChip = p.action("LEARN", [panel = &p] { panel->chordLearnClicked(); }, &page);
    p.learnChip->setTooltip("LEARN, toque o acorde (a nota mais grave e a base), LEARN de novo");
    p.learnChip->setBounds(1132, 266, 110, 26);

    const auto& presets = chordPresets();
    for (int k = 0; k < static_cast<int>(presets.size()); ++k)
    {
        const auto& preset = presets[static_cast<size_t>(k)];
        auto* chip = p.chordChips.add(new Chip(preset.name));
        // The callback keeps its own copy of the intervals.
        chip->onClick = [panel = &p, intervals = preset.intervals] { panel->chordPresetClicked(intervals); };
        // The remainder gives the column and the quotient the row: chip 5 stands in the second
        // column of the second row, at y 333.
        chip->setBounds(1132 + columnStep * (k % 4), 302 + 31 * (k / 4), columnStep - 6, 26);
        page.addAndMakeVisible(chip);
    }

    p.chordLabel = std::make_unique<juce::Label>();
    p.chordLabel->setFont(Fonts::bold(17.f, 0.06f));
    p.chordLabel->setColour(juce::Label::textColourId, col::trace);
    p.chordLabel->setColour(juce::Label::backgroundColourId, col::display);
    p.chordLabel->setJustificationType(juce::Justification::centred);
    p.chordLabel->setBounds(1132, 372, iw, 36);
    page.addAndMakeVisible(*p.chordLabel);
}

// The grid goes back to the caller for ownership. It lives on the heap, so moving the pointer
// afterwards does not change the address that the page holds as its child.
std::unique_ptr<StepGrid> buildSequencer(Panel& p, juce::Component& page)
{
    // The width between the sequencer section's margins. The grid starts 80 further in, to leave
    // room for the two knobs, and is 80 narrower, so both end at the page width less 28: on a page
    // 1500 wide, 108 + 1364 = 1472.
    const int ri = juce::jmax(page.getWidth() - 56, 0);
    p.menuChip("seqrate", "RATE ", &page)->setBounds(278, 475, 110, 25);

    for (int m = 0; m < 4; ++m)
    {
        // The labels count steps from 1, so m = 1 reads "17-32".
        auto* chip = p.stepPageChips.add(new Chip(juce::String(16 * m + 1) + "-" + juce::String(16 * m + 16)));
        // The first chip starts lit to agree with the grid, which is set to page 0 below.
        chip->setLit(m == 0);
        chip->onClick = [panel = &p, m] { panel->stepPageClicked(m); };
        chip->setBounds(398 + 72 * m, 475, 68, 25);
        page.addAndMakeVisible(chip);
    }
    p.action("CLEAR", [panel = &p] { panel->clearStepsClicked(); }, &page)->setBounds(690, 475, 72, 25);

    p.knob("seqlen", "LENGTH", stepKnob, &page)->setBounds(28, 508, 72, 74);
    p.knob("seqswing", "SWING", stepKnob, &page)->setBounds(28, 578, 72, 74);

    auto grid = std::make_unique<StepGrid>(p.proc);
    grid->page = 0;
    grid->setBounds(108, 506, ri - 80, 144);
    page.addAndMakeVisible(*grid);
    return grid;
}

// Paints from back to front: the plate of the whole page, then each section's plate and header on
// top of it, then the hint line along the bottom.
void paintPage(juce::Graphics& g, juce::Rectangle<int> bounds, const std::vector<Panel::PageSection>& sections)
{
    // Only the corners beyond the plate show this shade: the rest is clipped or covered.
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x8C)));
    g.fillRoundedRectangle(bounds.expanded(6).toFloat(), 14.f);
    plate(g, bounds.toFloat(), 12.f);
    for (const auto& section : sections)
    {
        plate(g, section.area.toFloat(), 9.f);
        moduleHeader(g, section.area.toFloat(), section.title, col::ledMod);
    }

    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    // The hint takes the lowest 22 units, or the whole height of a page lower than that; text too
    // long for the line ends in an ellipsis.
    const int lineHeight = juce::jmin(h, 22);
    g.setColour(col::label);
    g.setFont(Fonts::semi(15.f, 0.02f));
    g.drawText(Panel::pageHint(), juce::Rectangle<int>(18, h - lineHeight, juce::jmax(w - 18, 0), lineHeight),
               juce::Justification::centredLeft, true);
}
} // namespace

// The builders repeat these positions as plain numbers, so moving or resizing a section means
// changing its builder as well. Sections stand 12 apart, and the last one in each row takes its
// width from the page so that it ends 14 before the right edge.
std::vector<Panel::PageSection> Panel::pageSections(int pageWidth)
{
    return {
        { "VOICE", { 14, 14, 640, 196 } },
        { utf8("LFO 2 · VIBRATO"), { 666, 14, 360, 196 } },
        { "EFFECTS +", { 1038, 14, pageWidth - 1052, 196 } },
        { "MOD MATRIX 1-8", { 14, 222, 520, 232 } },
        { "ARPEGGIATOR", { 546, 222, 560, 232 } },
        { "CHORD MEMORY", { 1118, 222, pageWidth - 1132, 232 } },
        { "STEP SEQUENCER 64", { 14, 466, pageWidth - 28, 196 } },
    };
}

juce::String Panel::pageHint()
{
    // The text has accented letters and other signs beyond ASCII, which a juce::String made
    // straight from a character pointer does not expect, so it goes through utf8.
    return utf8("Clique direito numa memória: guardar / apagar  ·  Duplo clique num knob: valor original  ·  "
                "SHIFT: ajuste fino");
}

juce::String Panel::polyGlideTooltip(bool portuguese)
{
    // Both texts are plain ASCII and need no conversion; keep that in mind when rewording the
    // Portuguese one.
    return portuguese ? "Em POLY, com GLIDE acima de zero: as notas do acorde novo deslizam juntas a partir do "
                        "acorde anterior"
                      : "In POLY, with GLIDE above zero: the notes of the new chord slide together from the previous "
                        "chord";
}

void Panel::buildAdvanced()
{
    // A plate with titled sections over the module area. It has no mouse handlers of its own but
    // keeps intercepting clicks, so a click on a bare part of it reaches no front-panel control.
    class Page : public juce::Component
    {
    public:
        ~Page() override = default;
        void paint(juce::Graphics& g) override { paintPage(g, getLocalBounds(), sections); }

        // Filled by buildAdvanced as it goes and drawn in that order by paintPage.
        std::vector<PageSection> sections;
    };

    auto newPage = std::make_unique<Page>();
    addChildComponent(*newPage);
    // The size must be set before the sections and controls are made: pageSections and several
    // builders read the page's width, and on an unsized page their widths would come out as zero.
    newPage->setBounds(L::advArea);

    const auto sections = pageSections(newPage->getWidth());
    // Copies one entry of the full list to the page, so each section's frame is recorded beside
    // the call that builds its controls.
    auto beginSection = [&](Section s) { newPage->sections.push_back(sections[static_cast<size_t>(s)]); };
    beginSection(voice);
    buildVoice(*this, *newPage);
    beginSection(lfo2);
    buildLfo2(*this, *newPage);
    beginSection(effects);
    buildEffects(*this, *newPage);
    beginSection(matrix);
    buildMatrix(*this, *newPage);
    beginSection(arpeggiator);
    buildArpeggiator(*this, *newPage);
    beginSection(chordMemory);
    buildChordMemory(*this, *newPage);
    beginSection(sequencer);
    auto newGrid = buildSequencer(*this, *newPage);

    // After the move newGrid is null, so the plain pointer is taken from stepGrid. stepPageClicked
    // uses stepGrid without a null check and relies on this having run.
    stepGrid = std::move(newGrid);
    grid = stepGrid.get();
    page = std::move(newPage);
}

// One button does both halves. The first click empties the captured notes and starts a capture;
// the next one ends it and stores the notes as intervals above the lowest. If nothing was played
// in between, the earlier chord stays as it was.
void Panel::chordLearnClicked()
{
    bool keysLeftOut = false;
    if (proc.chordCapture.load())
    {
        // Cleared before the lock is entered: a note the audio thread appends in between still
        // belongs to the chord taken here.
        proc.chordCapture = false;
        const juce::SpinLock::ScopedLockType lock(proc.seqLock);
        if (!proc.capturedNotes.empty())
        {
            auto notes = proc.capturedNotes;
            // Sorting puts the lowest note in front as the base and brings repeats together for
            // unique to drop: 67, 60, 64, 60 becomes 60, 64, 67 and gives the intervals 0, 4, 7.
            std::sort(notes.begin(), notes.end());
            notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
            proc.chordIntervals.clear();
            // A sound holds intervals up to three octaves above the lowest key: a wider chord
            // would come back narrower from every saved sound, so the keys beyond are left out.
            for (const int note : notes)
                if (note - notes.front() <= sounddoc::maxIntervalSemis)
                    proc.chordIntervals.push_back(note - notes.front());
                else
                    keysLeftOut = true;
        }
    }
    else
    {
        const juce::SpinLock::ScopedLockType lock(proc.seqLock);
        proc.capturedNotes.clear();
        // The audio thread appends without allocating, so the room is there before capture starts.
        proc.capturedNotes.reserve(OrnivaProcessor::maxCapturedNotes);
        proc.chordCapture = true;
    }
    // The flag carries the result out of the locked block, so the message and the chip refresh run
    // after the spin lock is released and nobody spins while they work.
    if (keysLeftOut)
        showMessage(utf8("ACORDE: NOTAS ALÉM DE 3 OITAVAS FICARAM FORA"));
    refreshChips();
}

void Panel::chordPresetClicked(const std::vector<int>& intervals)
{
    {
        const juce::SpinLock::ScopedLockType lock(proc.seqLock);
        // Replaces the whole chord but does not end a running LEARN capture: if that has caught
        // notes, the next LEARN click overwrites this preset.
        proc.chordIntervals.assign(intervals.begin(), intervals.end());
    }
    // Switched on after the lock is left: a host that answers the change by calling back into the
    // processor must not find the lock held.
    proc.setValue("chordon", 1.f);
}

void Panel::stepPageClicked(int stepPage)
{
    // The page number, 0 to 3, is changed before the refresh and repaint so that both work on the
    // new page; 2 stands for the chip "33-48".
    stepGrid->page = stepPage;
    for (int m = 0; m < stepPageChips.size(); ++m)
        stepPageChips[m]->setLit(m == stepPage);
    stepGrid->refresh();
    stepGrid->repaint();
}

void Panel::clearStepsClicked()
{
    // Held over the whole fill, so other code that takes the lock finds either the old pattern or
    // the cleared one, not a mixture.
    const juce::SpinLock::ScopedLockType lock(proc.seqLock);
    proc.steps.fill(kyv::SeqStep {}); // semis 0, velocity 0.85, gate 0.6, no rest, no tie
}

} // namespace orx
