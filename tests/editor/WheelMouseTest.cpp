#include "EditorHarness.h"

#include <gtest/gtest.h>

namespace
{
using editor_testing::EditorHarness;

// The wheels are children of the panel once the front panel is built; here they only need a
// place on it: 160 high, so 120 units of travel cover the whole range.
class WheelMouseTest : public ::testing::Test
{
protected:
    orx::Wheel& place(orx::Wheel& wheel, int x)
    {
        if (wheel.getParentComponent() == nullptr)
            h.panel().addAndMakeVisible(wheel);
        wheel.setBounds(x, 880, 40, 160);
        wheel.toFront(false);
        wheel.onChange = [this](float v) { changes.push_back(v); };
        return wheel;
    }

    EditorHarness h;
    std::vector<float> changes;
};

TEST_F(WheelMouseTest, PitchWheelCoversMinusOneToOneAndSpringsBack)
{
    auto& wheel = place(h.panel().pitchWheel, 70);
    const juce::Point<float> start(20.f, 80.f);
    h.down(wheel, start);
    EXPECT_TRUE(wheel.dragging);
    EXPECT_TRUE(changes.empty()) << "a press alone changes nothing";

    struct Step
    {
        float y;
        float value;
    };
    // Half the travel (60 units) up reaches +1; the value holds at the ends.
    const Step steps[] = {{65.f, 0.25f}, {20.f, 1.f}, {0.f, 1.f}, {110.f, -0.5f}, {200.f, -1.f}};
    for (const auto& s : steps)
    {
        h.drag(wheel, {20.f, s.y});
        EXPECT_EQ(wheel.value, s.value) << s.y;
        EXPECT_EQ(changes.back(), s.value);
    }
    const auto during = changes.size();
    h.up(wheel, {20.f, 200.f});
    EXPECT_FALSE(wheel.dragging);
    EXPECT_EQ(wheel.value, 0.f);
    ASSERT_EQ(changes.size(), during + 1);
    EXPECT_EQ(changes.back(), 0.f);
}

TEST_F(WheelMouseTest, ModWheelCoversZeroToOneAndStaysWhereItIsLeft)
{
    auto& wheel = place(h.panel().modWheel, 120);
    h.down(wheel, {20.f, 100.f});
    h.drag(wheel, {20.f, 70.f});
    EXPECT_EQ(wheel.value, 0.25f);
    h.drag(wheel, {20.f, -100.f});
    EXPECT_EQ(wheel.value, 1.f);
    h.drag(wheel, {20.f, 10.f});
    EXPECT_EQ(wheel.value, 0.75f);
    const auto during = changes.size();
    h.up(wheel, {20.f, 10.f});
    EXPECT_EQ(wheel.value, 0.75f);
    EXPECT_EQ(changes.size(), during) << "release raises nothing";

    // The next drag starts from where it was left.
    h.down(wheel, {20.f, 50.f});
    h.drag(wheel, {20.f, 80.f});
    EXPECT_EQ(wheel.value, 0.5f);
    h.drag(wheel, {20.f, 500.f});
    EXPECT_EQ(wheel.value, 0.f);
    h.up(wheel, {20.f, 500.f});
    EXPECT_EQ(wheel.value, 0.f);
}

} // namespace
