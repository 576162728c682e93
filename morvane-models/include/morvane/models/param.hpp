#pragma once
// Keyframed parameters: a constant or a list of keyframes strictly increasing
// by tick, sampled with the end values held outside the keyframes and each
// segment eased by its left keyframe's easing.

#include "morvane/models/error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::models {

// The point value type (position, anchor point). Arithmetic is per component
// in 32-bit floats.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    friend constexpr bool operator==(const Vec2&, const Vec2&) = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator*(Vec2 a, float f) { return {a.x * f, a.y * f}; }

// The easing of the segment that starts at a keyframe.
struct Easing {
    // Declaration order is the file's order of variants.
    enum class Kind : std::uint8_t { Linear, EaseIn, EaseOut, EaseInOut, Bezier };

    Kind kind = Kind::Linear;
    // [x1, y1, x2, y2] of a Bezier easing; zero for the fixed curves.
    std::array<float, 4> points{};

    static constexpr Easing linear() { return {}; }
    static constexpr Easing ease_in() { return {Kind::EaseIn, {}}; }
    static constexpr Easing ease_out() { return {Kind::EaseOut, {}}; }
    static constexpr Easing ease_in_out() { return {Kind::EaseInOut, {}}; }
    static constexpr Easing bezier(float x1, float y1, float x2, float y2) { return {Kind::Bezier, {x1, y1, x2, y2}}; }

    // The eased progress e(u). The fixed curves do not clamp u.
    float apply(float u) const;
    // Integral of e(u) over [0, x], x clamped to [0, 1]; Simpson's rule with
    // 32 intervals for Bezier.
    float integral_to(float x) const;
    // A Bezier needs four finite values and x1, x2 within [0, 1].
    std::expected<void, ModelError> validate() const;

    // The control points only matter for a Bezier easing.
    friend constexpr bool operator==(const Easing& a, const Easing& b) {
        return a.kind == b.kind && (a.kind != Kind::Bezier || a.points == b.points);
    }
};

// The cubic Bezier easing from (0, 0) to (1, 1) evaluated as y at x: a
// bounded Newton solve for the curve parameter, falling back to bisection.
float cubic_bezier(float x, float x1, float y1, float x2, float y2);

// The segment a keyframe's own segment was cut from by a keyframe that
// holds the value there: the segment's end ticks, end values and easing, so
// the stretch plays exactly what the whole segment played.
template <class T>
struct Segment {
    std::int64_t from = 0;
    std::int64_t to = 0;
    T from_value{};
    T to_value{};
    Easing e;

    friend bool operator==(const Segment&, const Segment&) = default;
};

template <class T>
struct Keyframe {
    std::int64_t t = 0;  // tick on the parameter's axis
    T v{};
    Easing e;  // easing of the segment from this keyframe to the next
    // The segment from this keyframe to the next is a stretch of this one,
    // which it plays instead of its own ends and easing.
    std::optional<Segment<T>> of;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

template <class T>
class Param {
public:
    using Value = T;
    using KeyframeList = std::vector<Keyframe<T>>;

    Param() = default;
    explicit Param(T constant) : state_(std::in_place_index<1>, constant) {}

    static Param constant(T value) { return Param(value); }
    // Takes the list as given; only validate_shape checks it.
    static Param keyframed(KeyframeList kf) {
        Param p;
        p.state_.template emplace<0>(std::move(kf));
        return p;
    }

    bool is_keyframed() const { return state_.index() == 0; }
    // The constant, or null when keyframed.
    const T* constant_value() const { return std::get_if<1>(&state_); }
    // The keyframes, or null when constant.
    const KeyframeList* keyframes() const { return std::get_if<0>(&state_); }

    // The value at fractional tick t. An empty keyframe list (refused when a
    // project is read, never made by editing) samples as T{}; a NaN position
    // samples as the first keyframe's value.
    T sample_at(double t) const;

    void set_constant(T value) { state_.template emplace<1>(value); }
    // Inserts a keyframe in tick order or replaces the value and easing of
    // the keyframe at exactly `tick`. Does not check the easing.
    void set_keyframe(std::int64_t tick, T value, Easing easing);
    // True when a keyframe at exactly `tick` was removed. Removing the last
    // keyframe leaves a constant holding its value.
    bool remove_keyframe(std::int64_t tick);

    std::expected<void, ModelError> validate_shape() const;

    // Applies `check` (T -> std::expected<void, ModelError>) to the constant
    // or to each keyframe's value in order, stopping at the first error.
    template <class Check>
    std::expected<void, ModelError> for_each_value(Check&& check) const {
        if (const T* c = constant_value()) return check(*c);
        for (const Keyframe<T>& k : *keyframes()) {
            std::expected<void, ModelError> r = check(k.v);
            if (!r) return r;
        }
        return {};
    }

    friend bool operator==(const Param&, const Param&) = default;

private:
    // Index 0 keyframed, 1 constant: the order in which the file's untagged
    // forms are tried.
    std::variant<KeyframeList, T> state_{std::in_place_index<1>, T{}};
};

using ScalarParam = Param<float>;
using PointParam = Param<Vec2>;

extern template class Param<float>;
extern template class Param<Vec2>;

// A 32-bit float as messages print it: the shortest decimal that reads back
// as the same float, without exponent and without a trailing ".0" (100, 0.05,
// 64.5); "inf", "-inf", "NaN".
std::string message_number(float value);

// The range check of an effect parameter: finite and min <= value <= max,
// else "{id} = {value} out of range [{min}, {max}]".
std::expected<void, ModelError> check_effect_param_range(std::string_view param_id, float value, float min, float max);

inline constexpr float kSpeedCurveMin = 0.05f;
inline constexpr float kSpeedCurveMax = 100.0f;
// The range check of a speed-curve value: finite and within 0.05..=100.
std::expected<void, ModelError> check_speed_curve_value(float value);

}  // namespace morvane::models
