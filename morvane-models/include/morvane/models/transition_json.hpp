#pragma once
// JSON form of a transition: {"left": 12, "right": 13, "transition_id":
// "crossfade", "duration": 12}, all four members required; also read as
// [left, right, transition_id, duration]. Any kind identifier is accepted.

#include "morvane/models/persist.hpp"
#include "morvane/models/transition.hpp"

namespace morvane::models::json {

template <>
struct Codec<Transition> {
    static inline const auto record = json::record<Transition>(
        "Transition", field("left", &Transition::left), field("right", &Transition::right),
        field("transition_id", &Transition::transition_id), field("duration", &Transition::duration));
};

}  // namespace morvane::models::json
