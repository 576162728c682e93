/*
 * Turns a pointer gesture or a nudge on the preview into new transform values for one clip. Each
 * resolver finds the clip through draggable_clip, which hands back a copy carrying the transform
 * sampled at the playhead, starts its result from those values and overwrites just the fields its
 * gesture moves. The pointer gestures also need a viewport mapping, because the pointer is given
 * in viewport pixels and positions are fractions of the canvas. No state is kept between calls, so
 * the caller passes the points anew each time. A default-constructed result comes back when the
 * clip or the mapping can't be used.
 */
#include "morvane/interface/geometry/gestures.hpp"

#include "morvane/interface/geometry/sampling.hpp"
#include "picture_rules.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::ui::geometry {
namespace {

using detail::Vec;

constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kMinScale = 0.05f;
// Values this close count as unchanged, as everywhere in the interface.
constexpr float kSameValue = 1e-6f;

// Written as a negated less-than so that a NaN difference counts as a change.
bool differs(float a, float b) { return !(std::abs(a - b) < kSameValue); }

// Every field copied from the clip's (sampled) transform; valid.
PreviewDragResolution unchanged_from(const Clip& clip) {
    return PreviewDragResolution{
        .anchor_x = clip.transform_anchor_x,
        .anchor_y = clip.transform_anchor_y,
        .opacity = clip.transform_opacity,
        .position_x = clip.transform_position_x,
        .position_y = clip.transform_position_y,
        .rotation = clip.transform_rotation,
        .scale = clip.transform_scale,
        .valid = true,
    };
}

// The anchor point in canvas pixels.
Vec anchor_point(const Clip& clip, const models::LayerPlacement& placed) {
    // Anchors are fractions of the picture's box with 0.5 at its centre: 0.75 on a box 400 px wide
    // lies 100 px right of the centre before the turn. placed.rotation is in radians, unlike the
    // clip's own rotation.
    const Vec offset = detail::rotated(
        {(clip.transform_anchor_x - 0.5f) * placed.size[0], (clip.transform_anchor_y - 0.5f) * placed.size[1]},
        placed.rotation);
    return {placed.center[0] + offset.x, placed.center[1] + offset.y};
}

// An angle in degrees brought into (-180, 180].
float normalised_degrees(float degrees) {
    // Takes off the nearest number of full turns: 270 gives 270 - 360 = -90. A half turn can come
    // out as -180, which the next line folds into 180 so that it has one spelling.
    const float n = degrees - 360.0f * std::round(degrees / 360.0f);
    return n == -180.0f ? 180.0f : n;
}

// The clip and the viewport mapping a pointer gesture works with.
struct Subject {
    Clip clip;
    ViewportMapping mapping;
};

std::optional<Subject> subject(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                               const Viewport& viewport) {
    std::optional<Clip> clip = draggable_clip(sequence, clip_id, playhead);
    if (!clip) return std::nullopt;
    const ViewportMapping mapping = viewport_mapping(sequence.canvas_width, sequence.canvas_height, viewport);
    // The negated test turns away a NaN scale along with zero and negative ones, as the drag and
    // anchor gestures divide by it.
    if (!(mapping.scale > 0.0f)) return std::nullopt;
    return Subject{std::move(*clip), mapping};
}

}  // namespace

// Audio, disabled and locked tracks are passed over. The playhead decides which transform is
// sampled, but a clip it lies outside of is still returned, unlike in the hit test.
std::optional<Clip> draggable_clip(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead) {
    if (clip_id.empty()) return std::nullopt;
    for (const Track& track : sequence.tracks) {
        if (!detail::is_handled(track)) continue;
        const auto it = std::ranges::find(track.clips, clip_id, &Clip::id);
        if (it == track.clips.end()) continue;
        // The first handled track holding the id settles the answer; a clip without a picture ends
        // the search.
        if (!detail::has_picture(*it)) return std::nullopt;
        return with_transform(*it, sampled_transform(*it, playhead));
    }
    return std::nullopt;
}

// Uses the transform fields as they stand in the clip, so the caller must pass one already sampled
// at the playhead.
std::optional<ViewPoint> pivot_in_viewport(const Clip& clip, float canvas_width, float canvas_height,
                                           const Viewport& viewport) {
    const ViewportMapping mapping = viewport_mapping(canvas_width, canvas_height, viewport);
    if (!(mapping.scale > 0.0f)) return std::nullopt;
    const Vec pivot = anchor_point(clip, clip_placement(clip, mapping.canvas.width, mapping.canvas.height));
    return mapping.to_viewport(pivot.x, pivot.y);
}

PreviewDragResolution resolve_drag_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                               std::int32_t playhead, ViewPoint start, ViewPoint current,
                                               const Viewport& viewport, float snap_distance) {
    const std::optional<Subject> s = subject(sequence, clip_id, playhead, viewport);
    if (!s) return {};
    const ViewportMapping& m = s->mapping;
    const float cw = m.canvas.width;
    const float ch = m.canvas.height;
    const Vec anchor = anchor_point(s->clip, clip_placement(s->clip, cw, ch));

    // Pointer travel is in viewport pixels: at a scale of 0.5, moving 20 px shifts the anchor by
    // 40 canvas pixels.
    float moved_x = anchor.x + (current.x - start.x) / m.scale;
    float moved_y = anchor.y + (current.y - start.y) / m.scale;
    // The snap distance is also in viewport pixels, so the pull feels equally strong at any zoom.
    const float threshold = snap_distance / m.scale;
    PreviewDragResolution result = unchanged_from(s->clip);
    // The axes snap independently. Meeting the canvas centre in x raises snap_v, for the vertical
    // centre line, and meeting it in y raises snap_h.
    if (std::abs(moved_x - cw * 0.5f) <= threshold) {
        moved_x = cw * 0.5f;
        result.snap_v = true;
    }
    if (std::abs(moved_y - ch * 0.5f) <= threshold) {
        moved_y = ch * 0.5f;
        result.snap_h = true;
    }
    // Position is the anchor's offset from the canvas centre as a fraction of the canvas: an
    // anchor at x = 1440 on a 1920 px canvas gives (1440 - 960) / 1920 = 0.25.
    result.position_x = (moved_x - cw * 0.5f) / cw;
    result.position_y = (moved_y - ch * 0.5f) / ch;
    result.changed = differs(result.position_x, s->clip.transform_position_x) ||
                     differs(result.position_y, s->clip.transform_position_y);
    const ViewPoint centre = m.to_viewport(cw * 0.5f, ch * 0.5f);
    result.center_x = centre.x;
    result.center_y = centre.y;
    return result;
}

PreviewDragResolution resolve_scale_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                std::int32_t playhead, ViewPoint start, ViewPoint current,
                                                const Viewport& viewport) {
    const std::optional<Subject> s = subject(sequence, clip_id, playhead, viewport);
    if (!s) return {};
    const std::optional<ViewPoint> pivot =
        pivot_in_viewport(s->clip, sequence.canvas_width, sequence.canvas_height, viewport);
    if (!pivot) return {};
    const float d0 = std::hypot(start.x - pivot->x, start.y - pivot->y);
    const float d1 = std::hypot(current.x - pivot->x, current.y - pivot->y);
    // A gesture begun on the pivot has no starting distance to divide by.
    if (d0 <= detail::kFloatEpsilon) return {};

    PreviewDragResolution result = unchanged_from(s->clip);
    // The scale grows with the pointer's distance from the pivot: 1.5 dragged from 100 px to 50 px
    // away becomes 0.75. On the pivot itself it would be 0, so the floor applies.
    result.scale = std::max(s->clip.transform_scale * d1 / d0, kMinScale);
    result.changed = differs(result.scale, s->clip.transform_scale);
    return result;
}

// Moves the anchor to the pointer while the picture stays where it is. Only the current point
// matters; the anchor jumps there wherever the gesture began.
PreviewDragResolution resolve_anchor_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                 std::int32_t playhead, ViewPoint /*start*/, ViewPoint current,
                                                 const Viewport& viewport) {
    const std::optional<Subject> s = subject(sequence, clip_id, playhead, viewport);
    if (!s) return {};
    const ViewportMapping& m = s->mapping;
    const float cw = m.canvas.width;
    const float ch = m.canvas.height;
    const models::LayerPlacement placed = clip_placement(s->clip, cw, ch);
    const ViewPoint q = m.to_canvas(current);
    const float theta = s->clip.transform_rotation * detail::kDegreesToRadians;
    // Turning the pointer's offset back by the clip's rotation gives it along the picture's own
    // sides, which is how anchors are measured.
    const Vec local = detail::rotated({q.x - placed.center[0], q.y - placed.center[1]}, -theta);

    PreviewDragResolution result = unchanged_from(s->clip);
    result.anchor_x = 0.5f + local.x / placed.size[0];
    result.anchor_y = 0.5f + local.y / placed.size[1];
    // Position says where the anchor lies on the canvas, so it has to follow the pointer too.
    // Changing the anchor alone would shift the picture.
    result.position_x = (q.x - cw * 0.5f) / cw;
    result.position_y = (q.y - ch * 0.5f) / ch;
    result.changed = differs(result.anchor_x, s->clip.transform_anchor_x) ||
                     differs(result.anchor_y, s->clip.transform_anchor_y) ||
                     differs(result.position_x, s->clip.transform_position_x) ||
                     differs(result.position_y, s->clip.transform_position_y);
    return result;
}

PreviewDragResolution resolve_rotate_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                 std::int32_t playhead, ViewPoint start, ViewPoint current,
                                                 const Viewport& viewport, float snap_angle) {
    const std::optional<Subject> s = subject(sequence, clip_id, playhead, viewport);
    if (!s) return {};
    const std::optional<ViewPoint> pivot =
        pivot_in_viewport(s->clip, sequence.canvas_width, sequence.canvas_height, viewport);
    if (!pivot) return {};
    const float a0 = std::atan2(start.y - pivot->y, start.x - pivot->x) * kRadiansToDegrees;
    const float a1 = std::atan2(current.y - pivot->y, current.x - pivot->x) * kRadiansToDegrees;

    // Normalising also mends a pointer crossing the seam of atan2: from 170 to -170 degrees the
    // raw difference is -340, which becomes a turn of 20.
    const float turned = normalised_degrees(s->clip.transform_rotation + (a1 - a0));
    const float right_angle = normalised_degrees(90.0f * std::round(turned / 90.0f));
    // The distance is normalised as well, so angles either side of 180 count as close: -178
    // against 180 is -358, which becomes 2.
    const float off = std::abs(normalised_degrees(turned - right_angle));

    PreviewDragResolution result = unchanged_from(s->clip);
    result.rotation = off <= snap_angle ? right_angle : turned;
    result.changed = differs(result.rotation, s->clip.transform_rotation);
    return result;
}

PreviewDragResolution nudge_clip(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                 float delta_x, float delta_y) {
    const std::optional<Clip> clip = draggable_clip(sequence, clip_id, playhead);
    if (!clip) return {};
    // Each canvas side is at least one pixel, so the divisions below never meet a zero.
    const CanvasPixels canvas = canvas_pixels(sequence.canvas_width, sequence.canvas_height);
    PreviewDragResolution result = unchanged_from(*clip);
    result.position_x += delta_x / canvas.width;
    result.position_y += delta_y / canvas.height;
    // Judged by the deltas and not by the positions, so a nudge too small for differs still
    // counts.
    result.changed = delta_x != 0.0f || delta_y != 0.0f;
    return result;
}

}  // namespace morvane::ui::geometry
