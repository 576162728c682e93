#include "edit/cut.hpp"

#include "morvane/models/edit.hpp"
#include "morvane/models/effects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace morvane::models::edit_detail {

namespace {

// The per-mille axis of speed curves.
constexpr double kCurveAxis = 1000.0;

// Power-basis coefficients (u, u^2, u^3) of the fixed easings.
std::array<double, 3> polynomial(Easing::Kind kind) {
    switch (kind) {
        case Easing::Kind::EaseIn: return {0.0, 1.0, 0.0};
        case Easing::Kind::EaseOut: return {2.0, -1.0, 0.0};
        case Easing::Kind::EaseInOut: return {0.0, 3.0, -2.0};
        default: return {1.0, 0.0, 0.0};
    }
}

double eval(const std::array<double, 3>& c, double u) { return u * (c[0] + u * (c[1] + u * c[2])); }

// A cubic Bezier's coordinate with end points 0 and 1 and the given middle
// control values, and its derivative.
double bezier_coord(double s, double p1, double p2) {
    const double r = 1.0 - s;
    return 3.0 * r * r * s * p1 + 3.0 * r * s * s * p2 + s * s * s;
}
double bezier_slope(double s, double p1, double p2) {
    const double r = 1.0 - s;
    return 3.0 * r * r * p1 + 6.0 * r * s * (p2 - p1) + 3.0 * s * s * (1.0 - p2);
}

// The curve parameter where the Bezier's x reaches `x`; x is non-decreasing
// in the parameter for control x values within 0..1.
double bezier_parameter(double x, double x1, double x2) {
    double lo = 0.0;
    double hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (bezier_coord(mid, x1, x2) < x)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) * 0.5;
}

float clamp_value(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
Vec2 clamp_value(Vec2 v, float, float) { return v; }

// The keyframes of `param` over [from, to] of its axis, re-timed by
// (t - from) * scale and rounded to whole ticks. A cut inside a segment
// becomes a keyframe holding the value there (held within lo..hi, the
// property's stored range), and the segments on each side of it get the
// easing of their stretch.
template <class T>
void cut_param(Param<T>& param, double from, std::optional<double> to, double scale, float lo, float hi) {
    const typename Param<T>::KeyframeList* list = param.keyframes();
    if (list == nullptr || list->empty()) return;
    const typename Param<T>::KeyframeList k = *list;
    const double end = to.value_or(std::numeric_limits<double>::infinity());

    struct Station {
        double t;
        T v;
        Easing e;
    };
    std::vector<Station> stations;
    const auto tick = [&](std::size_t i) { return static_cast<double>(k[i].t); };
    const auto span = [&](std::size_t i) { return tick(i + 1) - tick(i); };
    const auto has_at = [&](double x) {
        return std::ranges::any_of(k, [&](const Keyframe<T>& kf) { return static_cast<double>(kf.t) == x; });
    };
    // The easing of segment i from the fraction a to where the stretch ends.
    const auto stretch = [&](std::size_t i, double a) {
        const double b = (to && i + 1 < k.size() && end < tick(i + 1)) ? (end - tick(i)) / span(i) : 1.0;
        return sub_easing(k[i].e, a, b);
    };
    const auto cut_value = [&](double x) { return clamp_value(param.sample_at(x), lo, hi); };

    // A cut inside the axis gets a keyframe holding the value there, so each
    // part shows where its values come from; a negative `from` only moves
    // the keyframes.
    if ((from > 0.0 || tick(0) < from) && !has_at(from)) {
        std::size_t before = 0;
        while (before < k.size() && tick(before) < from) ++before;
        if (before == 0) {
            stations.push_back({from, k[0].v, Easing::linear()});
        } else if (before < k.size()) {
            const std::size_t i = before - 1;
            stations.push_back({from, cut_value(from), stretch(i, (from - tick(i)) / span(i))});
        } else {
            stations.push_back({from, k.back().v, k.back().e});
        }
    }
    for (std::size_t i = 0; i < k.size(); ++i) {
        if (tick(i) < from || tick(i) > end) continue;
        stations.push_back({tick(i), k[i].v, i + 1 < k.size() ? stretch(i, 0.0) : k[i].e});
    }
    if (to && !has_at(end)) {
        std::size_t after = 0;
        while (after < k.size() && tick(after) <= end) ++after;
        if (after == 0) {
            stations.push_back({end, k[0].v, k[0].e});
        } else if (after < k.size()) {
            stations.push_back({end, cut_value(end), k[after - 1].e});
        } else {
            stations.push_back({end, k.back().v, k.back().e});
        }
    }

    typename Param<T>::KeyframeList out;
    for (std::size_t n = 0; n < stations.size(); ++n) {
        const Station& s = stations[n];
        const auto t = static_cast<std::int64_t>(std::llround((s.t - from) * scale));
        // Rounding onto a coarse axis (the speed curve's) can bring two
        // keyframes onto one tick; the cut at the end of the stretch wins.
        if (!out.empty() && out.back().t >= t) {
            if (n + 1 != stations.size()) continue;
            out.pop_back();
        }
        out.push_back(Keyframe<T>{t, s.v, s.e});
    }
    param = Param<T>::keyframed(std::move(out));
}

}  // namespace

Easing sub_easing(const Easing& easing, double a, double b) {
    a = std::clamp(a, 0.0, 1.0);
    b = std::clamp(b, a, 1.0);
    if (a <= 0.0 && b >= 1.0) return easing;
    switch (easing.kind) {
        case Easing::Kind::Linear: return easing;
        // u^2 and 1 - (1 - u)^2 keep their shape from the end they are flat or steep at.
        case Easing::Kind::EaseIn:
            if (a <= 0.0) return easing;
            break;
        case Easing::Kind::EaseOut:
            if (b >= 1.0) return easing;
            break;
        default: break;
    }

    if (easing.kind != Easing::Kind::Bezier) {
        // The stretch of a cubic e is the cubic q(w) = (e(a + h w) - e(a)) /
        // (e(b) - e(a)); with x controls at 1/3 and 2/3 a Bezier's x is its
        // parameter, so y controls q1 / 3 and (q2 + 2 q1) / 3 trace q exactly.
        const std::array<double, 3> c = polynomial(easing.kind);
        const double h = b - a;
        const double rise = eval(c, b) - eval(c, a);
        if (!(std::fabs(rise) > 1e-12)) return Easing::linear();
        const double q1 = (c[0] + 2.0 * c[1] * a + 3.0 * c[2] * a * a) * h / rise;
        const double q2 = (c[1] + 3.0 * c[2] * a) * h * h / rise;
        return Easing::bezier(1.0f / 3.0f, static_cast<float>(q1 / 3.0), 2.0f / 3.0f,
                              static_cast<float>((q2 + 2.0 * q1) / 3.0));
    }

    // A Bezier's stretch is the Bezier between the curve parameters where x
    // reaches a and b, its controls along the end tangents, scaled back to
    // the unit square.
    const auto [x1, y1, x2, y2] = easing.points;
    const double sa = bezier_parameter(a, x1, x2);
    const double sb = bezier_parameter(b, x1, x2);
    const double third = (sb - sa) / 3.0;
    const double ax = bezier_coord(sa, x1, x2);
    const double ay = bezier_coord(sa, y1, y2);
    const double bx = bezier_coord(sb, x1, x2);
    const double by = bezier_coord(sb, y1, y2);
    const double wx = bx - ax;
    const double wy = by - ay;
    if (!(wx > 1e-12) || !(std::fabs(wy) > 1e-12)) return Easing::linear();
    const double c1x = ax + third * bezier_slope(sa, x1, x2);
    const double c1y = ay + third * bezier_slope(sa, y1, y2);
    const double c2x = bx - third * bezier_slope(sb, x1, x2);
    const double c2y = by - third * bezier_slope(sb, y1, y2);
    return Easing::bezier(
        static_cast<float>(std::clamp((c1x - ax) / wx, 0.0, 1.0)), static_cast<float>((c1y - ay) / wy),
        static_cast<float>(std::clamp((c2x - ax) / wx, 0.0, 1.0)), static_cast<float>((c2y - ay) / wy));
}

bool has_speed_curve(const Clip& clip) {
    const float* constant = clip.speed_curve.constant_value();
    return constant == nullptr || *constant != 1.0f;
}

double curve_source_fraction(const ScalarParam& curve, std::int64_t offset, std::int64_t duration) {
    const double x = static_cast<double>(offset) / static_cast<double>(std::max<std::int64_t>(duration, 1));
    const double total = speed_curve_integral(curve, 1.0);
    return total > 0.0 ? speed_curve_integral(curve, x) / total : x;
}

void cut_keyframes(Clip& part, std::int64_t from, std::optional<std::int64_t> to) {
    const double start = static_cast<double>(from);
    std::optional<double> end;
    if (to) end = static_cast<double>(*to);
    constexpr float kUnbounded = std::numeric_limits<float>::max();
    AnimatedTransform& t = part.transform;
    cut_param(t.position, start, end, 1.0, -kUnbounded, kUnbounded);
    cut_param(t.anchor_point, start, end, 1.0, -kUnbounded, kUnbounded);
    cut_param(t.scale, start, end, 1.0, std::numeric_limits<float>::min(), kUnbounded);
    cut_param(t.rotation, start, end, 1.0, -kUnbounded, kUnbounded);
    cut_param(t.opacity, start, end, 1.0, 0.0f, 1.0f);
    cut_param(part.volume, start, end, 1.0, 0.0f, kMaxVolume);
    for (EffectInstance& effect : part.effects) {
        const EffectSpec* spec = effect_spec(effect.effect_id);
        for (auto& [name, param] : effect.params) {
            float lo = -kUnbounded;
            float hi = kUnbounded;
            if (spec != nullptr) {
                if (const auto index = spec->param_index(name)) {
                    lo = spec->params[*index].min;
                    hi = spec->params[*index].max;
                }
            }
            cut_param(param, start, end, 1.0, lo, hi);
        }
    }
}

void cut_speed_curve(Clip& part, std::int64_t from, std::int64_t to, std::int64_t duration) {
    if (duration < 1 || from >= to) return;
    const double d = static_cast<double>(duration);
    const double a = kCurveAxis * static_cast<double>(from) / d;
    const double b = kCurveAxis * static_cast<double>(to) / d;
    std::optional<double> end;
    if (to < duration) end = b;
    cut_param(part.speed_curve, a, end, kCurveAxis / (b - a), kSpeedCurveMin, kSpeedCurveMax);
}

}  // namespace morvane::models::edit_detail
