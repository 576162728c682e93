/*
 * Evaluates a clip's volume and transform at a timeline tick, and supplies the saturating
 * arithmetic and clip bounds this needs. Each call rebuilds a model parameter from the keyframe
 * rows, or from the clip's constant when there are no rows, and holds the tick inside the clip
 * before sampling. No result is cached here, so an edit to the rows takes effect on the next call.
 */
#include "morvane/interface/geometry/sampling.hpp"

#include "morvane/models/param.hpp"

#include <algorithm>
#include <limits>

namespace morvane::ui::geometry {
namespace {

// The bezier control points are read for code 4 alone. Unknown codes fall back to linear instead
// of failing.
models::Easing easing_of(const ParamKeyframe& row) {
    switch (row.easing) {
        case 1: return models::Easing::ease_in();
        case 2: return models::Easing::ease_out();
        case 3: return models::Easing::ease_in_out();
        case 4: return models::Easing::bezier(row.bezier_x1, row.bezier_y1, row.bezier_x2, row.bezier_y2);
        default: return models::Easing::linear();
    }
}

// The keyframe rows as the model's parameter on the timeline's tick axis.
models::ScalarParam scalar_param(const std::vector<ParamKeyframe>& rows, float constant) {
    // The constant matters only without rows; a single keyframe is enough to override it.
    if (rows.empty()) return models::ScalarParam(constant);
    models::ScalarParam::KeyframeList keyframes;
    keyframes.reserve(rows.size());
    for (const ParamKeyframe& row : rows) keyframes.push_back({row.tick, row.value, easing_of(row)});
    return models::ScalarParam::keyframed(std::move(keyframes));
}

models::PointParam point_param(const std::vector<ParamKeyframe>& rows, models::Vec2 constant) {
    if (rows.empty()) return models::PointParam(constant);
    models::PointParam::KeyframeList keyframes;
    keyframes.reserve(rows.size());
    for (const ParamKeyframe& row : rows) {
        keyframes.push_back({row.tick, models::Vec2{row.value, row.value_y}, easing_of(row)});
    }
    return models::PointParam::keyframed(std::move(keyframes));
}

// Holds the tick between the clip's first and last tick. With start 100 and duration 50, tick 40
// samples at 100 and tick 200 at 149, since the end is exclusive. A zero or negative duration
// counts as one tick, which keeps the last tick from falling before the start.
double sample_tick(const Clip& clip, std::int32_t tick) {
    const std::int32_t start = clip.timeline.start.value;
    if (tick < start) return start;
    const std::int32_t last = saturating_sub(saturating_add(start, std::max(clip.timeline.duration.value, 1)), 1);
    return std::min(tick, last);
}

}  // namespace

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped:
// 2147483647 + 1 stays 2147483647.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int32_t saturating_sub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t{a} - b, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Exclusive end: the first tick after the clip.
std::int32_t clip_end(const Clip& clip) {
    return saturating_add(clip.timeline.start.value, clip.timeline.duration.value);
}

// Half-open test, so a clip of zero duration covers no tick.
bool clip_covers(const Clip& clip, std::int32_t tick) {
    return tick >= clip.timeline.start.value && tick < clip_end(clip);
}

// Volume keyframes are not collected; the five transform properties are.
std::vector<std::int32_t> merged_keyframe_ticks(const Clip& clip) {
    std::vector<std::int32_t> ticks;
    // Keyframes a trim hid stay outside the clip, unmarked.
    const auto append_ticks = [&clip](std::vector<std::int32_t>& out, const std::vector<ParamKeyframe>& rows) {
        for (const ParamKeyframe& row : rows)
            if (clip_covers(clip, row.tick)) out.push_back(row.tick);
    };
    append_ticks(ticks, clip.kf_position);
    append_ticks(ticks, clip.kf_anchor);
    append_ticks(ticks, clip.kf_scale);
    append_ticks(ticks, clip.kf_rotation);
    append_ticks(ticks, clip.kf_opacity);
    // Sorting must come first, because unique drops only neighbouring repeats: 30, 10, 30 becomes
    // 10, 30, 30 and then 10, 30.
    std::ranges::sort(ticks);
    const auto duplicates = std::ranges::unique(ticks);
    ticks.erase(duplicates.begin(), duplicates.end());
    return ticks;
}

float sampled_volume(const Clip& clip, std::int32_t tick) {
    return scalar_param(clip.kf_volume, clip.volume).sample_at(sample_tick(clip, tick));
}

models::ClipTransform sampled_transform(const Clip& clip, std::int32_t tick) {
    const double t = sample_tick(clip, tick);
    return models::ClipTransform{
        .position = point_param(clip.kf_position, {clip.transform_position_x, clip.transform_position_y}).sample_at(t),
        .anchor_point = point_param(clip.kf_anchor, {clip.transform_anchor_x, clip.transform_anchor_y}).sample_at(t),
        .scale = scalar_param(clip.kf_scale, clip.transform_scale).sample_at(t),
        .rotation = scalar_param(clip.kf_rotation, clip.transform_rotation).sample_at(t),
        .opacity = scalar_param(clip.kf_opacity, clip.transform_opacity).sample_at(t),
    };
}

// Writes the constants and leaves the keyframe rows as they are, so sampled_transform keeps
// ignoring the new value of any property that has keyframes.
Clip with_transform(Clip clip, const models::ClipTransform& transform) {
    clip.transform_position_x = transform.position.x;
    clip.transform_position_y = transform.position.y;
    clip.transform_anchor_x = transform.anchor_point.x;
    clip.transform_anchor_y = transform.anchor_point.y;
    clip.transform_scale = transform.scale;
    clip.transform_rotation = transform.rotation;
    clip.transform_opacity = transform.opacity;
    return clip;
}

}  // namespace morvane::ui::geometry
