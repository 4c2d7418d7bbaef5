#include "editor/Panel.h"

#include "editor/Drawing.h"
#include "editor/Palette.h"
#include "editor/ParameterWrite.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace orx
{
namespace
{

// ---- oscillator slots ---------------------------------------------------------------------------

struct Slot
{
    const char* id;
    const char* label;
};

// The slot knobs by oscillator mode; the last slot of each oscillator is always its level.
constexpr std::array<std::array<Slot, 3>, 4> osc1SlotTable { {
    { { { "o1shape", "WAVE" }, { "o1oct", "OCTAVE" }, { "pwm", "PWM" } } },          // ANALOG
    { { { "ssdet", "DETUNE" }, { "ssmix", "MIX" }, { "o1oct", "OCTAVE" } } },        // SUPERSAW
    { { { "fm1ratio", "RATIO" }, { "fm1index", "INDEX" }, { "fm1fb", "FEEDBK" } } }, // FM
    { { { "wt1table", "TABLE" }, { "wt1pos", "POSITION" }, { "o1oct", "OCTAVE" } } }, // WAVETABLE
} };

constexpr std::array<std::array<Slot, 4>, 3> osc2SlotTable { {
    { { { "o2shape", "WAVE" }, { "o2oct", "OCT" }, { "o2semi", "SEMI" }, { "o2fine", "FINE" } } },     // ANALOG
    { { { "fm2ratio", "RATIO" }, { "fm2index", "INDEX" }, { "fm2fb", "FEEDBK" }, { "o2oct", "OCT" } } }, // FM
    { { { "wt2table", "TABLE" }, { "wt2pos", "POS" }, { "o2oct", "OCT" }, { "o2semi", "SEMI" } } },    // WAVETABLE
} };

// Binds the slot knobs to a mode's parameters, the last slot to the level. While a knob whose
// parameter would change is held with the mouse nothing is bound and the answer is false: a new
// link in the middle of a drag would leave the old parameter's gesture open and carry the drag
// over to the new parameter.
template <std::size_t numKnobs, std::size_t numModeSlots>
bool bindSlots(const std::array<Knob*, numKnobs>& knobs, const std::array<Slot, numModeSlots>& modeSlots,
               const char* levelId)
{
    static_assert(numKnobs == numModeSlots + 1);
    const auto slotOf = [&](std::size_t k) { return k < numModeSlots ? modeSlots[k] : Slot { levelId, "LEVEL" }; };
    for (std::size_t k = 0; k < numKnobs; ++k)
        if (knobs[k] != nullptr && knobs[k]->held() && knobs[k]->paramId != slotOf(k).id)
            return false;

    for (std::size_t k = 0; k < numKnobs; ++k)
    {
        auto* knob = knobs[k];
        if (knob == nullptr)
            continue;
        const Slot slot = slotOf(k);
        knob->bind(slot.id);
        if (knob->label != slot.label)
        {
            knob->label = slot.label;
            knob->repaint();
        }
    }
    return true;
}

// ---- modulation highlight -----------------------------------------------------------------------

constexpr int numSlots = 8;
constexpr int numDestinations = 18;
constexpr int lfo1Entry = 18; // the meters' display entry of LFO 1's current value
constexpr int cutoffDestination = 9;
constexpr float knobThreshold = 0.004f; // normalised travel that counts as a visible change
constexpr std::size_t maxLabelledModules = 32;

// The knobs that can show live modulation, with the destination whose sum they show.
struct NeonTarget
{
    const char* id;
    int destination;
};

constexpr std::array<NeonTarget, 14> neonTargets { {
    { "o1shape", 4 }, { "o2shape", 5 }, { "pwm", 6 }, { "fm1index", 7 }, { "fm2index", 7 },
    { "wt1pos", 8 }, { "wt2pos", 8 }, { "cutoff", 9 }, { "res", 10 }, { "drive", 11 },
    { "noise", 16 }, { "o2lvl", 17 }, { "lfo1rate", 14 }, { "lfo2rate", 15 },
} };

int neonDestination(const juce::String& id)
{
    for (const auto& target : neonTargets)
        if (id == target.id)
            return target.destination;
    return -1;
}

// Cutoff and the LFO rates are modulated in octaves: the sum scales the value.
bool scalesInOctaves(int destination) { return destination == 9 || destination == 14 || destination == 15; }

juce::String sourceName(juce::Colour colour)
{
    if (colour == col::neonLfo)
        return "LFO";
    if (colour == col::neonWheel)
        return "MOD WHEEL";
    if (colour == col::neonVel)
        return "VELOCITY";
    if (colour == col::neonAt)
        return "AFTERTOUCH";
    return "ENV";
}

// Visible on the panel, it and every parent up to it: knobs of the hidden ADVANCED page never
// light. (Component::isShowing would also ask the window system whether the window is
// minimised, a round trip to the display on every tick.)
bool shownInPanel(const juce::Component& c, const juce::Component& panel)
{
    for (auto* p = &c; p != &panel; p = p->getParentComponent())
        if (p == nullptr || !p->isVisible())
            return false;
    return true;
}

// ---- chips --------------------------------------------------------------------------------------

void setLit(Chip* chip, bool lit)
{
    if (chip != nullptr)
        chip->setLit(lit);
}

juce::String chordText(const std::vector<int>& intervals)
{
    static const std::array<const char*, 12> nn { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    juce::String text;
    for (const int r : intervals)
        text << nn[static_cast<std::size_t>(((r % 12) + 12) % 12)] << (r >= 12 ? "'" : "") << "  ";
    return "C = " + text.trim();
}

// ---- scope --------------------------------------------------------------------------------------

// LFO 1 or 2 shapes the sound: on the cutoff, tempo-synced, or through a live matrix slot.
bool usesLfo(const kyv::Patch& p)
{
    if (p.lfo1filt > 0.001f || p.lfo1sync > 0 || p.lfo2sync > 0)
        return true;
    for (const auto& slot : p.mods)
        if ((slot.src == 1 || slot.src == 2) && slot.dst != 0 && std::abs(slot.amt) > 0.001f)
            return true;
    return false;
}

} // namespace

Panel::TickCells::TickCells(const juce::AudioProcessorValueTreeState& tree)
    : o1mode(tree.getRawParameterValue("o1mode")),
      o2mode(tree.getRawParameterValue("o2mode")),
      mono(tree.getRawParameterValue("mono")),
      arpon(tree.getRawParameterValue("arpon")),
      seqon(tree.getRawParameterValue("seqon")),
      veltoa(tree.getRawParameterValue("veltoa")),
      chorus(tree.getRawParameterValue("chorus")),
      lfo1filt(tree.getRawParameterValue("lfo1filt"))
{
    static_assert(std::tuple_size<decltype(matrix)>::value == numSlots);
    for (int k = 0; k < numSlots; ++k)
    {
        const juce::String n(k + 1);
        matrix[static_cast<std::size_t>(k)] = { tree.getRawParameterValue("m" + n + "src"),
                                                tree.getRawParameterValue("m" + n + "dst"),
                                                tree.getRawParameterValue("m" + n + "amt") };
    }
}

void Panel::timerCallback()
{
    updateOscSlots();
    refreshChips();
    tickVoices = proc.meters.voices.load();
    updateNeon();
    lightLfoModule();
    repaintChangedModules();
    feedScope();
    updateLcd();
    mirrorKeys();
    refreshMatrixAndGrid();
    mirrorWheels();
    blinkMemories();
    followSaveAndMemory();
}

void Panel::updateOscSlots()
{
    // A mode that could not be bound yet (a slot knob held) stays pending for the next tick.
    if (const int m1 = static_cast<int>(cellValue(cells.o1mode));
        m1 != lastO1Mode
        && bindSlots(osc1Slots, osc1SlotTable[static_cast<std::size_t>(juce::jlimit(0, 3, m1))], "o1lvl"))
    {
        lastO1Mode = m1;
        knobDestinations.clear(); // the slots' knobs now stand for other parameters
    }
    if (const int m2 = static_cast<int>(cellValue(cells.o2mode));
        m2 != lastO2Mode
        && bindSlots(osc2Slots, osc2SlotTable[static_cast<std::size_t>(juce::jlimit(0, 2, m2))], "o2lvl"))
    {
        lastO2Mode = m2;
        knobDestinations.clear();
    }
}

void Panel::refreshChips()
{
    for (auto* row : choices)
        row->updateLit();
    for (auto* chip : menuChips)
        chip->refresh();
    for (const auto& [chip, cell] : toggleCells)
        chip->setLit(cellValue(cell) > 0.5f);

    const bool mono = cellValue(cells.mono) > 0.5f;
    setLit(polyChip, !mono);
    setLit(monoChip, mono);
    setLit(arpChip, cellValue(cells.arpon) > 0.5f);
    setLit(seqChip, cellValue(cells.seqon) > 0.5f);
    setLit(velocityChip, cellValue(cells.veltoa) > 0.01f);
    const int chorus = static_cast<int>(cellValue(cells.chorus));
    setLit(chorus1Chip, (chorus & 1) != 0);
    setLit(chorus2Chip, (chorus & 2) != 0);

    if (learnChip != nullptr)
    {
        const bool capturing = proc.chordCapture.load();
        learnChip->setLit(capturing);
        const char* text = capturing ? "TOQUE..." : "LEARN";
        if (learnChip->text != text)
        {
            learnChip->text = text;
            learnChip->repaint();
        }
    }

    if (chordLabel != nullptr)
    {
        {
            const juce::SpinLock::ScopedLockType lock(proc.seqLock);
            chordNow = proc.chordIntervals; // into the capacity it already has: no allocation
        }
        if (chordNow != shownChord || chordLabel->getText().isEmpty())
        {
            shownChord = chordNow;
            chordLabel->setText(chordText(shownChord), juce::dontSendNotification);
        }
    }
}

void Panel::updateNeon()
{
    // The strongest matrix source of every destination; on equal amounts the lower slot keeps it.
    std::array<float, numDestinations> best {};
    std::array<int, numDestinations> bestSrc {};
    for (const auto& slot : cells.matrix)
    {
        const int s = static_cast<int>(cellValue(slot.src));
        const int d = static_cast<int>(cellValue(slot.dst));
        const float a = std::abs(cellValue(slot.amt));
        if (s > 0 && d > 0 && d < numDestinations && a > best[static_cast<std::size_t>(d)])
        {
            best[static_cast<std::size_t>(d)] = a;
            bestSrc[static_cast<std::size_t>(d)] = s;
        }
    }

    const auto& meters = proc.meters;
    const float lfo1filt = cellValue(cells.lfo1filt);
    const float lfoPart = meters.display[lfo1Entry].load() * lfo1filt;
    const float modWheelNow = meters.modWheel.load();

    for (auto& m : modules)
    {
        m.neon = juce::Colours::transparentBlack;
        m.neonSource = {};
    }
    std::array<float, maxLabelledModules> strongest {};
    const std::size_t labelled = std::min(modules.size(), maxLabelledModules);

    // Finding a knob's destination compares its id with every target's: done once, and again
    // after the oscillator slots' knobs are bound to other parameters, not for every knob on
    // every tick.
    if (knobDestinations.size() != static_cast<std::size_t>(knobs.size()))
    {
        knobDestinations.clear();
        for (const auto* knob : knobs)
            knobDestinations.push_back(neonDestination(knob->paramId));
    }

    for (int k = 0; k < knobs.size(); ++k)
    {
        auto* knob = knobs[k];
        const int d = knobDestinations[static_cast<std::size_t>(k)];
        bool on = false;
        bool sourced = false;
        float base = 0.f, live = 0.f;
        juce::Colour colour;

        if (knob->param != nullptr && tickVoices > 0 && d >= 0 && shownInPanel(*knob, *this))
        {
            float sum = meters.display[static_cast<std::size_t>(d)].load();
            int src = bestSrc[static_cast<std::size_t>(d)];
            if (d == cutoffDestination && lfo1filt > 0.001f && std::abs(lfoPart) >= 0.5f * std::abs(sum))
            {
                sum += lfoPart;
                src = 1;
            }
            else if (src == 0 && modWheelNow > 0.01f)
                src = 6;

            if (src != 0 && std::abs(sum) >= 0.0001f)
            {
                sourced = true;
                auto& parameter = *knob->param;
                const auto& range = parameter.getNormalisableRange();
                base = parameter.getValue();
                const float plain = parameter.convertFrom0to1(base);
                float modulated = scalesInOctaves(d) ? plain * std::exp2(sum) : plain + sum;
                modulated = juce::jlimit(range.start, range.end, modulated);
                live = juce::jlimit(0.f, 1.f, parameter.convertTo0to1(modulated));
                colour = matrixSourceColour(src);
                on = std::abs(live - base) > knobThreshold;
            }
        }

        auto& lnf = knob->lnf;
        if (on)
        {
            if (!lnf.neonOn || std::abs(base - lnf.neonBase) >= knobThreshold
                || std::abs(live - lnf.neonLive) >= knobThreshold || colour != lnf.neonColour)
            {
                lnf.neonOn = true;
                lnf.neonBase = base;
                lnf.neonLive = live;
                lnf.neonColour = colour;
                repaintHighlight(*knob);
            }
        }
        else if (lnf.neonOn)
        {
            lnf.neonOn = false;
            lnf.neonBase = base;
            lnf.neonLive = live;
            lnf.neonColour = colour;
            repaintHighlight(*knob);
        }

        if (!sourced)
            continue;
        // The module names the source of its most strongly moved knob; the first knob wins ties.
        const float diff = std::abs(live - base);
        for (std::size_t m = 0; m < labelled; ++m)
            if (diff > strongest[m] && modules[m].controls.contains(knob))
            {
                strongest[m] = diff;
                modules[m].neon = colour;
                modules[m].neonSource = sourceName(colour);
            }
    }
}

// While voices sound and LFO 1 reaches the filter or a matrix slot, its module reads "ON".
void Panel::lightLfoModule()
{
    if (modules.empty() || tickVoices <= 0)
        return;
    bool inUse = cellValue(cells.lfo1filt) > 0.001f;
    for (const auto& slot : cells.matrix)
        inUse = inUse || (static_cast<int>(cellValue(slot.src)) == 1 && std::abs(cellValue(slot.amt)) > 0.001f);
    if (!inUse)
        return;
    for (auto& m : modules)
        if (m.title == "LFO 1")
        {
            m.neon = col::neonLfo;
            m.neonSource = "ON";
        }
}

// A module header repaints only when its highlight colour changed; its glow reaches 16 beyond it.
void Panel::repaintChangedModules()
{
    moduleColours.resize(modules.size(), juce::Colours::transparentBlack);
    for (std::size_t m = 0; m < modules.size(); ++m)
        if (modules[m].neon != moduleColours[m])
        {
            moduleColours[m] = modules[m].neon;
            repaint(modules[m].area.expanded(16).getIntersection(getLocalBounds()));
        }
}

void Panel::feedScope()
{
    const auto& meters = proc.meters;
    const double tempo = proc.bpm.load();
    const kyv::Patch p = proc.buildPatch(tempo);
    const int voices = meters.voices.load();
    const float peak = meters.peak.load();

    const float lfoShift = voices > 0 ? meters.display[lfo1Entry].load() * p.lfo1filt : 0.f;
    const float eff = p.cutoff * std::exp2(lfoShift + meters.display[cutoffDestination].load());

    // Stands in for a comparison of every setting the scope draws.
    const float sig = p.o1shape + 7.f * p.o2shape + 13.f * static_cast<float>(p.o1mode)
                      + 17.f * static_cast<float>(p.o2mode) + (p.supersaw ? 3.f : 0.f) + 19.f * p.wt1pos
                      + 23.f * static_cast<float>(p.wt1table) + 29.f * p.fm1ratio + 31.f * p.fm1index
                      + 37.f * p.o2lvl + 41.f * std::log2(eff) + 43.f * p.res + 47.f * static_cast<float>(p.ftype)
                      + 53.f * static_cast<float>(p.poles) + 59.f * static_cast<float>(voices)
                      + 0.01f * static_cast<float>(tempo) + 61.f * p.o1lvl;

    auto& badges = display.badges;
    badges.clearQuick();
    const bool active = voices > 0 || peak > 0.002f;
    if (meters.performerFlag.load())
        badges.add({ "ARP", col::accent });
    if (active && usesLfo(p))
        badges.add({ "LFO", col::neonLfo });
    if (active && meters.modWheel.load() > 0.02f)
        badges.add({ "WHEEL", col::neonWheel });
    if (active && p.motdepth > 0.05f)
        badges.add({ "MOTION", col::ledFx });
    if (active && p.dlymix > 0.05f)
        badges.add({ "DELAY", col::ledFx.brighter(0.2f) });
    if (active && p.chorus > 0)
        badges.add({ "CHORUS", col::ledFx.interpolatedWith(col::neonLfo, 0.5f) });
    if (active && p.wind > 0.02f)
        badges.add({ "WIND", juce::Colour(0xFFBFE9FF) });
    if (active && p.rvsmix > 0.05f)
        badges.add({ "REVERSE", juce::Colour(0xFFFF7AD9) });
    if (active && p.revmix > 0.15f)
        badges.add({ "SPACE", col::ledMod });

    // The activity level rises fast and falls slowly; the scope animates while it is above 0.
    const float target = badges.isEmpty() ? 0.f : juce::jlimit(0.f, 1.f, peak * 2.2f + 0.4f);
    float level = display.level;
    level += (target - level) * (target > level ? 0.25f : 0.06f);
    if (level < 0.003f)
        level = 0.f;
    display.level = level;
    const bool repaintLevel = level > 0.f || display.prevLevel > 0.f;
    display.prevLevel = level;

    if (std::abs(sig - display.signature) >= 0.01f || repaintLevel)
    {
        display.signature = sig;
        display.patch = p;
        display.cutoff = std::min(eff, 20000.f);
        display.voices = voices;
        display.repaintGlass();
    }
}

void Panel::mirrorKeys()
{
    bool changed = false;
    for (int note = 0; note < 128; ++note)
    {
        const bool on = proc.keyboardState.isNoteOnForChannels(0xffff, note);
        auto& lit = keys.lit[static_cast<std::size_t>(note)];
        changed = changed || lit != on;
        lit = on;
    }
    if (changed)
        keys.repaint();
}

void Panel::refreshMatrixAndGrid()
{
    for (auto* row : frontRows)
        row->refresh();
    if (page == nullptr || !page->isVisible())
        return;
    for (auto* row : advRows)
        row->refresh();
    if (auto* stepGridShown = grid != nullptr ? grid : stepGrid.get())
        stepGridShown->refresh();
}

void Panel::mirrorWheels()
{
    // A wheel under the mouse is left alone; otherwise it follows the incoming MIDI.
    const auto follow = [](Wheel& wheel, float value) {
        if (!wheel.dragging && std::abs(wheel.value - value) >= 0.002f)
        {
            wheel.value = value;
            wheel.repaint();
        }
    };
    follow(modWheel, proc.meters.modWheel.load());
    follow(pitchWheel, proc.meters.pitchBend.load());
}

// Every eighth tick the memory buttons take the SAVE state; while SAVE is armed or a pad is being
// learned they blink, alternating every 8 ticks.
void Panel::blinkMemories()
{
    constexpr int blinkTicks = 8;
    ++ticks;
    if (ticks % blinkTicks != 0)
        return;
    const bool saveArmed = proc.saveArmed;
    const int target = proc.learnTarget.load();
    const bool blinking = saveArmed || (target >= 0 && target <= 15);
    const bool phase = (ticks / blinkTicks) % 2 != 0;
    for (auto& button : memButtons)
    {
        if (button == nullptr)
            continue;
        if (button->armed != saveArmed)
        {
            button->armed = saveArmed;
            button->blink = blinking && !phase;
            button->repaint();
        }
        else if (blinking)
        {
            if (button->blink == phase)
            {
                button->blink = !phase;
                button->repaint();
            }
        }
        else if (button->blink)
        {
            button->blink = false;
            button->repaint();
        }
    }
}

void Panel::followSaveAndMemory()
{
    if (shownInPanel(saveBtn, *this))
        saveBtn.setLit(proc.saveArmed);
    if (proc.currentMemory != lastMemory)
    {
        lastMemory = proc.currentMemory;
        for (auto& button : memButtons)
            if (button != nullptr)
                button->repaint();
    }
}

// The one place the refresh repaints a knob: its slider paints unclipped and its glow reaches
// beyond its bounds.
void Panel::repaintHighlight(Knob& knob) { knob.repaintWithGlow(); }

} // namespace orx
