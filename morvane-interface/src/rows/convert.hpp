#pragma once
// Conversions shared by the row builders.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "morvane/interface/rows/projection.hpp"
#include "morvane/interface/rows/records.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"

namespace morvane::ui::projection::detail {

__extension__ typedef __int128 i128;

// Model ticks are 64-bit; the interface's are 32-bit and saturate.
constexpr std::int32_t clamp_i32(i128 value) {
    constexpr i128 lo = std::numeric_limits<std::int32_t>::min();
    constexpr i128 hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

// Ids cross into the interface as their bare decimal number.
template <class Tag>
std::string decimal(models::Id<Tag> id) {
    return std::to_string(id.value());
}

constexpr Color opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue) { return {red, green, blue, 255}; }
constexpr Color opaque(const models::Rgba& rgba) { return opaque(rgba[0], rgba[1], rgba[2]); }
constexpr Color with_alpha(const models::Rgba& rgba) { return {rgba[0], rgba[1], rgba[2], rgba[3]}; }

Clip clip_to_ui(const models::Project& project, const models::Clip& clip, const GeneratorSizes& generator_sizes);

}  // namespace morvane::ui::projection::detail
