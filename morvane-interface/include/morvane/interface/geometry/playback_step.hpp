#pragma once
// The interface's playback clock: milliseconds since the program started on a
// monotonic clock, and what one step of playback does with the position the
// transport reports (advance, loop back to the other bound, or stop at the
// bound it reached).

#include <chrono>
#include <cstdint>

namespace morvane::ui::geometry {

// Elapsed time as whole milliseconds, truncated and saturated to the int
// range (about 24.8 days), so a long session never wraps to a negative clock.
std::int32_t clock_ms(std::chrono::steady_clock::duration elapsed);

// Milliseconds since the program started, on the monotonic clock.
std::int32_t program_clock_ms();

enum class PlaybackMove {
    advance,  // the playhead goes to `tick` and the clock keeps its anchor
    loop,     // the playhead jumps to `tick` (the other bound) and the clock re-anchors there
    stop,     // the playhead lands on `tick` (the bound reached) and playback is asked to stop
};

struct PlaybackOutcome {
    PlaybackMove move = PlaybackMove::advance;
    std::int32_t tick = 0;

    friend bool operator==(const PlaybackOutcome&, const PlaybackOutcome&) = default;
};

struct PlayBounds {
    std::int32_t start = 0;
    std::int32_t end = 0;
};

// What the step does with the transport's `position`. Forward playback
// (rate_num >= 0) ends at the end bound, backward playback at the start
// bound; a loop needs room between the bounds, otherwise playback stops.
PlaybackOutcome playback_outcome(std::int32_t position, std::int32_t rate_num, bool looping, PlayBounds bounds);

// How long, in ms, a new playhead position waits during playback for the
// preview frame asked for it before the window shows it without one: three
// frames at the timeline's rate (rounded up), between 50 and 150 ms, so a
// busy worker's frames still come first; 100 ms when the rate is not usable.
std::int32_t shown_playhead_wait_ms(std::int32_t fps_num, std::int32_t fps_den);

}  // namespace morvane::ui::geometry
