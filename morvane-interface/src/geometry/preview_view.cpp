/*
 * Maps between the sequence's canvas and the viewport it is shown in, and places clips within
 * both. clamp_view, pan_view and zoom_to produce a view whose pan and zoom stay within limits,
 * while viewport_mapping turns a viewport into the scale and offsets used to convert points. Hit
 * testing and the selection box share one path: sample the clip at the playhead, get its rotated
 * box from clip_placement, then compare or convert through the mapping. clip_placement does no
 * sampling itself, so that step has to come first.
 */
#include "morvane/interface/geometry/preview_view.hpp"

#include "morvane/interface/geometry/sampling.hpp"
#include "picture_rules.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::ui::geometry {
namespace {

using detail::Vec;

constexpr float kMinViewZoom = 0.1f;
constexpr float kMaxViewZoom = 8.0f;
constexpr float kMinMappingZoom = 0.01f;
constexpr float kHandleDistancePx = 26.0f;

float canvas_side(float side) {
    // std::max would hand a NaN first operand through, so it is caught here. Sides are whole
    // pixels and at least 1, which lets other code divide by them.
    if (std::isnan(side)) return 1.0f;
    return std::round(std::max(side, 1.0f));
}

float fit_of(CanvasPixels canvas, float viewport_width, float viewport_height) {
    // A viewport not laid out yet, or with a NaN side, counts as a fit of 1, so the scale doesn't
    // drop to zero.
    if (!(viewport_width > 0.0f) || !(viewport_height > 0.0f)) return 1.0f;
    return std::min(viewport_width / canvas.width, viewport_height / canvas.height);
}

float view_zoom(float zoom) {
    // std::clamp lets NaN through, and an infinite zoom is treated as invalid instead of being
    // pulled to the maximum.
    if (!std::isfinite(zoom)) return 1.0f;
    return std::clamp(zoom, kMinViewZoom, kMaxViewZoom);
}

// A pan that is not a number is taken as no pan.
float clamp_pan(float pan, float limit) { return std::isnan(pan) ? 0.0f : std::clamp(pan, -limit, limit); }

PreviewView clamped(CanvasPixels canvas, const Viewport& viewport, float zoom, float pan_x, float pan_y) {
    const float fit = fit_of(canvas, viewport.width, viewport.height);
    // Pan may reach half of what overflows the viewport. A 1920 px wide canvas fitted at 0.5 into
    // 960 px and zoomed by 2 overflows by 960, so the limit is 480. A canvas that fits has a limit
    // of 0 and stays centred.
    const float limit_x = std::max((canvas.width * fit * zoom - viewport.width) * 0.5f, 0.0f);
    const float limit_y = std::max((canvas.height * fit * zoom - viewport.height) * 0.5f, 0.0f);
    return PreviewView{.pan_x = clamp_pan(pan_x, limit_x), .pan_y = clamp_pan(pan_y, limit_y), .zoom = zoom};
}

// The clip's transform at the playhead, as a row.
Clip sampled(const Clip& clip, std::int32_t playhead) {
    return with_transform(clip, sampled_transform(clip, playhead));
}

bool contains(const models::LayerPlacement& placed, ViewPoint q) {
    const float dx = q.x - placed.center[0];
    const float dy = q.y - placed.center[1];
    const float c = std::cos(placed.rotation);
    const float s = std::sin(placed.rotation);
    // Turns the point back by the box's rotation, so the test becomes a plain comparison with half
    // the width and height. Points on the edge count as inside.
    const float local_x = dx * c + dy * s;
    const float local_y = dy * c - dx * s;
    return std::abs(local_x) <= placed.size[0] * 0.5f && std::abs(local_y) <= placed.size[1] * 0.5f;
}

}  // namespace

CanvasPixels canvas_pixels(float canvas_width, float canvas_height) {
    return CanvasPixels{.width = canvas_side(canvas_width), .height = canvas_side(canvas_height)};
}

PreviewView clamp_view(float canvas_width, float canvas_height, const Viewport& viewport) {
    return clamped(canvas_pixels(canvas_width, canvas_height), viewport, view_zoom(viewport.zoom), viewport.pan_x,
                   viewport.pan_y);
}

// The deltas are added before clamping, so a pan past the edge stops there.
PreviewView pan_view(float canvas_width, float canvas_height, const Viewport& viewport, float delta_x, float delta_y) {
    return clamped(canvas_pixels(canvas_width, canvas_height), viewport, view_zoom(viewport.zoom),
                   viewport.pan_x + delta_x, viewport.pan_y + delta_y);
}

PreviewView zoom_to(float canvas_width, float canvas_height, const Viewport& viewport, float focus_x, float focus_y,
                    float new_zoom) {
    const float zoom = view_zoom(new_zoom);
    // Uses the zoom after its limits are applied; taking the requested one would move the view
    // even when the zoom is already at its limit.
    const float ratio = viewport.zoom > 0.0f ? zoom / viewport.zoom : 1.0f;
    const float fx = focus_x - viewport.width * 0.5f;
    const float fy = focus_y - viewport.height * 0.5f;
    // Keeps the canvas point under the focus in place. With a focus 100 px right of the centre, no
    // pan and a zoom from 1 to 2, the pan becomes 100 - 100 * 2 = -100. The clamp comes last and
    // may still shift that point, for instance when zooming out near an edge.
    return clamped(canvas_pixels(canvas_width, canvas_height), viewport, zoom, fx - (fx - viewport.pan_x) * ratio,
                   fy - (fy - viewport.pan_y) * ratio);
}

ViewPoint ViewportMapping::to_viewport(float canvas_x, float canvas_y) const {
    return {offset_x + canvas_x * scale, offset_y + canvas_y * scale};
}

// The inverse of to_viewport. It divides by scale, so callers check that the scale is positive
// first.
ViewPoint ViewportMapping::to_canvas(ViewPoint point) const {
    return {(point.x - offset_x) / scale, (point.y - offset_y) / scale};
}

ViewportMapping viewport_mapping(float canvas_width, float canvas_height, const Viewport& viewport) {
    ViewportMapping mapping;
    mapping.canvas = canvas_pixels(canvas_width, canvas_height);
    // Only a low floor applies here, not the view's own range; it keeps a zero or negative zoom
    // from giving a scale that can't be inverted.
    const float zoom = std::isfinite(viewport.zoom) ? std::max(viewport.zoom, kMinMappingZoom) : 1.0f;
    mapping.scale = zoom * fit_of(mapping.canvas, viewport.width, viewport.height);
    // Half the leftover space centres the canvas, and pan is added in viewport pixels. A canvas
    // shown 960 px wide in a 1160 px viewport starts at 100 plus the pan.
    mapping.offset_x = viewport.pan_x + (viewport.width - mapping.canvas.width * mapping.scale) * 0.5f;
    mapping.offset_y = viewport.pan_y + (viewport.height - mapping.canvas.height * mapping.scale) * 0.5f;
    return mapping;
}

// Returns the clip's box in canvas pixels, taking the transform fields as they are; pass a sampled
// clip to get the box at the playhead.
models::LayerPlacement clip_placement(const Clip& clip, float canvas_width, float canvas_height) {
    const CanvasPixels canvas = canvas_pixels(canvas_width, canvas_height);
    const auto cw = static_cast<std::uint32_t>(canvas.width);
    const auto ch = static_cast<std::uint32_t>(canvas.height);
    const models::ClipTransform transform{
        .position = {clip.transform_position_x, clip.transform_position_y},
        .anchor_point = {clip.transform_anchor_x, clip.transform_anchor_y},
        .scale = clip.transform_scale,
        .rotation = clip.transform_rotation,
        .opacity = clip.transform_opacity,
    };
    models::CropRect crop;
    // A crop without a positive width and height is taken as unset and leaves the default
    // CropRect.
    if (clip.crop_w > 0.0f && clip.crop_h > 0.0f) crop = {clip.crop_x, clip.crop_y, clip.crop_w, clip.crop_h};

    if (!clip.media_id.empty()) {
        // Media whose size isn't known is placed as though it were as large as the canvas.
        const bool sized = clip.media_width > 0 && clip.media_height > 0;
        return models::cropped_layer_placement(transform, sized ? static_cast<std::uint32_t>(clip.media_width) : cw,
                                               sized ? static_cast<std::uint32_t>(clip.media_height) : ch, crop,
                                               {cw, ch});
    }
    // Generated pictures are rasterised canvas-sized, with their content
    // centred in the raster; the box shrinks to the content where its size
    // is known and no crop cuts into the raster.
    models::LayerPlacement placed = models::generator_layer_placement(transform, cw, ch, crop, {cw, ch});
    const bool partial = crop.w != 1.0f || crop.h != 1.0f;
    const bool at_origin = crop.x == 0.0f && crop.y == 0.0f;
    if (clip.media_width > 0 && clip.media_height >= 1 && at_origin && !partial) {
        // Only the size changes; centre and rotation stay as placed. Content of 300 by 80 at a
        // scale of 0.5 gives a box of 150 by 40.
        placed.size = {clip.transform_scale * static_cast<float>(clip.media_width),
                       clip.transform_scale * static_cast<float>(clip.media_height)};
    }
    return placed;
}

PreviewHit hit_test_in_viewport(const Sequence& sequence, std::int32_t playhead, ViewPoint pointer,
                                const Viewport& viewport) {
    const ViewportMapping mapping = viewport_mapping(sequence.canvas_width, sequence.canvas_height, viewport);
    if (!(mapping.scale > 0.0f)) return {};
    const ViewPoint q = mapping.to_canvas(pointer);
    // The part of a picture that hangs over the canvas edge can't be hit. The negated test also
    // turns away a NaN pointer.
    if (!(q.x >= 0.0f && q.x <= mapping.canvas.width && q.y >= 0.0f && q.y <= mapping.canvas.height)) return {};

    // The first hit in track order wins, so where pictures overlap an earlier track takes the
    // pointer.
    for (const Track& track : sequence.tracks) {
        if (!detail::is_handled(track)) continue;
        for (const Clip& clip : track.clips) {
            if (!clip_covers(clip, playhead) || !detail::has_picture(clip)) continue;
            const auto placed = clip_placement(sampled(clip, playhead), mapping.canvas.width, mapping.canvas.height);
            if (contains(placed, q)) return PreviewHit{.clip_id = clip.id, .track_id = track.id};
        }
    }
    return {};
}

PreviewSelectionBox selection_box_in_viewport(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                              const Viewport& viewport, bool in_gesture,
                                              const PreviewDragResolution& gesture) {
    const ViewportMapping mapping = viewport_mapping(sequence.canvas_width, sequence.canvas_height, viewport);
    if (clip_id.empty() || !(mapping.scale > 0.0f) || sequence.tracks.empty()) return {};

    const Clip* found = nullptr;
    for (const Track& track : sequence.tracks) {
        // Tests is_visual and not is_handled, so a clip on a locked track still gets its box
        // although it can't be dragged.
        if (!detail::is_visual(track)) continue;
        const auto it = std::ranges::find(track.clips, clip_id, &Clip::id);
        if (it != track.clips.end()) {
            found = &*it;
            break;
        }
    }
    if (found == nullptr || !clip_covers(*found, playhead) || !detail::has_picture(*found)) return {};

    Clip clip = sampled(*found, playhead);
    // During a gesture the box follows the unsaved values instead of the sampled ones. Opacity is
    // left out, as it has no effect on the outline. gesture.valid isn't looked at, so the caller
    // sets in_gesture only with a resolved gesture.
    if (in_gesture) {
        clip.transform_anchor_x = gesture.anchor_x;
        clip.transform_anchor_y = gesture.anchor_y;
        clip.transform_position_x = gesture.position_x;
        clip.transform_position_y = gesture.position_y;
        clip.transform_rotation = gesture.rotation;
        clip.transform_scale = gesture.scale;
    }
    const auto placed = clip_placement(clip, mapping.canvas.width, mapping.canvas.height);
    const float w = placed.size[0];
    const float h = placed.size[1];
    // Takes an offset from the centre along the picture's own sides, turns it with the picture and
    // converts it to viewport pixels.
    auto corner = [&](float dx, float dy) {
        const Vec v = detail::rotated({dx, dy}, placed.rotation);
        return mapping.to_viewport(placed.center[0] + v.x, placed.center[1] + v.y);
    };
    // The corners are named in the unrotated picture and run clockwise from its top left, so x1,
    // y1 stays the same corner of the picture however it is turned.
    const ViewPoint top_left = corner(-w * 0.5f, -h * 0.5f);
    const ViewPoint top_right = corner(w * 0.5f, -h * 0.5f);
    const ViewPoint bottom_right = corner(w * 0.5f, h * 0.5f);
    const ViewPoint bottom_left = corner(-w * 0.5f, h * 0.5f);
    const ViewPoint anchor = corner((clip.transform_anchor_x - 0.5f) * w, (clip.transform_anchor_y - 0.5f) * h);

    // The handle sits off the middle of the bottom edge, on its outer side.
    const float ex = bottom_right.x - bottom_left.x;
    const float ey = bottom_right.y - bottom_left.y;
    // The floor avoids dividing by zero when the bottom edge has shrunk to a point; the handle
    // then sits on that point.
    const float length = std::max(std::hypot(ex, ey), detail::kFloatEpsilon);
    const float mid_x = (bottom_left.x + bottom_right.x) * 0.5f;
    const float mid_y = (bottom_left.y + bottom_right.y) * 0.5f;

    // (-ey, ex) is the bottom edge turned a quarter, pointing away from the picture. For an
    // upright box ey is 0 and the handle lies 26 px below the edge. The distance is added in
    // viewport pixels, so zooming leaves it unchanged.
    return PreviewSelectionBox{
        .anchor_x = anchor.x,
        .anchor_y = anchor.y,
        .handle_x = mid_x - ey / length * kHandleDistancePx,
        .handle_y = mid_y + ex / length * kHandleDistancePx,
        .x1 = top_left.x,
        .x2 = top_right.x,
        .x3 = bottom_right.x,
        .x4 = bottom_left.x,
        .y1 = top_left.y,
        .y2 = top_right.y,
        .y3 = bottom_right.y,
        .y4 = bottom_left.y,
        .valid = true,
    };
}

// Asks about one clip alone, so a picture lying over it doesn't matter. Unlike the hit test it
// sets no canvas bounds, and a part hanging outside the canvas counts too.
bool selected_clip_contains_in_viewport(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                        ViewPoint pointer, const Viewport& viewport) {
    const ViewportMapping mapping = viewport_mapping(sequence.canvas_width, sequence.canvas_height, viewport);
    if (clip_id.empty() || !(mapping.scale > 0.0f) || sequence.tracks.empty()) return false;
    const ViewPoint q = mapping.to_canvas(pointer);
    for (const Track& track : sequence.tracks) {
        if (!detail::is_handled(track)) continue;
        const auto it = std::ranges::find(track.clips, clip_id, &Clip::id);
        if (it == track.clips.end()) continue;
        // The first handled track with the id decides; later tracks aren't searched once it is
        // found.
        if (!clip_covers(*it, playhead) || !detail::has_picture(*it)) return false;
        return contains(clip_placement(sampled(*it, playhead), mapping.canvas.width, mapping.canvas.height), q);
    }
    return false;
}

}  // namespace morvane::ui::geometry
