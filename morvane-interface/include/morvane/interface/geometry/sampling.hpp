#pragma once
// A clip row's keyframed parameters sampled at a timeline tick, and the tick
// arithmetic the interface's geometry shares: ticks are 32-bit on this side,
// and sums and differences saturate instead of wrapping.

#include "morvane/interface/rows/records.hpp"
#include "morvane/models/clip.hpp"

#include <cstdint>
#include <vector>

namespace morvane::ui::geometry {

std::int32_t saturating_add(std::int32_t a, std::int32_t b);
std::int32_t saturating_sub(std::int32_t a, std::int32_t b);

// The clip's end tick (start + duration), saturated.
std::int32_t clip_end(const Clip& clip);

// True when `tick` lies in [start, end) of the clip.
bool clip_covers(const Clip& clip, std::int32_t tick);

// The ticks of the clip's transform keyframes (position, anchor, scale,
// rotation, opacity; not volume) inside the clip, ascending without
// duplicates.
std::vector<std::int32_t> merged_keyframe_ticks(const Clip& clip);

// The volume and the transform at `tick`, which is first moved into the
// clip: before it counts as its first tick, after it as its last. A
// parameter without keyframe rows samples the row's constant.
float sampled_volume(const Clip& clip, std::int32_t tick);
models::ClipTransform sampled_transform(const Clip& clip, std::int32_t tick);

// The row with its transform fields replaced by `transform`.
Clip with_transform(Clip clip, const models::ClipTransform& transform);

}  // namespace morvane::ui::geometry
