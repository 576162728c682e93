#pragma once
// The fixed registry of transition kinds and the transition record a track
// keeps for each junction of two abutting clips. Kind identifiers are shared
// with the compositor.

#include "morvane/models/ids.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace morvane::models {

struct TransitionSpec {
    std::string_view id;  // stored in Transition::transition_id
    std::string_view name;
};

// The registry entry with exactly this identifier (case matters), or null.
// The result points into the immutable registry.
const TransitionSpec* transition_spec(std::string_view id);

// The record checks nothing: that the clips exist and abut, that the kind is
// registered and which durations are allowed are the project's rules. A track
// holds at most one transition per left clip.
struct Transition {
    ClipId left;   // the clip that ends at the junction
    ClipId right;  // the clip that starts at the junction
    std::string transition_id;
    std::int64_t duration = 0;  // ticks of the timeline's rate

    friend bool operator==(const Transition&, const Transition&) = default;
};

}  // namespace morvane::models
