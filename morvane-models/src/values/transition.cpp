/*
 * Holds the fixed table of transitions and finds an entry by its id.
 */
#include "morvane/models/transition.hpp"

#include <array>

namespace morvane::models {
namespace {

constexpr std::array<TransitionSpec, 8> kRegistry = {{
    {"crossfade", "Cross Fade"},
    {"dip_to_black", "Dip to Black"},
    {"dip_to_white", "Dip to White"},
    {"wipe_left", "Wipe Left"},
    {"wipe_right", "Wipe Right"},
    {"wipe_up", "Wipe Up"},
    {"wipe_down", "Wipe Down"},
    {"slide", "Slide"},
}};

}  // namespace

// The match is exact, including case. The result points into the static table and stays valid; an
// unknown id gives null.
const TransitionSpec* transition_spec(std::string_view id) {
    for (const TransitionSpec& spec : kRegistry)
        if (spec.id == id) return &spec;
    return nullptr;
}

}  // namespace morvane::models
