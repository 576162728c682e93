#pragma once
// Live drag and typing feedback: a transform and a generator the preview
// renders for one clip instead of the stored ones, never seen by the project
// or its undo history.

#include "morvane/engine/engine.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"

#include <optional>
#include <string_view>

namespace morvane::worker {

// An unparsable id is logged and keeps the previous override; an id naming
// no clip simply matches nothing.
void apply_transform_override(engine::Engine& engine, std::string_view clip_id, const models::ClipTransform& transform);
void apply_generator_override(engine::Engine& engine, std::string_view clip_id, models::Generator generator);
void clear_transform_override(engine::Engine& engine);
void clear_generator_override(engine::Engine& engine);

// The clip's shape resized to at least 1 x 1, or none for a non-finite size,
// an unparsable or unknown id, or a clip that is not a shape.
std::optional<models::Generator> shape_size_from_engine(const engine::Engine& engine, std::string_view clip_id,
                                                        float width, float height);

}  // namespace morvane::worker
