#pragma once
// Small builders of timeline rows for the geometry tests: lanes of clips
// given as (id, start, duration) with the few fields the geometry reads.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "morvane/interface/rows/records.hpp"

namespace morvane::ui::test {

// What a generated clip or a still image reports as its edge room.
inline constexpr std::int32_t kUnlimitedRoom = 536870911;

struct ClipSpec {
    std::string id;
    std::int32_t start = 0;
    std::int32_t duration = 0;
    std::string link;
    std::vector<std::int32_t> beats;
    std::int32_t head_room = kUnlimitedRoom;
    std::int32_t tail_room = kUnlimitedRoom;
};

inline Clip make_clip(const ClipSpec& spec) {
    Clip clip;
    clip.id = spec.id;
    clip.timeline.start = {.den = 1, .num = 30, .value = spec.start};
    clip.timeline.duration = {.den = 1, .num = 30, .value = spec.duration};
    clip.timeline_start = clip.timeline.start;
    clip.link_id = spec.link;
    clip.beats = spec.beats;
    clip.head_room = spec.head_room;
    clip.tail_room = spec.tail_room;
    return clip;
}

struct LaneSpec {
    std::string id;
    TrackKind kind = TrackKind::Video;
    std::vector<ClipSpec> clips;
    bool locked = false;
};

// Every lane gets a colour of its own, so a ghost shows which lane it took
// its colour from.
inline Color lane_color(std::size_t row) {
    return {static_cast<std::uint8_t>(10 + row), static_cast<std::uint8_t>(20 + row), 30, 255};
}

inline Sequence make_sequence(const std::vector<LaneSpec>& lanes) {
    Sequence sequence;
    sequence.fps_num = 30;
    for (std::size_t row = 0; row < lanes.size(); ++row) {
        Track track;
        track.id = lanes[row].id;
        track.kind = lanes[row].kind;
        track.locked = lanes[row].locked;
        track.color = lane_color(row);
        for (const ClipSpec& spec : lanes[row].clips) track.clips.push_back(make_clip(spec));
        sequence.tracks.push_back(std::move(track));
    }
    return sequence;
}

}  // namespace morvane::ui::test
