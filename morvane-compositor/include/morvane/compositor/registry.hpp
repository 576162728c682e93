#pragma once
// The effect and transition tables: names, parameter slots and pass programs. The project
// model's registries use the same names.

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace morvane::compositor {

struct EffectTableRow {
    std::string_view name;
    std::span<const std::string_view> slot_names;     // slot index = position
    std::span<const std::string_view> pass_programs;  // run in this order
    // A slot whose whole-number values put every tap of every pass on a texel centre, where a
    // filtered read gives the texel itself: those passes may read through a nearest sampler.
    std::optional<std::size_t> whole_pixel_slot = std::nullopt;
};

struct TransitionTableRow {
    std::string_view name;
    std::string_view program;
};

std::span<const EffectTableRow> effect_table();
std::span<const TransitionTableRow> transition_table();

// The slot of a named parameter of an effect, or none for an unknown effect or parameter.
std::optional<std::size_t> effect_param_index(std::string_view effect, std::string_view param);

}  // namespace morvane::compositor
