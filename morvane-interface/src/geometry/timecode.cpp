/*
 * Turns tick counts into timecode text and measures how long a sequence is. The duration is the
 * latest clip end: clip ends are converted to the sequence rate in 128-bit arithmetic, rounded up,
 * compared there, and narrowed to 32 bits at the end. Formatting counts frames at the rate rounded
 * up to a whole number, and drop-frame text skips labels rather than frames.
 */
#include "morvane/interface/geometry/timecode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace morvane::ui::geometry {
namespace {

__extension__ typedef __int128 i128;

// Rounds toward negative infinity, where plain division rounds toward zero. At 30 frames per
// second, tick -1 gives second -1 and frame 29, so the frame part never goes negative.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The quotient rounded up, for a divisor that is not 0.
i128 ceil_div(i128 dividend, i128 divisor) {
    // The sign moves to the dividend, so the rounding test below has to look at one sign only. A
    // negative quotient is already rounded up by truncation.
    if (divisor < 0) {
        dividend = -dividend;
        divisor = -divisor;
    }
    const i128 q = dividend / divisor;
    return (dividend % divisor != 0 && dividend > 0) ? q + 1 : q;
}

template <class T>
T clamp_to(i128 value) {
    return static_cast<T>(std::clamp<i128>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

// The clip's end at the sequence rate, or nothing when a rate part is 0.
std::optional<i128> clip_end_at(const Clip& clip, std::int32_t rate_num, std::int32_t rate_den) {
    const RationalTime& start = clip.timeline.start;
    const RationalTime& duration = clip.timeline.duration;
    // With equal rates the ticks add up directly, with no division or rounding.
    if (start.num == rate_num && start.den == rate_den && duration.num == rate_num && duration.den == rate_den) {
        return i128{start.value} + duration.value;
    }
    if (start.num == 0 || start.den == 0 || duration.num == 0 || duration.den == 0 || rate_num == 0 || rate_den == 0) {
        return std::nullopt;
    }
    // Seconds s·sd/sn + u·ud/un, times qn/qd ticks per second. Each factor
    // is at most 31 bits, so the dividend stays within 125 bits.
    const i128 dividend =
        (i128{start.value} * start.den * duration.num + i128{duration.value} * duration.den * start.num) * rate_num;
    // One second plus one tick at 24/1, in a 30/1 sequence: 18000 / 576 is 31.25, which rounds up
    // to 32 so the last partial tick is covered.
    const i128 divisor = i128{duration.num} * start.num * rate_den;
    return clamp_to<std::int64_t>(ceil_div(dividend, divisor));
}

}  // namespace

std::string format_timecode(std::int64_t ticks, std::int32_t rate_num, std::int32_t rate_den, bool drop_frame) {
    const char last_separator = drop_frame ? ';' : ':';
    if (rate_num < 1 || rate_den < 1) return fmt::format("00:00:00{}00", last_separator);

    const std::int64_t fps = (std::int64_t{rate_num} + rate_den - 1) / rate_den;
    std::int64_t seconds = 0;
    std::int64_t frames = 0;
    if (!drop_frame) {
        seconds = floor_div(ticks, fps);
        frames = ticks - seconds * fps;
    } else {
        const double exact_rate = static_cast<double>(rate_num) / static_cast<double>(rate_den);
        // At 30000/1001 this gives 2 skipped labels per minute, 17982 ticks per ten minutes and
        // 1798 per later minute. Tick 1800 has q = 0 and m = 1800, so number becomes 1802 and the
        // text reads 00:01:00;02.
        const i128 drop = static_cast<i128>(std::round(exact_rate * 0.066666));
        const i128 per_ten_minutes = 600 * i128{fps} - 9 * drop;
        const i128 per_minute = 60 * i128{fps} - drop;
        const i128 q = ticks / per_ten_minutes;
        const i128 m = ticks - q * per_ten_minutes;
        i128 number = ticks + 9 * drop * q;
        if (m > drop) number += drop * ((m - drop) / per_minute);
        seconds = clamp_to<std::int64_t>(number / fps);
        frames = static_cast<std::int64_t>(number % fps);
    }
    return fmt::format("{:02}:{:02}:{:02}{}{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60, last_separator,
                       frames);
}

SequenceDuration sequence_duration(const Sequence& sequence) {
    std::optional<i128> longest;
    for (const Track& track : sequence.tracks) {
        for (const Clip& clip : track.clips) {
            const std::optional<i128> end = clip_end_at(clip, sequence.fps_num, sequence.fps_den);
            // Clips without a usable end are passed over; a sequence where none has one gets 0
            // ticks.
            if (end && (!longest || *end > *longest)) longest = end;
        }
    }
    return SequenceDuration{
        .rate_den = sequence.fps_den,
        .rate_num = sequence.fps_num,
        .ticks = longest ? clamp_to<std::int32_t>(*longest) : 0,
    };
}

}  // namespace morvane::ui::geometry
