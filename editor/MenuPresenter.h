#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Every popup menu of the panel is built as a juce::PopupMenu and shown through here. The
// toolkit shows it asynchronously and calls back on the message thread with the chosen id (0 when
// dismissed); tests put a presenter of their own in its place, which keeps the menu and answers
// it later, so no test ever opens a menu window.
namespace orx::menus
{

using Result = std::function<void(int)>;
using Presenter = std::function<void(const juce::PopupMenu&, const juce::PopupMenu::Options&, Result)>;

void show(juce::PopupMenu menu, const juce::PopupMenu::Options& options, Result result);

// An empty presenter restores the toolkit's own.
void setPresenter(Presenter presenter);

} // namespace orx::menus
