#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Every dialog and file chooser of the panel is put on screen through here, as every popup menu
// goes through orx::menus. The toolkit shows them asynchronously and answers on the message
// thread; tests put a presenter of their own in its place, which keeps the window or chooser and
// answers it later, so no test ever opens one.
namespace orx::dialogs
{

// The button's result (0 when dismissed) and the window, still alive while the answer runs so
// that its fields can be read.
using Answer = std::function<void(int result, juce::AlertWindow& window)>;
using ChooserAnswer = std::function<void(const juce::FileChooser& chooser)>;

struct Presenter
{
    std::function<void(std::unique_ptr<juce::AlertWindow>, Answer)> alert;
    std::function<void(juce::FileChooser&, int flags, ChooserAnswer)> chooser;
};

// Shows the window modally; it deletes itself once answered. An empty answer is allowed.
void show(std::unique_ptr<juce::AlertWindow> window, Answer answer);

// Launches the chooser with juce::FileBrowserComponent flags; the caller keeps it alive.
void launch(juce::FileChooser& chooser, int flags, ChooserAnswer answer);

// An empty presenter (or an empty member of one) restores the toolkit's own.
void setPresenter(Presenter presenter);

} // namespace orx::dialogs
