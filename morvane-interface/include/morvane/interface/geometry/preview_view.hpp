#pragma once
// The preview viewport: zoom and pan limits, the mapping between viewport
// and canvas pixels, which clip lies under the pointer, and the selection box
// with its pivot and rotation handle. Clips are placed with the renderer's
// own placement rules, so what the user clicks is what the compositor draws.

#include "morvane/interface/rows/records.hpp"
#include "morvane/models/layer_placement.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvane::ui {

// Viewport pixels by which the canvas centre is moved from the viewport
// centre, and the zoom over the fitted size.
struct PreviewView {
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    float zoom = 0.0f;

    friend bool operator==(const PreviewView&, const PreviewView&) = default;
};

// The clip under the pointer; both empty when nothing is hit.
struct PreviewHit {
    std::string clip_id;
    std::string track_id;

    friend bool operator==(const PreviewHit&, const PreviewHit&) = default;
};

// The selected clip's box in viewport pixels. Corners 1 to 4 are top-left,
// top-right, bottom-right and bottom-left of the unrotated clip. All zero
// and not valid when there is no box.
struct PreviewSelectionBox {
    float anchor_x = 0.0f;  // the pivot of scaling and rotation
    float anchor_y = 0.0f;
    float handle_x = 0.0f;  // the rotation handle
    float handle_y = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    float x3 = 0.0f;
    float x4 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float y3 = 0.0f;
    float y4 = 0.0f;
    bool valid = false;

    friend bool operator==(const PreviewSelectionBox&, const PreviewSelectionBox&) = default;
};

// The transform a preview gesture gives, and the override the selection box
// follows while the gesture runs. Not valid: all zero.
struct PreviewDragResolution {
    float anchor_x = 0.0f;  // fractions of the clip, 0.5 = centre
    float anchor_y = 0.0f;
    float center_x = 0.0f;  // viewport point of the canvas centre (move gesture only)
    float center_y = 0.0f;
    float opacity = 0.0f;
    float position_x = 0.0f;  // canvas fractions from the canvas centre
    float position_y = 0.0f;
    float rotation = 0.0f;  // degrees
    float scale = 0.0f;
    bool changed = false;  // differs from the transform at the playhead
    bool snap_h = false;   // on the horizontal centre line
    bool snap_v = false;   // on the vertical centre line
    bool valid = false;

    friend bool operator==(const PreviewDragResolution&, const PreviewDragResolution&) = default;
};

}  // namespace morvane::ui

namespace morvane::ui::geometry {

// The viewport as the preview panel reports it: its size, zoom and pan.
struct Viewport {
    float width = 0.0f;
    float height = 0.0f;
    float zoom = 1.0f;
    float pan_x = 0.0f;
    float pan_y = 0.0f;
};

// A point in viewport pixels, origin at the viewport's top-left corner.
struct ViewPoint {
    float x = 0.0f;
    float y = 0.0f;

    friend bool operator==(const ViewPoint&, const ViewPoint&) = default;
};

// ---------------------------------------------------------------- view
// The zoom is clamped to 0.1..8 (not finite: 1) and the pan to how far the
// zoomed canvas overhangs the viewport on each side (0 when it does not).

PreviewView clamp_view(float canvas_width, float canvas_height, const Viewport& viewport);
PreviewView pan_view(float canvas_width, float canvas_height, const Viewport& viewport, float delta_x, float delta_y);
// Zooms to `new_zoom` keeping the canvas point under the focus fixed.
PreviewView zoom_to(float canvas_width, float canvas_height, const Viewport& viewport, float focus_x, float focus_y,
                    float new_zoom);

// ---------------------------------------------------------------- mapping

// The canvas in whole pixels, each side at least 1 (not a number: 1).
struct CanvasPixels {
    float width = 1.0f;
    float height = 1.0f;
};
CanvasPixels canvas_pixels(float canvas_width, float canvas_height);

// Where the canvas is drawn in the viewport. Here the zoom is only raised to
// 0.01 (not finite: 1), unlike the view's 0.1..8.
struct ViewportMapping {
    CanvasPixels canvas;
    float scale = 0.0f;  // viewport pixels per canvas pixel
    float offset_x = 0.0f;
    float offset_y = 0.0f;

    ViewPoint to_viewport(float canvas_x, float canvas_y) const;
    // The canvas point under a viewport point; scale must be above 0.
    ViewPoint to_canvas(ViewPoint point) const;
};
ViewportMapping viewport_mapping(float canvas_width, float canvas_height, const Viewport& viewport);

// Where the clip row's picture lands on a canvas of that size, from the
// transform fields as they stand (sample first).
models::LayerPlacement clip_placement(const Clip& clip, float canvas_width, float canvas_height);

// ---------------------------------------------------------------- queries

// The topmost clip drawn under the pointer at the playhead; nothing outside
// the canvas. Clips of audio, disabled or locked tracks, and generated clips
// without a picture of their own, are never hit.
PreviewHit hit_test_in_viewport(const Sequence& sequence, std::int32_t playhead, ViewPoint pointer,
                                const Viewport& viewport);

// The box of the clip at the playhead (locked tracks included), following
// `gesture` instead of the stored transform while `in_gesture`.
PreviewSelectionBox selection_box_in_viewport(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                              const Viewport& viewport, bool in_gesture,
                                              const PreviewDragResolution& gesture);

// Whether the pointer lies on the given clip, also outside the canvas, so a
// clip hanging past the canvas edge can still be grabbed there.
bool selected_clip_contains_in_viewport(const Sequence& sequence, std::string_view clip_id, std::int32_t playhead,
                                        ViewPoint pointer, const Viewport& viewport);

}  // namespace morvane::ui::geometry
