/*
 * Holds the compositor's fixed effect and transition tables and looks up where an effect's
 * parameter sits among its slots. Each effect row ties a name to its ordered slot names and its
 * list of pass programs, and each transition row ties a name to one program. Everything is
 * constexpr, so lookups only read and need no setup.
 */
#include "morvane/compositor/registry.hpp"

#include <array>
#include <string_view>

namespace morvane::compositor {

namespace {

using namespace std::string_view_literals;

// Radius must stay in slot 0: the blur code in render.cpp reads it as params[0].
constexpr std::array blur_slots{"radius"sv};
// Listed twice because the blur takes two passes: index 0 spreads across, index 1 down.
constexpr std::array blur_passes{"effect_blur"sv, "effect_blur"sv};
constexpr std::array vignette_slots{"amount"sv};
constexpr std::array vignette_passes{"effect_vignette"sv};
constexpr std::array sharpen_slots{"amount"sv};
constexpr std::array sharpen_passes{"effect_sharpen"sv};
constexpr std::array pixelate_slots{"size"sv};
constexpr std::array pixelate_passes{"effect_pixelate"sv};
constexpr std::array glitch_slots{"amount"sv, "seed"sv};
constexpr std::array glitch_passes{"effect_glitch"sv};
constexpr std::array chromatic_slots{"amount"sv};
constexpr std::array chromatic_passes{"effect_chromatic"sv};
constexpr std::array grain_slots{"amount"sv, "seed"sv};
constexpr std::array grain_passes{"effect_grain"sv};
constexpr std::array glow_slots{"threshold"sv, "intensity"sv};
constexpr std::array glow_passes{"effect_glow"sv, "effect_glow"sv};
constexpr std::array zoom_blur_slots{"amount"sv};
constexpr std::array zoom_blur_passes{"effect_zoom_blur"sv};
constexpr std::array mirror_slots{"mode"sv};
constexpr std::array mirror_passes{"effect_mirror"sv};

constexpr std::array<EffectTableRow, 10> effects{{
    {"gaussian_blur", blur_slots, blur_passes, 0},
    {"vignette", vignette_slots, vignette_passes},
    {"sharpen", sharpen_slots, sharpen_passes},
    {"pixelate", pixelate_slots, pixelate_passes},
    {"glitch", glitch_slots, glitch_passes},
    {"chromatic_aberration", chromatic_slots, chromatic_passes},
    {"grain", grain_slots, grain_passes},
    {"glow", glow_slots, glow_passes},
    {"zoom_blur", zoom_blur_slots, zoom_blur_passes},
    {"mirror", mirror_slots, mirror_passes},
}};

// transition_side_areas in render.cpp compares the wipe and slide names literally; one renamed
// only here would have both sides read whole.
constexpr std::array<TransitionTableRow, 8> transitions{{
    {"crossfade", "transition_crossfade"},
    {"dip_to_black", "transition_dip_to_black"},
    {"dip_to_white", "transition_dip_to_white"},
    {"wipe_left", "transition_wipe_left"},
    {"wipe_right", "transition_wipe_right"},
    {"wipe_up", "transition_wipe_up"},
    {"wipe_down", "transition_wipe_down"},
    {"slide", "transition_slide"},
}};

}  // namespace

// The span views static storage, so it stays valid after the call.
std::span<const EffectTableRow> effect_table() { return effects; }

std::span<const TransitionTableRow> transition_table() { return transitions; }

// Linear search with exact, case-sensitive matching: ("glow", "intensity") gives 1, ("glow",
// "seed") gives nullopt.
std::optional<std::size_t> effect_param_index(std::string_view effect, std::string_view param) {
    for (const auto& row : effects) {
        if (row.name != effect) {
            continue;
        }
        for (std::size_t i = 0; i < row.slot_names.size(); ++i) {
            if (row.slot_names[i] == param) {
                return i;
            }
        }
        // Effect names are unique in the table, so no later row could match. Callers get the same
        // nullopt for an unknown effect.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace morvane::compositor
