#include "morvane/interface/widgets/effect_rows.hpp"

#include <gtest/gtest.h>

namespace morvane::ui::widgets {
namespace {

struct RangeCase {
    float minimum;
    float maximum;
    float step;
    float reset;
};

TEST(EffectParamRows, StepIsATwoHundredthOfTheRangeAndResetIsZeroInRange) {
    const RangeCase cases[] = {
        {0.0f, 1.0f, 0.005f, 0.0f}, {0.0f, 100.0f, 0.5f, 0.0f},
        {-1.0f, 1.0f, 0.01f, 0.0f}, {1.0f, 5.0f, 0.02f, 1.0f},      // zero below the range: its minimum
        {2.0f, 10.0f, 0.04f, 2.0f}, {-10.0f, -2.0f, 0.04f, -2.0f},  // zero above the range: its maximum
        {3.0f, 3.0f, 0.001f, 3.0f},                                 // an empty range still has a step
        {0.0f, 0.1f, 0.001f, 0.0f},                                 // a two-hundredth below the smallest step
        {5.0f, 1.0f, 0.001f, 5.0f},                                 // an inverted range: its minimum
    };
    for (const RangeCase& c : cases) {
        EXPECT_FLOAT_EQ(effect_param_step(c.minimum, c.maximum), c.step) << c.minimum << ".." << c.maximum;
        EXPECT_EQ(effect_param_reset(c.minimum, c.maximum), c.reset) << c.minimum << ".." << c.maximum;
    }
}

TEST(EffectParamRows, StepIsTheDoubleQuotientRoundedOnce) {
    // A range whose single-precision difference would lose digits: the
    // quotient comes from the double difference.
    const float minimum = -16777216.0f;
    const float maximum = 1.0f;
    const auto expected = static_cast<float>((1.0 + 16777216.0) / 200.0);
    EXPECT_EQ(effect_param_step(minimum, maximum), expected);
}

}  // namespace
}  // namespace morvane::ui::widgets
