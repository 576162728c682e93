/*
 * Decides how playback proceeds: it reads a millisecond clock, says whether a position advances,
 * loops or stops, and sets how long to wait between playhead updates.
 */
#include "morvane/interface/geometry/playback_step.hpp"

#include <algorithm>
#include <limits>

namespace morvane::ui::geometry {

namespace {

// Taken during static initialisation, before main runs.
const std::chrono::steady_clock::time_point program_start = std::chrono::steady_clock::now();

}  // namespace

std::int32_t clock_ms(std::chrono::steady_clock::duration elapsed) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    if (ms <= 0) return 0;
    // Long runs hold at the largest value instead of wrapping to a negative time.
    if (ms >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(ms);
}

std::int32_t program_clock_ms() { return clock_ms(std::chrono::steady_clock::now() - program_start); }

PlaybackOutcome playback_outcome(std::int32_t position, std::int32_t rate_num, bool looping, PlayBounds bounds) {
    // An empty range can't loop, as it would jump back to the same spot forever.
    const bool can_loop = looping && bounds.start < bounds.end;
    if (rate_num >= 0) {
        if (position < bounds.end) return {PlaybackMove::advance, position};
        return can_loop ? PlaybackOutcome{PlaybackMove::loop, bounds.start}
                        : PlaybackOutcome{PlaybackMove::stop, bounds.end};
    }
    // Backward play mirrors the forward case: it runs down to start and loops to end.
    if (position > bounds.start) return {PlaybackMove::advance, position};
    return can_loop ? PlaybackOutcome{PlaybackMove::loop, bounds.end}
                    : PlaybackOutcome{PlaybackMove::stop, bounds.start};
}

std::int32_t shown_playhead_wait_ms(std::int32_t fps_num, std::int32_t fps_den) {
    if (fps_num < 1 || fps_den < 1) return 100;
    // Three frames in milliseconds, rounded up: 25 fps gives 120. The clamp lifts 100 fps from 30
    // to 50.
    const std::int64_t wait = (std::int64_t{3000} * fps_den + fps_num - 1) / fps_num;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(wait, 50, 150));
}

}  // namespace morvane::ui::geometry
