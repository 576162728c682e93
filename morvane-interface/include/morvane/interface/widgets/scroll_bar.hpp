#pragma once
// The overlay scroll bar's numbers, free of Qt: how long the thumb is, where
// it sits, and which scroll position a press or a drag on the bar asks for.
//
// A scroll position follows the scroll areas' content offset: 0 at the start,
// -maximum at the end, so scrolling down makes it more negative.

namespace morvane::ui::widgets {

// The bar along its axis: the track's length (the bar's height for a
// vertical bar, its width for a horizontal one), the scrolled content and the
// visible part of it along the same axis, and the shortest thumb.
struct ScrollTrack {
    float track_length = 0.0f;
    float content_size = 0.0f;
    float viewport_size = 0.0f;
    float min_thumb_length = 0.0f;
};

struct ScrollThumb {
    float length = 0.0f;
    float offset = 0.0f;
    // The part of the track the thumb can travel: 0 when nothing scrolls.
    float free_track = 0.0f;

    friend bool operator==(const ScrollThumb&, const ScrollThumb&) = default;
};

// How far the content scrolls: max(content - viewport, 0).
float scroll_maximum(float content_size, float viewport_size);

// The thumb for a scroll position. Its length is the visible share of the
// track, at least the minimum thumb and never longer than the track; its
// offset is kept on the track even while the content is scrolled past its
// end (as after the content shrank under a scrolled view).
ScrollThumb scroll_thumb(const ScrollTrack& bar, float position);

// The scroll position after a press at `pointer` (along the bar's axis): a
// press on the track beside the thumb centres the thumb under the pointer, a
// press on the thumb keeps the position. Nothing moves when nothing scrolls.
float scroll_press_position(const ScrollTrack& bar, float position, float pointer);

// The scroll position while the pressed pointer moves from `start_pointer`
// to `pointer`, starting from the position recorded at the press; kept
// between -maximum and 0.
float scroll_drag_position(const ScrollTrack& bar, float start_position, float start_pointer, float pointer);

}  // namespace morvane::ui::widgets
