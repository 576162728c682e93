#pragma once
// The audio view of a project that the playback mixer plays: one span per
// audible clip. The edit worker builds it after every published edit and
// hands it to the mixer through AudioHandle::publish_snapshot.

#include "morvane/models/param.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morvane::playback {

// One audible clip. Timeline positions, fades and volume keyframes count in
// ticks of the snapshot's frame rate; the source range in ticks of
// `source_rate`.
struct AudioSpan {
    std::filesystem::path path;
    // Constant or keyframes over clip-relative ticks.
    models::ScalarParam volume{1.0F};
    // Absent when the clip's curve is the constant 1.
    std::optional<models::ScalarParam> speed_curve;
    std::int64_t timeline_start = 0;
    std::int64_t timeline_end = 0;  // clip start + clip duration
    std::int64_t source_start = 0;
    models::Rational source_rate;
    std::int64_t source_duration = 0;  // length of the source range, at `source_rate`
    // Added to the source position, in microseconds: an item of the earlier
    // reading counts its positions from the picture's first frame, which
    // lies this long after the media's origin the sound is read from.
    std::int64_t source_lead_us = 0;
    // A part of a whole clip plays the whole's sound from `whole_offset`
    // ticks into it; the source range above is then the whole's, and the
    // whole lasts `whole_duration` ticks (0: the clip is its own whole).
    std::int64_t whole_offset = 0;
    std::int64_t whole_duration = 0;
    std::int64_t fade_in = 0;
    std::int64_t fade_out = 0;
    std::int64_t fade_in_before = 0;  // of the fade-in's ramp, before the clip's start
    std::int64_t fade_out_after = 0;  // of the fade-out's ramp, after the clip's end
    // Transpose factor: 1 when the clip keeps its pitch, else its speed.
    float pitch = 1.0F;
    // Retimed: a constant speed other than 1, reversed, or a speed curve.
    bool stretch = false;
    bool reversed = false;
    bool denoise = false;

    friend bool operator==(const AudioSpan&, const AudioSpan&) = default;
};

struct AudioSnapshot {
    // In timeline track order and, within a track, in clip start order.
    std::vector<AudioSpan> spans;
    // The timeline's rate, in which the spans' ticks count.
    models::Rational frame_rate;

    // Every clip that can be heard: tracks in the timeline's order except
    // muted ones (a hidden track still sounds), and of their clips those that
    // carry their own sound, whose volume is not a constant at or below 0,
    // and that show pool media that has audio.
    static AudioSnapshot from_project(const models::Project& project);

    friend bool operator==(const AudioSnapshot&, const AudioSnapshot&) = default;
};

}  // namespace morvane::playback
