#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <string>

namespace
{

// An arpeggiated sound with a tempo-synced delay, played at a tempo other than the processor's
// own 120 BPM: a host that failed to pass its tempo or beat position, or the chosen program,
// would change the render.
constexpr const char* program = "Glass Pluck";
constexpr const char* tempo = "100";
constexpr int renderTimeoutMs = 120000;

// The bundles and the in-process processor, each rendered once for the whole suite.
struct Source
{
    const char* name;
    juce::StringArray args;
};

const Source sources[] = {
    { "direct", { "--direct" } },
    { "VST3", { "--plugin", VST3_BUNDLE_PATH } },
    { "LV2", { "--plugin", LV2_BUNDLE_PATH } },
};

struct Render
{
    bool ok = false;
    juce::String log;
    juce::AudioBuffer<float> audio;
};

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

Render renderWith(const Source& source, const juce::File& folder)
{
    const auto wav = folder.getChildFile(juce::String(source.name) + ".wav");
    juce::StringArray command { RENDERHOST_PATH };
    command.addArray(source.args);
    command.addArray({ "--midi", PHRASE_MIDI_PATH, "--out", wav.getFullPathName(), "--program", program, "--tempo",
                       tempo, "--rate", "48000", "--block", "512", "--tail", "1" });

    Render render;
    juce::ChildProcess child;
    if (!child.start(command))
    {
        render.log = "could not start " + command.joinIntoString(" ");
        return render;
    }
    render.log = child.readAllProcessOutput();
    const bool finished = child.waitForProcessToFinish(renderTimeoutMs);
    render.ok = finished && child.getExitCode() == 0;
    if (render.ok)
        render.audio = readWav(wav);
    return render;
}

class HostedRender : public ::testing::TestWithParam<std::pair<int, int>>
{
protected:
    static void SetUpTestSuite()
    {
        folder = std::make_unique<juce::TemporaryFile>();
        folder->getFile().createDirectory();
        for (const auto& source : sources)
            renders[source.name] = renderWith(source, folder->getFile());
    }

    static void TearDownTestSuite()
    {
        renders.clear();
        folder->getFile().deleteRecursively();
        folder.reset();
    }

    static const Render& rendered(const Source& source) { return renders.at(source.name); }

    static inline std::unique_ptr<juce::TemporaryFile> folder;
    static inline std::map<std::string, Render> renders;
};

TEST_F(HostedRender, EverySourceRendersThePhrase)
{
    // The last note ends at beat 3.75, 2.25 s at 100 BPM; then a second of tail, in stereo.
    constexpr int expectedSamples = 48000 * 225 / 100 + 48000;
    for (const auto& source : sources)
    {
        SCOPED_TRACE(source.name);
        const auto& render = rendered(source);
        ASSERT_TRUE(render.ok) << render.log;
        EXPECT_EQ(render.audio.getNumChannels(), 2);
        EXPECT_EQ(render.audio.getNumSamples(), expectedSamples);
        EXPECT_GT(render.audio.getMagnitude(0, render.audio.getNumSamples()), 0.05f);
    }
}

// The same code renders the same events in the same blocks whichever way it is hosted, and the
// WAV keeps 32-bit floats: the renders must agree sample for sample.
TEST_P(HostedRender, RendersAgreeExactly)
{
    const auto& [first, second] = GetParam();
    const auto& a = rendered(sources[first]);
    const auto& b = rendered(sources[second]);
    ASSERT_TRUE(a.ok && b.ok) << a.log << b.log;
    ASSERT_EQ(a.audio.getNumChannels(), b.audio.getNumChannels());
    ASSERT_EQ(a.audio.getNumSamples(), b.audio.getNumSamples());
    for (int ch = 0; ch < a.audio.getNumChannels(); ++ch)
        for (int i = 0; i < a.audio.getNumSamples(); ++i)
            ASSERT_EQ(a.audio.getSample(ch, i), b.audio.getSample(ch, i)) << "channel " << ch << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P(SourcePairs, HostedRender,
                         ::testing::Values(std::pair { 0, 1 }, std::pair { 0, 2 }, std::pair { 1, 2 }),
                         [](const auto& info) {
                             return std::string(sources[info.param.first].name) + "_vs_"
                                    + sources[info.param.second].name;
                         });

} // namespace
