#include "edit/fade_cut.hpp"

#include <algorithm>
#include <limits>

namespace morvane::models::edit_detail {

namespace {

__extension__ typedef __int128 i128;

std::int64_t saturate(i128 v) {
    return static_cast<std::int64_t>(std::clamp<i128>(v, 0, std::numeric_limits<std::int64_t>::max()));
}

// A hidden share `by` ticks further out of the clip (negative: back in); a
// ramp the clip reaches past starts at its edge again.
std::int64_t moved(std::int64_t hidden, i128 by) { return saturate(static_cast<i128>(hidden) + by); }

}  // namespace

void cut_fades(const Clip& whole, Clip& part, std::int64_t from, std::int64_t to) {
    const std::int64_t length = whole.timeline.duration.value;
    // Each part keeps both fades with the share outside it hidden, also a
    // fade that ends (or begins) before the part does: it stays where it was
    // in the source, so the part dragged back out over it plays it.
    const FadeRamp in = whole.fade_in_ramp();
    part.fade_in = in.length;
    part.fade_in_before = in.length > 0 ? moved(in.hidden, std::max<std::int64_t>(from, 0)) : 0;
    const FadeRamp out = whole.fade_out_ramp();
    part.fade_out = out.length;
    part.fade_out_after = out.length > 0 ? moved(out.hidden, std::max<i128>(static_cast<i128>(length) - to, 0)) : 0;
}

void trim_fades(Clip& clip, const TimeRange& range) {
    const i128 head = static_cast<i128>(range.start.value) - clip.timeline.start.value;
    const i128 tail = (static_cast<i128>(clip.timeline.start.value) + clip.timeline.duration.value) -
                      (static_cast<i128>(range.start.value) + range.duration.value);
    if (clip.fade_in_before > 0) clip.fade_in_before = moved(clip.fade_in_before, head);
    if (clip.fade_out_after > 0) clip.fade_out_after = moved(clip.fade_out_after, tail);
}

}  // namespace morvane::models::edit_detail
