#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace testing_support
{

// Closes an editor that a plug-in instance loaded through the toolkit's hosting formats made, so
// that nothing queued for the editor's window embedding can run after the editor is gone.
//
// On Linux the toolkit (7.0.5) shows a hosted plug-in's window inside an XEmbedComponent of the
// editor. When the embedded window is moved or resized, that component queues a callback holding
// a plain pointer to itself; if the window changes late in an opening, the callback can still be
// queued when the host closes the editor, and it then runs on freed memory. So the editor is
// closed in two queued steps: the first detaches every embedded window, after which the
// components queue nothing more, and queues the second, which deletes the editor behind every
// callback queued before it. The toolkit runs queued messages in order until none is left,
// reading no window events in between, so no stray event can attach a window again between the
// two steps either.
//
// Returns once the editor is deleted, so the plug-in instance may go right after. Message thread.
struct EditorCloser
{
    void operator()(juce::AudioProcessorEditor* editor) const
    {
        bool deleted = false;
        juce::MessageManager::callAsync([editor, &deleted] {
            detachEmbeddedWindows(*editor);
            juce::MessageManager::callAsync([editor, &deleted] {
                delete editor;
                deleted = true;
            });
        });
        while (!deleted && juce::MessageManager::getInstance()->runDispatchLoopUntil(5))
        {
        }
    }

    static void detachEmbeddedWindows(juce::Component& component)
    {
        if (auto* embedding = dynamic_cast<juce::XEmbedComponent*>(&component))
            embedding->removeClient();
        for (auto* child : component.getChildren())
            detachEmbeddedWindows(*child);
    }
};

// An editor a host opened, closed as above when it goes.
using OpenedEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

} // namespace testing_support
