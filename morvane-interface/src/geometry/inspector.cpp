/*
 * Works out what an inspector shows for a clip at the playhead: its sampled transform and volume,
 * the keyframe state of each parameter row, the longest fade and the label of a matching speed
 * preset. The sampling functions pair each value with keyframe_row_state run on that parameter's
 * own keyframe list. compensate_anchor_position goes further and places the clip on the canvas, to
 * find the position belonging to a new anchor. Smaller helpers answer questions about tracks and
 * filter font names. The sequence and clips passed in are left unchanged.
 */
#include "morvane/interface/geometry/inspector.hpp"

#include "morvane/interface/geometry/preview_view.hpp"
#include "morvane/interface/geometry/sampling.hpp"
#include "morvane/interface/widgets/speed.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "picture_rules.hpp"

#include <algorithm>

namespace morvane::ui::geometry {

// The clip must lie on the named track; the same clip id on another track gives an empty result.
SelectedClipInfo resolve_selection(const Sequence& sequence, std::string_view track_id, std::string_view clip_id) {
    if (track_id.empty() || clip_id.empty()) return {};
    const auto track = std::ranges::find(sequence.tracks, track_id, &Track::id);
    if (track == sequence.tracks.end()) return {};
    const auto clip = std::ranges::find(track->clips, clip_id, &Clip::id);
    if (clip == track->clips.end()) return {};
    return SelectedClipInfo{.clip = *clip, .track_kind = track->kind, .valid = true};
}

// Needs the keyframes in ascending tick order, since prev_tick keeps the last one before the
// playhead and next_tick the first one after it. Ticks 10, 20 and 30 with the playhead at 20 give
// 10 and 30, with on_keyframe set. A row whose keyframes are all hidden by a trim still counts as
// animated.
ParamRowState keyframe_row_state(const Clip& clip, const std::vector<ParamKeyframe>& keyframes, std::int32_t playhead) {
    ParamRowState state;
    if (keyframes.empty()) return state;
    state.animated = true;
    for (const ParamKeyframe& k : keyframes) {
        // Keyframes a trim hid shape the values at the clip's edges but are
        // no place to jump to or stand on.
        if (!clip_covers(clip, k.tick)) continue;
        if (k.tick == playhead) {
            state.on_keyframe = true;
            state.easing = k.easing;
        } else if (k.tick < playhead) {
            // Overwritten by each later match, so the nearest earlier keyframe remains; next_tick
            // is set just once, with -1 meaning none found yet.
            state.prev_tick = k.tick;
        } else if (state.next_tick == -1) {
            state.next_tick = k.tick;
        }
    }
    return state;
}

TransformSample sample_transform(const Clip& clip, std::int32_t playhead) {
    const models::ClipTransform t = sampled_transform(clip, playhead);
    return TransformSample{
        .anchor_x = t.anchor_point.x,
        .anchor_y = t.anchor_point.y,
        .opacity = t.opacity,
        .position_x = t.position.x,
        .position_y = t.position.y,
        .rotation = t.rotation,
        .scale = t.scale,
        .anchor_row = keyframe_row_state(clip, clip.kf_anchor, playhead),
        .opacity_row = keyframe_row_state(clip, clip.kf_opacity, playhead),
        .position_row = keyframe_row_state(clip, clip.kf_position, playhead),
        .rotation_row = keyframe_row_state(clip, clip.kf_rotation, playhead),
        .scale_row = keyframe_row_state(clip, clip.kf_scale, playhead),
    };
}

AudioSample sample_audio(const Clip& clip, std::int32_t playhead) {
    return AudioSample{.volume = sampled_volume(clip, playhead),
                       .volume_row = keyframe_row_state(clip, clip.kf_volume, playhead)};
}

CompensatedPosition compensate_anchor_position(const Clip& clip, const Sequence& sequence, std::int32_t playhead,
                                               float anchor_x, float anchor_y, float scale, float rotation) {
    const CanvasPixels canvas = canvas_pixels(sequence.canvas_width, sequence.canvas_height);
    // Position, anchor and opacity come from the playhead, while scale and rotation are the
    // caller's, so the box has the size and turn it is about to get.
    Clip placed_clip = with_transform(clip, sampled_transform(clip, playhead));
    placed_clip.transform_scale = scale;
    placed_clip.transform_rotation = rotation;
    const models::LayerPlacement placed = clip_placement(placed_clip, canvas.width, canvas.height);

    // The point of the placed picture that the new anchor designates.
    const detail::Vec v = detail::rotated({(0.5f - anchor_x) * placed.size[0], (0.5f - anchor_y) * placed.size[1]},
                                          rotation * detail::kDegreesToRadians);
    // Taking v from the centre gives the new anchor's canvas point. With an unrotated box 400 px
    // wide centred on a 1920 px canvas, anchor_x 0.75 gives v.x = -100 and x = 100 / 1920, about
    // 0.052.
    return CompensatedPosition{
        .x = (placed.center[0] - v.x - canvas.width * 0.5f) / canvas.width,
        .y = (placed.center[1] - v.y - canvas.height * 0.5f) / canvas.height,
    };
}

float fade_limit(const Clip& clip) {
    constexpr float kLongestFadeSeconds = 10.0f;
    const RationalTime& duration = clip.timeline.duration;
    // A rate below 1 can't be turned into seconds, so no fade is allowed.
    if (duration.num < 1) return 0.0f;
    // Ticks count 1/rate seconds; the length is narrowed before the cap so a
    // clip just over 10 s still caps at exactly 10.
    const auto seconds = static_cast<float>(static_cast<double>(duration.value) * duration.den / duration.num);
    return std::min(seconds, kLongestFadeSeconds);
}

// The end is exclusive: a clip starting at 10 with 5 ticks holds 10 to 14. The sum is made in 64
// bits, so a late clip doesn't overflow.
bool playhead_in_clip(const Clip& clip, std::int32_t playhead) {
    const std::int64_t start = clip.timeline.start.value;
    return playhead >= start && start + clip.timeline.duration.value > playhead;
}

// Needs some other audio track marked as a duck source; the track asking can't duck under itself.
bool can_duck_under_voice(const Sequence& sequence, std::string_view track_id) {
    return std::ranges::any_of(sequence.tracks, [&](const Track& track) {
        return track.kind == TrackKind::Audio && track.duck_source && track.id != track_id;
    });
}

std::vector<std::string> filter_fonts(std::string_view search, const std::vector<std::string>& families) {
    const std::string query = models::apply_text_case(models::TextCase::Lower, search);
    std::vector<std::string> kept;
    for (const std::string& family : families) {
        if (query.empty() ||
            models::apply_text_case(models::TextCase::Lower, family).find(query) != std::string::npos) {
            kept.push_back(family);
        }
    }
    return kept;
}

namespace {

// Values are compared exactly, without tolerance, so the slightest edit ends the match. Control
// points count just for Bezier easing, as other kinds may carry leftovers.
bool same_keyframe(const ParamKeyframe& row, const models::Keyframe<float>& k) {
    if (row.tick != k.t || row.value != k.v || row.easing != static_cast<std::int32_t>(k.e.kind)) return false;
    if (k.e.kind != models::Easing::Kind::Bezier) return true;
    return row.bezier_x1 == k.e.points[0] && row.bezier_y1 == k.e.points[1] && row.bezier_x2 == k.e.points[2] &&
           row.bezier_y2 == k.e.points[3];
}

}  // namespace

std::string_view ramp_preset_label(const Clip& clip) {
    if (!clip.has_speed_curve) return {};
    for (const widgets::RampPreset& preset : widgets::kRampPresets) {
        const std::optional<models::ScalarParam> curve = models::speed_preset(preset.key);
        if (!curve || curve->keyframes() == nullptr) continue;
        const std::vector<ParamKeyframe>& keys = clip.kf_speed_whole.empty() ? clip.kf_speed : clip.kf_speed_whole;
        // The lengths must agree too, and the first matching preset wins. A curve that matches
        // none yields an empty label.
        if (std::ranges::equal(keys, *curve->keyframes(), same_keyframe)) return preset.label;
    }
    return {};
}

}  // namespace morvane::ui::geometry
