/*
 * Exercises the browse menu of a synthesizer panel: what the menu lists, what its answers do, and
 * what the LCD line, the sound folder and standard error show afterwards. The fixture swaps the
 * menu, dialog and chooser presenters for ones that keep what they are handed, so a test plays the
 * user by calling the kept answer with an id whenever it likes. Some tests go through the browse
 * button, others straight to browseResult, chooserResult or applySave. Real files are written in
 * the plug-in's own folder, which is emptied before and after each test.
 */
#include "EditorHarness.h"
#include "PanelTestParts.h"

#include "editor/DialogPresenter.h"
#include "editor/MenuPresenter.h"
#include "editor/UiText.h"
#include "factory/FactoryBank.h"
#include "processor/SoundDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
using editor_testing::EditorHarness;
using orx::utf8;

// One item of a menu as a test sees it.
struct Entry
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
    bool separator;
    // Borrowed from the menu that was read, and null for an item without a submenu; it must not be
    // used once that menu has gone.
    const juce::PopupMenu* submenu;
};

// Reads one level only: what lies inside a submenu is reached by calling this again on the entry's
// submenu. The texts are copies, but the submenu pointers still point into the menu given.
std::vector<Entry> entries(const juce::PopupMenu& menu)
{
    std::vector<Entry> list;
    juce::PopupMenu::MenuItemIterator it(menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        list.push_back({ item.itemID, item.text, item.isEnabled, item.isTicked, item.isSeparator, item.subMenu.get() });
    }
    return list;
}

// Returns the first item that has both this title and a submenu, or null when there is none. The
// result lives as long as the menu passed in.
const juce::PopupMenu* submenu(const juce::PopupMenu& menu, const juce::String& title)
{
    for (const auto& e : entries(menu))
        if (e.submenu != nullptr && e.text == title)
            return e.submenu;
    return nullptr;
}

// A separator has no text of its own, so "---" stands for it and a whole menu level can be
// compared as one list.
juce::StringArray texts(const juce::PopupMenu& menu)
{
    juce::StringArray list;
    for (const auto& e : entries(menu))
        list.add(e.separator ? "---" : e.text);
    return list;
}

// What a dialog says: the toolkit keeps its title and message as "title. message".
juce::String said(const juce::AlertWindow& window) { return window.getDescription(); }

// A dialog's buttons from left to right, each as "text=result".
juce::StringArray buttons(juce::AlertWindow& window)
{
    std::vector<juce::TextButton*> found;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            found.push_back(button);
    // The order of the child components need not be the order on screen, so the buttons are sorted
    // by their x position.
    std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->getX() < b->getX(); });
    juce::StringArray list;
    // The toolkit keeps the result a dialog button returns as its command id, which is where the
    // number after "=" comes from.
    for (auto* button : found)
        list.add(button->getButtonText() + "=" + juce::String(button->getCommandID()));
    return list;
}

// The success of the load is not looked at: a folder or a file that is not there gives an empty
// block.
juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// Every file and folder under a folder, by path (a folder's ends in "/"), with each file's bytes.
std::map<juce::String, juce::MemoryBlock> contentsOf(const juce::File& folder)
{
    std::map<juce::String, juce::MemoryBlock> contents;
    // A folder's bytes are empty, just like those of an empty file, so the "/" after its path is
    // what tells the two apart when snapshots are compared.
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, true, "*"))
        contents[f.getFullPathName() + (f.isDirectory() ? "/" : "")] = bytesOf(f);
    return contents;
}

// The plug-in's folder (sound folder and controller file) emptied before the processor is made,
// so every test starts without sound files and without learnt controllers.
struct FreshUserFolder
{
    // Removing the parent takes the sounds and the controller file in one go. The destructor does
    // the same, so the files of one test do not reach the next.
    FreshUserFolder() { folder().deleteRecursively(); }
    ~FreshUserFolder() { folder().deleteRecursively(); }
    static juce::File folder() { return orx::OrnivaProcessor::userFolder().getParentDirectory(); }
};

// Keeps the last menu, dialog and chooser the panel presented, together with their answers.
// Nothing waits for a user: the presenters return at once, and the test answers later, more than
// once if it wants to.
class PanelBrowseTest : public ::testing::Test
{
protected:
    PanelBrowseTest()
    {
        // The front panel makes the memory buttons; where it has not, the test gives the panel
        // its own, so that their repaints can be seen.
        for (int i = 0; i < 16; ++i)
            if (auto& button = panel.memButtons[static_cast<size_t>(i)]; button == nullptr)
            {
                // The slot is taken by reference, so this fills the panel's own array, and the
                // panel owns the button as it would its own.
                button = std::make_unique<orx::MemButton>(proc, i);
                panel.addAndMakeVisible(*button);
                // Buttons 50 wide at steps of 60 leave a gap of 10, so the repaint of one does not
                // cover its neighbour. The last one, i = 15, runs from 920 to 970.
                button->setBounds(20 + 60 * i, 1000, 50, 40);
            }

        // Takes ownership of the window without showing it. A second dialog replaces, and so
        // destroys, the first one.
        dialogs().alert = [this](std::unique_ptr<juce::AlertWindow> window, orx::dialogs::Answer answer) {
            dialog = std::move(window);
            dialogAnswer = std::move(answer);
        };
        // The chooser is only borrowed: it stays with the panel, and the test keeps its address to
        // hand it back to the answer.
        dialogs().chooser = [this](juce::FileChooser& chooser, int flags, orx::dialogs::ChooserAnswer answer) {
            launched = &chooser;
            chooserFlags = flags;
            chooserAnswer = std::move(answer);
        };
        orx::dialogs::setPresenter(presenter);
        orx::menus::setPresenter([this](const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                        orx::menus::Result result) {
            // Copied, because the menu comes by reference and the tests read it after the call
            // that showed it has returned.
            shownMenu = menu;
            shownTarget = options.getTargetComponent();
            menuAnswer = std::move(result);
        });
    }

    ~PanelBrowseTest() override
    {
        // Both presenters capture this fixture, so they are taken out before its members are
        // destroyed.
        orx::menus::setPresenter({});
        orx::dialogs::setPresenter({});
    }

    orx::dialogs::Presenter& dialogs() { return presenter; }

    static juce::File soundFolder() { return orx::OrnivaProcessor::userFolder(); }

    // Creates missing parent folders and replaces a file already there. The default text "x" is no
    // sound, which is enough for tests that look at file names alone.
    static juce::File makeFile(const juce::File& f, const juce::String& text = "x")
    {
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text);
        return f;
    }

    // True when each of the 16 memory buttons was asked to repaint since the last look.
    bool memoryButtonsRepainted()
    {
        // Taken once for the whole loop: looking empties the record, so asking again for each
        // button would find nothing after the first.
        const auto areas = h.repaints();
        for (auto& button : panel.memButtons)
            if (h.repaintsOf(*button, areas).isEmpty())
                return false;
        return true;
    }

    // A failure message lit on the LCD line stands 60 ticks, then the sound's line is back.
    void expectFailureShownItsTime(const juce::String& message)
    {
        EXPECT_EQ(panel.lcd.status, message);
        EXPECT_TRUE(panel.lcd.highlight);
        // Tick 59 is the last on which the message may still stand; the next one, the 60th, has to
        // bring the sound's line back.
        h.tick(59);
        EXPECT_EQ(panel.lcd.status, message);
        h.tick();
        // This is the line of the first factory sound, current in a fresh processor, so a test
        // that calls this must not have loaded another one.
        EXPECT_EQ(panel.lcd.status, utf8("BASS · FACTORY · 001 / 684"));
    }

    // Declared before the harness on purpose: members are made in order and destroyed in reverse,
    // so the folder is emptied before the processor reads it and removed after the processor has
    // gone.
    FreshUserFolder fresh;
    EditorHarness h;
    // Bound to the harness above, which therefore has to be declared first.
    orx::OrnivaProcessor& proc = *h.proc;
    // Belongs to the editor, so it dangles once a test resets h.editor, while proc stays usable.
    orx::Panel& panel = h.panel();

    orx::dialogs::Presenter presenter;
    // Null until the panel presents a dialog, so a test can also check that no question was asked.
    std::unique_ptr<juce::AlertWindow> dialog;
    orx::dialogs::Answer dialogAnswer;
    juce::FileChooser* launched = nullptr;
    int chooserFlags = 0;
    orx::dialogs::ChooserAnswer chooserAnswer;
    juce::PopupMenu shownMenu;
    juce::Component* shownTarget = nullptr;
    orx::menus::Result menuAnswer;
};

// ---- the menu as data ---------------------------------------------------------------------------

TEST_F(PanelBrowseTest, FactorySectionListsEveryCategoryWithTheCurrentSoundTicked)
{
    // The categories are expected in the order in which the bank groups its records, because the
    // ids further down are checked as one running count across the submenus.
    const auto& bank = orx::factoryBank();
    const juce::StringArray expected { "BASS", "LEAD",  "PAD",  "STRINGS", "BRASS",  "KEYS", "ORGAN",
                                       "BELLS", "ARP", "FX", "SYNTH",   "MOTION", "ATMOS" };

    const struct
    {
        // A place in the bank counted from 0, with -1 for a sound that is not from it. Item ids
        // count from 1, because a menu answers 0 when dismissed, so place 300 is ticked as id 301.
        int currentFactory;
        int tickedId; // 0: none
    } cases[] = { { -1, 0 }, { 0, 1 }, { 300, 301 }, { 683, 684 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.currentFactory);
        proc.currentFactory = c.currentFactory;
        const auto menu = panel.browseMenu({});
        const auto top = entries(menu);
        // Strictly more than the 13 categories, since the loop indexes the first 13 entries and
        // the check after it looks at entry 13, the separator.
        ASSERT_GT(top.size(), static_cast<size_t>(expected.size()));

        int items = 0;
        // Gathered over all the categories, so a second tick in another submenu would fail the
        // comparison at the end.
        std::vector<int> ticked;
        for (int k = 0; k < expected.size(); ++k)
        {
            const auto& category = top[static_cast<size_t>(k)];
            EXPECT_EQ(category.text, expected[k]);
            ASSERT_NE(category.submenu, nullptr);
            EXPECT_TRUE(category.enabled);
            for (const auto& item : entries(*category.submenu))
            {
                const auto& record = bank[static_cast<size_t>(item.id - 1)];
                EXPECT_EQ(item.text, juce::String(record.name));
                EXPECT_EQ(juce::String(record.category), expected[k]);
                EXPECT_EQ(item.id, items + 1); // bank order, which keeps categories together
                if (item.ticked)
                    ticked.push_back(item.id);
                ++items;
            }
        }
        // With ids running from 1 without a gap, a matching total means that no record of the bank
        // is left out or listed twice.
        EXPECT_EQ(items, static_cast<int>(bank.size()));
        EXPECT_TRUE(top[static_cast<size_t>(expected.size())].separator);
        EXPECT_EQ(ticked, c.tickedId == 0 ? std::vector<int> {} : std::vector<int> { c.tickedId });
    }
}

// Each case builds the folder anew, lists it once, checks on disk which files that listing
// removed, and then reads the submenu made from the same list.
TEST_F(PanelBrowseTest, MySoundsListsTheFolderSortedWithoutRegardToCase)
{
    const struct
    {
        const char* what;
        std::vector<const char*> files;
        std::vector<const char*> listed;
        std::vector<const char*> gone {}; // removed by the listing
        const char* held = nullptr;       // locked by a save in progress meanwhile
    } cases[] = {
        { "empty folder", {}, {} },
        { "mixed names and other files",
          { "b.orniva", "A.orniva", "_x.orniva", "sub/c.orniva", "bank.ornivabank", "notes.txt" },
          { "A", "b", "_x" } }, // letters fold to upper case, so "_" comes after them
        // The toolkit's directory listing matches the pattern without regard to case.
        { "extension in capitals", { "UPPER.ORNIVA", "lower.orniva" }, { "lower", "UPPER" } },
        // The whole file name counts: " " comes before ".", and the case breaks a tie.
        { "same name in two cases", { "pad.orniva", "Pad.orniva", "PAD 2.orniva" }, { "PAD 2", "Pad", "pad" } },
        // What a save killed halfway left is no sound, and goes; a name only like it is a sound.
        { "temporary files of saves that never finished",
          { "Lead Show_tempde110f39.orniva", "Lead Show.orniva", "New_temp0000abcd.orniva", "My_temp.orniva" },
          { "Lead Show", "My_temp" },
          { "Lead Show_tempde110f39.orniva", "New_temp0000abcd.orniva" } },
        { "the temporary file of a save in progress", { "Lead Show_tempde110f39.orniva", "Lead Show.orniva" },
          { "Lead Show" }, {}, "Lead Show_tempde110f39.orniva" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the files of the case before, including a temporary file that was kept because it
        // was locked.
        soundFolder().deleteRecursively();
        for (const auto* name : c.files)
            makeFile(soundFolder().getChildFile(name));
        // Present in every case; in the one without files it also creates the sound folder itself.
        soundFolder().getChildFile("folder.orniva").createDirectory(); // a folder is not a sound

        // An flock belongs to the open file and not to the process, so a lock tried through
        // another descriptor is refused even from within this same process. That lets the test
        // stand in for a second program that is saving.
        const int held = c.held == nullptr
                             ? -1
                             : open(soundFolder().getChildFile(c.held).getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (c.held != nullptr)
            ASSERT_EQ(flock(held, LOCK_EX), 0);
        const auto files = panel.soundFiles();
        // Closing releases the lock, so this has to wait until the listing is done.
        if (held >= 0)
            close(held);
        for (const auto* name : c.files)
        {
            const bool gone = std::find_if(c.gone.begin(), c.gone.end(), [name](const char* g) {
                                  return juce::String(g) == name;
                              }) != c.gone.end();
            // Existing and being expected gone must differ, which catches both a leftover that
            // stayed and a sound that was removed.
            EXPECT_NE(soundFolder().getChildFile(name).exists(), gone) << name;
        }
        const auto menu = panel.browseMenu(files);
        const auto* mine = submenu(menu, "MEUS SONS");
        ASSERT_NE(mine, nullptr);
        // The submenu keeps its place when there are no sounds, but is disabled.
        for (const auto& e : entries(menu))
            if (e.text == "MEUS SONS")
                EXPECT_EQ(e.enabled, !c.listed.empty());

        const auto items = entries(*mine);
        ASSERT_EQ(items.size(), c.listed.size());
        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ(items[i].text, juce::String(c.listed[i]));
            // A file's id is 1000 plus its place in the sorted list, which is how the answer finds
            // the file again.
            EXPECT_EQ(items[i].id, 1000 + static_cast<int>(i));
            EXPECT_FALSE(items[i].ticked);
        }
    }
}

// One file more than the submenu takes, so the cut falls between 499 and 500.
TEST_F(PanelBrowseTest, MySoundsListsAtMost500Files)
{
    // Padding to three digits, as in 007, makes the order of the names the order of the numbers,
    // so the last name listed can be foretold.
    for (int i = 0; i < 501; ++i)
        makeFile(soundFolder().getChildFile(juce::String(i).paddedLeft('0', 3) + ".orniva"));
    const auto files = panel.soundFiles();
    EXPECT_EQ(files.size(), 501); // the menu's answer keeps every file found
    // The menu is a temporary that lives until the end of this statement. The entries may be kept,
    // but their submenu pointers may not be followed afterwards.
    const auto items = entries(*submenu(panel.browseMenu(files), "MEUS SONS"));
    ASSERT_EQ(items.size(), 500u);
    EXPECT_EQ(items.front().text, "000");
    EXPECT_EQ(items.back().text, "499");
    // The 500 ids run from 1000 to 1499 and so stay below 2001, where the fixed items begin.
    EXPECT_EQ(items.back().id, 1499);
}

// The fixed part is checked by its place after the 13 factory categories, then by its ids, and the
// controller submenu is read twice: with nothing learnt and with a learn pending.
TEST_F(PanelBrowseTest, FixedItemsAndTheControllerSubmenu)
{
    const auto menu = panel.browseMenu({});
    const auto all = texts(menu);
    const juce::StringArray tail { "---",
                                   "MEUS SONS",
                                   "---",
                                   "Salvar som...",
                                   "Abrir arquivo de som...",
                                   "Exportar as 16 memorias...",
                                   "Importar memorias...",
                                   "Abrir a pasta dos meus sons",
                                   "---",
                                   "CONTROLADOR" };
    // An assertion that stops the test, because the loop below indexes up to 13 + 9.
    ASSERT_EQ(all.size(), 13 + tail.size());
    for (int i = 0; i < tail.size(); ++i)
        EXPECT_EQ(all[13 + i], tail[i]);
    // Items that open a submenu and separators are skipped, which leaves the items that answer
    // with an id of their own: save, open, export, import and open the folder, in that order.
    std::vector<int> ids;
    for (const auto& e : entries(menu))
        if (e.submenu == nullptr && !e.separator)
            ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<int> { 2001, 2002, 2003, 2004, 2005 }));

    // Texts with accents go through utf8 so that their bytes are read as UTF-8; the plain ASCII
    // ones can be made directly.
    const auto next = utf8("Aprender botão: PRÓXIMO timbre");
    const auto previous = utf8("Aprender botão: timbre ANTERIOR");
    const auto pads = juce::String("Aprender pads para M1 a M16 (um depois do outro)");
    const auto show = utf8("Ver o que está ligado ao controlador");
    const auto clear = juce::String("Apagar tudo do controlador");

    // Nothing learnt, nothing pending.
    auto controller = entries(*submenu(menu, "CONTROLADOR"));
    EXPECT_EQ(texts(*submenu(menu, "CONTROLADOR")), (juce::StringArray { next, previous, pads, "---", show, clear }));
    std::vector<int> controllerIds;
    for (const auto& e : controller)
        if (!e.separator)
            controllerIds.push_back(e.id);
    EXPECT_EQ(controllerIds, (std::vector<int> { 3001, 3002, 3003, 3004, 3005 }));

    // The next-sound button learnt on controller 20 of channel 1, and a learn pending.
    proc.ccMap[20] = 100;
    // Parameter targets are 1000 plus the parameter's index, so this waits for the first
    // parameter. The pending learn is what brings the cancel item to the end of the submenu.
    proc.startLearn(1000);
    const auto later = panel.browseMenu({});
    // A learnt button shows its controller and channel after its text, while the other items keep
    // theirs unchanged.
    EXPECT_EQ(texts(*submenu(later, "CONTROLADOR")),
              (juce::StringArray { next + "   (CC 20 ch1)", previous, pads, "---", show, clear, "Cancelar o aprender" }));
    EXPECT_EQ(entries(*submenu(later, "CONTROLADOR")).back().id, 3006);
}

// Goes from showing the menu to answering it, where the panel itself has to keep the file list
// between the two.
TEST_F(PanelBrowseTest, ShowsTheMenuOnTheBrowseButtonAndAnswersWithItsFiles)
{
    makeFile(soundFolder().getChildFile("Mine.orniva"));
    panel.showBrowseMenu();
    ASSERT_TRUE(menuAnswer != nullptr);
    EXPECT_EQ(shownTarget, &panel.browseBtn);
    EXPECT_EQ(entries(*submenu(shownMenu, "MEUS SONS")).size(), 1u);

    // The file goes before the answer comes: the list taken with the menu is what it answers to.
    soundFolder().getChildFile("Mine.orniva").deleteFile();
    const auto name = proc.soundName;
    // Id 1000 stands for the first file of the list, which can no longer be read, so the current
    // sound has to stay.
    menuAnswer(1000);
    EXPECT_EQ(proc.soundName, name);

    // A late answer after the panel has gone does nothing.
    panel.showBrowseMenu();
    auto late = menuAnswer;
    // This destroys the editor and the panel with it; from here on only the processor and the
    // copied answer may be used.
    h.editor.reset();
    late(1);
    EXPECT_EQ(proc.soundName, name);
}

// ---- what an answer does --------------------------------------------------------------------------

TEST_F(PanelBrowseTest, ResultsLoadSoundsAndStartOrCancelLearning)
{
    const auto& bank = orx::factoryBank();

    // Factory ids load that sound.
    panel.browseResult(301, {});
    // The id counts from 1 and the place in the bank from 0, hence 300 for 301.
    EXPECT_EQ(proc.currentFactory, 300);
    EXPECT_EQ(proc.soundName, juce::String(bank[300].name));
    // The check also empties the record of repaints, so the next one cannot pass on account of
    // this answer.
    EXPECT_TRUE(memoryButtonsRepainted());

    // A file id loads that file; one past the list does nothing.
    proc.soundName = "Saved Sound";
    // Saved through the panel to get a file that really loads, which a file made with makeFile's
    // default text would not.
    panel.applySave("Saved Sound", "PAD");
    const auto files = panel.soundFiles();
    ASSERT_EQ(files.size(), 1);
    // Moves to another sound first, so that a wrong load by the next answer would show in the
    // name.
    panel.browseResult(1, {});
    // With one file in the list 1000 is the sole valid file id; 1001 points one past its end and
    // must be ignored.
    panel.browseResult(1001, files);
    EXPECT_EQ(proc.soundName, juce::String(bank[0].name));
    EXPECT_TRUE(memoryButtonsRepainted());
    panel.browseResult(1000, files);
    EXPECT_EQ(proc.soundName, "Saved Sound");
    // A sound from a file is neither a factory sound nor a memory, so both places go back to -1.
    EXPECT_EQ(proc.currentFactory, -1);
    EXPECT_EQ(proc.currentMemory, -1);

    // A file that does not load says so and changes nothing.
    const auto broken = makeFile(soundFolder().getChildFile("Broken.orniva"), "<MEMORIES/>");
    // The same broken file is reached both ways, from the list in the menu and through the
    // chooser. It is well-formed XML, but its root is that of a bank and not of a sound.
    for (const int id : { 1000, 2002 })
    {
        SCOPED_TRACE(id);
        // Without this, the message of the first round would satisfy the checks of the second.
        panel.lcdMessages.clear();
        if (id == 2002)
            panel.chooserResult(id, broken);
        else
            panel.browseResult(id, { broken });
        EXPECT_EQ(proc.soundName, "Saved Sound");
        EXPECT_EQ(panel.lcdMessages.shown(), utf8("ARQUIVO DE SOM INVÁLIDO"));
        EXPECT_GT(panel.lcdMessages.refreshesLeft(), 0);
    }

    // Dismissed: nothing at all.
    h.repaints();
    // The record was emptied just above, so a repaint found after these two answers could come
    // only from them.
    panel.browseResult(0, files);
    panel.browseResult(-1, files);
    EXPECT_TRUE(h.repaints().isEmpty());

    // Learning: the event cleared, the target named, the time taken.
    const struct
    {
        int id;
        // 100 and 101 are the next and previous buttons; 0 is the first memory, where the pad
        // sequence begins.
        int target;
        // -1 means that no sequence runs, 0 that it waits for the pad of the first memory.
        int padSeq;
    } learns[] = { { 3001, 100, -1 }, { 3002, 101, -1 }, { 3003, 0, 0 } };
    for (const auto& c : learns)
    {
        SCOPED_TRACE(c.id);
        panel.padSeq = -1;
        // An event left over from earlier, so that the -1 expected below can come only from the
        // start of the learn clearing it.
        proc.learnEvent = 0x20014;
        proc.learnStartMs = 0;
        // Read before the answer and again after it, so the stored start time must lie between the
        // two readings, however long the answer takes.
        const auto before = juce::Time::getMillisecondCounter();
        panel.browseResult(c.id, {});
        EXPECT_EQ(proc.learnEvent.load(), -1);
        EXPECT_EQ(proc.learnTarget.load(), c.target);
        EXPECT_GE(proc.learnStartMs.load(), before);
        EXPECT_LE(proc.learnStartMs.load(), juce::Time::getMillisecondCounter());
        EXPECT_EQ(panel.padSeq, c.padSeq);
        EXPECT_TRUE(memoryButtonsRepainted());
    }

    // Cancel: no target, no event, no pad sequence.
    proc.learnEvent = 0x20014;
    panel.browseResult(3006, {});
    // The last learn above was the pad sequence, which left target and sequence both at 0, so each
    // -1 here is the work of the cancel.
    EXPECT_EQ(proc.learnTarget.load(), -1);
    EXPECT_EQ(proc.learnEvent.load(), -1);
    EXPECT_EQ(panel.padSeq, -1);

    // Unknown ids do nothing but refresh.
    const auto name = proc.soundName;
    // 2999 lies between the file items, which end at 2005, and the learn items, which begin at
    // 3001; 5000 lies above them all.
    panel.browseResult(2999, {});
    panel.browseResult(5000, {});
    EXPECT_EQ(proc.soundName, name);
}

// The map gets a controller and a note and is saved first, so that there is something to remove
// both in memory and on disk. A second processor then reads the file, which shows that the clear
// reached it.
TEST_F(PanelBrowseTest, ClearingTheControllerForgetsEverythingAndRewritesItsFile)
{
    proc.ccMap[20] = 100;
    proc.noteMap[60] = 3;
    proc.saveControllerMap();
    const auto file = orx::OrnivaProcessor::controllerFile();
    const auto before = file.loadFileAsString();

    panel.browseResult(3005, {});
    EXPECT_TRUE(proc.describeControllerMap().isEmpty());
    EXPECT_NE(file.loadFileAsString(), before);
    const orx::OrnivaProcessor reread; // reads the file again
    EXPECT_TRUE(reread.describeControllerMap().isEmpty());
}

// The message is first checked as a plain function of a list, without a dialog, and then as the
// dialog of item 3004 shows it.
TEST_F(PanelBrowseTest, ControllerListShowsTheMapOrHowToLearn)
{
    EXPECT_EQ(orx::Panel::controllerListMessage({}),
              "Nada ligado ainda.\n\n" + utf8("Clique com o botão direito numa memória ou num knob e escolha Aprender."));
    // The lines are joined by line breaks, with none after the last.
    EXPECT_EQ(orx::Panel::controllerListMessage({ "M1  <-  PAD C4 ch1", "CUTOFF  <-  CC 74 ch1" }),
              "M1  <-  PAD C4 ch1\nCUTOFF  <-  CC 74 ch1");

    proc.ccMap[74] = 1000;
    panel.browseResult(3004, {});
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(said(*dialog), "Controlador. " + proc.describeControllerMap().joinIntoString("\n"));
    EXPECT_EQ(buttons(*dialog), juce::StringArray { "OK=0" });
    EditorHarness::snapshot(*dialog, "browse-controller-list");
}

// Replaces the panel's hook for opening a folder, so that no file browser starts while the test
// runs.
TEST_F(PanelBrowseTest, FolderItemOpensTheSoundFolder)
{
    juce::Array<juce::File> opened;
    panel.openFolder = [&](const juce::File& folder) {
        opened.add(folder);
        // True tells the panel that the folder was opened, so no failure appears and the LCD keeps
        // the sound's line.
        return true;
    };
    panel.browseResult(2005, {});
    // Comparing with a list of one also shows that the hook ran exactly once.
    EXPECT_EQ(opened, juce::Array<juce::File> { soundFolder() });
    EXPECT_TRUE(memoryButtonsRepainted());
    EXPECT_EQ(panel.lcd.status, orx::utf8("BASS · FACTORY · 001 / 684"));
}

// Without xdg-open nothing can show the folder: the LCD says so, from the menu's answer on.
TEST_F(PanelBrowseTest, FolderItemSaysSoWhenNoFileBrowserCanBeStarted)
{
    // PATH names one empty folder while the menu answers.
    struct PathWithoutPrograms
    {
        // The members are initialized before this body runs, although they are declared below it,
        // so the old PATH is already saved and the empty folder exists when the variable changes.
        PathWithoutPrograms() { ::setenv("PATH", folder.getFullPathName().toRawUTF8(), 1); }
        ~PathWithoutPrograms()
        {
            ::setenv("PATH", saved.toRawUTF8(), 1);
            // Removed after PATH has been put back, so the variable does not name a folder that is
            // gone.
            folder.deleteRecursively();
        }
        const juce::String saved = juce::SystemStats::getEnvironmentVariable("PATH", {});
        // The toolkit's createTempFile only picks an unused name; the folder itself has to be
        // created here.
        const juce::File folder = [] {
            auto f = juce::File::createTempFile("bin");
            f.createDirectory();
            return f;
        }();
    };
    {
        // The block ends right after the answer, so PATH is whole again before the ticks that
        // follow.
        const PathWithoutPrograms path;
        h.clickCentre(panel.browseBtn);
        ASSERT_TRUE(menuAnswer != nullptr);
        menuAnswer(2005);
    }

    expectFailureShownItsTime(utf8("SEM XDG-OPEN: PASTA NÃO ABERTA"));
}

// A failure shown while a controller learn is pending waits under the learn prompt, and stands
// its whole time once the prompt has gone.
TEST_F(PanelBrowseTest, AFailureDuringALearnShowsWhenThePromptEnds)
{
    const auto broken = makeFile(soundFolder().getChildFile("Broken.orniva"), "<MEMORIES/>");
    // Opens the menu by a click and answers it, as a user would, so each answer works on a file
    // list taken at that moment.
    const auto answerBrowse = [this](int id) {
        // Emptied before the click, so the assertion proves that this click brought a menu and not
        // an earlier one.
        menuAnswer = nullptr;
        h.clickCentre(panel.browseBtn);
        ASSERT_TRUE(menuAnswer != nullptr);
        menuAnswer(id);
    };
    answerBrowse(3001); // learn the next-sound button
    const auto prompt = utf8("APRENDER PRÓXIMO TIMBRE: toque o pad / botão");
    answerBrowse(1000); // the broken file, the only one listed
    EXPECT_EQ(panel.lcd.status, prompt);
    // Longer than the 60 ticks a message stands: if its time ran on beneath the prompt, it would
    // be used up by now.
    h.tick(100);
    EXPECT_EQ(panel.lcd.status, prompt);

    answerBrowse(3006); // cancel the learn
    expectFailureShownItsTime(utf8("ARQUIVO DE SOM INVÁLIDO"));
}

// ---- saving -------------------------------------------------------------------------------------

TEST_F(PanelBrowseTest, SaveDialogOffersTheNameAndTheTwelveCategories)
{
    // The factory's categories without MOTION and ATMOS, and with USER at the end.
    const juce::StringArray categories { "BASS", "LEAD", "PAD",   "STRINGS", "BRASS", "KEYS",
                                         "ORGAN", "BELLS", "ARP", "FX",      "SYNTH", "USER" };
    const struct
    {
        const char* category;
        const char* shown;
        // A category outside the twelve is not lost: MOTION stands in the box as its text with no
        // item selected. INIT is the exception and is offered as USER.
        bool isItem;
    } cases[] = { { "PAD", "PAD", true }, { "INIT", "USER", true }, { "MOTION", "MOTION", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.category);
        proc.soundName = "Deep Pad";
        proc.soundCategory = c.category;
        const auto window = panel.saveDialog();
        EXPECT_EQ(said(*window), "Salvar som. Nome e categoria do som");
        EXPECT_EQ(window->getTextEditorContents("name"), "Deep Pad");
        auto* combo = window->getComboBoxComponent("cat");
        ASSERT_NE(combo, nullptr);
        juce::StringArray items;
        for (int i = 0; i < combo->getNumItems(); ++i)
            items.add(combo->getItemText(i));
        EXPECT_EQ(items, categories);
        EXPECT_EQ(combo->getText(), c.shown);
        // The toolkit gives -1 when the text in the box matches none of the items.
        EXPECT_EQ(combo->getSelectedItemIndex() >= 0, c.isItem);
        EXPECT_EQ(buttons(*window), (juce::StringArray { "Salvar=1", "Cancelar=0" }));
        EditorHarness::snapshot(*window, juce::String("browse-save-dialog-") + c.category);
    }
}

// Each row is one save into an empty folder, checked in three places: the processor's sound, the
// one file in the folder, and the bytes in that file.
TEST_F(PanelBrowseTest, SaveWritesTheSoundUnderItsLegalName)
{
    const struct
    {
        // The name as typed. The sound keeps it with the spaces at its ends trimmed, and only the
        // file name loses characters: "Bass/Lead: 1" stays the sound's name while the file is
        // "BassLead 1.orniva". A name that leaves nothing for the file saves nothing.
        const char* name;
        const char* category;
        const char* file;      // nullptr: nothing written
        const char* soundName; // the sound's name afterwards
        const char* soundCategory;
    } cases[] = {
        { "  Deep Pad  ", "PAD", "Deep Pad.orniva", "Deep Pad", "PAD" },
        { "Bass/Lead: 1", "BASS", "BassLead 1.orniva", "Bass/Lead: 1", "BASS" },
        { "No Category", "", "No Category.orniva", "No Category", "USER" },
        { "Odd", "MOTION", "Odd.orniva", "Odd", "MOTION" },
        { "v1.2", "LEAD", "v1.2.orniva", "v1.2", "LEAD" },
        { "..", "LEAD", "...orniva", "..", "LEAD" },
        { "~", "PAD", "~.orniva", "~", "PAD" },
        { "~Pad", "PAD", "~Pad.orniva", "~Pad", "PAD" },
        { "   ", "PAD", nullptr, "Before", "KEYS" },
        { "???", "PAD", nullptr, "Before", "KEYS" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        soundFolder().deleteRecursively();
        // A name and a category that no row saves, so a refused save shows as these two left
        // untouched.
        proc.soundName = "Before";
        proc.soundCategory = "KEYS";
        panel.applySave(c.name, c.category);

        // Looks for folders too and in depth, so a temporary file left behind or a stray subfolder
        // would be counted.
        const auto files = soundFolder().findChildFiles(juce::File::findFilesAndDirectories, true, "*");
        EXPECT_EQ(proc.soundName, c.soundName);
        EXPECT_EQ(proc.soundCategory, c.soundCategory);
        if (c.file == nullptr)
        {
            EXPECT_TRUE(files.isEmpty());
            continue;
        }
        ASSERT_EQ(files.size(), 1);
        // Names such as ".." and "~" can have a meaning of their own in a path. Here they are
        // plain text: ".." gives "...orniva", directly in the sound folder.
        EXPECT_EQ(files[0].getParentDirectory(), soundFolder());
        EXPECT_EQ(files[0].getFileName(), juce::String(c.file));
        const auto xml = juce::parseXML(files[0]);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getTagName(), "SOUND");
        EXPECT_EQ(xml->getStringAttribute("name"), c.soundName);
        EXPECT_EQ(xml->getStringAttribute("category"), c.soundCategory);
        EXPECT_TRUE(files[0].loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

        // Byte for byte what the toolkit's own file write gives, as sounds saved before hold.
        const juce::TemporaryFile toolkits;
        // After the save the processor holds the saved name and category, so capturing it again
        // gives the state that went into the file. The temporary file deletes itself at the end of
        // the round.
        ASSERT_TRUE(proc.captureSoundState().createXml()->writeTo(toolkits.getFile()));
        EXPECT_EQ(bytesOf(files[0]), bytesOf(toolkits.getFile()));
    }

    // The same name twice: one file, holding the later sound.
    soundFolder().deleteRecursively();
    panel.applySave("Twice", "PAD");
    panel.applySave("Twice", "BASS");
    const auto files = soundFolder().findChildFiles(juce::File::findFiles, false, "*");
    ASSERT_EQ(files.size(), 1);
    // The category of the second save shows that the file was replaced and not merely left in
    // place.
    EXPECT_EQ(juce::parseXML(files[0])->getStringAttribute("category"), "BASS");
}

// One dialog is answered twice, first with cancel and then with save, so the two outcomes differ
// by the result alone.
TEST_F(PanelBrowseTest, SaveDialogAnswerSavesOnlyOnSalvar)
{
    proc.soundName = "Typed";
    proc.soundCategory = "INIT";
    panel.browseResult(2001, {});
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialogAnswer != nullptr);
    EXPECT_TRUE(memoryButtonsRepainted()); // as soon as the dialog is up

    // Changed before either answer, so the cancel has something to discard and the save has to
    // take the name from the dialog and not from the processor.
    dialog->getTextEditor("name")->setText("Answered");
    dialogAnswer(0, *dialog);
    EXPECT_TRUE(panel.soundFiles().isEmpty());
    EXPECT_EQ(proc.soundName, "Typed");

    dialogAnswer(1, *dialog);
    EXPECT_EQ(panel.soundFiles(), juce::Array<juce::File> { soundFolder().getChildFile("Answered.orniva") });
    EXPECT_EQ(proc.soundName, "Answered");
    // The sound came in as INIT, which the dialog offers as USER, and what the dialog shows is
    // what gets saved.
    EXPECT_EQ(proc.soundCategory, "USER");
}

// What is typed or pasted into the name field is what a sound keeps: a character no document can
// carry becomes a space, and the field holds no more than the longest name.
TEST_F(PanelBrowseTest, TheNameFieldTakesOnlyWhatASoundKeeps)
{
    // Builds a string of one character from its code, so control characters and codes that are no
    // characters can be written visibly in the table.
    const auto c = [](juce::juce_wchar code) { return juce::String::charToString(code); };
    const auto longest = juce::String::repeatedString("x", orx::sounddoc::maxTextLength);
    proc.soundName = "Typed";
    panel.browseResult(2001, {});
    ASSERT_NE(dialog, nullptr);
    // Owned by the dialog. The second dialog at the end of this test destroys the first, so the
    // field is looked up anew there.
    auto* field = dialog->getTextEditor("name");
    ASSERT_NE(field, nullptr);

    const struct
    {
        const char* what;
        juce::String pasted;
        // Characters are replaced one for one and not dropped: "a", U+0001, "b", U+FFFE, "c",
        // U+FFFF comes out as "a b c " with a space at the end.
        juce::String shown;
    } cases[] = {
        { "a word processor's line break", "Warm" + c(0xb) + "Pad", "Warm Pad" },
        { "a terminal's colour code", c(0x1b) + "[1mBold", " [1mBold" },
        { "U+0001, U+FFFE and U+FFFF", "a" + c(0x1) + "b" + c(0xfffe) + "c" + c(0xffff), "a b c " },
        { "tab, accents, CJK and emoji kept", "a\tb " + utf8("Órgão 音 😀"), "a\tb " + utf8("Órgão 音 😀") },
        { "a paste longer than a name", longest + "yz", longest },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        field->setText({});
        // Typed and pasted text takes this same way into the field, so what the field refuses or
        // replaces is applied here.
        field->insertTextAtCaret(k.pasted);
        EXPECT_EQ(field->getText(), k.shown);
    }

    // A full field takes nothing more at its end, and a selection typed over makes room.
    field->setText(longest);
    field->moveCaretToEnd();
    field->insertTextAtCaret("more");
    EXPECT_EQ(field->getText(), longest);
    // The field is full, and selecting three characters makes room for three, so of "abcd" only
    // "abc" goes in and the length stays at the limit.
    field->setHighlightedRegion({ 0, 3 });
    field->insertTextAtCaret("abcd");
    EXPECT_EQ(field->getText(), "abc" + longest.substring(3));

    // A name that came from elsewhere longer than a sound keeps is offered as the sound keeps it.
    proc.soundName = longest + "tail";
    panel.browseResult(2001, {});
    EXPECT_EQ(dialog->getTextEditor("name")->getText(), longest);
}

// ---- choosers, export and import ------------------------------------------------------------------

TEST_F(PanelBrowseTest, FileItemsLaunchChoosersWhoseCancelChangesNothing)
{
    const struct
    {
        int id;
        // Only the export asks the chooser to warn about overwriting, since it is the one item of
        // the three that writes to the chosen file.
        int flags;
    } cases[] = {
        { 2002, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
        { 2003, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                    | juce::FileBrowserComponent::warnAboutOverwriting },
        { 2004, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        // Emptied so that a chooser kept from the round before cannot pass for this one's.
        launched = nullptr;
        panel.browseResult(c.id, {});
        ASSERT_NE(launched, nullptr);
        // The launch returns before there is an answer, so the panel has to keep the chooser alive
        // in the meantime.
        EXPECT_EQ(launched, panel.chooser.get());
        EXPECT_EQ(chooserFlags, c.flags);
        EXPECT_TRUE(memoryButtonsRepainted()); // as soon as the chooser is up

        // A chooser answered without a file is a cancel: nothing changes, nothing repaints.
        const auto memories = proc.memories;
        // This chooser was never opened and so holds no result, which is also how a cancelled one
        // comes back.
        chooserAnswer(*launched);
        EXPECT_TRUE(h.repaints().isEmpty());
        EXPECT_TRUE(soundFolder().findChildFiles(juce::File::findFiles, false).isEmpty());
        for (size_t i = 0; i < memories.size(); ++i)
            EXPECT_TRUE(proc.memories[i].state.isEquivalentTo(memories[i].state));
    }
}

// An export writes to the chosen name with the extension .ornivabank, so the file really written
// may be one the chooser did not ask about. In that case the panel has to ask for itself.
TEST_F(PanelBrowseTest, ExportAsksBeforeReplacingAnotherBank)
{
    const auto folder = soundFolder();
    const auto other = makeFile(folder.getChildFile("x.ornivabank"), "keep me");

    // The chooser warned about "x.xml", not about "x.ornivabank": ask first.
    panel.chooserResult(2003, folder.getChildFile("x.xml"));
    EXPECT_TRUE(memoryButtonsRepainted());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(said(*dialog), utf8("Exportar memorias. O arquivo \"x.ornivabank\" já existe. Substituir?"));
    EXPECT_EQ(buttons(*dialog), (juce::StringArray { "Substituir=1", "Cancelar=0" }));
    EditorHarness::snapshot(*dialog, "browse-replace-bank");
    // While the question stands, neither the bank that would be replaced nor the name chosen may
    // have been written.
    EXPECT_EQ(other.loadFileAsString(), "keep me");
    EXPECT_FALSE(folder.getChildFile("x.xml").exists());

    // The kept answer is used twice: the cancel leaves the old text, and the same question
    // answered with 1 then replaces it.
    dialogAnswer(0, *dialog);
    EXPECT_EQ(other.loadFileAsString(), "keep me");
    dialogAnswer(1, *dialog);
    EXPECT_TRUE(other.loadFileAsString().contains("<MEMORIES>"));

    // The file the chooser warned about, or a new one, is written at once.
    dialog.reset();
    const struct
    {
        const char* chosen;
        // A name without an extension gets .ornivabank added, so "new" is written as
        // "new.ornivabank".
        const char* written;
    } direct[] = { { "x.ornivabank", "x.ornivabank" }, { "new", "new.ornivabank" } };
    for (const auto& c : direct)
    {
        SCOPED_TRACE(c.chosen);
        // The old content lacks the bank's tag, so finding that tag afterwards proves the file was
        // written anew.
        makeFile(folder.getChildFile("x.ornivabank"), "old");
        panel.chooserResult(2003, folder.getChildFile(c.chosen));
        EXPECT_EQ(dialog, nullptr);
        EXPECT_TRUE(folder.getChildFile(c.written).loadFileAsString().contains("<MEMORIES>"));
    }
}

// Files that cannot be used come first and must leave the 16 memories as they were; then a good
// file with two slots must change those two and no others.
TEST_F(PanelBrowseTest, ImportChangesOnlyTheNamedMemoriesOrSaysWhyNot)
{
    const auto folder = soundFolder();
    const auto before = proc.memories;
    const auto name = proc.soundName;
    const int factory = proc.currentFactory;

    const struct
    {
        // The second row has the right structure but a root in small letters, which is refused. In
        // the third the root is right, but slots run from 0 to 15, so slot 16 names no memory.
        const char* text;
        const char* message; // nullptr: imported silently
    } cases[] = {
        { "not xml", "ARQUIVO DE MEMÓRIAS INVÁLIDO" },
        { "<memories><SOUND slot=\"1\" name=\"x\"/></memories>", "ARQUIVO DE MEMÓRIAS INVÁLIDO" },
        { "<MEMORIES><SOUND slot=\"16\" name=\"x\"/></MEMORIES>", "NENHUMA MEMÓRIA NO ARQUIVO" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        panel.lcdMessages.clear();
        panel.chooserResult(2004, makeFile(folder.getChildFile("in.ornivabank"), c.text));
        EXPECT_EQ(panel.lcdMessages.shown(), utf8(c.message));
        // No tick has passed since the message was set, so its whole time is still left.
        EXPECT_EQ(panel.lcdMessages.refreshesLeft(), 60);
        EXPECT_TRUE(memoryButtonsRepainted());
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(proc.memories[i].state.isEquivalentTo(before[i].state));
    }

    panel.lcdMessages.clear();
    // Slots count from 0 while the memories are called M1 to M16, so slot 3 is the fourth memory,
    // hence the names in the file.
    panel.chooserResult(
        2004, makeFile(folder.getChildFile("in.ornivabank"),
                       R"(<MEMORIES><SOUND slot="3" name="Four"/><SOUND slot="7" name="Eight"/></MEMORIES>)"));
    // The messages were cleared just before, so 0 means that a successful import says nothing.
    EXPECT_EQ(panel.lcdMessages.refreshesLeft(), 0);
    EXPECT_TRUE(memoryButtonsRepainted());
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(i);
        if (i == 3 || i == 7)
            EXPECT_EQ(proc.memories[i].name, i == 3 ? "Four" : "Eight");
        else
            EXPECT_TRUE(proc.memories[i].state.isEquivalentTo(before[i].state));
    }
    // The current sound plays on; an imported one sounds when its memory is chosen.
    EXPECT_EQ(proc.soundName, name);
    EXPECT_EQ(proc.currentFactory, factory);
}

// The memories are emptied between the export and the import, so what is found afterwards can have
// come only from the file.
TEST_F(PanelBrowseTest, ExportClearImportGivesBackTheSameMemories)
{
    const auto before = proc.memories;
    const auto bank = soundFolder().getChildFile("all.ornivabank");
    panel.chooserResult(2003, bank);
    for (auto& memory : proc.memories)
        memory = {};
    panel.chooserResult(2004, bank);

    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(proc.memories[i].name, before[i].name);
        // Each memory recalls as the one exported: the same name, category and parameters.
        proc.loadSoundState(before[i].state);
        // Captured before the second load replaces the sound. Both memories pass through the
        // processor in this way, so the comparison is between what they recall and not between the
        // trees as stored.
        const auto expected = proc.captureSoundState();
        proc.loadSoundState(proc.memories[i].state);
        EXPECT_TRUE(proc.captureSoundState().isEquivalentTo(expected));
    }
}

// ---- writes that fail -----------------------------------------------------------------------------

// A sound, a bank or the controller map that cannot be written leaves what stands there as it
// was, stands on the LCD past the usual 60 updates from the first update on (a learn not kept is
// said in place of its learned message), and names the file and the reason on standard error.
TEST_F(PanelBrowseTest, AFailedSaveOrExportStandsOnTheLcdAndSaysWhichFileAndWhy)
{
    const auto folder = soundFolder();
    const auto sound = folder.getChildFile("Stuck.orniva"); // where a save of "Stuck" goes
    const auto earlierBank = folder.getChildFile("earlier.ornivabank");
    const auto map = orx::OrnivaProcessor::controllerFile();

    // Learning and clearing both write the controller map and share their messages, but they reach
    // that write by different ways.
    enum Writing { savingTheSound, exporting, learning, clearingTheController };
    const struct
    {
        const char* what;
        // Runs when the folder is there and empty and the map is gone. The contents it leaves
        // behind are part of what must survive the failed write.
        std::function<void()> standThere; // what is there before the write
        Writing writing;
        juce::File file; // the sound's file, the bank chosen or the controller map
        // The errno value the write is expected to meet: EISDIR where a folder has the file's
        // name, ENOTDIR where a file stands in for a folder on the way, ENOENT where the folder is
        // missing.
        int error;
    } cases[] = {
        { "a folder where the sound should be", [&] { makeFile(sound.getChildFile("inside.orniva"), "kept"); },
          savingTheSound, sound, EISDIR },
        { "a file where the sound folder should be",
          [&] {
              folder.deleteRecursively();
              folder.replaceWithText("kept");
          },
          savingTheSound, sound, ENOTDIR },
        { "a folder where the bank should be",
          [&] { makeFile(folder.getChildFile("x.ornivabank").getChildFile("inside.orniva"), "kept"); }, exporting,
          folder.getChildFile("x.ornivabank"), EISDIR },
        { "a bank where the bank's folder should be", [&] { makeFile(earlierBank, "<MEMORIES/>"); }, exporting,
          earlierBank.getChildFile("x.ornivabank"), ENOTDIR },
        { "a folder that is not there", [] {}, exporting, folder.getChildFile("gone").getChildFile("x.ornivabank"),
          ENOENT },
        { "a folder where the controller map should be, at a learn",
          [&] { makeFile(map.getChildFile("inside.xml"), "kept"); }, learning, map, EISDIR },
        { "a folder where the controller map should be, at a clear",
          [&] { makeFile(map.getChildFile("inside.xml"), "kept"); }, clearingTheController, map, EISDIR },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A failed write's message does not run out by itself, so the one from the round before
        // has to be withdrawn.
        panel.withdrawMessage(panel.lcdMessages.shown());
        // This may be a plain file after an earlier case, and the map may be a folder, so both are
        // removed whatever they are before the folder is made again.
        folder.deleteRecursively();
        map.deleteRecursively();
        folder.createDirectory();
        c.standThere();
        // Taken after the obstacle is in place and before the write, so the later comparison shows
        // what the write alone did.
        const auto before = contentsOf(FreshUserFolder::folder());

        testing::internal::CaptureStderr();
        if (c.writing == exporting)
            panel.chooserResult(2003, c.file);
        else if (c.writing == savingTheSound)
            panel.applySave("Stuck", "PAD");
        else if (c.writing == clearingTheController)
            panel.browseResult(3005, {});
        else
        {
            // A learn takes three steps: the target is set, a block brings in controller 74, and
            // the timer callback writes the map. The last is called by hand here, so its error
            // falls inside the captured output.
            proc.startLearn(1000 + orx::paramIndex("cutoff"));
            panel_parts::playBlock(proc, juce::MidiMessage::controllerEvent(1, 74, 64));
            proc.timerCallback(); // commits the learn
        }
        const juce::String told = testing::internal::GetCapturedStderr();

        // Compares the plug-in's whole folder, names and bytes, so a temporary file left over from
        // the failed write would show up too.
        EXPECT_EQ(contentsOf(FreshUserFolder::folder()), before);
        const juce::String start = c.writing == exporting  ? "ORNIVA X: the memories could not be exported to \""
                                   : c.writing == savingTheSound ? "ORNIVA X: the sound could not be saved as \""
                                                                 : "ORNIVA X: the controller map could not be saved as \"";
        EXPECT_TRUE(told.startsWith(start + c.file.getFullPathName() + "\": ")) << told;
        EXPECT_TRUE(told.contains(std::strerror(c.error))) << told;
        EXPECT_TRUE(told.endsWith(". The file there is as it was.\n")) << told;
        // The first line break must also be the last character, which rules out a second line.
        EXPECT_EQ(told.indexOfChar('\n'), told.length() - 1) << told; // one line

        const juce::String message = c.writing == exporting        ? utf8("ERRO AO EXPORTAR AS MEMÓRIAS")
                                     : c.writing == savingTheSound ? juce::String("ERRO AO SALVAR O SOM")
                                                                   : juce::String("ERRO AO GRAVAR O CONTROLADOR");
        // The message reaches the LCD line with an update, so one tick comes before the first
        // look.
        h.tick();
        EXPECT_EQ(panel.lcd.status, message);
        // 101 ticks in all, well past the 60 after which an ordinary message would be gone.
        h.tick(100);
        EXPECT_EQ(panel.lcd.status, message);
        EXPECT_TRUE(panel.lcd.highlight);
    }

    // The controller map's failure goes once the map is written after all.
    map.deleteRecursively();
    // The last case left its message standing and the folder in the way has just been removed, so
    // this clear can write the map and has to take the message down.
    panel.browseResult(3005, {});
    h.tick();
    EXPECT_NE(panel.lcd.status, "ERRO AO GRAVAR O CONTROLADOR");
    EXPECT_FALSE(panel.lcd.highlight);
}

} // namespace
