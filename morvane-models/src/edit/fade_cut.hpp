#pragma once
// Cutting and trimming a clip's fades: a fade is a fade. A part of a split
// keeps each fade of the whole as that same fade, its
// ramp beginning before the part (a fade-in) or ending after it (a
// fade-out), as the keyframes a trim hides; the volume is left to the part's
// own keyframes. So every instant plays the gain it had, and a trim taken
// back out plays the fade exactly.

#include "morvane/models/clip.hpp"

#include <cstdint>

namespace morvane::models::edit_detail {

// Gives `part`, the clip-relative stretch [from, to) of `whole`, both fades
// of `whole` with the share outside the part hidden, whether or not the
// ramp reaches into the part: a part dragged back out over the whole's edge
// plays the fade the whole had there.
void cut_fades(const Clip& whole, Clip& part, std::int64_t from, std::int64_t to);

// The fades of `clip` trimmed to `range` (clip's timeline still the old
// one). A fade at the edge the trim moves stays at that edge, as long as it
// was, whatever the clip's new length; a fade whose ramp begins before the
// clip (or ends after it) stays on its moment, as keyframes do, its hidden
// share growing as the trim goes in and shrinking as it comes back out until
// the ramp starts (or ends) at the edge again.
void trim_fades(Clip& clip, const TimeRange& range);

}  // namespace morvane::models::edit_detail
