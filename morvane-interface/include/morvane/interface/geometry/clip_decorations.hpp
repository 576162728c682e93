#pragma once
// The numbers behind the pictures and marks drawn inside a clip on the
// timeline: which 256 px columns of its strips are visible, the audio band
// under a filmstrip, the fade lengths while a fade handle is dragged, the
// swatch of a shape clip and where a dragged keyframe mark lands.

#include <cstdint>
#include <string_view>
#include <vector>

namespace morvane::ui::geometry {

// Filmstrip and waveform tiles are asked for by 256 px column of the clip,
// counted from its left edge: the column holding `offset`.
std::int32_t strip_column(double offset);

// The strip worker lays a clip's tiles out in source order from the clip's
// left edge. A reversed clip plays its source from the end, so its tiles are
// shown mirrored across the clip: the tile `x` px from the left edge and
// `width` px wide lands at `clip_width - x - width`; a forward clip keeps `x`.
float strip_tile_x(float x, float width, float clip_width, bool reversed);

// The first and last columns to ask tiles for while the clip's pixels
// `seen_from` to `seen_to` (from its left edge) are in view: those columns
// themselves, or for a reversed clip the columns of their mirror image,
// where the source shown there lies in the strip worker's layout.
std::int32_t first_strip_column(double seen_from, double seen_to, double clip_width, bool reversed);
std::int32_t last_strip_column(double seen_from, double seen_to, double clip_width, bool reversed);

// The dark band with the waveform along the bottom of a video clip whose
// media has audio: a third of the body, never more than 26 px.
float audio_band_height(float clip_height);

// The clip's length in seconds at the timeline rate; 0 for an invalid rate.
double clip_duration_secs(std::int32_t duration_ticks, std::int32_t rate_num, std::int32_t rate_den);

// A stored fade length as pixels of a clip `width` px wide that lasts
// `duration_secs`; 0 for a clip without a duration.
float fade_width(float fade_secs, double duration_secs, float width);

// A fade the row carries in seconds as the whole ticks of the rate
// `rate_num`/`rate_den` the project keeps it in, to the nearest tick; 0 for
// an invalid rate or a fade that is not a number.
std::int32_t fade_ticks(float fade_secs, std::int32_t rate_num, std::int32_t rate_den);

// The fade a knob holds once dragged `drag_dx` px (already signed for its
// edge) from a stored fade of `stored_ticks`, on a clip `duration_ticks`
// long at `px_per_tick`: whole ticks, as the project keeps fades, so the
// drag shows, and its release stores, a fade the project can keep. The
// travel is rounded to the nearest tick with halves away from zero; the
// fade stays inside the clip. No zoom, no travel.
std::int32_t fade_drag_ticks(std::int32_t stored_ticks, double drag_dx, double px_per_tick,
                             std::int32_t duration_ticks);

// The width of a shape clip's swatch: 0.7 of the body's height, leaving
// 4 px on each side on narrow clips.
float swatch_width(float width, float clip_height);

// The tick the keyframes under a dragged mark move to: the pointer's travel
// in whole ticks (halves away from zero), kept on the clip's own ticks.
std::int32_t keyframe_drag_target(std::int32_t origin, double drag_dx, double px_per_tick, std::int32_t start_ticks,
                                  std::int32_t duration_ticks);

// The points of a volume curve's path commands ("M x y L x y ..." in a box
// 1000 wide and 1000 high) stretched to `width` x `height`; none when the
// text is not such a path.
struct CurvePoint {
    float x = 0.0f;
    float y = 0.0f;
    friend bool operator==(const CurvePoint&, const CurvePoint&) = default;
};
std::vector<CurvePoint> volume_curve_points(std::string_view commands, float width, float height);

}  // namespace morvane::ui::geometry
