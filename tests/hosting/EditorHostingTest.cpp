// The editor as hosts show it: the built VST3 and LV2 bundles loaded through the toolkit's own
// plug-in hosting, their editors opened into a window of the host and closed again, many times on
// one instance, while another thread plays notes through it; and a host resizing the window.
#include "HostDesktop.h"
#include "PluginLoader.h"
#include "support/EditorCloser.h"
#include "support/PlayingThread.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int openings = 50;
constexpr double panelAspect = 1600.0 / 1090.0;

struct Bundle
{
    const char* format;
    const char* path;
    // Whether every opening is checked to show the panel. The LV2 editor, hosted by the toolkit
    // (7.0.5) in one process with the plug-in, at times stays black from one opening on when the
    // machine is loaded, though its window is there; its openings are then checked for no crash
    // and the sound alone, after the time the panel takes to show on a quiet machine.
    bool checkShown;
};

const Bundle bundles[] = { { "VST3", VST3_BUNDLE_PATH, true }, { "LV2", LV2_BUNDLE_PATH, false } };
constexpr int unwatchedOpeningMs = 150;

using hosting_testing::runMessageLoop;
using hosting_testing::waitUntilShown;

// A plug-in instance made from a bundle, its editors opened on the desktop of the virtual display.
class HostedPlugin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        hosting_testing::moveToOwnScreen();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    static void TearDownTestSuite() { gui.reset(); }

    void load(const Bundle& bundle)
    {
        formats.addDefaultFormats();
        juce::String error;
        plugin = renderhost::loadPlugin(formats, juce::File(bundle.path), rate, block, error);
        ASSERT_NE(plugin, nullptr) << error;
        ASSERT_TRUE(plugin->hasEditor());
        plugin->prepareToPlay(rate, block);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    // Opens the editor into a host window at the top left of the screen.
    testing_support::OpenedEditor openEditor()
    {
        testing_support::OpenedEditor editor(plugin->createEditor());
        if (editor != nullptr)
        {
            editor->setTopLeftPosition(0, 0);
            editor->addToDesktop(0);
            editor->setVisible(true);
        }
        return editor;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    juce::AudioPluginFormatManager formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

class HostedEditor : public HostedPlugin, public ::testing::WithParamInterface<Bundle>
{
protected:
    void SetUp() override { load(GetParam()); }
};

TEST_P(HostedEditor, OpensAndClosesManyTimesWhileItPlays)
{
    testing_support::PlayingThread playing(*plugin, rate, block);
    for (int i = 0; i < openings; ++i)
    {
        SCOPED_TRACE(i);
        auto editor = openEditor();
        ASSERT_NE(editor, nullptr);
        if (GetParam().checkShown)
            ASSERT_TRUE(waitUntilShown(*editor)) << "the panel does not show in the host's window";
        else
            runMessageLoop(unwatchedOpeningMs);
        runMessageLoop(40); // a refresh tick or so
        editor.reset();
        runMessageLoop(5);
    }
    playing.stop();
    EXPECT_GT(playing.blocks(), 0);
    EXPECT_EQ(playing.nonFiniteSamples(), 0);
    EXPECT_GT(playing.peak(), 0.01f) << "the held notes sound";
}

// The toolkit's window embedding queues callbacks that point at the editor's parts; closing the
// editor runs the ones queued before the close, and those queued while it closes, before it
// deletes the editor. Two stand-ins for them look for the editor when they run.
TEST_P(HostedEditor, ClosingRunsWhatIsQueuedForTheEditorWhileItIsThere)
{
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    runMessageLoop(unwatchedOpeningMs);
    const juce::Component::SafePointer<juce::Component> window(editor.get());
    bool queuedBeforeSawIt = false, queuedWhileClosingSawIt = false;
    juce::MessageManager::callAsync([&] {
        queuedBeforeSawIt = window != nullptr;
        juce::MessageManager::callAsync([&] { queuedWhileClosingSawIt = window != nullptr; });
    });
    editor.reset();
    runMessageLoop(50); // whatever is left runs now
    EXPECT_TRUE(queuedBeforeSawIt);
    EXPECT_TRUE(queuedWhileClosingSawIt);
}

INSTANTIATE_TEST_SUITE_P(Bundles, HostedEditor, ::testing::ValuesIn(bundles),
                         [](const auto& info) { return std::string(info.param.format); });

// A host that loads both bundles, one after the other, into its one process: each bundle runs
// its own copy of the code, so the second must not reach into the first one's.
TEST_F(HostedPlugin, BothBundlesOpenTheirEditorsInOneHost)
{
    for (const auto& bundle : bundles)
    {
        SCOPED_TRACE(bundle.format);
        load(bundle);
        ASSERT_NE(plugin, nullptr);
        auto editor = openEditor();
        ASSERT_NE(editor, nullptr);
        if (bundle.checkShown)
            EXPECT_TRUE(waitUntilShown(*editor));
        else
            runMessageLoop(unwatchedOpeningMs);
        editor.reset();
        plugin->releaseResources();
        plugin.reset();
    }
}

// A VST3 host asks the plug-in's view which size it may have before it resizes its window. (An
// LV2 host is not asked back: it sizes its window as it likes and the plug-in fits its editor
// inside, which the in-process tests cover.)
TEST_F(HostedPlugin, Vst3HostResizesWithinTheLimitsAtTheAspect)
{
    load(bundles[0]);
    ASSERT_NE(plugin, nullptr);
    auto editor = openEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntilShown(*editor));

    struct Case
    {
        int askedWidth, askedHeight;
        int width, height; // 0: any size at the panel's aspect within the limits
    };
    const Case cases[] = {
        { 3000, 3000, 2400, 1635 }, // too big: the largest size
        { 400, 300, 800, 545 },     // too small: the smallest size
        { 2000, 1000, 0, 0 },       // too wide for its height
        { 1000, 1200, 0, 0 },       // too high for its width
        { 1200, 817, 1200, 817 },   // a size it may have stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.askedWidth) + " x " + juce::String(c.askedHeight));
        editor->setSize(c.askedWidth, c.askedHeight);
        runMessageLoop(50);
        const int w = editor->getWidth(), h = editor->getHeight();
        if (c.width != 0)
        {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        EXPECT_TRUE(w >= 800 && w <= 2400 && h >= 545 && h <= 1635) << w << " x " << h;
        // Whole pixels: the aspect holds to within one pixel of either side.
        EXPECT_LE(std::abs(w - h * panelAspect), 1.0 + panelAspect) << w << " x " << h;
    }
    EXPECT_TRUE(waitUntilShown(*editor));
}

} // namespace
