#pragma once
// Cutting a clip's animation at an instant: the operations that change where
// a clip sits (a split, a start trim) keep what every remaining instant shows
// and plays, so each keyframed value and the speed curve are cut or moved
// there rather than left on ticks that now mean another moment. A trim cuts
// nothing: what it hides stays outside the clip, so trimming back out shows
// and plays it again.

#include "morvane/models/clip.hpp"
#include "morvane/models/error.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/param.hpp"

#include <cstdint>
#include <expected>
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

// Moves every keyframed value of `clip` `by` ticks earlier, as a start
// trimmed by `by` ticks (negative: dragged out) needs; keyframes before the
// new start stay there, hidden. False, changing nothing, when a tick would
// leave the 64-bit range.
bool shift_keyframes(Clip& clip, std::int64_t by);

// What a clip with a speed curve becomes when trimmed to its clip-relative
// span [from, to): the whole curve re-timed onto the per-mille axis of the
// new span (keyframes outside 0..1000 keep the hidden part), the rate at
// which the curve plays the source (the clip's, or fixed now from its source
// and curve), and for a media clip the source the curve plays over the new
// span. The source of a part the trim brings back is the curve's integral
// over it at that rate, so a trim in and back out plays what it played
// (within the rounding to whole source ticks); beyond the curve's keyframes
// it plays on at the speed of the curve's edge. An edge taken out by exactly
// its room (`curve_trim_room`) ends the source at the media's edge.
// SourceOutOfBounds when an edge goes out further than its room (`media`: the
// clip's pool entry, null for generated content), TimeOverflow when a tick
// leaves the 64-bit range.
struct CurvedTrim {
    ScalarParam curve;
    std::optional<float> rate;  // source ticks a tick at curve value 1
    std::optional<TimeRange> source;
};
std::expected<CurvedTrim, ModelError> trim_speed_curve(const Clip& clip, const MediaSource* media, std::int64_t from,
                                                       std::int64_t to);

// The edge of a clip a trim moves: its start (head) or its end (tail).
enum class TrimEdgeSide { Head, Tail };

// The source ticks a tick of a clip with a speed curve plays at curve value
// 1: the one its first trim fixed, or the one its source range and curve
// give. None when no such number can be kept.
std::optional<float> curve_rate(const Clip& clip);

// How many timeline ticks each edge of a media clip with a speed curve can
// be taken out before the source it plays there reaches the media's edge,
// the part brought back playing at the speed of the curve's edge and at the
// clip's curve rate: the nearest whole tick to where the source runs out,
// since the source range holds whole source ticks, or, where several ticks
// end the source on its last whole tick, the one that brings the curve's
// keyframe hidden beyond that edge back onto it. None for a picture, which
// never runs out.
struct CurvedRoom {
    std::optional<std::int64_t> head_ticks;
    std::optional<std::int64_t> tail_ticks;
};
CurvedRoom curve_trim_room(const Clip& clip, const MediaSource& media);

// The clip's speed curve on its own per-mille axis: the window's stretch of
// the whole's curve, the rest outside 0..1000; the curve itself for a clip
// that is its own whole.
ScalarParam own_speed_curve(const Clip& clip);

// Makes a windowed clip its own whole before an edit that retimes it (a new
// speed or curve): the curve goes onto the clip's own axis, rounded to it,
// and keeps the rate the whole played its source at.
void close_window(Clip& clip);

// Cuts the speed curve of `part` to the clip fractions [from, to] of a clip
// `duration` ticks long, re-timed to the per-mille axis of the part.
void cut_speed_curve(Clip& part, std::int64_t from, std::int64_t to, std::int64_t duration);

}  // namespace morvane::models::edit_detail
