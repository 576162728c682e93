/*
 * Thin inline forwards from free functions to the engine's own accessors, holding no state
 * themselves. The readers take the engine by const reference; the one writer,
 * set_transform_override, takes it mutable. Readers that return a reference hand it out without
 * copying, so code that needs the value on another thread takes its own copy, as start_export does
 * with the project.
 */
#pragma once
// The worker's only reads and writes of the engine's state beyond its
// member functions, kept in one place.

#include "morvane/engine/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace morvane::worker {

inline const models::Project& project_of(const engine::Engine& engine) { return engine.project(); }

inline const std::optional<std::filesystem::path>& project_path_of(const engine::Engine& engine) {
    return engine.project_path();
}

inline bool can_undo(const engine::Engine& engine) { return engine.undo_steps() > 0; }
inline bool can_redo(const engine::Engine& engine) { return engine.redo_steps() > 0; }
inline std::size_t undo_depth(const engine::Engine& engine) { return engine.undo_steps(); }

inline std::uint64_t revision_of(const engine::Engine& engine) { return engine.revision(); }
inline std::uint64_t saved_revision_of(const engine::Engine& engine) { return engine.saved_revision(); }

inline engine::PixelPath pixel_path_of(const engine::Engine& engine) { return engine.config().pixel_path; }

// Taken by value and moved on, so a caller can give up its string and transform data; an empty
// optional is forwarded like a filled one.
inline void set_transform_override(engine::Engine& engine,
                                   std::optional<std::pair<models::ClipId, models::ClipTransform>> value) {
    engine.set_transform_override(std::move(value));
}
inline const std::optional<std::pair<models::ClipId, models::ClipTransform>>& transform_override_of(
    const engine::Engine& engine) {
    return engine.transform_override();
}
inline const std::optional<std::pair<models::ClipId, models::Generator>>& generator_override_of(
    const engine::Engine& engine) {
    return engine.generator_override();
}

}  // namespace morvane::worker
