/*
 * Sends a menu to the presenter that setPresenter stored, or to JUCE's own asynchronous menu while
 * none is stored.
 */
#include "editor/MenuPresenter.h"

namespace orx::menus
{
namespace
{
Presenter& presenter()
{
    // Made on first use, so setPresenter works even during static initialisation.
    static Presenter instance;
    return instance;
}
} // namespace

void show(juce::PopupMenu menu, const juce::PopupMenu::Options& options, Result result)
{
    if (presenter())
    {
        presenter()(menu, options, std::move(result));
        return;
    }
    menu.showMenuAsync(options, std::move(result));
}

void setPresenter(Presenter newPresenter) { presenter() = std::move(newPresenter); }

} // namespace orx::menus
