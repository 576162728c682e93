#pragma once
// Preview gestures on the selected clip: move (snapping its anchor point to
// the canvas centre lines), uniform scale and rotation about the anchor
// point, moving the anchor point without moving the picture, and nudging.
// Each gives the transform the gesture would commit; nothing is changed.

#include "morvane/interface/geometry/preview_view.hpp"
#include "morvane/interface/rows/records.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane::ui::geometry {

// A copy of the clip with its transform sampled at the playhead, when the
// clip can be handled in the preview: on an enabled, unlocked track that is
// not audio, with media or a generated picture. The playhead need not lie
// inside the clip.
std::optional<Clip> draggable_clip(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead);

// The viewport point of the clip's anchor point (the clip's transform as it
// stands), or nothing when the viewport has no area.
std::optional<ViewPoint> pivot_in_viewport(const Clip& clip, float canvas_width, float canvas_height,
                                           const Viewport& viewport);

// Moves the anchor point by the pointer's travel; on each axis it snaps to
// the canvas centre line when within `snap_distance` viewport pixels of it.
PreviewDragResolution resolve_drag_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                               std::int32_t playhead, ViewPoint start, ViewPoint current,
                                               const Viewport& viewport, float snap_distance);

// Scales by how much farther from the pivot the pointer is than where it
// started, never below 0.05. Not valid when the gesture starts on the pivot.
PreviewDragResolution resolve_scale_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                std::int32_t playhead, ViewPoint start, ViewPoint current,
                                                const Viewport& viewport);

// Puts the anchor point under the pointer and moves the position with it, so
// the picture stays where it is. The anchor may leave the clip.
PreviewDragResolution resolve_anchor_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                 std::int32_t playhead, ViewPoint start, ViewPoint current,
                                                 const Viewport& viewport);

// Turns by the angle the pointer swept about the pivot, in (-180, 180];
// within `snap_angle` degrees of a multiple of 90 it takes that multiple.
PreviewDragResolution resolve_rotate_in_viewport(const Sequence& sequence, std::string_view clip_id,
                                                 std::int32_t playhead, ViewPoint start, ViewPoint current,
                                                 const Viewport& viewport, float snap_angle);

// Moves the clip by (delta_x, delta_y) canvas pixels.
PreviewDragResolution nudge_clip(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                 float delta_x, float delta_y);

}  // namespace morvane::ui::geometry
