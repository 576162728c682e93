/*
 * Tests the clip model in memory: the validation rules of transforms and crops, edits to single
 * properties of an AnimatedTransform, sampling, and the defaults and cloning of a Clip. Errors are
 * compared by their full display text through outcome, so the rule that fires first is part of
 * each expectation. One table of property edits, kSetParamCases, is run through both
 * set_param_constant and set_param_keyframe, and sampled reads the stored value back. JSON comes
 * in at one point, to show that an edited transform keeps its curves after being saved and read.
 */
#include "morvane/models/clip.hpp"
#include "morvane/models/clip_json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace morvane::models;

namespace {

// Ordered comparisons with NaN are false, so a range test such as "scale <= 0" would let it
// through. This is why the validators need a separate rule for non-finite values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Positive infinity is greater than zero and would satisfy "scale must be positive" by itself, so
// it too depends on the non-finite rule.
constexpr float kInf = std::numeric_limits<float>::infinity();

// "" for success, else the full display text of the error.
std::string outcome(const std::expected<void, ModelError>& r) { return r ? "" : r.error().message(); }

// ---------------------------------------------------------------- validators

struct TransformCase {
    const char* name;
    ClipTransform value;
    const char* error;  // display text, "" for valid
};

// Lets a table row build its transform in a single expression and name just the fields that differ
// from the default.
ClipTransform with(auto&& change) {
    ClipTransform t;
    change(t);
    return t;
}

// The order is: a non-finite value in any field, then scale, then opacity. Rows with two faults
// pin this down, such as a NaN position with scale 0, which reports the NaN. Position and rotation
// have no range, so 720 degrees and a position of 1e6 pass.
TEST(ClipTransformValidate, FirstFailingRuleInOrder) {
    const TransformCase cases[] = {
        {"default", {}, ""},
        {"scale zero", with([](auto& t) { t.scale = 0.0f; }), "invalid transform: scale must be positive"},
        {"scale negative", with([](auto& t) { t.scale = -1.0f; }), "invalid transform: scale must be positive"},
        {"tiny scale, full opacity", with([](auto& t) {
             // Scale has no minimum beyond being above zero, and opacity 1.0 belongs to the
             // allowed range.
             t.scale = 0.001f;
             t.opacity = 1.0f;
         }),
         ""},
        {"rotation 720", with([](auto& t) { t.rotation = 720.0f; }), ""},
        {"far position", with([](auto& t) {
             t.position = {-40.0f, 1e6f};
         }),
         ""},
        {"opacity 0", with([](auto& t) { t.opacity = 0.0f; }), ""},
        {"opacity above 1", with([](auto& t) { t.opacity = 1.0001f; }), "invalid transform: opacity must be in 0..=1"},
        {"opacity below 0", with([](auto& t) { t.opacity = -0.1f; }), "invalid transform: opacity must be in 0..=1"},
        // Non-finite values are reported before the range rules, whichever field holds them.
        {"NaN position y, bad scale", with([](auto& t) {
             t.position.y = kNaN;
             t.scale = 0.0f;
         }),
         "invalid transform: non-finite component"},
        {"infinite anchor", with([](auto& t) { t.anchor_point.x = kInf; }), "invalid transform: non-finite component"},
        {"NaN scale", with([](auto& t) { t.scale = kNaN; }), "invalid transform: non-finite component"},
        {"infinite rotation", with([](auto& t) { t.rotation = -kInf; }), "invalid transform: non-finite component"},
        {"NaN opacity", with([](auto& t) { t.opacity = kNaN; }), "invalid transform: non-finite component"},
        {"scale and opacity bad", with([](auto& t) {
             t.scale = 0.0f;
             t.opacity = 2.0f;
         }),
         "invalid transform: scale must be positive"},
    };
    for (const auto& c : cases) {
        const auto r = c.value.validate();
        EXPECT_EQ(outcome(r), c.error) << c.name;
        // error() may be called only when the result holds an error, so valid rows skip the check
        // of the kind.
        if (!r) {
            EXPECT_EQ(r.error().kind(), ModelError::Kind::InvalidTransform) << c.name;
        }
    }
}

// The order is: non-finite values, then the minimum size of 0.01 per axis, then the frame. For x
// 0.6 and w 0.5 the right edge is at 1.1, outside the frame, while 0.25 + 0.75 is exactly 1 and
// passes. A crop at x 2 with no width breaks two rules and reports the size.
TEST(CropRectValidate, FirstFailingRuleInOrder) {
    const struct {
        CropRect crop;
        const char* error;
    } cases[] = {
        {{0.0f, 0.0f, 1.0f, 1.0f}, ""},
        {{0.5f, 0.5f, 0.5f, 0.5f}, ""},
        {{0.25f, 0.0f, 0.75f, 1.0f}, ""},  // touches the right edge exactly
        {{0.6f, 0.0f, 0.5f, 1.0f}, "invalid parameter: crop: kept region must lie inside the frame"},
        {{0.0f, 0.6f, 1.0f, 0.5f}, "invalid parameter: crop: kept region must lie inside the frame"},
        {{-0.01f, 0.0f, 0.5f, 0.5f}, "invalid parameter: crop: kept region must lie inside the frame"},
        {{0.0f, -0.01f, 0.5f, 0.5f}, "invalid parameter: crop: kept region must lie inside the frame"},
        {{0.0f, 0.0f, 0.009f, 1.0f}, "invalid parameter: crop: kept region must be at least 0.01 per axis"},
        {{0.0f, 0.0f, 1.0f, 0.009f}, "invalid parameter: crop: kept region must be at least 0.01 per axis"},
        {{0.0f, 0.0f, 0.01f, 0.01f}, ""},
        // The minimum comes before the frame rule, and non-finite before both.
        {{2.0f, 0.0f, 0.0f, 1.0f}, "invalid parameter: crop: kept region must be at least 0.01 per axis"},
        {{kNaN, 0.0f, 0.0f, 1.0f}, "invalid parameter: crop: non-finite component"},
        {{0.0f, kNaN, 1.0f, 1.0f}, "invalid parameter: crop: non-finite component"},
        {{0.0f, 0.0f, kInf, 1.0f}, "invalid parameter: crop: non-finite component"},
        {{0.0f, 0.0f, 1.0f, kNaN}, "invalid parameter: crop: non-finite component"},
    };
    for (const auto& c : cases) {
        const auto r = c.crop.validate();
        // The rows have no names, so the four components are printed to identify a failing one.
        EXPECT_EQ(outcome(r), c.error) << c.crop.x << " " << c.crop.y << " " << c.crop.w << " " << c.crop.h;
        if (!r) {
            EXPECT_EQ(r.error().kind(), ModelError::Kind::InvalidParameter);
        }
    }
}

// ---------------------------------------------------------------- properties

TEST(ClipParamTest, DebugForms) {
    EXPECT_EQ(debug(ClipParam::Position), "Position");
    EXPECT_EQ(debug(ClipParam::AnchorPoint), "AnchorPoint");
    EXPECT_EQ(debug(ClipParam::Scale), "Scale");
    EXPECT_EQ(debug(ClipParam::Rotation), "Rotation");
    EXPECT_EQ(debug(ClipParam::Opacity), "Opacity");
    EXPECT_EQ(debug(ClipParam::Speed), "Speed");
    EXPECT_EQ(debug(ClipParam::Volume), "Volume");
    EXPECT_EQ(debug(ClipParam::effect_param(0, 1)), "Effect { effect: 0, param: 1 }");
    // 4000000000 fits an unsigned 32-bit integer but not a signed one, so an index that passed
    // through a signed type would print differently.
    EXPECT_EQ(debug(ClipParam::effect_param(12, 4000000000u)), "Effect { effect: 12, param: 4000000000 }");
    EXPECT_EQ(ClipParam::effect_param(1, 2), ClipParam::effect_param(1, 2));
    // The same two numbers in swapped roles must differ, so equality has to look at the effect and
    // the parameter separately.
    EXPECT_NE(ClipParam::effect_param(1, 2), ClipParam::effect_param(2, 1));
    EXPECT_NE(ClipParam::Scale, ClipParam::Rotation);
}

// Shared by the constant and the keyframe test, so each expected error must hold for both setters.
struct SetParamCase {
    const char* name;
    ClipParam property;
    ParamValue value;
    const char* error;  // "" for success
};

// The rows fix the order of checks: first whether the property belongs to the transform, then the
// kind of value, then its range. Volume with a NaN vec2 therefore reports the property and not the
// NaN. An infinite anchor has its own wording, "non-finite anchor", where the other properties say
// "non-finite component".
const SetParamCase kSetParamCases[] = {
    {"position vec2", ClipParam::Position, ParamValue::vec2(0.25f, -0.5f), ""},
    {"position scalar", ClipParam::Position, ParamValue::scalar(1.0f),
     "invalid parameter: expected a vec2 value, got a scalar"},
    {"position NaN", ClipParam::Position, ParamValue::vec2(kNaN, 0.0f), "invalid transform: non-finite component"},
    {"anchor vec2", ClipParam::AnchorPoint, ParamValue::vec2(0.0f, 1.0f), ""},
    {"anchor scalar", ClipParam::AnchorPoint, ParamValue::scalar(0.5f),
     "invalid parameter: expected a vec2 value, got a scalar"},
    {"anchor infinite", ClipParam::AnchorPoint, ParamValue::vec2(0.5f, kInf), "invalid transform: non-finite anchor"},
    {"scale", ClipParam::Scale, ParamValue::scalar(2.0f), ""},
    {"scale vec2", ClipParam::Scale, ParamValue::vec2(1.0f, 1.0f),
     "invalid parameter: expected a scalar value, got a vec2"},
    {"scale NaN", ClipParam::Scale, ParamValue::scalar(kNaN), "invalid transform: non-finite component"},
    {"scale zero", ClipParam::Scale, ParamValue::scalar(0.0f), "invalid transform: scale must be positive"},
    {"rotation", ClipParam::Rotation, ParamValue::scalar(-1080.0f), ""},
    {"rotation vec2", ClipParam::Rotation, ParamValue::vec2(0.0f, 0.0f),
     "invalid parameter: expected a scalar value, got a vec2"},
    {"rotation infinite", ClipParam::Rotation, ParamValue::scalar(kInf), "invalid transform: non-finite component"},
    {"opacity", ClipParam::Opacity, ParamValue::scalar(0.0f), ""},
    {"opacity high", ClipParam::Opacity, ParamValue::scalar(1.5f), "invalid transform: opacity must be in 0..=1"},
    {"opacity NaN", ClipParam::Opacity, ParamValue::scalar(kNaN), "invalid transform: non-finite component"},
    {"speed", ClipParam::Speed, ParamValue::scalar(2.0f),
     "invalid parameter: parameter is not a clip transform property"},
    {"volume", ClipParam::Volume, ParamValue::scalar(1.0f),
     "invalid parameter: parameter is not a clip transform property"},
    {"volume vec2", ClipParam::Volume, ParamValue::vec2(kNaN, kNaN),
     "invalid parameter: parameter is not a clip transform property"},
    {"effect", ClipParam::effect_param(0, 0), ParamValue::scalar(1.0f),
     "invalid parameter: parameter is not a clip transform property"},
};

// The sampled property that `property` names, as a ParamValue.
ParamValue sampled(const AnimatedTransform& t, ClipParam property, std::int64_t tick) {
    // Samples the whole transform and picks one part of it. Any kind not listed falls through to
    // opacity, including Speed, Volume and effect parameters, so this may be called only for a
    // transform property. The tests keep to that by calling it after a setter has succeeded.
    const ClipTransform s = t.sample(tick);
    switch (property.kind) {
        case ClipParam::Kind::Position: return ParamValue::vec2(s.position);
        case ClipParam::Kind::AnchorPoint: return ParamValue::vec2(s.anchor_point);
        case ClipParam::Kind::Scale: return ParamValue::scalar(s.scale);
        case ClipParam::Kind::Rotation: return ParamValue::scalar(s.rotation);
        default: return ParamValue::scalar(s.opacity);
    }
}

TEST(AnimatedTransformTest, SetParamConstantChecksKindAndRange) {
    for (const auto& c : kSetParamCases) {
        AnimatedTransform t;
        // Scale starts as a curve from 1 to 3, so a constant set on scale has keyframes to
        // discard, and a constant set on another property has a curve it must leave alone.
        t.scale.set_keyframe(0, 1.0f, Easing::linear());
        t.scale.set_keyframe(10, 3.0f, Easing::linear());
        // Taken after the keyframes are added, so the comparison after a refused change covers
        // them too.
        const AnimatedTransform before = t;
        const auto r = t.set_param_constant(c.property, c.value);
        EXPECT_EQ(outcome(r), c.error) << c.name;
        if (r) {
            // Halfway along the old curve, at tick 5, scale is already 2.0, the same value the
            // "scale" row sets. For that row it is the is_keyframed check below that shows the
            // curve is gone.
            EXPECT_EQ(sampled(t, c.property, 5), c.value) << c.name;
            // A constant replaces the keyframes of that property only.
            if (c.property == ClipParam::Scale)
                EXPECT_FALSE(t.scale.is_keyframed());
            else
                EXPECT_EQ(t.scale, before.scale) << c.name;
        } else {
            // A refused value must leave the transform exactly as it was, keyframes included.
            EXPECT_EQ(t, before) << c.name;
        }
    }
}

TEST(AnimatedTransformTest, SetParamKeyframeChecksKindAndRange) {
    for (const auto& c : kSetParamCases) {
        AnimatedTransform t;
        const AnimatedTransform before = t;
        const auto r = t.set_param_keyframe(c.property, 30, c.value, Easing::ease_in());
        EXPECT_EQ(outcome(r), c.error) << c.name;
        if (!r) {
            // The setter must check before it converts: a refused keyframe may not leave a
            // constant turned into a curve.
            EXPECT_EQ(t, before) << c.name;
            continue;
        }
        // A constant becomes a curve with this single keyframe; its old value is gone.
        EXPECT_EQ(sampled(t, c.property, 0), c.value) << c.name;
        // Ticks 0 and 100 lie on either side of the single keyframe at 30, and its value is held
        // in both directions.
        EXPECT_EQ(sampled(t, c.property, 100), c.value) << c.name;
    }
}

// Keyframes are added at 20, then 0, then 20 again. The list must come out sorted by tick with two
// entries, the third call having replaced both the value and the easing of the first.
TEST(AnimatedTransformTest, SetParamKeyframeInsertsInOrderAndReplaces) {
    AnimatedTransform t;
    ASSERT_TRUE(t.set_param_keyframe(ClipParam::Opacity, 20, ParamValue::scalar(0.0f), Easing::linear()));
    ASSERT_TRUE(t.set_param_keyframe(ClipParam::Opacity, 0, ParamValue::scalar(1.0f), Easing::ease_out()));
    ASSERT_TRUE(t.set_param_keyframe(ClipParam::Opacity, 20, ParamValue::scalar(0.5f), Easing::ease_in()));
    const auto* k = t.opacity.keyframes();
    // keyframes() gives null when the parameter is a constant, so the test must stop here before
    // the pointer is used.
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->size(), 2u);
    EXPECT_EQ((*k)[0], (Keyframe<float>{0, 1.0f, Easing::ease_out()}));
    EXPECT_EQ((*k)[1], (Keyframe<float>{20, 0.5f, Easing::ease_in()}));
}

TEST(AnimatedTransformTest, SetParamKeyframeChecksEasingFirst) {
    AnimatedTransform t;
    const AnimatedTransform before = t;
    const Easing bad = Easing::bezier(0.2f, kNaN, 0.8f, 1.0f);
    // Taken from the easing's own validation, so the test does not repeat the wording. It relies
    // on the NaN control value being refused, as there would otherwise be no error to read.
    const std::string easing_error = bad.validate().error().message();
    // The easing's own error, before the value or even the property is looked at.
    for (const ClipParam property : {ClipParam::Scale, ClipParam::Volume}) {
        // Scale does not accept a vec2 and Volume is not a transform property, so each would
        // produce another message if the easing were not checked first.
        const auto r = t.set_param_keyframe(property, 0, ParamValue::vec2(1.0f, 1.0f), bad);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), easing_error);
    }
    EXPECT_EQ(t, before);
}

// Removal fails in the same way for a tick without a keyframe and for a property that is constant,
// naming the property and the tick. A property outside the transform gets the message the setters
// use. The last part follows one curve from two keyframes down to a constant.
TEST(AnimatedTransformTest, RemoveParamKeyframe) {
    AnimatedTransform t;
    ASSERT_TRUE(t.set_param_keyframe(ClipParam::Scale, 0, ParamValue::scalar(1.0f), Easing::linear()));
    ASSERT_TRUE(t.set_param_keyframe(ClipParam::Scale, 12, ParamValue::scalar(2.0f), Easing::linear()));

    EXPECT_EQ(outcome(t.remove_param_keyframe(ClipParam::Scale, 5)), "invalid parameter: no Scale keyframe at tick 5");
    EXPECT_EQ(outcome(t.remove_param_keyframe(ClipParam::Opacity, 0)),
              "invalid parameter: no Opacity keyframe at tick 0");
    EXPECT_EQ(outcome(t.remove_param_keyframe(ClipParam::AnchorPoint, -3)),
              "invalid parameter: no AnchorPoint keyframe at tick -3");
    for (const ClipParam p : {ClipParam::Speed, ClipParam::Volume, ClipParam::effect_param(0, 0)})
        EXPECT_EQ(outcome(t.remove_param_keyframe(p, 0)),
                  "invalid parameter: parameter is not a clip transform property");

    // Asserted and not just expected, because the next line follows the keyframes() pointer and
    // needs scale to be a curve still.
    ASSERT_EQ(outcome(t.remove_param_keyframe(ClipParam::Scale, 0)), "");
    ASSERT_EQ(t.scale.keyframes()->size(), 1u);
    // Removing the last keyframe leaves a constant with its value.
    ASSERT_EQ(outcome(t.remove_param_keyframe(ClipParam::Scale, 12)), "");
    ASSERT_NE(t.scale.constant_value(), nullptr);
    // 2.0 is the value of the keyframe that was removed last, at tick 12, and not the default
    // scale of 1.
    EXPECT_EQ(*t.scale.constant_value(), 2.0f);
    // Scale is a constant by now, so the removal that has just succeeded is refused when repeated.
    EXPECT_EQ(outcome(t.remove_param_keyframe(ClipParam::Scale, 12)),
              "invalid parameter: no Scale keyframe at tick 12");
}

// compose_at writes a whole transform at a tick. A constant property takes the new value and stays
// constant, while a keyframed one receives a keyframe at that tick. Scale is the one curve here,
// so both behaviours show in a single call.
TEST(AnimatedTransformTest, ComposeKeepsEachPropertysKind) {
    AnimatedTransform t;
    t.scale = ScalarParam::keyframed({{0, 1.0f, Easing::ease_in()}, {20, 2.0f, Easing::linear()}});
    const ClipTransform value{{0.1f, 0.2f}, {0.3f, 0.4f}, 1.5f, 45.0f, 0.75f};

    t.compose_at(value, 20);  // replaces the keyframe at 20
    t.compose_at(value, 10);  // inserts between 0 and 20
    ASSERT_NE(t.position.constant_value(), nullptr);
    EXPECT_EQ(*t.position.constant_value(), (Vec2{0.1f, 0.2f}));
    EXPECT_EQ(*t.anchor_point.constant_value(), (Vec2{0.3f, 0.4f}));
    EXPECT_EQ(*t.rotation.constant_value(), 45.0f);
    EXPECT_EQ(*t.opacity.constant_value(), 0.75f);
    const auto* k = t.scale.keyframes();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->size(), 3u);
    EXPECT_EQ((*k)[0], (Keyframe<float>{0, 1.0f, Easing::ease_in()}));
    // The inserted keyframe gets linear easing although it falls in a segment that starts with
    // ease_in. The keyframe at 0 keeps its ease_in, and the replaced one at 20 stays linear with
    // the new value.
    EXPECT_EQ((*k)[1], (Keyframe<float>{10, 1.5f, Easing::linear()}));
    EXPECT_EQ((*k)[2], (Keyframe<float>{20, 1.5f, Easing::linear()}));

    // Unlike compose_at, this discards curves: every property becomes constant, so even a distant
    // tick samples to exactly the given value.
    t.set_constant(value);
    EXPECT_FALSE(t.scale.is_keyframed());
    EXPECT_EQ(t.sample(1000), value);
}

// Values typed into one property at several instants leave every other
// property's curve as it was at every tick and between ticks, bit for bit,
// also once written to a file and read back.
TEST(AnimatedTransformTest, TypedValuesLeaveTheOtherCurvesExactlyAsTheyWere) {
    // The curves mix presets, beziers and uneven keyframe ticks, so the typed ticks fall inside
    // curved segments, where an ordinary extra keyframe would change the shape.
    AnimatedTransform t;
    t.opacity = ScalarParam::keyframed({{0, 0.1f, Easing::ease_in_out()},
                                        {50, 0.9f, Easing::bezier(0.42f, 0.0f, 0.58f, 1.0f)},
                                        {120, 0.3f, Easing::ease_out()},
                                        {130, 0.6f, Easing::linear()}});
    t.scale = ScalarParam::keyframed({{10, 0.5f, Easing::bezier(0.3f, 0.1f, 0.7f, 1.4f)},
                                      {100, 2.0f, Easing::ease_in()},
                                      {128, 1.0f, Easing::linear()}});
    t.position = PointParam::keyframed({{0, {0.0f, 0.0f}, Easing::ease_in()}, {130, {0.3f, 0.1f}, Easing::linear()}});
    t.rotation = ScalarParam::keyframed({{0, 0.0f, Easing::ease_in()}, {130, 90.0f, Easing::linear()}});
    const AnimatedTransform before = t;

    // One edit as a user would type it: a tick, the field it goes to and its new value.
    struct Typed {
        std::int64_t tick;
        bool rotation;  // else Position X
        float value;
    };
    // The ticks are out of order on purpose of coverage: 21 comes after 17 and 33 and lands
    // between them, in a segment that earlier edits have already split.
    const Typed typed[] = {{17, false, 0.7f}, {33, true, 12.5f},  {77, false, -0.2f},
                           {21, false, 0.4f}, {111, true, 45.0f}, {125, false, 0.05f}};
    // Compares with the untouched copy by exact equality, with no tolerance. Position and rotation
    // are left out because they are the properties being edited.
    const auto expect_unchanged = [&](const AnimatedTransform& now, const std::string& step) {
        int wrong = 0;
        // The range reaches 5 ticks past the keyframes at both ends, so held values are covered as
        // well. The step of 0.25 is exact in binary, so whole ticks are hit exactly and no error
        // builds up.
        for (double tick = -5.0; tick <= 135.0; tick += 0.25) {
            const ClipTransform a = before.sample_at(tick);
            const ClipTransform b = now.sample_at(tick);
            const bool same = a.opacity == b.opacity && a.scale == b.scale && a.anchor_point == b.anchor_point;
            // Counts mismatches as it goes and reports at most three per step, so one broken curve
            // does not flood the output.
            if (!same && ++wrong <= 3)
                ADD_FAILURE() << step << " at tick " << tick << ": opacity " << a.opacity << " -> " << b.opacity
                              << ", scale " << a.scale << " -> " << b.scale;
        }
    };
    for (const Typed& v : typed) {
        // Starts from the transform as currently sampled and changes one field, so the other
        // fields carry the values their curves already have at this tick. compose_at receives all
        // of them and is not told which one was typed.
        ClipTransform value = t.sample(v.tick);
        if (v.rotation)
            value.rotation = v.value;
        else
            value.position.x = v.value;
        t.compose_at(value, v.tick);
        // The edits accumulate in t, but each comparison goes back to the state before the first
        // one, so small deviations cannot add up unnoticed.
        expect_unchanged(t, "after typing at tick " + std::to_string(v.tick));
        // The typed property does change, and only from its keyframe on.
        EXPECT_EQ(v.rotation ? t.sample(v.tick).rotation : t.sample(v.tick).position.x, v.value);
    }
    // The other properties got holding keyframes, which the file keeps.
    ASSERT_GT(t.opacity.keyframes()->size(), before.opacity.keyframes()->size());
    auto text = json::to_text(t, json::Style::Pretty);
    ASSERT_TRUE(text);
    auto back = json::from_text<AnimatedTransform>(*text);
    ASSERT_TRUE(back) << back.error().message;
    // Equality covers the stored keyframes, and sampling again then shows that the curve computed
    // from them is still the original one.
    EXPECT_EQ(*back, t);
    expect_unchanged(*back, "read back");

    // A keyframe set by value afterwards shapes its segments as keyframes
    // always did.
    AnimatedTransform edited = t;
    edited.opacity.set_keyframe(40, 0.5f, Easing::linear());
    AnimatedTransform plain = before;
    plain.opacity.set_keyframe(40, 0.5f, Easing::linear());
    // Tick 45 lies between the new keyframe at 40 and the existing one at 50 in both transforms,
    // and no typed tick falls in that stretch. The segment must therefore have the same shape with
    // or without the earlier edits.
    EXPECT_EQ(edited.opacity.sample_at(45.0), plain.opacity.sample_at(45.0));
}

TEST(AnimatedTransformTest, SamplesAllPropertiesAtOneTick) {
    AnimatedTransform t;
    EXPECT_EQ(t.sample(0), ClipTransform{});
    t.position = PointParam::keyframed({{0, {0.0f, 0.0f}, Easing::linear()}, {10, {1.0f, -1.0f}, Easing::linear()}});
    t.opacity = ScalarParam::keyframed({{0, 0.0f, Easing::linear()}, {10, 1.0f, Easing::linear()}});
    t.rotation = ScalarParam(90.0f);

    // 2.5 is a quarter of the way from 0 to 10, so x is 0.25, y is -0.25 and opacity is 0.25.
    // Rotation and the anchor are constants and do not depend on the tick.
    const ClipTransform at = t.sample_at(2.5);
    EXPECT_EQ(at.position, (Vec2{0.25f, -0.25f}));
    EXPECT_FLOAT_EQ(at.opacity, 0.25f);
    EXPECT_EQ(at.rotation, 90.0f);
    EXPECT_EQ(at.anchor_point, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(t.sample(5), t.sample_at(5.0));
    // Held outside the keyframes.
    EXPECT_EQ(t.sample(-4).opacity, 0.0f);
    EXPECT_EQ(t.sample(400).position, (Vec2{1.0f, -1.0f}));
}

// ---------------------------------------------------------------- the record

TEST(ClipRecord, FreshClipHasTheDefaults) {
    // The JSON writer leaves members out at these defaults and the reader fills them in again, so
    // changing a default also changes the meaning of text that has already been saved.
    const Clip clip(ClipId(4), ClipSource::media(MediaId(2), {{0, {30, 1}}, {90, {30, 1}}}),
                    TimeRange{{10, {30, 1}}, {90, {30, 1}}});
    EXPECT_EQ(clip.id, ClipId(4));
    EXPECT_FALSE(clip.link);
    EXPECT_EQ(clip.transform, AnimatedTransform{});
    EXPECT_EQ(clip.speed, (Rational{1, 1}));
    EXPECT_EQ(clip.speed_curve, ScalarParam(1.0f));
    EXPECT_EQ(clip.volume, ScalarParam(1.0f));
    EXPECT_TRUE(clip.preserve_pitch);
    EXPECT_FALSE(clip.reversed || clip.denoise || clip.flip_h || clip.flip_v);
    EXPECT_EQ(clip.fade_in, 0);
    EXPECT_EQ(clip.fade_out, 0);
    EXPECT_TRUE(clip.crop.is_full_frame());
    EXPECT_TRUE(clip.effects.empty());
    EXPECT_TRUE(clip.beats.empty());
}

TEST(ClipRecord, CloneSharesNothing) {
    Clip clip(ClipId(1), ClipSource::generated(Generator(Generator::Text{"hi", {}})), {{0, {30, 1}}, {30, {30, 1}}});
    clip.transform.scale = ScalarParam::keyframed({{0, 1.0f, Easing::linear()}});
    clip.effects.push_back(EffectInstance("blur", {{"radius", ScalarParam(4.0f)}}));
    clip.beats = {1, 2};
    // Equality is checked before the edits, so the later differences can come only from changes to
    // the original.
    const Clip copy = clip.clone();
    EXPECT_EQ(copy, clip);

    // Each edit reaches a different nested store: a keyframe list, an effect's parameters, the
    // beats and the generated text. If the clone shared one of them, the matching check on the
    // copy would see the new value.
    clip.transform.scale.set_keyframe(5, 2.0f, Easing::linear());
    clip.effects[0].params["radius"] = ScalarParam(8.0f);
    clip.beats.push_back(3);
    // Works because the clip was built with Text content; std::get throws if the generator holds
    // another alternative.
    std::get<Generator::Text>(clip.content.as_generated()->value).content = "changed";
    EXPECT_EQ(copy.transform.scale.keyframes()->size(), 1u);
    EXPECT_EQ(copy.effects[0].params.at("radius"), ScalarParam(4.0f));
    EXPECT_EQ(copy.beats.size(), 2u);
    EXPECT_EQ(copy.content.as_generated()->get_if<Generator::Text>()->content, "hi");
}

}  // namespace
