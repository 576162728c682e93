#include "edit/cut.hpp"

#include "morvane/models/edit.hpp"
#include "morvane/models/effects.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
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
    // part shows where its values come from; at or before the start nothing
    // is cut, and keyframes before it (hidden by a trim) stay hidden.
    const bool cut_start = from > 0.0;
    if (cut_start && !has_at(from)) {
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
        if ((cut_start && tick(i) < from) || tick(i) > end) continue;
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

// Calls `f` with every keyframed value of the clip.
template <class F>
void for_each_animated(Clip& clip, F&& f) {
    AnimatedTransform& t = clip.transform;
    f(t.position);
    f(t.anchor_point);
    f(t.scale);
    f(t.rotation);
    f(t.opacity);
    f(clip.volume);
    for (EffectInstance& effect : clip.effects)
        for (auto& [name, param] : effect.params) f(param);
}

// The curve's keyframes moved from the per-mille axis of a clip onto that of
// its clip fractions [a, b]; keyframes brought closer than the new axis
// resolves keep the first of them. None when a tick leaves the 64-bit range.
std::optional<ScalarParam> retimed_curve(const ScalarParam& curve, double a, double b) {
    const ScalarParam::KeyframeList* k = curve.keyframes();
    if (k == nullptr || k->empty()) return curve;
    ScalarParam::KeyframeList out;
    out.reserve(k->size());
    for (const Keyframe<float>& kf : *k) {
        const double t = std::round((static_cast<double>(kf.t) / kCurveAxis - a) / (b - a) * kCurveAxis);
        if (!(std::fabs(t) < 9.0e18)) return std::nullopt;
        const auto tick = static_cast<std::int64_t>(t);
        if (!out.empty() && out.back().t >= tick) continue;
        out.push_back(Keyframe<float>{tick, kf.v, kf.e});
    }
    return ScalarParam::keyframed(std::move(out));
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

bool shift_keyframes(Clip& clip, std::int64_t by) {
    if (by == 0) return true;
    bool fits = true;
    for_each_animated(clip, [&](const auto& param) {
        if (const auto* list = param.keyframes()) {
            std::int64_t moved = 0;
            for (const auto& kf : *list) {
                fits = fits && !__builtin_sub_overflow(kf.t, by, &moved);
                if (kf.of)
                    fits = fits && !__builtin_sub_overflow(kf.of->from, by, &moved) &&
                           !__builtin_sub_overflow(kf.of->to, by, &moved);
            }
        }
    });
    if (!fits) return false;
    for_each_animated(clip, [&](auto& param) {
        if (const auto* list = param.keyframes()) {
            auto moved = *list;
            for (auto& kf : moved) {
                kf.t -= by;
                if (kf.of) {
                    kf.of->from -= by;
                    kf.of->to -= by;
                }
            }
            param = std::remove_cvref_t<decltype(param)>::keyframed(std::move(moved));
        }
    });
    return true;
}

namespace {

__extension__ typedef __int128 i128;

// The source ticks, not rounded, that taking `ticks` timeline ticks out at
// the clip's head (or tail) plays: the curve beyond that edge at `rate`.
double curve_extension(const Clip& clip, double rate, double ticks, TrimEdgeSide side) {
    const double whole = static_cast<double>(std::max<std::int64_t>(clip.timeline.duration.value, 1));
    const double x = ticks / whole;
    const double span = side == TrimEdgeSide::Head ? speed_curve_span(clip.speed_curve, -x, 0.0)
                                                   : speed_curve_span(clip.speed_curve, 1.0, 1.0 + x);
    return rate * whole * span;
}

// The source ticks beyond an edge before the media's edge, in the order the
// clip plays its source (a reversed clip's head plays toward the media's end).
i128 source_beyond(const ClipSource::Media& m, const MediaSource& media, bool reversed, TrimEdgeSide side) {
    const i128 s = m.source.start.value;
    const i128 end = s + m.source.duration.value;
    const bool toward_start = (side == TrimEdgeSide::Head) != reversed;
    return std::max<i128>(toward_start ? s : media.duration.value - end, 0);
}

// The ticks out at which the extension beyond `side` has played `wanted`
// source ticks, not rounded.
double ticks_playing(const Clip& clip, double rate, double wanted, TrimEdgeSide side) {
    if (!(wanted > 0.0)) return 0.0;
    // The curve is at least its smallest speed everywhere, so the extension
    // grows without bound; the limit only keeps a damaged clip finite.
    constexpr double kLimit = 4.0e15;
    double hi = 1.0;
    while (hi < kLimit && curve_extension(clip, rate, hi, side) < wanted) hi *= 2.0;
    if (hi >= kLimit) return kLimit;
    double lo = 0.0;
    for (int i = 0; i < 200 && hi - lo > 1e-9; ++i) {
        const double mid = (lo + hi) * 0.5;
        if (curve_extension(clip, rate, mid, side) < wanted)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) * 0.5;
}

// Where the edge stops when the extension beyond `side` reaches the media's
// edge, `available` source ticks out: the nearest whole tick to it. Where a
// tick there plays less than a source tick, several ticks end the source on
// its last whole tick; among them the one where the curve's keyframe hidden
// beyond that edge (the ramp's own edge, which a trim in hid) comes back onto
// the clip's edge, so a trim in and back out gives back the ramp as it was.
std::int64_t room_ticks(const Clip& clip, double rate, double available, TrimEdgeSide side) {
    if (!(available > 0.0) || !(rate > 0.0)) return 0;
    const auto nearest = std::llround(ticks_playing(clip, rate, available, side));
    const ScalarParam::KeyframeList* keys = clip.speed_curve.keyframes();
    if (keys == nullptr || keys->empty()) return nearest;
    const double outer = static_cast<double>(side == TrimEdgeSide::Head ? -keys->front().t : keys->back().t - 1000);
    if (!(outer > 0.0)) return nearest;
    const double whole = static_cast<double>(std::max<std::int64_t>(clip.timeline.duration.value, 1));
    const auto at_key = std::llround(outer / kCurveAxis * whole);
    // The ticks whose source rounds to the media's edge.
    const double first = ticks_playing(clip, rate, available - 0.5, side);
    const double last = ticks_playing(clip, rate, available + 0.5, side);
    const bool ends_the_source = static_cast<double>(at_key) >= first && static_cast<double>(at_key) < last;
    return ends_the_source ? at_key : nearest;
}

}  // namespace

std::optional<float> curve_rate(const Clip& clip) {
    if (clip.curve_source_ticks_per_tick) return clip.curve_source_ticks_per_tick;
    const ClipSource::Media* m = clip.content.as_media();
    if (m == nullptr) return std::nullopt;
    const double whole = static_cast<double>(std::max<std::int64_t>(clip.timeline.duration.value, 1));
    const double d = static_cast<double>(m->source.duration.value);
    const double total = speed_curve_integral(clip.speed_curve, 1.0);
    const double rate = total > 0.0 ? d / (total * whole) : d / whole;
    // Kept only as a number the file can hold and read back.
    if (const auto kept = static_cast<float>(rate); std::isfinite(kept) && kept > 0.0f) return kept;
    return std::nullopt;
}

CurvedRoom curve_trim_room(const Clip& clip, const MediaSource& media) {
    const ClipSource::Media* m = clip.content.as_media();
    if (m == nullptr || media.is_image) return {};
    const double rate = curve_rate(clip).value_or(0.0f);
    const auto room = [&](TrimEdgeSide side) {
        return room_ticks(clip, rate, static_cast<double>(source_beyond(*m, media, clip.reversed, side)), side);
    };
    return {room(TrimEdgeSide::Head), room(TrimEdgeSide::Tail)};
}

std::expected<CurvedTrim, ModelError> trim_speed_curve(const Clip& clip, const MediaSource* media, std::int64_t from,
                                                       std::int64_t to) {
    const std::int64_t length = std::max<std::int64_t>(clip.timeline.duration.value, 1);
    const double whole = static_cast<double>(length);
    const double a = static_cast<double>(from) / whole;
    const double b = static_cast<double>(to) / whole;
    std::optional<ScalarParam> curve = retimed_curve(clip.speed_curve, a, b);
    if (!curve || !(a < b)) return std::unexpected(ModelError::time_overflow());
    CurvedTrim out{std::move(*curve), clip.curve_source_ticks_per_tick, std::nullopt};
    const ClipSource::Media* m = clip.content.as_media();
    if (m == nullptr || media == nullptr) return out;

    const i128 s = m->source.start.value;
    const i128 d = m->source.duration.value;
    const double total = speed_curve_integral(clip.speed_curve, 1.0);
    // Inside the clip the source is where the clip's timing has it, rounded
    // as the timing rounds it. A part the trim brings back plays at the rate
    // the clip played its source when first trimmed: rounding the kept part
    // to whole source ticks says too little about it after a deep trim.
    if (!out.rate) out.rate = curve_rate(clip);
    const double rate = out.rate.value_or(0.0f);
    const auto consumed = [&](std::int64_t offset) -> std::optional<i128> {
        if (offset == 0) return 0;
        if (offset == length) return d;
        const double x = static_cast<double>(offset) / whole;
        double ticks = 0.0;
        if (offset > 0 && offset < length) {
            ticks = (total > 0.0 ? speed_curve_span(clip.speed_curve, 0.0, x) / total : x) * static_cast<double>(d);
        } else if (offset < 0) {
            ticks = -curve_extension(clip, rate, static_cast<double>(-offset), TrimEdgeSide::Head);
        } else {
            ticks = static_cast<double>(d) +
                    curve_extension(clip, rate, static_cast<double>(offset - length), TrimEdgeSide::Tail);
        }
        ticks = std::round(ticks);
        if (!(std::fabs(ticks) < 9.0e18)) return std::nullopt;
        return static_cast<i128>(ticks);
    };
    const std::optional<i128> head_at = consumed(from);
    const std::optional<i128> tail_at = consumed(to);
    if (!head_at || !tail_at) return std::unexpected(ModelError::time_overflow());
    // A trim inside the clip keeps a source tick and stays within its
    // source; outward the source grows by what the curve plays.
    i128 head = *head_at;
    if (from >= 0) head = std::clamp<i128>(head, 0, std::max<i128>(d - 1, 0));
    i128 tail = std::max<i128>(*tail_at, head + 1);
    if (to <= length) tail = std::min<i128>(tail, std::max<i128>(d, head + 1));
    // Outward an edge may go as far as its room, where the source it plays
    // ends at the media's edge: the whole source comes back, though the
    // rounding to whole ticks may leave the curve a little short of it.
    if (!media->is_image && (from < 0 || to > length)) {
        const CurvedRoom room = curve_trim_room(clip, *media);
        const i128 head_beyond = source_beyond(*m, *media, clip.reversed, TrimEdgeSide::Head);
        const i128 tail_beyond = source_beyond(*m, *media, clip.reversed, TrimEdgeSide::Tail);
        if (from < 0) {
            if (-static_cast<i128>(from) > room.head_ticks.value_or(0))
                return std::unexpected(ModelError::source_out_of_bounds());
            head = -from == room.head_ticks ? -head_beyond : std::max<i128>(head, -head_beyond);
        }
        if (to > length) {
            const i128 out_by = static_cast<i128>(to) - length;
            if (out_by > room.tail_ticks.value_or(0)) return std::unexpected(ModelError::source_out_of_bounds());
            tail = out_by == room.tail_ticks ? d + tail_beyond : std::min<i128>(tail, d + tail_beyond);
        }
        tail = std::max<i128>(tail, head + 1);
    }
    // A reversed clip plays its source from the end.
    i128 start = clip.reversed ? s + d - tail : s + head;
    const i128 source_length = tail - head;
    if (media->is_image) {
        start = std::max<i128>(start, 0);
    } else if (start < 0 || start + source_length > media->duration.value) {
        return std::unexpected(ModelError::source_out_of_bounds());
    }
    if (start > std::numeric_limits<std::int64_t>::max() || source_length > std::numeric_limits<std::int64_t>::max())
        return std::unexpected(ModelError::time_overflow());
    const Rational rate_of_source = m->source.start.rate;
    out.source = TimeRange{RationalTime{static_cast<std::int64_t>(start), rate_of_source},
                           RationalTime{static_cast<std::int64_t>(source_length), rate_of_source}};
    return out;
}

ScalarParam own_speed_curve(const Clip& clip) {
    if (!clip.window) return clip.speed_curve;
    const auto [a, b] = clip.speed_curve_window();
    if (!(a < b)) return clip.speed_curve;
    return retimed_curve(clip.speed_curve, a, b).value_or(clip.speed_curve);
}

void close_window(Clip& clip) {
    if (!clip.window) return;
    if (has_speed_curve(clip)) {
        // The rate the whole played its source at, so the parts outside the
        // clip play on as before once the clip is its own whole.
        const ClipWindow& w = *clip.window;
        const double whole_ticks = static_cast<double>(std::max<std::int64_t>(w.duration, 1));
        const double total = speed_curve_integral(clip.speed_curve, 1.0);
        if (!clip.curve_source_ticks_per_tick && total > 0.0) {
            const auto rate = static_cast<float>(static_cast<double>(w.source.duration.value) / (total * whole_ticks));
            if (std::isfinite(rate) && rate > 0.0f) clip.curve_source_ticks_per_tick = rate;
        }
        clip.speed_curve = own_speed_curve(clip);
    }
    clip.window.reset();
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
