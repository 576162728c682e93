/*
 * Wraps single fields of the engine in inline functions, so that the worker does not name the
 * fields itself. The getters that return references copy nothing: they show the live engine,
 * change with it and must not outlive it. The one setter only assigns its field.
 */
#pragma once
// The worker's only reads and writes of the engine's state beyond its
// member functions, kept in one place.

#include "morvane/engine/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace morvane::ui::preview_worker {

inline const models::Project& project_of(const engine::Engine& engine) { return engine.project; }

inline const std::optional<std::filesystem::path>& project_path_of(const engine::Engine& engine) {
    return engine.project_path;
}

inline bool can_undo(const engine::Engine& engine) { return !engine.history.undo.empty(); }
inline bool can_redo(const engine::Engine& engine) { return !engine.history.redo.empty(); }
// Zero exactly when `can_undo` is false, as both read the same stack.
inline std::size_t undo_depth(const engine::Engine& engine) { return engine.history.undo.size(); }

inline std::uint64_t revision_of(const engine::Engine& engine) { return engine.revision; }
inline std::uint64_t saved_revision_of(const engine::Engine& engine) { return engine.saved_revision; }

inline bool legacy_cpu_path(const engine::Engine& engine) { return engine.config.legacy_cpu_path; }

// Passing `std::nullopt` clears the override. Neither the revision nor the undo history is touched
// here.
inline void set_transform_override(engine::Engine& engine,
                                   std::optional<std::pair<models::ClipId, models::ClipTransform>> value) {
    engine.transform_override = std::move(value);
}
inline const std::optional<std::pair<models::ClipId, models::ClipTransform>>& transform_override_of(
    const engine::Engine& engine) {
    return engine.transform_override;
}
inline const std::optional<std::pair<models::ClipId, models::Generator>>& generator_override_of(
    const engine::Engine& engine) {
    return engine.generator_override;
}

}  // namespace morvane::ui::preview_worker
