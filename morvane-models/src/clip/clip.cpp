/*
 * Names a clip's parameters for messages and checks and edits the values that place its picture:
 * the transform, fixed or animated, and the crop. The edits of a single property run every check
 * before they touch the transform, then pick the member by the property's kind, so a refused edit
 * changes nothing. Edits that take a whole transform check nothing themselves; validate() is the
 * separate check for such a value. Sampling goes the other way and builds a plain transform from
 * the animated properties at one tick.
 */
#include "morvane/models/clip.hpp"

#include "edit/hold.hpp"

#include <fmt/format.h>

#include <cmath>

namespace morvane::models {

std::string debug(const ClipParam& param) {
    switch (param.kind) {
        case ClipParam::Kind::Position: return "Position";
        case ClipParam::Kind::AnchorPoint: return "AnchorPoint";
        case ClipParam::Kind::Scale: return "Scale";
        case ClipParam::Kind::Rotation: return "Rotation";
        case ClipParam::Kind::Opacity: return "Opacity";
        case ClipParam::Kind::Speed: return "Speed";
        case ClipParam::Kind::Volume: return "Volume";
        case ClipParam::Kind::Effect:
            // Doubled braces are fmt's escape for literal ones, so the text reads "Effect {
            // effect: ..., param: ... }".
            return fmt::format("Effect {{ effect: {}, param: {} }}", param.effect, param.param);
    }
    // Reached only by a kind without a case above.
    return "Unknown";
}

namespace {

constexpr std::string_view kNonFinite = "non-finite component";
// Used only by the single-property check; validate() reports a bad anchor with the general text
// above.
constexpr std::string_view kNonFiniteAnchor = "non-finite anchor";
constexpr std::string_view kScalePositive = "scale must be positive";
constexpr std::string_view kOpacityRange = "opacity must be in 0..=1";
constexpr std::string_view kExpectedVec2 = "expected a vec2 value, got a scalar";
constexpr std::string_view kExpectedScalar = "expected a scalar value, got a vec2";
constexpr std::string_view kNotTransform = "parameter is not a clip transform property";

// For values of the right type that are out of bounds; a wrong value type or property goes through
// invalid_parameter instead.
std::unexpected<ModelError> invalid_transform(std::string_view text) {
    return std::unexpected(ModelError::invalid_transform(std::string(text)));
}
std::unexpected<ModelError> invalid_parameter(std::string_view text) {
    return std::unexpected(ModelError::invalid_parameter(std::string(text)));
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The property's kind and range checks, in the order their messages are
// reported. Nothing is changed here, so a failure leaves the transform as it
// was.
std::expected<void, ModelError> check_param_value(ClipParam property, const ParamValue& value) {
    switch (property.kind) {
        case ClipParam::Kind::Position:
        case ClipParam::Kind::AnchorPoint: {
            const Vec2* v = value.vec2_value();
            if (v == nullptr) return invalid_parameter(kExpectedVec2);
            if (!finite(*v))
                return invalid_transform(property.kind == ClipParam::Kind::Position ? kNonFinite : kNonFiniteAnchor);
            return {};
        }
        // Rotation needs only to be finite, so -90 or 720 degrees passes as it is.
        case ClipParam::Kind::Scale:
        case ClipParam::Kind::Rotation:
        case ClipParam::Kind::Opacity: {
            const float* v = value.scalar_value();
            if (v == nullptr) return invalid_parameter(kExpectedScalar);
            if (!std::isfinite(*v)) return invalid_transform(kNonFinite);
            if (property.kind == ClipParam::Kind::Scale && !(*v > 0.0f)) return invalid_transform(kScalePositive);
            // Both ends are allowed: 0 and 1 pass, 1.01 is refused.
            if (property.kind == ClipParam::Kind::Opacity && (*v < 0.0f || *v > 1.0f))
                return invalid_transform(kOpacityRange);
            return {};
        }
        // These belong to the clip or its effects, not to its transform, so they fall through to
        // the refusal below.
        case ClipParam::Kind::Speed:
        case ClipParam::Kind::Volume:
        case ClipParam::Kind::Effect: break;
    }
    return invalid_parameter(kNotTransform);
}

}  // namespace

std::expected<void, ModelError> ClipTransform::validate() const {
    // Finiteness comes first because comparisons with NaN are false: a NaN scale or opacity would
    // pass both range checks below.
    if (!finite(position) || !finite(anchor_point) || !std::isfinite(scale) || !std::isfinite(rotation) ||
        !std::isfinite(opacity))
        return invalid_transform(kNonFinite);
    if (scale <= 0.0f) return invalid_transform(kScalePositive);
    if (opacity < 0.0f || opacity > 1.0f) return invalid_transform(kOpacityRange);
    return {};
}

// Takes a fractional tick, so positions between whole ticks can be sampled. The result is not
// validated.
ClipTransform AnimatedTransform::sample_at(double tick) const {
    return ClipTransform{
        .position = position.sample_at(tick),
        .anchor_point = anchor_point.sample_at(tick),
        .scale = scale.sample_at(tick),
        .rotation = rotation.sample_at(tick),
        .opacity = opacity.sample_at(tick),
    };
}

ClipTransform AnimatedTransform::sample(std::int64_t tick) const { return sample_at(static_cast<double>(tick)); }

namespace {

// A property the composed value leaves as it was only gains a keyframe that
// holds it: the user changed another property at this instant, not this
// one's animation.
template <class T>
void compose_one(Param<T>& param, T value, std::int64_t tick) {
    // Without keyframes the value replaces the constant and the tick is ignored: composing opacity
    // 0.5 at tick 10 over a constant 1.0 gives 0.5 everywhere.
    if (!param.is_keyframed())
        param.set_constant(value);
    else if (edit_detail::has_value_at(param, tick, value))
        edit_detail::hold_keyframe(param, tick);
    else
        param.set_keyframe(tick, value, Easing::linear());
}

}  // namespace

// Each property takes its own branch, so one call may replace a constant position and add a
// keyframe to an animated scale.
void AnimatedTransform::compose_at(const ClipTransform& value, std::int64_t tick) {
    compose_one(position, value.position, tick);
    compose_one(anchor_point, value.anchor_point, tick);
    compose_one(scale, value.scale, tick);
    compose_one(rotation, value.rotation, tick);
    compose_one(opacity, value.opacity, tick);
}

void AnimatedTransform::set_constant(const ClipTransform& value) {
    position.set_constant(value.position);
    anchor_point.set_constant(value.anchor_point);
    scale.set_constant(value.scale);
    rotation.set_constant(value.rotation);
    opacity.set_constant(value.opacity);
}

namespace {

// Calls fn with the transform's parameter that `property` names; the caller
// has already refused the properties outside the transform.
template <class Fn>
void with_param(AnimatedTransform& t, ClipParam property, Fn&& fn) {
    switch (property.kind) {
        case ClipParam::Kind::Position: fn(t.position); return;
        case ClipParam::Kind::AnchorPoint: fn(t.anchor_point); return;
        case ClipParam::Kind::Scale: fn(t.scale); return;
        case ClipParam::Kind::Rotation: fn(t.rotation); return;
        case ClipParam::Kind::Opacity: fn(t.opacity); return;
        // Does nothing and reports nothing, so a caller that skipped the refusal would appear to
        // succeed.
        default: return;
    }
}

// The checked value in the parameter's own type.
template <class T>
T value_as(const ParamValue& value) {
    // The dereference relies on check_param_value having found a value of this type; otherwise the
    // pointer is null.
    if constexpr (std::is_same_v<T, Vec2>)
        return *value.vec2_value();
    else
        return *value.scalar_value();
}

}  // namespace

std::expected<void, ModelError> AnimatedTransform::set_param_constant(ClipParam property, ParamValue value) {
    if (auto ok = check_param_value(property, value); !ok) return ok;
    // T comes from the member with_param picks: Vec2 for position and anchor point, float for the
    // rest, the same split the check applies.
    with_param(*this, property, [&]<class T>(Param<T>& p) { p.set_constant(value_as<T>(value)); });
    return {};
}

std::expected<void, ModelError> AnimatedTransform::set_param_keyframe(ClipParam property, std::int64_t tick,
                                                                      ParamValue value, Easing easing) {
    // The easing is checked first, so its error is the one returned when the value is bad too.
    if (auto ok = easing.validate(); !ok) return ok;
    if (auto ok = check_param_value(property, value); !ok) return ok;
    with_param(*this, property, [&]<class T>(Param<T>& p) { p.set_keyframe(tick, value_as<T>(value), easing); });
    return {};
}

std::expected<void, ModelError> AnimatedTransform::remove_param_keyframe(ClipParam property, std::int64_t tick) {
    if (!property.is_transform()) return invalid_parameter(kNotTransform);
    // Stays false when the property has no keyframe at this tick, which becomes an error such as
    // "no Scale keyframe at tick 12".
    bool removed = false;
    with_param(*this, property, [&](auto& p) { removed = p.remove_keyframe(tick); });
    if (!removed)
        return std::unexpected(
            ModelError::invalid_parameter(fmt::format("no {} keyframe at tick {}", debug(property), tick)));
    return {};
}

std::expected<void, ModelError> CropRect::validate() const {
    // As in the transform's check, NaN has to be refused before the comparisons, which it would
    // pass.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return invalid_parameter("crop: non-finite component");
    if (w < kCropMinExtent || h < kCropMinExtent)
        return std::unexpected(ModelError::invalid_parameter(
            fmt::format("crop: kept region must be at least {} per axis", message_number(kCropMinExtent))));
    // Sums in 32-bit floats: a region that ends exactly on the edge is inside.
    const float right = x + w;
    const float bottom = y + h;
    // The frame spans 0 to 1 on each axis: x 0.25 with w 0.75 ends at 1.0 and passes, x 0.5 with w
    // 0.75 ends at 1.25 and is refused.
    if (x < 0.0f || y < 0.0f || right > 1.0f || bottom > 1.0f)
        return invalid_parameter("crop: kept region must lie inside the frame");
    return {};
}

}  // namespace morvane::models
