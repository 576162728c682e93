#pragma once
// Cutting a clip's animation at an instant: the operations that change where
// a clip sits (a split, a start trim) keep what every remaining instant shows
// and plays, so each keyframed value and the speed curve are cut there rather
// than left on ticks that now mean another moment.

#include "morvane/models/clip.hpp"
#include "morvane/models/param.hpp"

#include <cstdint>
#include <optional>

namespace morvane::models::edit_detail {

// The easing that traces the stretch [a, b] (fractions of a segment, 0 <= a <
// b <= 1) of `easing` as a whole segment of its own: a segment cut at a
// keyframe inserted inside it keeps its shape on both sides. The fixed
// curves are cubics, so their stretches are exact Bezier easings.
Easing sub_easing(const Easing& easing, double a, double b);

// True when the clip's source mapping goes through its speed curve.
bool has_speed_curve(const Clip& clip);

// The fraction of the source consumed when `offset` timeline ticks of the
// clip's `duration` have played, as the clip's timing reads it.
double curve_source_fraction(const ScalarParam& curve, std::int64_t offset, std::int64_t duration);

// Cuts every keyframed value of `part` (transform, volume, effect
// parameters), copied from a clip, to the clip-relative stretch from `from`
// to `to` (none: the end stays as it is) and re-times it to start at
// `from`. A negative `from` moves the keyframes later by its amount.
void cut_keyframes(Clip& part, std::int64_t from, std::optional<std::int64_t> to);

// Cuts the speed curve of `part` to the clip fractions [from, to] of a clip
// `duration` ticks long, re-timed to the per-mille axis of the part.
void cut_speed_curve(Clip& part, std::int64_t from, std::int64_t to, std::int64_t duration);

}  // namespace morvane::models::edit_detail
