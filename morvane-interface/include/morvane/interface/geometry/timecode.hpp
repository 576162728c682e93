#pragma once
// Timecode text and the length of the sequence.

#include "morvane/interface/rows/records.hpp"

#include <cstdint>
#include <string>

namespace morvane::ui {

// How long the sequence runs: the end of its last clip, in ticks at the
// sequence rate.
struct SequenceDuration {
    std::int32_t rate_den = 1;
    std::int32_t rate_num = 0;
    std::int32_t ticks = 0;  // 0 for an empty sequence

    friend bool operator==(const SequenceDuration&, const SequenceDuration&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// "HH:MM:SS:FF" at the rate rounded up to whole frames per second, or
// "HH:MM:SS;FF" with drop-frame numbering (two frame numbers dropped per
// minute at 29.97, except every tenth minute). Negative ticks keep the
// frames in [0, fps) and let the other fields go negative. A rate part below
// 1 has no frames to count: it prints the zero timecode.
std::string format_timecode(std::int64_t ticks, std::int32_t rate_num, std::int32_t rate_den, bool drop_frame);

// The largest clip end at the sequence rate (0 without clips), saturated to
// 32 bits. A clip at another rate has its end converted exactly and rounded
// up. A clip with a zero rate part has no end and is skipped.
SequenceDuration sequence_duration(const Sequence& sequence);

}  // namespace morvane::ui::geometry
