#pragma once
// The inspector's questions about the selection: which clip it is, its
// transform and volume at the playhead with the neighbouring keyframes, the
// position that keeps a clip in place when its anchor changes, whether it can
// be ducked under a voice track, and which font families match a search.

#include "morvane/interface/rows/records.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::ui {

// The keyframe state of one parameter at the playhead.
struct ParamRowState {
    std::int32_t easing = 0;      // of the keyframe at the playhead; 0 when none
    std::int32_t next_tick = -1;  // first keyframe after the playhead; -1 when none
    std::int32_t prev_tick = -1;  // last keyframe before the playhead; -1 when none
    bool animated = false;        // the parameter has keyframes
    bool on_keyframe = false;     // one lies exactly at the playhead

    friend bool operator==(const ParamRowState&, const ParamRowState&) = default;
};

struct TransformSample {
    float anchor_x = 0.0f;
    float anchor_y = 0.0f;
    float opacity = 0.0f;
    float position_x = 0.0f;
    float position_y = 0.0f;
    float rotation = 0.0f;
    float scale = 0.0f;
    ParamRowState anchor_row;
    ParamRowState opacity_row;
    ParamRowState position_row;
    ParamRowState rotation_row;
    ParamRowState scale_row;

    friend bool operator==(const TransformSample&, const TransformSample&) = default;
};

struct AudioSample {
    float volume = 0.0f;
    ParamRowState volume_row;

    friend bool operator==(const AudioSample&, const AudioSample&) = default;
};

// A canvas-relative position (0 = centre, 1 = one canvas side).
struct CompensatedPosition {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const CompensatedPosition&, const CompensatedPosition&) = default;
};

struct SelectedClipInfo {
    Clip clip;  // the row as stored, not sampled
    TrackKind track_kind = TrackKind::Video;
    bool valid = false;

    friend bool operator==(const SelectedClipInfo&, const SelectedClipInfo&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// The clip of that id on the track of that id, whatever the track's kind or
// flags.
SelectedClipInfo resolve_selection(const Sequence& sequence, std::string_view track_id, std::string_view clip_id);

// Where the playhead stands among one parameter's keyframes (in tick order)
// of `clip`, counting only those inside the clip: a trim keeps the ones it
// hides outside it.
ParamRowState keyframe_row_state(const Clip& clip, const std::vector<ParamKeyframe>& keyframes, std::int32_t playhead);

TransformSample sample_transform(const Clip& clip, std::int32_t playhead);
AudioSample sample_audio(const Clip& clip, std::int32_t playhead);

// The position that, with the new anchor, draws the clip exactly where it is
// drawn now with the given scale and rotation (degrees).
CompensatedPosition compensate_anchor_position(const Clip& clip, const Sequence& sequence, std::int32_t playhead,
                                               float anchor_x, float anchor_y, float scale, float rotation);

// The longest fade a clip takes, in seconds: its own length, at most 10 s,
// and 0 while its duration has no usable rate.
float fade_limit(const Clip& clip);

// True while the playhead stands on the clip; its end tick is already past it.
bool playhead_in_clip(const Clip& clip, std::int32_t playhead);

// The label of the ramp preset ("Ramp up", "Montage" ...) whose curve the
// clip's speed ramp is, keyframe for keyframe; empty for a ramp of its own
// (a handle dragged, a trim that cut into it) and for none.
std::string_view ramp_preset_label(const Clip& clip);

// True when another audio track than `track_id` is a voice (duck source).
bool can_duck_under_voice(const Sequence& sequence, std::string_view track_id);

// The family names, in order, that contain the search text, both lower-cased
// by Unicode's rules; the search text is not trimmed.
std::vector<std::string> filter_fonts(std::string_view search, const std::vector<std::string>& families);

}  // namespace morvane::ui::geometry
