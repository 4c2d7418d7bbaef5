// Several instances of the built VST3 in one host, as a musician has them on several tracks, each
// with its editor open. The toolkit's own hosting (7.0.5) hands one run loop to the views of all
// its plug-ins, as Ardour does, and the plug-in's window events and timers run on that loop for as
// long as one of its views is attached. Removing one instance, with its editor open or closed
// before, must leave the others running: a click on the next-sound arrow of a remaining panel
// shows the next sound on its LCD, and the processor's tick tells the host of that change.
#include "HostDesktop.h"
#include "PluginLoader.h"
#include "editor/Layout.h"
#include "editor/Lcd.h"
#include "support/EditorCloser.h"
#include "support/ScreenGrab.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using hosting_testing::runMessageLoop;

constexpr double rate = 48000.0;
constexpr int block = 512;
// A click is taken within a tick or two on a quiet machine; a busy one may take seconds.
constexpr int takenWithinMs = 15000;

// Every panel at its smallest size, so that three fit side by side on the screen: the first
// instance's window at the top left, the second's beside it, a third's below them.
constexpr int panelWidth = 800, panelHeight = 545;
const juce::Point<int> windowPlaces[] = { { 0, 0 }, { 840, 0 }, { 0, 600 } };

// A panel's part on the screen, from its place in design units.
juce::Rectangle<int> onScreen(const juce::Component& window, juce::Rectangle<float> designArea)
{
    const float scale = static_cast<float>(window.getWidth()) / orx::L::designWidth;
    return (designArea * scale).toNearestInt() + window.getScreenPosition();
}

juce::Rectangle<int> lcdOnScreen(const juce::Component& window) { return onScreen(window, orx::L::lcd.toFloat()); }

// The middle of the LCD's right end, which steps to the next sound.
juce::Point<int> nextArrowOnScreen(const juce::Component& window)
{
    const auto lcd = orx::L::lcd.toFloat();
    return onScreen(window, lcd.withLeft(lcd.getRight() - orx::Lcd::stepZone).reduced(8.f)).getCentre();
}

// One instance on a track of the host: the plug-in, its editor while open, and whether the host
// heard of a change to the plug-in's state (which only the processor's tick tells it of).
struct Track : juce::AudioProcessorListener
{
    ~Track() override { remove(); }

    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            heardStateChange = true;
    }
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}

    void closeEditor() { editor.reset(); }

    // As a host removes a plug-in: its editor closed if open, then the instance deleted.
    void remove()
    {
        closeEditor();
        if (plugin == nullptr)
            return;
        plugin->removeListener(this);
        plugin->releaseResources();
        plugin.reset();
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    testing_support::OpenedEditor editor;
    std::atomic<bool> heardStateChange { false };
};

// What became of a click on a panel's next-sound arrow.
struct ClickOutcome
{
    bool lcdChanged = false;
    bool hostHeard = false;
};

ClickOutcome clickNextSound(Track& track)
{
    const auto lcd = lcdOnScreen(*track.editor);
    const auto before = testing_support::grabScreen(lcd);
    track.heardStateChange = false;
    ClickOutcome outcome;
    if (!hosting_testing::clickOnScreen(nextArrowOnScreen(*track.editor)))
        return outcome;
    for (int waited = 0; waited < takenWithinMs && !(outcome.lcdChanged && outcome.hostHeard); waited += 20)
    {
        runMessageLoop(20);
        outcome.hostHeard = track.heardStateChange;
        outcome.lcdChanged = outcome.lcdChanged || !testing_support::samePixels(testing_support::grabScreen(lcd), before);
    }
    return outcome;
}

struct Row
{
    const char* name;
    int removed;             // which of the two instances goes
    bool editorClosedFirst;  // its editor closed a while before the instance goes
    bool thirdOpenedAfter;   // a third instance loaded, and its editor opened, afterwards
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const Row rows[] = {
    { "FirstRemovedWithItsEditorOpen", 0, false, false },
    { "FirstEditorClosedThenFirstRemoved", 0, true, false },
    { "SecondRemovedInstead", 1, false, false },
    { "ThirdEditorOpenedAfterwards", 0, false, true },
};

class SeveralInstances : public ::testing::TestWithParam<Row>
{
protected:
    static void SetUpTestSuite()
    {
        hosting_testing::moveToOwnScreen();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }

    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override { formats.addDefaultFormats(); }

    void TearDown() override { tracks.clear(); }

    // Loads another instance and opens its editor at its place, at the panel's smallest size.
    Track* addTrack()
    {
        auto track = std::make_unique<Track>();
        juce::String error;
        track->plugin = renderhost::loadPlugin(formats, juce::File(VST3_BUNDLE_PATH), rate, block, error);
        if (track->plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        track->plugin->prepareToPlay(rate, block);
        track->plugin->addListener(track.get());
        track->editor.reset(track->plugin->createEditor());
        auto& editor = *track->editor;
        editor.setTopLeftPosition(windowPlaces[tracks.size()]);
        editor.addToDesktop(0);
        editor.setVisible(true);
        // The host asks the view for the size once the window is on the screen.
        editor.setSize(panelWidth, panelHeight);
        runMessageLoop(50);
        EXPECT_EQ(editor.getWidth(), panelWidth);
        EXPECT_TRUE(hosting_testing::waitUntilShown(editor)) << "the panel does not show in the host's window";
        tracks.push_back(std::move(track));
        return tracks.back().get();
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    juce::AudioPluginFormatManager formats;
    std::vector<std::unique_ptr<Track>> tracks;
};

TEST_P(SeveralInstances, TheOthersKeepRunningWhenOneIsRemoved)
{
    const auto& row = GetParam();
    for (int i = 0; i < 2; ++i)
        ASSERT_NE(addTrack(), nullptr);

    // Both panels take a click while both instances are there: the clicks reach them.
    for (auto& track : tracks)
    {
        const auto outcome = clickNextSound(*track);
        ASSERT_TRUE(outcome.lcdChanged && outcome.hostHeard) << "a click on a panel is not taken before any removal";
    }

    auto& removed = *tracks[static_cast<size_t>(row.removed)];
    if (row.editorClosedFirst)
    {
        removed.closeEditor();
        runMessageLoop(300);
    }
    removed.remove();
    if (row.thirdOpenedAfter)
        ASSERT_NE(addTrack(), nullptr);

    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (tracks[i]->plugin == nullptr)
            continue;
        SCOPED_TRACE("instance " + std::to_string(i + 1));
        const auto outcome = clickNextSound(*tracks[i]);
        EXPECT_TRUE(outcome.lcdChanged) << "the LCD does not show the next sound: the panel no longer repaints";
        EXPECT_TRUE(outcome.hostHeard) << "the host is not told of the change: the processor's tick no longer runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Removals, SeveralInstances, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
