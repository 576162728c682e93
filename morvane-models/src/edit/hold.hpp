#pragma once
// Keyframes added without changing a value: the curve they fall on keeps its
// shape, cut the way a split cuts it, so adding one changes nothing that
// plays.

#include "edit/cut.hpp"
#include "morvane/models/param.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace morvane::models::edit_detail {

// A keyframe at `tick` of a keyframed `param` holding the value the curve
// has there. A segment it falls inside is cut into two stretches that play
// it as it was; a keyframe already at `tick` is left as it is.
template <class T>
void hold_keyframe(Param<T>& param, std::int64_t tick) {
    typename Param<T>::KeyframeList k = *param.keyframes();
    const auto right = std::ranges::lower_bound(k, tick, std::less<>{}, [](const Keyframe<T>& kf) { return kf.t; });
    if (right != k.end() && right->t == tick) return;
    const T held = param.sample_at(static_cast<double>(tick));
    // Outside the keyframes the end value is held already.
    if (right == k.begin() || right == k.end()) {
        param.set_keyframe(tick, held, Easing::linear());
        return;
    }
    // Both stretches keep playing the segment they were cut from, with its
    // own ends and easing, so no value anywhere on it moves by a rounding;
    // the keyframes keep showing its easing.
    Keyframe<T>& left = *(right - 1);
    const Segment<T> whole = left.of ? *left.of : Segment<T>{left.t, right->t, left.v, right->v, left.e};
    left.of = whole;
    k.insert(right, Keyframe<T>{tick, held, left.e, whole});
    param = Param<T>::keyframed(std::move(k));
}

// True when `param` is keyframed and has the value `value` at `tick`.
template <class T>
bool has_value_at(const Param<T>& param, std::int64_t tick, const T& value) {
    return param.is_keyframed() && param.sample_at(static_cast<double>(tick)) == value;
}

}  // namespace morvane::models::edit_detail
