/*
 * Turns a scroll origin, a width and a zoom into the ruler marks to draw. The frame rate becomes a
 * whole number of ticks per second, a major spacing is picked from that, and the minor spacing is
 * then a divisor of the major. The walk visits multiples of the minor step, so it also lands on
 * the major ticks in its range and labels them there.
 */
#include "morvane/interface/geometry/ruler.hpp"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace morvane::ui::geometry {
namespace {

constexpr double kMajorGapPx = 90.0;
constexpr double kMinorGapPx = 13.0;
constexpr double kOverhangPx = 60.0;
constexpr std::size_t kReserved = 128;
constexpr std::size_t kMaxMarks = 2048;
// Far beyond any tick a ruler reaches, and far from overflowing the walk.
constexpr double kTickLimit = 4.0e15;

// Steps of whole frames within a second, then of whole seconds.
constexpr std::array<std::int64_t, 10> kFrameSteps = {2, 3, 4, 5, 6, 10, 12, 15, 20, 30};
constexpr std::array<std::int64_t, 17> kSecondSteps = {1,   2,   3,   5,   10,   15,   30,   60,   120,
                                                       180, 300, 600, 900, 1800, 3600, 7200, 18000};
constexpr std::array<std::int64_t, 7> kMinorDivisors = {10, 8, 6, 5, 4, 3, 2};

// Returns the smallest listed spacing at least 90 px wide. Frame steps must divide per_second so
// that marks still fall on whole seconds. At 30 ticks per second and 10 px per tick, 6 gives only
// 60 px, so 10 wins with 100 px.
std::int64_t major_step(std::int64_t per_second, double px_per_tick) {
    if (per_second > 1 && px_per_tick >= kMajorGapPx) return 1;
    if (per_second > 2) {
        for (const std::int64_t k : kFrameSteps) {
            if (k < per_second && per_second % k == 0 && static_cast<double>(k) * px_per_tick >= kMajorGapPx) return k;
        }
    }
    for (const std::int64_t s : kSecondSteps) {
        const std::int64_t m = per_second * s;
        if (static_cast<double>(m) * px_per_tick >= kMajorGapPx) return m;
    }
    // Zoomed out past the last entry, ten hours is used however narrow it is.
    return 36000 * per_second;
}

// The result divides major exactly, which the walk in ticks_model relies on. For major 10 at 10 px
// per tick, divisor 10 leaves 10 px, under the 13 px minimum, while divisor 5 gives step 2 at 20
// px. When nothing fits, no minor marks appear.
std::int64_t minor_step(std::int64_t major, double px_per_tick) {
    if (major == 1) return 1;
    for (const std::int64_t divisor : kMinorDivisors) {
        if (major % divisor != 0) continue;
        const std::int64_t step = major / divisor;
        if (static_cast<double>(step) * px_per_tick >= kMinorGapPx) return step;
    }
    return major;
}

// At 30 ticks per second, tick 40 reads "10f" and tick 108000 reads "1:00:00".
std::string major_label(std::int64_t tick, std::int64_t per_second) {
    const std::int64_t seconds = tick / per_second;
    const std::int64_t frame = tick - seconds * per_second;
    if (frame != 0) return fmt::format("{}f", frame);
    if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Clamps before the cast, because converting an out-of-range double to an integer is undefined.
std::int64_t to_tick(double value) {
    return static_cast<std::int64_t>(std::fmax(-kTickLimit, std::fmin(kTickLimit, value)));
}

}  // namespace

std::vector<RulerTick> ticks_model(float origin_x, float width, float px_per_tick, std::int32_t rate_num,
                                   std::int32_t rate_den) {
    std::vector<RulerTick> marks;
    if (!std::isfinite(origin_x) || !std::isfinite(width) || !std::isfinite(px_per_tick)) return marks;
    if (width <= 0.0f || px_per_tick <= 0.0f || rate_num < 1 || rate_den < 1) return marks;

    // Rounds up, so 30000/1001 counts as 30 ticks per second.
    const std::int64_t per_second = (std::int64_t{rate_num} + rate_den - 1) / rate_den;
    const double f = px_per_tick;
    const double c = origin_x;
    const std::int64_t major = major_step(per_second, f);
    const std::int64_t minor = minor_step(major, f);

    const std::int64_t margin = to_tick(std::ceil(kOverhangPx / f));
    const std::int64_t first = to_tick(std::floor(-c / f)) - margin;
    const std::int64_t last = to_tick(std::ceil((static_cast<double>(width) - c) / f)) + margin;

    // Ticks before 0 give no mark, so the walk starts at the first
    // multiple of the minor step that is not negative.
    const std::int64_t from = first <= 0 ? 0 : (first + minor - 1) / minor * minor;
    marks.reserve(kReserved);
    // The cap bounds the work when the ten-hour fallback packs marks closely.
    for (std::int64_t r = from; r <= last && marks.size() < kMaxMarks; r += minor) {
        const bool is_major = r % major == 0;
        const float x = std::round(origin_x + px_per_tick * static_cast<float>(r));
        marks.push_back(
            RulerTick{.label = is_major ? major_label(r, per_second) : std::string(), .x = x, .major = is_major});
    }
    return marks;
}

}  // namespace morvane::ui::geometry
