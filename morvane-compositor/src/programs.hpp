#pragma once
// The compositor's shader programs as SPIR-V, compiled from src/programs at build time.

#include <cstdint>
#include <span>
#include <string_view>

namespace morvane::compositor::programs {

enum class Stage { Vertex, Fragment, Compute };

// The program's code for a stage; empty when the program has no such stage. Effect and
// transition programs have only a fragment stage: their vertex stage is the effect
// header's ("effect_header").
std::span<const std::uint32_t> spirv(std::string_view program, Stage stage);

// Number of distinct program sources (base programs, effect header, effects, transitions).
std::size_t program_count();

}  // namespace morvane::compositor::programs
