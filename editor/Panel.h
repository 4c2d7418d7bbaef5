#pragma once

#include "editor/ChoiceChips.h"
#include "editor/Chip.h"
#include "editor/Display.h"
#include "editor/FolderOpener.h"
#include "editor/Keys.h"
#include "editor/Knob.h"
#include "editor/Lcd.h"
#include "editor/LcdMessages.h"
#include "editor/MatrixRow.h"
#include "editor/MemButton.h"
#include "editor/MenuChip.h"
#include "editor/ModuleInfo.h"
#include "editor/PanelButton.h"
#include "editor/ParameterWrite.h"
#include "editor/StepGrid.h"
#include "editor/Wheel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

namespace orx
{

class OrnivaProcessor;

// The front panel: laid out once in the 1600 x 1090 design space and scaled as a whole by the
// editor. It owns every control (front panel and ADVANCED page), follows the processor on a 33 ms
// tick and repaints only what changed.
//
// The members' order is their construction order; they are destroyed in reverse, so the ADVANCED
// page goes before the arrays that own its controls.
class Panel : public juce::Component, public juce::Timer
{
public:
    explicit Panel(OrnivaProcessor& processor);
    ~Panel() override;

    // ---- frame and control factories ----------------------------------------------------------
    // A new module frame; the reference is valid only until the next call.
    ModuleInfo& module(const juce::String& title, juce::Rectangle<int> area, juce::Colour led);
    ChoiceChips* choice(const char* id, juce::StringArray labels, int offset, juce::Component* parent = nullptr);
    Knob* knob(const char* id, const juce::String& label, float size, juce::Component* parent = nullptr);
    Chip* toggle(const char* id, const juce::String& label, juce::Component* parent = nullptr);
    Chip* action(const juce::String& label, std::function<void()> onClick, juce::Component* parent = nullptr);
    MenuChip* menuChip(const char* id, const juce::String& prefix, juce::Component* parent = nullptr);

    void resized() override; // nothing: resizing is the editor's transform

    // A module's inner rectangle: 14 in from each side, 12 from top and bottom.
    static juce::Rectangle<int> inner(juce::Rectangle<int> moduleArea);
    // Places a row of knobs over the span (x0, width) at top: knob k centred at
    // x0 + width / (2n) + k * (width / n), max(column, size + 28) wide and size + 44 high.
    static void placeKnobRow(const juce::Array<Knob*>& row, int x0, int width, int top);

    // ---- front panel --------------------------------------------------------------------------
    void build();

    // ---- ADVANCED page and chord memory --------------------------------------------------------
    void buildAdvanced();

    // One titled section of the ADVANCED page, in page coordinates.
    struct PageSection
    {
        juce::String title;
        juce::Rectangle<int> area;
    };
    // The page's sections in paint order, for a page of this width, and the hint line under them.
    static std::vector<PageSection> pageSections(int pageWidth);
    static juce::String pageHint();
    // The POLY GLIDE tooltip in the user-interface language.
    static juce::String polyGlideTooltip(bool portuguese);

    // The page's click actions: chord LEARN (start or take a capture), a chord preset, a step
    // page of the grid, and CLEAR of all 64 steps.
    void chordLearnClicked();
    void chordPresetClicked(const std::vector<int>& intervals);
    void stepPageClicked(int stepPage);
    void clearStepsClicked();

    // ---- refresh cycle --------------------------------------------------------------------------
    void timerCallback() override;
    void updateOscSlots();
    void refreshChips();
    void updateNeon();

private:
    void lightLfoModule();
    void repaintChangedModules();
    void feedScope();
    void mirrorKeys();
    void refreshMatrixAndGrid();
    void mirrorWheels();
    void blinkMemories();
    void followSaveAndMemory();
    void repaintHighlight(Knob& knob);
    int tickVoices = 0; // the meters' voice count, taken once per tick

    // The tree's value cells the tick reads, looked up by id once: the tree finds an id in a map
    // of strings, which was the larger part of a tick in which nothing changed.
    struct TickCells
    {
        explicit TickCells(const juce::AudioProcessorValueTreeState& tree);
        ValueCell o1mode, o2mode, mono, arpon, seqon, veltoa, chorus, lfo1filt;
        struct Slot
        {
            ValueCell src, dst, amt;
        };
        std::array<Slot, 8> matrix;
    };
    const TickCells cells;
    std::vector<std::pair<Chip*, ValueCell>> toggleCells; // each toggle chip and its parameter
    std::vector<int> shownChord;                            // the chord the chord label shows
    std::vector<int> chordNow;                              // its copy taken each tick
    std::vector<int> knobDestinations; // each knob's highlight destination (-1: none), found once

public:

    // ---- LCD ------------------------------------------------------------------------------------
    void updateLcd();
    // Takes up how the controller file's last writes went (see OrnivaProcessor).
    void followControllerFile();
    juce::String targetName(int code) const;
    // Puts a failure message on the LCD's status line for 60 refreshes, counted from when it is
    // first on the line (a learn prompt or a learned message shows first). It shows over the
    // standing messages, which show again once it is read.
    void showMessage(const juce::String& text);
    // The same for a message that must not go unread (the work or a file not kept): it stands
    // until the musician presses anything on the panel, and its 60 refreshes run from then. Each
    // stands on its own: the newest shows, and the ones beneath show again when it goes.
    void showStandingMessage(const juce::String& text);
    // Takes the message with this text off the LCD while it is still to be read (what it said is
    // no longer so: a write that failed went through since); every other message stays.
    void withdrawMessage(const juce::String& text);

private:
    std::tuple<int, int, juce::String> lcdSource { -2, -2, {} }; // memory, factory sound, category
    juce::String lcdSourceLine;                                   // the line they make

public:

    // ---- knob context menu ----------------------------------------------------------------------
    // A popup click on a knob's slider (the panel listens to every knob's slider) opens the knob's
    // menu; every other press does nothing here.
    void mouseDown(const juce::MouseEvent& e) override;

    // The knob whose slider this press is on, when it is a popup click on a knob bound to a
    // parameter of the table; else null.
    static Knob* knobForMenu(const juce::MouseEvent& e);
    // A knob's controller code: 1000 + the row of its parameter id in the table (the last row with
    // that id); -1 when it has none.
    static int knobCode(const Knob& knob);
    // The menu of a code as data: learn (1), forget (2, enabled only while a controller is bound,
    // which it names), reset to the default (3).
    juce::PopupMenu knobMenu(int code) const;
    // A result of that menu, with the knob (null once it is gone) and the code taken when it opened.
    void knobMenuResult(int result, Knob* knob, int code);

    enum KnobMenuItem { learnItem = 1, forgetItem = 2, resetItem = 3 };

    // ---- BROWSE menu ----------------------------------------------------------------------------
    // Builds the menu anew and shows it against the BROWSE button; the answer goes to browseResult.
    void showBrowseMenu();
    // The sound files directly inside the sound folder, "*.orniva", sorted by name without regard
    // to case (a case-sensitive tie-break keeps "Pad" and "pad" apart). The temporary files of
    // saves are never among them; those no save holds any more are removed.
    juce::Array<juce::File> soundFiles() const;
    // The menu as data: the factory categories, "MEUS SONS" (the first 500 of files), the file
    // actions and the controller submenu.
    juce::PopupMenu browseMenu(const juce::Array<juce::File>& files) const;
    // What a chosen id does; files is the list the menu was built from. Then the LCD and the 16
    // memory buttons follow.
    void browseResult(int result, const juce::Array<juce::File>& files);
    // The save dialog as data: a field "name" and a combo "cat" holding the current sound's.
    std::unique_ptr<juce::AlertWindow> saveDialog() const;
    void saveDialogResult(int result, juce::AlertWindow& dialog);
    // Names the current sound (the name as a sound keeps it, trimmed) and writes it as
    // "<legal name>.orniva" into the sound folder. A write that fails leaves the file there as it
    // was, stands on the LCD and names the file and the reason on standard error.
    void applySave(const juce::String& name, const juce::String& category);
    // What a file chosen after "open", "export" or "import" (menuId 2002, 2003, 2004) does; an
    // empty file is a cancelled chooser.
    void chooserResult(int menuId, const juce::File& result);
    // Asks before an export replaces a bank other than the one the chooser warned about.
    std::unique_ptr<juce::AlertWindow> replaceBankDialog(const juce::File& bank) const;
    // Writes the 16 memories as a bank file; a failure is told as a failed save is.
    void exportMemories(const juce::File& bank);
    // The text of the controller list for these lines of the controller map.
    static juce::String controllerListMessage(const juce::StringArray& lines);
    // Loads a sound file as the current sound, or says on the LCD that it could not.
    void openSoundFile(const juce::File& file);
    void repaintMemoryButtons();
    // Opens the sound folder in the desktop's file browser, false when nothing could be started;
    // tests put a recorder in its place.
    std::function<bool(const juce::File&)> openFolder = openInFileBrowser;

    // ---- painting -------------------------------------------------------------------------------
    void paint(juce::Graphics& g) override;
    void paintBackground(juce::Graphics& g);
    // The live modulation highlights of the modules, drawn over the background on every paint.
    void paintHighlights(juce::Graphics& g);

    // The pixel scale at which the background is cached for a target of this physical pixel
    // scale (which already holds the window's scaling): that scale, kept within 1..3.
    static float backgroundScale(float physicalPixelScale);
    // Whether a background cached at cachedScale (or none yet) must be painted again for a
    // target that wants wantedScale: only when the scale moved by more than 0.05.
    static bool backgroundOutdated(bool cached, float cachedScale, float wantedScale);
    // Where a module's highlight tag stands: ending 14 units inside the module's right edge,
    // as wide as its text ("◉ " and the source name) plus 18.
    static juce::Rectangle<float> highlightTag(juce::Rectangle<int> moduleArea, const juce::String& source);
    // Where a module's highlight draws: four strips along the module's edge, and around its tag.
    static std::array<juce::Rectangle<int>, 5> highlightReach(const ModuleInfo& m);

    // ---- members, in construction order ---------------------------------------------------------
    OrnivaProcessor& proc;
    juce::AudioProcessorValueTreeState& apvts;
    juce::Image bgImage;
    float bgScale = 0.f;
    std::vector<ModuleInfo> modules;
    juce::OwnedArray<Knob> knobs;
    juce::OwnedArray<Chip> chips;
    juce::OwnedArray<ChoiceChips> choices;
    juce::OwnedArray<MenuChip> menuChips;
    juce::OwnedArray<MatrixRow> frontRows;
    juce::OwnedArray<MatrixRow> advRows;
    Lcd lcd;
    Display display;
    Keys keys;
    Wheel pitchWheel;
    Wheel modWheel;
    PanelButton browseBtn;
    PanelButton advBtn;
    PanelButton octDownBtn;
    PanelButton octUpBtn;
    PanelButton saveBtn;
    std::array<std::unique_ptr<MemButton>, 16> memButtons;
    std::array<Knob*, 4> osc1Slots {};
    std::array<Knob*, 5> osc2Slots {};
    ChoiceChips* o1modeChips = nullptr;
    ChoiceChips* o2modeChips = nullptr;
    ChoiceChips* ftypeChips = nullptr;
    ChoiceChips* polesChips = nullptr;
    ChoiceChips* lfo1waveChips = nullptr;
    ChoiceChips* lfo2waveChips = nullptr;
    ChoiceChips* suboctChips = nullptr;
    ChoiceChips* arpmodeChips = nullptr;
    ChoiceChips* arpoctChips = nullptr;
    Chip* syncChip = nullptr;
    Chip* loopChip = nullptr;
    Chip* velocityChip = nullptr;
    Chip* chorus1Chip = nullptr;
    Chip* chorus2Chip = nullptr;
    Chip* polyChip = nullptr;
    Chip* monoChip = nullptr;
    Chip* legatoChip = nullptr;
    Chip* arpChip = nullptr;
    Chip* seqChip = nullptr;
    Chip* chordChip = nullptr;
    Chip* keysyncChip = nullptr;
    Chip* latchChip = nullptr;
    Chip* learnChip = nullptr;
    Chip* pageChip = nullptr;
    std::unique_ptr<juce::Component> page;
    StepGrid* grid = nullptr;
    juce::OwnedArray<Chip> stepPageChips;
    juce::OwnedArray<Chip> chordChips;
    std::unique_ptr<juce::Label> chordLabel;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<StepGrid> stepGrid;
    std::vector<juce::Colour> moduleColours;
    int lastMemory = -2;
    int lastO1Mode = -1;
    int lastO2Mode = -1;
    int matrixOffset = 0;
    int ticks = 0;
    juce::String lcdDragId;
    int lcdDragTicks = 0;
    juce::TooltipWindow tooltips;
    int padSeq = -1;
    int lcdLearnTicks = 0;
    int lcdCcTicks = 0;
    juce::String lcdLearnText;
    int lcdCcRow = -1;
    LcdMessages lcdMessages; // failure messages (a file not read, a save that failed)
    int seenControllerFailures = 0;      // the controller file's failed writes the LCD took up
    bool controllerFileWasBehind = false; // as the processor said at the last refresh

    // Hears every press in the program while a message stands, to let them go at the first one on
    // the panel: a press on a button or a knob never reaches the panel itself.
    struct PressWatch : juce::MouseListener
    {
        explicit PressWatch(Panel& watched) : panel(watched) {}
        void mouseDown(const juce::MouseEvent& e) override;
        Panel& panel;
    };
    PressWatch pressWatch { *this };

    static constexpr int tickPeriodMs = 33;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Panel)
};

} // namespace orx
