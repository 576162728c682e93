// The effect and transition tables and parameter slots.

#include "morvane/compositor/registry.hpp"

#include <gtest/gtest.h>

namespace morvane::compositor {
namespace {

// A lookup that finds nothing must give nullopt and not 0, because 0 is itself a valid slot: the
// first parameter of an effect.
TEST(EffectParamIndex, GivesTheSlotOfEachNamedParameter) {
    struct Case {
        const char* effect;
        const char* param;
        std::optional<std::size_t> slot;
    };
    // The rows that expect nullopt cover three ways to miss: a known effect with a parameter it
    // lacks (mirror, amount), an effect that isn't in the table (swirl), and empty names.
    const Case cases[] = {
        {"gaussian_blur", "radius", 0},
        {"vignette", "amount", 0},
        {"sharpen", "amount", 0},
        {"pixelate", "size", 0},
        {"glitch", "amount", 0},
        {"glitch", "seed", 1},
        {"chromatic_aberration", "amount", 0},
        {"grain", "amount", 0},
        {"grain", "seed", 1},
        {"glow", "threshold", 0},
        {"glow", "intensity", 1},
        {"zoom_blur", "amount", 0},
        {"mirror", "mode", 0},
        {"mirror", "amount", std::nullopt},
        {"swirl", "amount", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effect_param_index(c.effect, c.param), c.slot) << c.effect << "." << c.param;
    }
}

TEST(Tables, HoldTenEffectsAndEightTransitionsInOrder) {
    const char* effects[] = {"gaussian_blur",        "vignette", "sharpen", "pixelate",  "glitch",
                             "chromatic_aberration", "grain",    "glow",    "zoom_blur", "mirror"};
    // Asserted, not just expected, because the loop below indexes ten rows and would read past the
    // end of a shorter table.
    ASSERT_EQ(effect_table().size(), 10u);
    std::size_t passes = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(effect_table()[i].name, effects[i]);
        passes += effect_table()[i].pass_programs.size();
    }
    // Eight effects of one pass and two of two passes: 8 + 2 * 2 = 12.
    EXPECT_EQ(passes, 12u);
    const char* transitions[] = {"crossfade",  "dip_to_black", "dip_to_white", "wipe_left",
                                 "wipe_right", "wipe_up",      "wipe_down",    "slide"};
    ASSERT_EQ(transition_table().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(transition_table()[i].name, transitions[i]);
        // The program name is the transition name behind a fixed prefix, so "slide" must map to
        // "transition_slide".
        EXPECT_EQ(transition_table()[i].program, std::string("transition_") + transitions[i]);
    }
}

}  // namespace
}  // namespace morvane::compositor
