#pragma once
// The export loop's arithmetic on frames, ticks and samples, kept apart from
// the loop so it can be checked without a GPU.

#include "morvane/models/time.hpp"

#include <cstdint>

namespace morvane::engine::export_loop::timing {

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// The timeline rate tn/td against the export rate en/ed: U = tn * ed and
// V = en * td, exact in 64 bits, so timeline tick = frame * U / V.
struct RateRatio {
    i128 u = 1;
    i128 v = 1;

    static RateRatio of(models::Rational timeline_rate, models::Rational export_rate);
};

// Output frames that cover `length_ticks`: ceil(length * V / U).
std::uint64_t frame_count(std::int64_t length_ticks, RateRatio ratio);

// The timeline tick that frame `frame` shows, floor(frame * U / V), held
// below `length_ticks`.
std::int64_t frame_tick(std::uint64_t frame, RateRatio ratio, std::int64_t length_ticks);

// How far past `tick` frame `frame` lies, in [0, 1).
float frame_fraction(std::uint64_t frame, std::int64_t tick, RateRatio ratio);

// Stereo frames at 48000 Hz from the start up to the end of video frame
// `frame` at `export_rate`: floor((frame + 1) * 48000 * ed / en), capped at
// 2^63 - 1.
std::int64_t audio_target(std::uint64_t frame, models::Rational export_rate);

}  // namespace morvane::engine::export_loop::timing
