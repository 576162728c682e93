/*
 * Gives scroll bars their range, thumb and pointer handling by passing plain numbers to the
 * widgets functions. Each call carries the full track, content and viewport sizes, and a drag also
 * passes in the position and pointer it started from, so no drag state lives here between calls.
 */
#include "morvane/ui/qt/widgets.hpp"

namespace morvane::ui::qt {

ScrollBarLib::ScrollBarLib(QObject* parent) : QObject(parent) {}

float ScrollBarLib::maximum(float content_size, float viewport_size) const {
    return widgets::scroll_maximum(content_size, viewport_size);
}

ScrollThumbRecord ScrollBarLib::thumb(float track_length, float content_size, float viewport_size,
                                      float min_thumb_length, float position) const {
    // The braces fill the metrics struct by position, and all four values are floats: a swapped
    // pair would still compile. Keep this order the same in thumb, press_position and
    // drag_position.
    const auto thumb = widgets::scroll_thumb({track_length, content_size, viewport_size, min_thumb_length}, position);
    ScrollThumbRecord record;
    record.length = thumb.length;
    record.offset = thumb.offset;
    record.free_track = thumb.free_track;
    return record;
}

float ScrollBarLib::press_position(float track_length, float content_size, float viewport_size, float min_thumb_length,
                                   float position, float pointer) const {
    return widgets::scroll_press_position({track_length, content_size, viewport_size, min_thumb_length}, position,
                                          pointer);
}

float ScrollBarLib::drag_position(float track_length, float content_size, float viewport_size, float min_thumb_length,
                                  float start_position, float start_pointer, float pointer) const {
    return widgets::scroll_drag_position({track_length, content_size, viewport_size, min_thumb_length}, start_position,
                                         start_pointer, pointer);
}

}  // namespace morvane::ui::qt
