#include "morvane/models/param.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace morvane::models {

// Every step below is written out in 32-bit floats in the order the curves
// are defined, so results are bit-for-bit reproducible.

float Easing::apply(float u) const {
    switch (kind) {
        case Kind::Linear: return u;
        case Kind::EaseIn: return u * u;
        case Kind::EaseOut: return u * (2.0f - u);
        case Kind::EaseInOut: return (u * u) * (3.0f - (u + u));
        case Kind::Bezier: return cubic_bezier(u, points[0], points[1], points[2], points[3]);
    }
    return u;
}

float Easing::integral_to(float x) const {
    // A NaN x passes both tests and stays NaN.
    if (x < 0.0f)
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    switch (kind) {
        case Kind::Linear: return x * (x * 0.5f);
        case Kind::EaseIn: return (x * (x * x)) / 3.0f;
        case Kind::EaseOut: return x * x + (x * (x * x)) / -3.0f;
        case Kind::EaseInOut: {
            const float c = x * (x * x);
            return c + x * (c * -0.5f);
        }
        case Kind::Bezier: {
            const float h = x * 0.03125f;
            if (h == 0.0f) return 0.0f;
            const auto [x1, y1, x2, y2] = points;
            // The i = 0 term is cubic_bezier(0) = 0.
            float sum = cubic_bezier(x, x1, y1, x2, y2) + 0.0f;
            for (int i = 1; i <= 31; ++i) {
                const float w = (i % 2 == 1) ? 4.0f : 2.0f;
                sum = sum + cubic_bezier(h * static_cast<float>(i), x1, y1, x2, y2) * w;
            }
            return (h * sum) / 3.0f;
        }
    }
    return 0.0f;
}

std::expected<void, ModelError> Easing::validate() const {
    if (kind != Kind::Bezier) return {};
    for (float p : points)
        if (!std::isfinite(p))
            return std::unexpected(ModelError::invalid_parameter("bezier easing has non-finite control point"));
    const float x1 = points[0];
    const float x2 = points[2];
    if (x1 < 0.0f || x1 > 1.0f || x2 < 0.0f || x2 > 1.0f)
        return std::unexpected(ModelError::invalid_parameter("bezier easing x control points must be in 0..=1"));
    return {};
}

float cubic_bezier(float x, float x1, float y1, float x2, float y2) {
    // A NaN x passes both tests and yields NaN below.
    if (x <= 0.0f) return 0.0f;
    if (x >= 1.0f) return 1.0f;

    const float cx = 3.0f * x1;
    const float bx = 3.0f * (x2 - x1) - cx;
    const float ax = 1.0f - cx - bx;
    const float cy = 3.0f * y1;
    const float by = 3.0f * (y2 - y1) - cy;
    const float ay = 1.0f - cy - by;
    const auto curve_x = [&](float s) { return s * (cx + s * (bx + s * ax)); };
    const auto curve_y = [&](float s) { return s * (cy + s * (by + s * ay)); };
    const auto slope_x = [&](float s) { return cx + s * ((bx + bx) + s * (3.0f * ax)); };

    constexpr float kTolerance = 1e-5f;
    constexpr float kFlatSlope = 1e-6f;
    constexpr int kNewtonTests = 8;
    constexpr int kHalvings = 20;

    // Newton: at most eight tests and seven updates.
    float s = x;
    for (int test = 1; test <= kNewtonTests; ++test) {
        const float error = curve_x(s) - x;
        if (std::fabs(error) < kTolerance) return curve_y(s);
        if (test == kNewtonTests) break;
        const float slope = slope_x(s);
        if (std::fabs(slope) < kFlatSlope) break;
        s = s - error / slope;
    }

    // Bisection restarts from x; after the last halving s is taken untested.
    s = x;
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < kHalvings; ++i) {
        const float at = curve_x(s);
        if (std::fabs(at - x) < kTolerance) return curve_y(s);
        if (at < x)
            lo = s;
        else
            hi = s;
        s = (lo + hi) * 0.5f;
    }
    return curve_y(s);
}

namespace {

constexpr float lerp_eased(float a, float b, float e) { return a + (b - a) * e; }
constexpr Vec2 lerp_eased(Vec2 a, Vec2 b, float e) { return a + (b - a) * e; }

}  // namespace

template <class T>
T Param<T>::sample_at(double t) const {
    if (const T* c = constant_value()) return *c;
    const KeyframeList& k = *keyframes();
    if (k.empty()) return T{};
    if (t <= static_cast<double>(k.front().t)) return k.front().v;
    if (t >= static_cast<double>(k.back().t)) return k.back().v;
    if (std::isnan(t)) return k.front().v;

    // First keyframe whose tick is greater than t; by the tests above it is
    // neither the first nor past the end.
    const auto right = std::upper_bound(
        k.begin() + 1, k.end(), t, [](double pos, const Keyframe<T>& kf) { return pos < static_cast<double>(kf.t); });
    const Keyframe<T>& r = *right;
    const Keyframe<T>& l = *(right - 1);
    // The span is taken in 64-bit integers; unsigned arithmetic keeps ticks
    // at the ends of the range from overflowing.
    // A stretch of a segment that a held value cut plays that segment, with
    // the very numbers it was sampled with.
    if (const auto& of = l.of; of && of->from < of->to && static_cast<double>(of->from) <= t) {
        const std::uint64_t span = static_cast<std::uint64_t>(of->to) - static_cast<std::uint64_t>(of->from);
        const double offset = t - static_cast<double>(of->from);
        const float u = static_cast<float>(offset / static_cast<double>(span));
        return lerp_eased(of->from_value, of->to_value, of->e.apply(u));
    }
    const std::uint64_t span = static_cast<std::uint64_t>(r.t) - static_cast<std::uint64_t>(l.t);
    const double offset = t - static_cast<double>(l.t);
    const float u = static_cast<float>(offset / static_cast<double>(span));
    const float e = l.e.apply(u);
    return lerp_eased(l.v, r.v, e);
}

template <class T>
void Param<T>::set_keyframe(std::int64_t tick, T value, Easing easing) {
    KeyframeList* list = std::get_if<0>(&state_);
    if (list == nullptr) {
        state_.template emplace<0>(KeyframeList{Keyframe<T>{tick, value, easing}});
        return;
    }
    const auto at = std::lower_bound(list->begin(), list->end(), tick,
                                     [](const Keyframe<T>& kf, std::int64_t want) { return kf.t < want; });
    // A keyframe set by value changes the segments on both sides of it:
    // neither plays a stretch of an older segment any more.
    if (at != list->begin()) std::prev(at)->of.reset();
    if (at != list->end() && at->t == tick) {
        at->v = value;
        at->e = easing;
        at->of.reset();
        return;
    }
    list->insert(at, Keyframe<T>{tick, value, easing});
}

template <class T>
bool Param<T>::remove_keyframe(std::int64_t tick) {
    KeyframeList* list = std::get_if<0>(&state_);
    if (list == nullptr || list->empty()) return false;
    const auto at = std::lower_bound(list->begin(), list->end(), tick,
                                     [](const Keyframe<T>& kf, std::int64_t want) { return kf.t < want; });
    if (at == list->end() || at->t != tick) return false;
    const T removed = at->v;
    // The segment before it now runs on to the next keyframe.
    if (at != list->begin()) std::prev(at)->of.reset();
    list->erase(at);
    if (list->empty()) state_.template emplace<1>(removed);
    return true;
}

template <class T>
std::expected<void, ModelError> Param<T>::validate_shape() const {
    const KeyframeList* list = keyframes();
    if (list == nullptr) return {};
    if (list->empty()) return std::unexpected(ModelError::invalid_parameter("keyframed param with no keyframes"));
    for (std::size_t i = 1; i < list->size(); ++i)
        if ((*list)[i - 1].t >= (*list)[i].t)
            return std::unexpected(ModelError::invalid_parameter("keyframes must be strictly sorted by tick"));
    for (const Keyframe<T>& k : *list) {
        if (auto r = k.e.validate(); !r) return r;
        if (k.of)
            if (auto r = k.of->e.validate(); !r) return r;
    }
    return {};
}

template class Param<float>;
template class Param<Vec2>;

std::string message_number(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // The shortest round-trip digits in fixed notation; a float's largest
    // magnitude has 39 integer digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

std::expected<void, ModelError> check_effect_param_range(std::string_view param_id, float value, float min, float max) {
    if (std::isfinite(value) && min <= value && value <= max) return {};
    return std::unexpected(ModelError::invalid_parameter(fmt::format(
        "{} = {} out of range [{}, {}]", param_id, message_number(value), message_number(min), message_number(max))));
}

std::expected<void, ModelError> check_speed_curve_value(float value) {
    if (std::isfinite(value) && kSpeedCurveMin <= value && value <= kSpeedCurveMax) return {};
    return std::unexpected(
        ModelError::invalid_parameter(fmt::format("speed ramp value {} must be within {}..={}", message_number(value),
                                                  message_number(kSpeedCurveMin), message_number(kSpeedCurveMax))));
}

}  // namespace morvane::models
