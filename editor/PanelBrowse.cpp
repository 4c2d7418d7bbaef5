/*
 * Builds the sound menu of the panel, runs the choice made in it, and carries out loading, saving
 * and bank import or export. showBrowseMenu lists the sound files, builds the menu from that list
 * and hands both the chosen id and the same list to browseResult, which loads at once or opens a
 * dialog or file chooser. Their answers come back through callbacks that hold the panel by
 * SafePointer, since it may have been closed by then. Sound state, memories and controller
 * bindings live in the processor; the panel keeps the open chooser and the pad-learning position.
 */
#include "editor/Panel.h"

#include "editor/DeadKeys.h"
#include "editor/DialogPresenter.h"
#include "editor/MemoryBankFile.h"
#include "editor/MenuPresenter.h"
#include "editor/UiText.h"
#include "factory/FactoryBank.h"
#include "processor/FileReplacement.h"
#include "processor/PluginProcessor.h"
#include "processor/SoundDocument.h"

#include <algorithm>
#include <vector>

namespace orx
{
namespace
{
// The menu's item ids. Factory sounds are bank index + 1 and sound files firstSoundFile + their
// place in the list, so each range tells the kind of item.
namespace browseId
{
// Ids begin at 1 because a popup menu reports 0 when it is dismissed. 999 therefore stands for
// bank index 998, the last that fits below the sound files.
constexpr int lastFactory = 999;
constexpr int firstSoundFile = 1000;
constexpr int lastSoundFile = 1999;
constexpr int save = 2001;
constexpr int openFile = 2002;
constexpr int exportBank = 2003;
constexpr int importBank = 2004;
constexpr int openFolder = 2005;
constexpr int learnNext = 3001;
constexpr int learnPrevious = 3002;
constexpr int learnPads = 3003;
constexpr int showControllers = 3004;
constexpr int clearControllers = 3005;
constexpr int cancelLearn = 3006;
} // namespace browseId

// At most 500 files are listed; they take ids 1000 to 1499 and so stay inside the range that ends
// at 1999.
constexpr int maxListedSoundFiles = 500;
// What startLearn is asked to bind: the pads begin at slot 0, and the two sound steps have codes
// of their own, well above the 16 memories.
constexpr int firstPadSlot = 0;
constexpr int nextSoundCode = 100;
constexpr int previousSoundCode = 101;

const char* const soundPattern = "*.orniva";
const char* const bankPattern = "*.ornivabank";
// Must stay the ending of soundPattern: applySave names files with it and soundFiles finds them by
// the pattern, so changing one alone would hide newly saved sounds from the menu.
const char* const soundExtension = ".orniva";

// The categories a sound can be saved under ("MOTION" and "ATMOS" are factory-only).
const juce::StringArray saveCategories { "BASS", "LEAD", "PAD",   "STRINGS", "BRASS", "KEYS",
                                         "ORGAN", "BELLS", "ARP", "FX",      "SYNTH", "USER" };

// The learn items' texts: the phrase, then the controller already bound to the code, if any.
juce::String learnItemText(const juce::String& phrase, const juce::String& label)
{
    return label.isEmpty() ? phrase : phrase + "   (" + label + ")";
}

// The factory bank as submenus, one per category in the order the categories first occur.
void addFactoryCategories(juce::PopupMenu& menu, int currentFactory)
{
    // The two lists grow together, so a category's position in one is its submenu's position in
    // the other. With sounds in BASS, PAD, BASS the third finds position 0 and joins the first
    // submenu.
    juce::StringArray categories;
    std::vector<juce::PopupMenu> submenus;
    const auto& bank = factoryBank();
    for (size_t i = 0; i < bank.size(); ++i)
    {
        const juce::String category(bank[i].category);
        int at = categories.indexOf(category);
        if (at < 0)
        {
            at = categories.size();
            categories.add(category);
            submenus.emplace_back();
        }
        // The id comes from the place in the whole bank, not in the submenu, so browseResult gets
        // the index back by taking 1 away: index 41 has id 42. A currentFactory that equals no
        // index leaves the items unticked.
        const int index = static_cast<int>(i);
        submenus[static_cast<size_t>(at)].addItem(index + 1, utf8(bank[i].name), true, index == currentFactory);
    }
    for (int c = 0; c < categories.size(); ++c)
        menu.addSubMenu(categories[c], submenus[static_cast<size_t>(c)]);
}

juce::PopupMenu soundFilesMenu(const juce::Array<juce::File>& files)
{
    juce::PopupMenu menu;
    // The id carries the file's position in the list: the third file, index 2, gets 1002. Files
    // after the first 500 are left out of the menu but stay in the array.
    for (int i = 0; i < juce::jmin(files.size(), maxListedSoundFiles); ++i)
        menu.addItem(browseId::firstSoundFile + i, files[i].getFileNameWithoutExtension());
    return menu;
}

juce::PopupMenu controllerMenu(const OrnivaProcessor& proc)
{
    juce::PopupMenu menu;
    menu.addItem(browseId::learnNext,
                 learnItemText(utf8("Aprender botão: PRÓXIMO timbre"), proc.controlLabel(nextSoundCode)));
    menu.addItem(browseId::learnPrevious,
                 learnItemText(utf8("Aprender botão: timbre ANTERIOR"), proc.controlLabel(previousSoundCode)));
    menu.addItem(browseId::learnPads, "Aprender pads para M1 a M16 (um depois do outro)");
    menu.addSeparator();
    menu.addItem(browseId::showControllers, utf8("Ver o que está ligado ao controlador"));
    menu.addItem(browseId::clearControllers, "Apagar tudo do controlador");
    // A negative learnTarget means that nothing is being learned, and then there is nothing to
    // cancel.
    if (proc.learnTarget.load() >= 0)
        menu.addItem(browseId::cancelLearn, "Cancelar o aprender");
    return menu;
}

// What typing or pasting puts into the save dialog's name field: accents typed with dead keys on
// their letters, and only what a sound's name keeps (sounddoc::storableText), so that the name
// saved is the name the user sees.
class StorableNameFilter : public juce::TextEditor::InputFilter
{
public:
    explicit StorableNameFilter(juce::TextEditor& field) : deadKeys(field) {}

    juce::String filterNewText(juce::TextEditor& field, const juce::String& newInput) override
    {
        // Selected text is about to be replaced, so it does not count against the limit. With 10
        // characters in the field and 4 selected, 6 are kept and the input may bring maxTextLength
        // - 6 more. A full field gives 0, and jmax keeps the room from going negative.
        const int kept = field.getTotalNumChars() - field.getHighlightedRegion().getLength();
        // The cut comes after the filtering, so characters that storableText drops do not use up
        // the room left.
        return sounddoc::storableText(deadKeys.take(newInput))
            .substring(0, juce::jmax(0, sounddoc::maxTextLength - kept));
    }

private:
    DeadKeyComposer deadKeys;
};

std::unique_ptr<juce::AlertWindow> controllerListWindow(const juce::String& message)
{
    auto window = std::make_unique<juce::AlertWindow>("Controlador", message, juce::MessageBoxIconType::NoIcon);
    window->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    return window;
}
} // namespace

// ---- the menu -----------------------------------------------------------------------------------

juce::Array<juce::File> Panel::soundFiles() const
{
    // What a save that never finished left is no sound: it goes, unless a save in progress still
    // holds it, and is never listed either way.
    const auto folder = OrnivaProcessor::userFolder();
    removeLeftOverTemporaryFilesIn(folder, soundExtension);
    auto files = folder.findChildFiles(juce::File::findFiles, false, soundPattern);
    files.removeIf([](const juce::File& f) { return isTemporaryFileName(f.getFileName(), soundExtension); });
    // Case is ignored first and then settles paths that differ in nothing else. "bass" and "Bass"
    // are equal when folded, and the second comparison gives them a fixed order, so the menu does
    // not depend on the order in which the folder was read.
    std::sort(files.begin(), files.end(), [](const juce::File& a, const juce::File& b) {
        const auto& x = a.getFullPathName();
        const auto& y = b.getFullPathName();
        const int folded = x.compareIgnoreCase(y);
        return folded != 0 ? folded < 0 : x.compare(y) < 0;
    });
    return files;
}

// The list must be the one later given to browseResult, because the file items carry positions in
// it and nothing else. With no files the MEUS SONS submenu is still shown, but disabled.
juce::PopupMenu Panel::browseMenu(const juce::Array<juce::File>& files) const
{
    juce::PopupMenu menu;
    addFactoryCategories(menu, proc.currentFactory);
    menu.addSeparator();
    menu.addSubMenu("MEUS SONS", soundFilesMenu(files), !files.isEmpty());
    menu.addSeparator();
    menu.addItem(browseId::save, "Salvar som...");
    menu.addItem(browseId::openFile, "Abrir arquivo de som...");
    menu.addItem(browseId::exportBank, "Exportar as 16 memorias...");
    menu.addItem(browseId::importBank, "Importar memorias...");
    menu.addItem(browseId::openFolder, "Abrir a pasta dos meus sons");
    menu.addSeparator();
    menu.addSubMenu("CONTROLADOR", controllerMenu(proc));
    return menu;
}

void Panel::showBrowseMenu()
{
    // The callback keeps its own copy of this list, so an id still means the file shown under it
    // even if the folder changes while the menu is open.
    const auto files = soundFiles();
    menus::show(browseMenu(files), juce::PopupMenu::Options().withTargetComponent(&browseBtn),
                [safe = juce::Component::SafePointer<Panel>(this), files](int result) {
                    if (safe != nullptr)
                        safe->browseResult(result, files);
                });
}

void Panel::browseResult(int result, const juce::Array<juce::File>& files)
{
    // 0 is a menu closed without a choice; returning here also skips the refresh at the end.
    if (result <= 0)
        return;

    if (result <= browseId::lastFactory)
        proc.loadFactory(result - 1);
    else if (result >= browseId::firstSoundFile && result <= browseId::lastSoundFile)
    {
        // An id past the list cannot come from the menu it was built with; it loads nothing.
        if (const int entry = result - browseId::firstSoundFile; entry < files.size())
            openSoundFile(files[entry]);
    }
    else if (result == browseId::save)
        dialogs::show(saveDialog(), [safe = juce::Component::SafePointer<Panel>(this)](int answer, auto& dialog) {
            if (safe != nullptr)
                safe->saveDialogResult(answer, dialog);
        });
    else if (result == browseId::openFile || result == browseId::exportBank || result == browseId::importBank)
    {
        // The three file items share this path: export picks save mode with the overwrite
        // question, the other two pick open mode. The id travels into the callback so that
        // chooserResult knows which one was meant.
        const bool exporting = result == browseId::exportBank;
        const juce::String title = exporting ? "Exportar memorias" : "Abrir";
        // Replacing the chooser abandons the previous one, with its answer if it was still open.
        chooser = std::make_unique<juce::FileChooser>(title, OrnivaProcessor::userFolder(),
                                                      result == browseId::openFile ? soundPattern : bankPattern);
        const int flags = juce::FileBrowserComponent::canSelectFiles
                          | (exporting ? juce::FileBrowserComponent::saveMode
                                             | juce::FileBrowserComponent::warnAboutOverwriting
                                       : juce::FileBrowserComponent::openMode);
        // The answer comes after this method has returned, so the chooser is a member and not a
        // local: it has to outlive the call.
        dialogs::launch(*chooser, flags,
                        [safe = juce::Component::SafePointer<Panel>(this), result](const juce::FileChooser& fc) {
                            if (safe != nullptr)
                                safe->chooserResult(result, fc.getResult());
                        });
    }
    else if (result == browseId::openFolder)
    {
        if (!openFolder(OrnivaProcessor::userFolder()))
            showMessage(utf8("SEM XDG-OPEN: PASTA NÃO ABERTA"));
    }
    else if (result == browseId::learnNext)
        proc.startLearn(nextSoundCode);
    else if (result == browseId::learnPrevious)
        proc.startLearn(previousSoundCode);
    else if (result == browseId::learnPads)
    {
        // padSeq holds the slot the run of pads has reached, so it starts at the same slot that is
        // learned first.
        padSeq = firstPadSlot;
        proc.startLearn(firstPadSlot);
    }
    else if (result == browseId::showControllers)
        dialogs::show(controllerListWindow(controllerListMessage(proc.describeControllerMap())), {});
    else if (result == browseId::clearControllers)
        proc.clearControllerMap();
    else if (result == browseId::cancelLearn)
    {
        // Cancelling has two halves: the processor drops the learn, and padSeq goes to -1, which
        // is no slot.
        proc.cancelLearn();
        padSeq = -1;
    }

    // Reached after any choice, so a factory or file sound loaded above shows at once. A dialog or
    // chooser opened above answers later, through its own callback.
    updateLcd();
    repaintMemoryButtons();
}

juce::String Panel::controllerListMessage(const juce::StringArray& lines)
{
    // With nothing bound the window explains how to bind a control instead of coming up empty.
    if (lines.isEmpty())
        return "Nada ligado ainda.\n\n" + utf8("Clique com o botão direito numa memória ou num knob e escolha Aprender.");
    return lines.joinIntoString("\n");
}

void Panel::repaintMemoryButtons()
{
    for (auto& button : memButtons)
        if (button != nullptr)
            button->repaint();
}

void Panel::openSoundFile(const juce::File& file)
{
    // Shared by the menu's file list and the open chooser, so a rejected file gives the same
    // message either way.
    if (!proc.loadSoundFile(file))
        showMessage(utf8("ARQUIVO DE SOM INVÁLIDO"));
}

// ---- saving the current sound -----------------------------------------------------------------

std::unique_ptr<juce::AlertWindow> Panel::saveDialog() const
{
    auto dialog = std::make_unique<juce::AlertWindow>("Salvar som", "Nome e categoria do som",
                                                      juce::MessageBoxIconType::NoIcon);
    // The starting name is cleaned here because the input filter is attached only afterwards and
    // so does not see it.
    dialog->addTextEditor("name", sounddoc::storableText(proc.soundName), "Nome");
    auto* nameField = dialog->getTextEditor("name");
    // The true hands the filter over to the text editor, which deletes it; it must not be deleted
    // here as well.
    nameField->setInputFilter(new StorableNameFilter(*nameField), true);
    dialog->addComboBox("cat", saveCategories, "Categoria");
    // A category that is not an item shows as the combo's text and is saved unchanged.
    dialog->getComboBoxComponent("cat")->setText(proc.soundCategory == "INIT" ? "USER" : proc.soundCategory,
                                                 juce::dontSendNotification);
    // 1 is the one answer saveDialogResult acts on; Cancel and Escape give 0 and change nothing.
    dialog->addButton("Salvar", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancelar", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

void Panel::saveDialogResult(int result, juce::AlertWindow& dialog)
{
    if (result != 1)
        return;
    // Without a combo box the category is passed on empty, which applySave turns into USER.
    const auto* category = dialog.getComboBoxComponent("cat");
    applySave(dialog.getTextEditorContents("name"), category != nullptr ? category->getText() : juce::String());
}

void Panel::applySave(const juce::String& name, const juce::String& category)
{
    // Trimmed after the filtering, so that spaces left at the ends by a removed character go too.
    const auto trimmed = sounddoc::storableText(name).trim();
    // Separators are among the characters taken out, the suffix is added after, and the name goes
    // in as a name within the folder ("./"), where a leading "~" would name a home folder, so the
    // file always lands inside the sound folder.
    const auto legal = juce::File::createLegalFileName(trimmed);
    // Checked before anything is assigned: a name such as "//", made of nothing a file name may
    // hold, comes out empty and leaves the current name and category as they were.
    if (legal.isEmpty())
    {
        showMessage(utf8("NOME INVÁLIDO: NADA FOI SALVO"));
        return;
    }
    // Set before captureSoundState is called below, so that the capture finds the new name and
    // category. The sound keeps the trimmed text while the file takes the legal form, so the two
    // can differ.
    proc.soundName = trimmed;
    proc.soundCategory = category.isEmpty() ? juce::String("USER") : sounddoc::storableText(category);

    const auto file = OrnivaProcessor::userFolder().getChildFile("./" + legal + soundExtension);
    if (const auto written = replaceFileContent(file, *proc.captureSoundState().createXml()); !written.ok())
    {
        sayNotWritten("the sound could not be saved as", file, written);
        showStandingMessage("ERRO AO SALVAR O SOM");
    }
}

// ---- files chosen from the choosers -----------------------------------------------------------

void Panel::chooserResult(int menuId, const juce::File& result)
{
    // A chooser closed without a choice gives an empty File.
    if (result.getFullPathName().isEmpty())
        return;

    if (menuId == browseId::openFile)
        openSoundFile(result);
    else if (menuId == browseId::exportBank)
    {
        // The chooser asked about the name typed; a different file that the extension leads to
        // is asked about here before it is replaced.
        const auto bank = bankfile::target(result);
        // If bank equals result, the chooser's own overwrite question has covered it; if bank does
        // not exist, nothing is replaced. Both go straight to the export.
        if (bank != result && bank.exists())
            dialogs::show(replaceBankDialog(bank),
                          [safe = juce::Component::SafePointer<Panel>(this), bank](int answer, auto&) {
                              if (safe != nullptr && answer == 1)
                                  safe->exportMemories(bank);
                          });
        else
            exportMemories(bank);
    }
    else if (menuId == browseId::importBank)
    {
        // Three outcomes: no value for a file that is not accepted, 0 for one without memories,
        // and anything else, which gets no message and shows in the buttons repainted below.
        const auto taken = bankfile::read(result, proc.memories);
        if (!taken.has_value())
            showMessage(utf8("ARQUIVO DE MEMÓRIAS INVÁLIDO"));
        else if (*taken == 0)
            showMessage(utf8("NENHUMA MEMÓRIA NO ARQUIVO"));
    }

    repaintMemoryButtons();
}

std::unique_ptr<juce::AlertWindow> Panel::replaceBankDialog(const juce::File& bank) const
{
    // Names the file that would be replaced, which may not be the name typed. Only the answer 1
    // leads to the export.
    auto dialog = std::make_unique<juce::AlertWindow>(
        "Exportar memorias", utf8("O arquivo \"") + bank.getFileName() + utf8("\" já existe. Substituir?"),
        juce::MessageBoxIconType::NoIcon);
    dialog->addButton("Substituir", 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog->addButton("Cancelar", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return dialog;
}

void Panel::exportMemories(const juce::File& bank)
{
    // Asks nothing itself, so a caller must have settled any overwriting first, as chooserResult
    // does.
    if (const auto written = bankfile::write(proc.memories, bank); !written.ok())
    {
        sayNotWritten("the memories could not be exported to", bank, written);
        showStandingMessage(utf8("ERRO AO EXPORTAR AS MEMÓRIAS"));
    }
}

} // namespace orx
