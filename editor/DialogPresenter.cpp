/*
 * Sends each dialog or file chooser to the installed presenter if it handles that kind, and
 * otherwise to JUCE's own asynchronous display.
 */
#include "editor/DialogPresenter.h"

namespace orx::dialogs
{
namespace
{
Presenter& presenter()
{
    static Presenter instance;
    return instance;
}
} // namespace

void show(std::unique_ptr<juce::AlertWindow> window, Answer answer)
{
    if (presenter().alert)
    {
        presenter().alert(std::move(window), std::move(answer));
        return;
    }
    // The modal manager runs the callback before it deletes the window, so the answer may read it.
    auto* shown = window.release();
    // The final true makes the modal manager delete the window, which is why the unique_ptr gave
    // it up above.
    shown->enterModalState(true,
                           juce::ModalCallbackFunction::create([shown, answer = std::move(answer)](int result) {
                               if (answer)
                                   answer(result, *shown);
                           }),
                           true);
}

void launch(juce::FileChooser& chooser, int flags, ChooserAnswer answer)
{
    if (presenter().chooser)
    {
        presenter().chooser(chooser, flags, std::move(answer));
        return;
    }
    chooser.launchAsync(flags, std::move(answer));
}

// Replaces both members at once: a presenter with only alert set puts choosers back on the
// toolkit's own.
void setPresenter(Presenter newPresenter) { presenter() = std::move(newPresenter); }

} // namespace orx::dialogs
