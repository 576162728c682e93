// Clip timing: the one definition of how a clip's timeline span maps onto its
// source under speed, speed curve and reversal, shared by the renderer and
// both audio mixers so that picture and sound stay in step.

#include "morvane/models/clip.hpp"

#include "edit/cut.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace morvane::models {

namespace {

__extension__ typedef __int128 i128;

constexpr i128 kI64Min = std::numeric_limits<std::int64_t>::min();
constexpr i128 kI64Max = std::numeric_limits<std::int64_t>::max();

std::int64_t saturate(i128 v) { return static_cast<std::int64_t>(std::clamp(v, kI64Min, kI64Max)); }
bool fits_i64(i128 v) { return v >= kI64Min && v <= kI64Max; }

// Half away from zero; values beyond the 64-bit range saturate and NaN gives
// 0, so a damaged clip can never make the conversion undefined.
std::int64_t round_saturating(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (r < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

// The per-mille axis of speed curves.
constexpr double kCurveAxis = 1000.0;

double clamp_fraction(double x) {
    if (std::isnan(x)) return 0.0;
    return std::clamp(x, 0.0, 1.0);
}

ScalarParam preset(std::initializer_list<Keyframe<float>> keyframes) {
    return ScalarParam::keyframed(ScalarParam::KeyframeList(keyframes));
}

}  // namespace

std::optional<ScalarParam> speed_preset(std::string_view name) {
    const Easing io = Easing::ease_in_out();
    const Easing lin = Easing::linear();
    if (name == "hero") return preset({{0, 1.5f, io}, {500, 0.3f, io}, {1000, 1.5f, lin}});
    if (name == "montage") return preset({{0, 2.0f, io}, {500, 0.5f, io}, {1000, 2.0f, lin}});
    if (name == "bullet") return preset({{0, 3.0f, io}, {400, 0.25f, io}, {600, 0.25f, io}, {1000, 3.0f, lin}});
    if (name == "ramp_up") return preset({{0, 0.4f, Easing::ease_in()}, {1000, 2.5f, lin}});
    if (name == "ramp_down") return preset({{0, 2.5f, Easing::ease_out()}, {1000, 0.4f, lin}});
    return std::nullopt;
}

double speed_curve_integral(const ScalarParam& curve, double x) {
    return speed_curve_span(curve, 0.0, clamp_fraction(x));
}

double speed_curve_span(const ScalarParam& curve, double from, double to) {
    if (std::isnan(from) || std::isnan(to) || !(from < to)) return 0.0;
    if (const float* c = curve.constant_value()) return (to - from) * static_cast<double>(*c);

    const ScalarParam::KeyframeList& k = *curve.keyframes();
    // Never produced by editing and refused by the loader; it samples as 0.
    if (k.empty()) return 0.0;

    const auto at = [&](std::size_t i) { return static_cast<double>(k[i].t) / kCurveAxis; };
    const auto value = [&](std::size_t i) { return static_cast<double>(k[i].v); };

    // Keyframes may lie outside 0..1 (the part a trim hid); the curve holds
    // its end values beyond them. From 0 with every keyframe inside, each
    // step below is the plain integral from the clip's start.
    double sum = 0.0;
    if (from < at(0)) sum += (std::min(to, at(0)) - from) * value(0);
    if (to <= at(0)) return sum;
    for (std::size_t i = 1; i < k.size(); ++i) {
        const double a0 = at(i - 1);
        const double a1 = at(i);
        if (to <= a0) return sum;
        const double d = a1 - a0;
        if (from < a1 && d > 0.0) {
            // The easing integral works on the 32-bit segment fraction.
            const float f = static_cast<float>((std::min(to, a1) - a0) / d);
            const float g = from > a0 ? static_cast<float>((from - a0) / d) : 0.0f;
            double eased = static_cast<double>(k[i - 1].e.integral_to(f));
            if (g > 0.0f) eased -= static_cast<double>(k[i - 1].e.integral_to(g));
            sum += d * ((static_cast<double>(f) - static_cast<double>(g)) * value(i - 1) +
                        (value(i) - value(i - 1)) * eased);
        }
        if (to <= a1) return sum;
    }
    return sum + (to - std::max(from, at(k.size() - 1))) * value(k.size() - 1);
}

double speed_curve_source_fraction(const ScalarParam& curve, double x) {
    const double total = speed_curve_integral(curve, 1.0);
    const double r = total > 0.0 ? speed_curve_integral(curve, x) / total : x;
    return clamp_fraction(r);
}

double Clip::speed_curve_average() const {
    if (!window) return speed_curve_integral(speed_curve, 1.0);
    const auto [a, b] = speed_curve_window();
    return b > a ? speed_curve_span(speed_curve, a, b) / (b - a) : speed_curve_integral(speed_curve, 1.0);
}

ScalarParam Clip::own_speed_curve() const { return edit_detail::own_speed_curve(*this); }

ClipWindow Clip::whole() const {
    if (window) return *window;
    const ClipSource::Media* media = content.as_media();
    return ClipWindow{0, timeline.duration.value, media ? media->source : TimeRange{}};
}

std::pair<double, double> Clip::speed_curve_window() const {
    if (!window) return {0.0, 1.0};
    const double whole_ticks = static_cast<double>(std::max<std::int64_t>(window->duration, 1));
    const double from = static_cast<double>(window->offset) / whole_ticks;
    return {from, from + static_cast<double>(timeline.duration.value) / whole_ticks};
}

double Clip::whole_source_ticks(std::int64_t offset) const {
    const ClipWindow w = whole();
    const double length = static_cast<double>(w.source.duration.value);
    const double whole_ticks = static_cast<double>(std::max<std::int64_t>(w.duration, 1));
    const double x = static_cast<double>(offset) / whole_ticks;
    const double total = speed_curve_integral(speed_curve, 1.0);
    // Inside the whole, the fraction of its source the curve has consumed,
    // formed as the whole clip's own timing forms it, so a part rounds each
    // tick as the whole did.
    if (offset >= 0 && offset <= w.duration)
        return (total > 0.0 ? speed_curve_integral(speed_curve, x) / total : x) * length;
    // Beyond it the curve's edge plays on at the rate the whole played its
    // source (the one a first trim fixed, for a clip an earlier version
    // trimmed).
    const double rate = curve_source_ticks_per_tick ? static_cast<double>(*curve_source_ticks_per_tick)
                        : total > 0.0               ? length / (total * whole_ticks)
                                                    : length / whole_ticks;
    if (offset < 0) return -rate * whole_ticks * speed_curve_span(speed_curve, x, 0.0);
    return length + rate * whole_ticks * speed_curve_span(speed_curve, 1.0, x);
}

std::expected<std::optional<RationalTime>, ModelError> Clip::source_time_at(const RationalTime& t) const {
    const Rational& rate = timeline.start.rate;
    if (t.rate != rate) return std::unexpected(ModelError::rate_mismatch(t.rate, rate));

    const std::int64_t s = timeline.start.value;
    const std::int64_t d = timeline.duration.value;
    const ClipSource::Media* media = content.as_media();
    // The end is formed in 128 bits so a clip reaching past the 64-bit range
    // still has a well-defined span.
    if (t.value < s || static_cast<i128>(t.value) >= static_cast<i128>(s) + d || media == nullptr)
        return std::optional<RationalTime>{};

    std::int64_t offset = 0;
    if (__builtin_sub_overflow(t.value, s, &offset)) return std::unexpected(ModelError::time_overflow());

    const std::int64_t source_start = media->source.start.value;
    const std::int64_t source_length = media->source.duration.value;
    const Rational& source_rate = media->source.start.rate;

    const float* constant_curve = speed_curve.constant_value();
    if (window) {
        // The tick plays what the whole played at the same moment; the
        // source range holds every tick the clip plays, so holding the
        // position within it only matters for a damaged file.
        const i128 u = static_cast<i128>(window->offset) + offset;
        if (!fits_i64(u)) return std::unexpected(ModelError::time_overflow());
        auto played = whole_played_ticks(static_cast<std::int64_t>(u));
        if (!played) return std::unexpected(std::move(played.error()));
        const i128 whole_first = window->source.start.value;
        const i128 whole_last = whole_first + std::max<i128>(static_cast<i128>(window->source.duration.value) - 1, 0);
        const i128 v = reversed ? whole_last - *played : whole_first + *played;
        // Held within the whole's source and the clip's own, which reaches
        // past the whole's where a trim took the clip out beyond it.
        const i128 first = std::min<i128>(source_start, whole_first);
        const i128 last = std::max<i128>(
            static_cast<i128>(source_start) + std::max<i128>(static_cast<i128>(source_length) - 1, 0), whole_last);
        return std::optional<RationalTime>(RationalTime{saturate(std::clamp(v, first, last)), source_rate});
    }

    i128 m = 0;
    if (constant_curve != nullptr && *constant_curve == 1.0f) {
        // A clip made in memory with a zero denominator would divide by zero
        // here; files holding one are refused when read.
        if (speed.den == 0) return std::unexpected(ModelError::invalid_parameter("speed must be positive"));
        // Truncated toward zero before resampling. The quotient is formed in
        // 128 bits; one that does not fit 64 bits is an overflow, not a wrap.
        const i128 quotient = static_cast<i128>(offset) * speed.num / speed.den;
        if (quotient < kI64Min || quotient > kI64Max) return std::unexpected(ModelError::time_overflow());
        m = resample(RationalTime{static_cast<std::int64_t>(quotient), rate}, source_rate).value;
    } else {
        // The whole span maps onto the whole source range; the constant speed
        // acts only through the clip's duration.
        double x = static_cast<double>(offset) / static_cast<double>(std::max<std::int64_t>(d, 1));
        const double total = speed_curve_integral(speed_curve, 1.0);
        if (total > 0.0) x = speed_curve_integral(speed_curve, x) / total;
        m = round_saturating(x * static_cast<double>(source_length));
    }

    const i128 first = source_start;
    const i128 last = first + std::max<i128>(static_cast<i128>(source_length) - 1, 0);
    const i128 v = reversed ? last - m : first + m;
    return std::optional<RationalTime>(RationalTime{saturate(std::clamp(v, first, last)), source_rate});
}

double Clip::animation_tick_f(double t) const {
    const std::int64_t d = timeline.duration.value;
    const double last = d > 0 ? static_cast<double>(d - 1) : 0.0;
    const double offset = t - static_cast<double>(timeline.start.value);
    if (std::isnan(offset)) return 0.0;
    return std::clamp(offset, 0.0, last);
}

float Clip::audio_pitch_factor() const {
    if (preserve_pitch) return 1.0f;
    const double factor = static_cast<double>(speed.num) / static_cast<double>(speed.den);
    // A part sounds as its whole does: the whole's mean speed sets the pitch.
    return static_cast<float>(speed_curve_integral(speed_curve, 1.0) * factor);
}

std::expected<std::int64_t, ModelError> Clip::whole_played_ticks(std::int64_t offset) const {
    const ClipWindow w = whole();
    if (content.as_media() == nullptr) return 0;
    const float* constant_curve = speed_curve.constant_value();
    const bool plain = constant_curve != nullptr && *constant_curve == 1.0f;
    if (plain && speed.den == 0) return std::unexpected(ModelError::invalid_parameter("speed must be positive"));
    const auto raw = [&](std::int64_t u) -> std::expected<i128, ModelError> {
        if (!plain) return static_cast<i128>(round_saturating(whole_source_ticks(u)));
        // Truncated toward zero before resampling, as the clip's timing
        // always did; both steps keep the order of the ticks.
        const i128 quotient = static_cast<i128>(u) * speed.num / speed.den;
        if (quotient < kI64Min || quotient > kI64Max) return std::unexpected(ModelError::time_overflow());
        return static_cast<i128>(
            resample(RationalTime{static_cast<std::int64_t>(quotient), timeline.start.rate}, w.source.start.rate)
                .value);
    };
    auto played = raw(offset);
    if (!played) return std::unexpected(std::move(played.error()));
    const i128 length = w.source.duration.value;
    // Inside the whole its own timing holds the position within its source;
    // outside it the speed plays on.
    if (offset >= 0 && offset < w.duration)
        return saturate(std::clamp<i128>(*played, 0, std::max<i128>(length - 1, 0)));
    return saturate(*played);
}

std::vector<std::int64_t> Clip::beat_timeline_ticks() const {
    const ClipSource::Media* media = content.as_media();
    if (media == nullptr || beats.empty()) return {};
    const i128 first = media->source.start.value;
    const std::int64_t length = media->source.duration.value;
    if (length < 1) return {};

    const std::int64_t s = timeline.start.value;
    const double d = static_cast<double>(timeline.duration.value);
    std::vector<std::int64_t> ticks;
    for (std::int64_t b : beats) {
        if (b < first || b >= first + length) continue;
        double p = static_cast<double>(b - first) / static_cast<double>(length);
        if (reversed) p = 1.0 - p;
        ticks.push_back(saturate(static_cast<i128>(s) + round_saturating(p * d)));
    }
    std::sort(ticks.begin(), ticks.end());
    return ticks;
}

float audio_gain_at(std::int64_t position, std::int64_t duration, const ScalarParam& volume, FadeRamp fade_in,
                    FadeRamp fade_out) {
    float g = volume.sample_at(static_cast<double>(position));
    // Distances in 128 bits: the sum or difference of two ticks can leave
    // the 64-bit range.
    const i128 into_fade_in = static_cast<i128>(position) + fade_in.hidden;
    if (fade_in.length >= 1 && into_fade_in < fade_in.length)
        g = (static_cast<float>(std::max<i128>(into_fade_in, 0)) / static_cast<float>(fade_in.length)) * g;
    const i128 remaining = static_cast<i128>(duration) - position + fade_out.hidden;
    if (fade_out.length >= 1 && remaining < fade_out.length)
        g = (static_cast<float>(std::max<i128>(remaining, 0)) / static_cast<float>(fade_out.length)) * g;
    return g;
}

}  // namespace morvane::models
