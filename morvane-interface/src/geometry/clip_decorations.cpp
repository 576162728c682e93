/*
 * Pure arithmetic that turns a clip's place, size and timing into the pixels and ticks for its
 * decorations: strip tiles, audio band, fades, swatch, keyframe drags and volume curve. The
 * functions keep no state, so they can be called in any order. Results that end as ticks or
 * columns are worked out in double and go through one saturating conversion at the end. The curve
 * parser stands apart: it reads path text and gives back scaled points, or an empty list if the
 * text breaks its small grammar.
 */
#include "morvane/interface/geometry/clip_decorations.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace morvane::ui::geometry {

namespace {

constexpr double kStripColumn = 256.0;
constexpr double kBandShare = 0.34;
constexpr double kBandMax = 26.0;

// The clamp has to come before the cast, because casting a double outside the int32 range is
// undefined. Infinity and NaN become 0 rather than a limit.
std::int32_t to_int(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

// Floor rather than truncation keeps columns evenly wide across zero: offset -1 falls in column
// -1, offset 255 in column 0, offset 256 in column 1.
std::int32_t strip_column(double offset) { return to_int(std::floor(offset / kStripColumn)); }

float strip_tile_x(float x, float width, float clip_width, bool reversed) {
    return reversed ? clip_width - x - width : x;
}

// A reversed clip counts its columns from the right end, so the right edge of the seen span gives
// the first column and the left edge the last. With a 1000 px clip seen from 0 to 300, the columns
// run from floor(700 / 256) = 2 to floor(1000 / 256) = 3.
std::int32_t first_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) {
    return strip_column(reversed ? clip_width - seen_to : seen_from);
}

std::int32_t last_strip_column(double seen_from, double seen_to, double clip_width, bool reversed) {
    return strip_column(reversed ? clip_width - seen_from : seen_to);
}

float audio_band_height(float clip_height) {
    return static_cast<float>(std::min(static_cast<double>(clip_height) * kBandShare, kBandMax));
}

// The rate is a fraction of ticks per second: 300 ticks at 30000/1001 last 300 * 1001 / 30000 =
// 10.01 seconds.
double clip_duration_secs(std::int32_t duration_ticks, std::int32_t rate_num, std::int32_t rate_den) {
    if (rate_num < 1) return 0.0;
    return static_cast<double>(duration_ticks) * rate_den / rate_num;
}

float fade_width(float fade_secs, double duration_secs, float width) {
    if (duration_secs <= 0.0) return 0.0f;
    return static_cast<float>(fade_secs / duration_secs * width);
}

std::int32_t fade_ticks(float fade_secs, std::int32_t rate_num, std::int32_t rate_den) {
    if (rate_num < 1 || rate_den < 1) return 0;
    return to_int(std::round(static_cast<double>(fade_secs) * rate_num / rate_den));
}

std::int32_t fade_drag_ticks(std::int32_t stored_ticks, double drag_dx, double px_per_tick,
                             std::int32_t duration_ticks) {
    const double travel = px_per_tick > 0.0 ? std::round(drag_dx / px_per_tick) : 0.0;
    const double last = std::max(static_cast<double>(duration_ticks), 0.0);
    return to_int(std::clamp(static_cast<double>(stored_ticks) + travel, 0.0, last));
}

float swatch_width(float width, float clip_height) {
    return static_cast<float>(std::min(static_cast<double>(width) - 8.0, static_cast<double>(clip_height) * 0.7));
}

std::int32_t keyframe_drag_target(std::int32_t origin, double drag_dx, double px_per_tick, std::int32_t start_ticks,
                                  std::int32_t duration_ticks) {
    const double travel = px_per_tick > 0.0 ? std::round(drag_dx / px_per_tick) : 0.0;
    // The last tick a keyframe may take lies inside the clip, so start 100 with duration 50 ends
    // at 149. Summing in double keeps this from overflowing int32.
    const double last = static_cast<double>(start_ticks) + duration_ticks - 1;
    const double target = std::min(static_cast<double>(origin) + travel, last);
    // The lower bound is applied last, so a clip of zero duration yields its start and not the
    // tick before it.
    return to_int(std::max(target, static_cast<double>(start_ticks)));
}

std::vector<CurvePoint> volume_curve_points(std::string_view commands, float width, float height) {
    constexpr double kBox = 1000.0;
    std::vector<CurvePoint> points;
    const char* at = commands.data();
    const char* const end = at + commands.size();
    const auto skip_space = [&] {
        while (at != end && (*at == ' ' || *at == ',')) ++at;
    };
    const auto number = [&](double& out) {
        skip_space();
        // from_chars takes no leading blanks, hence the skip before it, but it does accept "inf"
        // and "nan", hence the finite test after it.
        const auto [next, error] = std::from_chars(at, end, out);
        if (error != std::errc{} || !std::isfinite(out)) return false;
        at = next;
        return true;
    };
    while (true) {
        skip_space();
        if (at == end) break;
        const char command = *at++;
        // M must open the path and may not come again; a breach drops the points read so far.
        // "M0,500 L1000,250" in a 200 by 100 area gives (0, 50) and (200, 25).
        if ((command != 'M' && command != 'L') || (command == 'M') != points.empty()) return {};
        double x = 0.0;
        double y = 0.0;
        if (!number(x) || !number(y)) return {};
        points.push_back({static_cast<float>(x / kBox * width), static_cast<float>(y / kBox * height)});
    }
    return points;
}

}  // namespace morvane::ui::geometry
