#pragma once
// The numbers behind the clips on the timeline: how pointer travel becomes
// ticks, where a library item lands under the pointer, when a press on empty
// lane space turns into a marquee and what the marquee covers, the size of a
// clip's trim handles and what its label strip shows at a given width.

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::ui::geometry {

// Pointer travel in ticks at `zoom` px per tick, to the nearest tick with
// halves away from zero; 0 while the zoom is not positive.
std::int32_t travel_ticks(double travel, double zoom);

// The tick under a library drag pointer (window coordinates) over lanes
// whose viewport starts at `lanes_x` and are scrolled by `scroll_x`; never
// before 0.
std::int32_t drop_tick(double pointer_x, double lanes_x, double scroll_x, double zoom);

// The row under a library drag pointer: row -1 is the empty row above the
// first track.
std::int32_t drop_row(double pointer_y, double lanes_y, double scroll_y, double row_pitch);

// How far the pointer may travel from its press, in logical pixels on
// either axis, and still make a click. A click selects and never edits: its
// release commits no move, trim or fade, wherever snapping would pull the
// clip, and on empty lane space it clears the selection instead of drawing
// a marquee.
inline constexpr float click_distance_px = 3.0f;

// The pointer at (x, y) is still within a click's distance of its press.
bool within_click(float press_x, float press_y, float x, float y);

// A press on empty lane space becomes a marquee once the pointer has left a
// click's distance; before that it is a click.
bool marquee_started(float anchor_x, float anchor_y, float x, float y);

// What a marquee from the anchor to the pointer (content coordinates)
// covers: ticks rounded from the left and right edges, and unrounded rows
// from the top and bottom edges (row -1 is the empty row above the first
// track), whichever way it was drawn.
struct MarqueeSpan {
    std::int32_t from_tick = 0;
    std::int32_t to_tick = 0;
    float top_row = 0.0f;
    float bottom_row = 0.0f;

    friend bool operator==(const MarqueeSpan&, const MarqueeSpan&) = default;
};
MarqueeSpan marquee_span(float anchor_x, float anchor_y, float x, float y, float zoom, float row_pitch);

// Each trim handle covers up to 6 px of the clip's ends, never more than a
// third of it, so a press in the middle third always moves the clip.
float trim_handle_width(float clip_width);

// The label strip needs a clip wider than 40 px, its badges one wider than
// 50 px and the duration label one wider than 90 px.
bool shows_label_strip(float clip_width);
bool shows_badges(float clip_width);
bool shows_duration(float clip_width);

// The name's room in the label strip: beside the duration label on wide
// clips, else the whole strip less its margins.
float label_name_width(float natural_width, float clip_width);

// The one audio badge a clip shows: its volume is keyframed, muted, set away
// from unity, or at unity with a fade; or none.
enum class AudioBadge : std::int32_t { None = 0, Muted = 1, Gain = 2, Fades = 3, Keyframed = 4 };
AudioBadge audio_badge(bool volume_keyframed, float gain, float fade_in, float fade_out);

// The gain badge's text: the gain in whole percent, halves to the even
// neighbour ("50%", "12%" for 0.125).
std::string gain_badge_text(float gain);

// Library items that are generated rather than media: "text", "solid",
// "rect" and "ellipse". Media ids are decimal digits, so the two never meet.
bool is_generated_item(std::string_view key);

}  // namespace morvane::ui::geometry
