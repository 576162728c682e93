/*
 * Checks the effect registry and the effect instances built on it. The registry tests pin down
 * ids, labels, defaults and ranges. The instance tests follow a parameter through its life: it
 * samples as the registry default until a value is stored in params, becomes a constant or a
 * keyframe list through the indexed setters, and turns constant again when its last keyframe goes.
 * Errors are compared by full message text, and a failed set must leave the instance as it was.
 */
#include "morvane/models/effects.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace morvane::models;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN compares false with both bounds, so a test written as value < min || value > max would let
// it through. The radius and amount cases below expect a range error.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Folds success and failure into one string, so a case table needs a single expected column.
std::string error_text(const std::expected<void, ModelError>& result) {
    return result ? std::string("ok") : result.error().message();
}

}  // namespace

// Restates the registry by hand, so a changed default, range or parameter order fails here. Order
// matters because the setters address parameters by index.
TEST(EffectRegistry, TableReadsBack) {
    struct Param {
        const char* id;
        const char* label;
        float default_value, min, max;
    };
    struct Entry {
        const char* id;
        const char* name;
        std::vector<Param> params;
    };
    const Entry table[] = {
        {"gaussian_blur", "Gaussian Blur", {{"radius", "Radius", 4, 0, 64}}},
        {"vignette", "Vignette", {{"amount", "Amount", 0.6f, 0, 1}}},
        {"sharpen", "Sharpen", {{"amount", "Amount", 0.5f, 0, 3}}},
        {"pixelate", "Pixelate", {{"size", "Cell Size", 8, 1, 256}}},
        {"glitch", "Glitch", {{"amount", "Amount", 0.5f, 0, 1}, {"seed", "Seed", 0, 0, 1000}}},
        {"chromatic_aberration", "Chromatic Aberration", {{"amount", "Amount", 0.4f, 0, 1}}},
        {"grain", "Film Grain", {{"amount", "Amount", 0.3f, 0, 1}, {"seed", "Seed", 0, 0, 1000}}},
        {"glow", "Glow", {{"threshold", "Threshold", 0.7f, 0, 1}, {"intensity", "Intensity", 0.8f, 0, 4}}},
        {"zoom_blur", "Zoom Blur", {{"amount", "Amount", 0.5f, 0, 1}}},
        {"mirror", "Mirror", {{"mode", "Mode", 0, 0, 3}}},
    };
    for (const Entry& e : table) {
        const EffectSpec* spec = effect_spec(e.id);
        // Stops the test on a missing id, since the lines below dereference spec.
        ASSERT_NE(spec, nullptr) << e.id;
        EXPECT_EQ(spec->id, e.id);
        EXPECT_EQ(spec->name, e.name);
        ASSERT_EQ(spec->params.size(), e.params.size()) << e.id;
        for (std::size_t i = 0; i < e.params.size(); ++i) {
            const EffectParamSpec& p = spec->params[i];
            EXPECT_EQ(p.id, e.params[i].id);
            EXPECT_EQ(p.label, e.params[i].label);
            EXPECT_EQ(p.default_value, e.params[i].default_value) << e.id;
            EXPECT_EQ(p.min, e.params[i].min);
            EXPECT_EQ(p.max, e.params[i].max);
            // Turns an id back into its index, the number that set_param_constant and the keyframe
            // methods take.
            EXPECT_EQ(spec->param_index(p.id), i);
        }
        EXPECT_EQ(effect_spec(e.id), spec) << "lookups return the registry entry itself";
    }
}

TEST(EffectRegistry, LookupIsExact) {
    EXPECT_EQ(effect_spec("glow")->name, "Glow");
    // There is no case folding, trimming or swapping of - for _, and an empty id is an ordinary
    // miss.
    for (const char* id : {"Glow", "glow ", "", "sepia", "gaussian-blur"}) EXPECT_EQ(effect_spec(id), nullptr) << id;
    // Success holds the very pointer effect_spec returns, while an unknown id gives an error
    // instead of null. Building the instance with a bad id does not fail by itself.
    EXPECT_EQ(EffectInstance("glow").spec().value(), effect_spec("glow"));
    EXPECT_EQ(EffectInstance("Glow").spec().error().message(), "invalid parameter: unknown effect 'Glow'");
}

TEST(EffectInstance, SampleParam) {
    const EffectInstance blur("gaussian_blur");
    EXPECT_EQ(blur.sample_param("radius", 0), 4.0f);
    // Other effects have an amount but this one does not, so the answer is nullopt, not a zero
    // that could pass for a value.
    EXPECT_EQ(blur.sample_param("amount", 0), std::nullopt);
    EXPECT_EQ(EffectInstance("sepia").sample_param("amount", 0), std::nullopt);

    EffectInstance glow("glow");
    ASSERT_TRUE(glow.set_param_keyframe(1, 0, Easing::linear(), 0.0f));
    ASSERT_TRUE(glow.set_param_keyframe(1, 10, Easing::linear(), 2.0f));
    // Tick 5 is halfway between 0 and 10 and the easing is linear: 0 + (2 - 0) * 0.5 = 1.
    EXPECT_EQ(glow.sample_param("intensity", 5), 1.0f);
    EXPECT_EQ(glow.sample_param("threshold", 5), 0.7f);
}

// Both bounds are inclusive: radius accepts 0 and 64 but not -0.5 or 64.5. Mirror's mode accepts
// fractions too, as 2.5 lies within 0..3. The effect id and the index must also be known before a
// value is stored.
TEST(EffectInstance, SetParamConstant) {
    struct Case {
        const char* effect;
        std::size_t index;
        float value;
        const char* expected;
    };
    const Case cases[] = {
        {"gaussian_blur", 0, 64.0f, "ok"},
        {"gaussian_blur", 0, 0.0f, "ok"},
        {"gaussian_blur", 0, 64.5f, "invalid parameter: radius = 64.5 out of range [0, 64]"},
        {"gaussian_blur", 0, -0.5f, "invalid parameter: radius = -0.5 out of range [0, 64]"},
        {"gaussian_blur", 1, 1.0f, "invalid parameter: effect 'gaussian_blur' has no parameter at index 1"},
        {"gaussian_blur", 0, kInf, "invalid parameter: radius = inf out of range [0, 64]"},
        {"gaussian_blur", 0, kNaN, "invalid parameter: radius = NaN out of range [0, 64]"},
        {"pixelate", 0, 0.5f, "invalid parameter: size = 0.5 out of range [1, 256]"},
        {"glow", 1, 4.0f, "ok"},
        {"glow", 2, 1.0f, "invalid parameter: effect 'glow' has no parameter at index 2"},
        {"mirror", 0, 2.5f, "ok"},
        {"sepia", 0, 1.0f, "invalid parameter: unknown effect 'sepia'"},
    };
    for (const Case& c : cases) {
        EffectInstance instance(c.effect);
        const std::string result = error_text(instance.set_param_constant(c.index, c.value));
        EXPECT_EQ(result, c.expected);
        // Even a stored default would count as a change after a failure, so params must stay
        // empty. On success tick 3 is arbitrary, because a constant ignores time.
        if (result != "ok")
            EXPECT_TRUE(instance.params.empty()) << "a failure changes nothing";
        else
            EXPECT_EQ(instance.sample_param(instance.spec().value()->params[c.index].id, 3), c.value);
    }
}

TEST(EffectInstance, SetConstantReplacesKeyframes) {
    EffectInstance vignette("vignette");
    ASSERT_TRUE(vignette.set_param_keyframe(0, 0, Easing::ease_in(), 0.2f));
    ASSERT_TRUE(vignette.set_param_keyframe(0, 24, Easing::linear(), 0.9f));
    ASSERT_TRUE(vignette.set_param_constant(0, 0.5f));
    // Comparing with a plain constant proves that the keyframes are gone, not just that the
    // parameter happens to sample as 0.5.
    EXPECT_EQ(vignette.params.at("amount"), ScalarParam(0.5f));
}

TEST(EffectInstance, SetParamKeyframe) {
    EffectInstance grain("grain");
    ASSERT_TRUE(grain.set_param_keyframe(1, 12, Easing::ease_out(), 500.0f));
    // The default is replaced by the keyframe: one keyframe, its value everywhere.
    EXPECT_EQ(grain.params.at("seed"), ScalarParam::keyframed({{12, 500.0f, Easing::ease_out()}}));
    for (double t : {-10.0, 12.0, 1e6}) EXPECT_EQ(grain.sample_param("seed", t), 500.0f);

    struct Case {
        float value;
        Easing easing;
        const char* expected;
    };
    const Case cases[] = {
        // The value is checked before the easing.
        {1.5f, Easing::bezier(2, 0, 0, kNaN), "invalid parameter: amount = 1.5 out of range [0, 1]"},
        {0.5f, Easing::bezier(2, 0, 0, kNaN), "invalid parameter: bezier easing has non-finite control point"},
        {0.5f, Easing::bezier(0, 0, 1.5f, 1), "invalid parameter: bezier easing x control points must be in 0..=1"},
    };
    for (const Case& c : cases) {
        // By now grain has a seed keyframe and no amount, so comparing the whole instance catches
        // both a damaged seed and a half-made amount.
        const EffectInstance before = grain;
        EXPECT_EQ(error_text(grain.set_param_keyframe(0, 5, c.easing, c.value)), c.expected);
        EXPECT_EQ(grain, before);
    }
    EXPECT_EQ(error_text(grain.set_param_keyframe(2, 5, Easing::linear(), 0.5f)),
              "invalid parameter: effect 'grain' has no parameter at index 2");
    EXPECT_EQ(error_text(EffectInstance("nope").set_param_keyframe(0, 5, Easing::linear(), 0.5f)),
              "invalid parameter: unknown effect 'nope'");
}

TEST(EffectInstance, RemoveParamKeyframe) {
    EffectInstance glow("glow");
    EXPECT_EQ(error_text(glow.remove_param_keyframe(1, 48)),
              "invalid parameter: no keyframe at tick 48 on glow.intensity");
    ASSERT_TRUE(glow.set_param_constant(1, 2.0f));
    EXPECT_EQ(error_text(glow.remove_param_keyframe(1, 48)),
              "invalid parameter: no keyframe at tick 48 on glow.intensity");
    // The new key replaces the constant 2, which leaves 48 as the sole keyframe.
    ASSERT_TRUE(glow.set_param_keyframe(1, 48, Easing::linear(), 1.5f));
    EXPECT_EQ(error_text(glow.remove_param_keyframe(1, 47)),
              "invalid parameter: no keyframe at tick 47 on glow.intensity");
    EXPECT_EQ(error_text(glow.remove_param_keyframe(1, -3)),
              "invalid parameter: no keyframe at tick -3 on glow.intensity");
    EXPECT_EQ(error_text(glow.remove_param_keyframe(1, 48)), "ok");
    // Removing the last keyframe freezes the parameter at that key's value. It does not return to
    // the earlier constant 2 or to the default 0.8.
    EXPECT_EQ(glow.params.at("intensity"), ScalarParam(1.5f));
    EXPECT_EQ(error_text(glow.remove_param_keyframe(5, 48)),
              "invalid parameter: effect 'glow' has no parameter at index 5");
}

TEST(EffectInstance, Validate) {
    struct Case {
        EffectInstance instance;
        const char* expected;
    };
    // Filling params through the constructor skips the setters' checks, so validate() has to find
    // an unknown parameter id, a bad value on a later keyframe, an empty list or a repeated tick.
    // Having no stored parameters is valid if the effect id is known.
    const Case cases[] = {
        {EffectInstance("mirror"), "ok"},
        {EffectInstance("sepia"), "invalid parameter: unknown effect 'sepia'"},
        {EffectInstance("vignette", {{"radius", ScalarParam(3.0f)}}),
         "invalid parameter: effect 'vignette' has no parameter 'radius'"},
        {EffectInstance("vignette", {{"amount", ScalarParam::keyframed({{0, 0.2f, {}}, {10, 1.5f, {}}})}}),
         "invalid parameter: amount = 1.5 out of range [0, 1]"},
        {EffectInstance("vignette", {{"amount", ScalarParam(kNaN)}}),
         "invalid parameter: amount = NaN out of range [0, 1]"},
        {EffectInstance("vignette", {{"amount", ScalarParam::keyframed({})}}),
         "invalid parameter: keyframed param with no keyframes"},
        {EffectInstance("vignette", {{"amount", ScalarParam::keyframed({{5, 0.2f, {}}, {5, 0.3f, {}}})}}),
         "invalid parameter: keyframes must be strictly sorted by tick"},
        {EffectInstance("glow", {{"threshold", ScalarParam(0.1f)},
                                 {"intensity", ScalarParam::keyframed({{0, 0.0f, {}}, {9, 4.0f, {}}})}}),
         "ok"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.instance.validate()), c.expected) << c.instance.effect_id;
}
