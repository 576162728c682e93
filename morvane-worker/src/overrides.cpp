/*
 * Sets and clears the engine's temporary transform and generator, and works out the generator for
 * a shape being resized. Ids arrive as text and are parsed first; one that does not parse never
 * reaches the engine, so an override already in force stays.
 */
#include "morvane/worker/overrides.hpp"

#include "engine_access.hpp"
#include "morvane/support/log.hpp"
#include "morvane/worker/edit.hpp"

#include <algorithm>
#include <cmath>

namespace morvane::worker {

namespace log = support::log;

void apply_transform_override(engine::Engine& engine, std::string_view clip_id,
                              const models::ClipTransform& transform) {
    const auto id = parse_typed_id<models::ClipId>(clip_id);
    if (!id) {
        log::error(kLogTarget, "transform override ignored: unparsable clip id", {log::field("clip", clip_id)});
        return;
    }
    set_transform_override(engine, std::pair{*id, transform});
}

void apply_generator_override(engine::Engine& engine, std::string_view clip_id, models::Generator generator) {
    const auto id = parse_typed_id<models::ClipId>(clip_id);
    if (!id) {
        log::error(kLogTarget, "generator override ignored: unparsable clip id", {log::field("clip", clip_id)});
        return;
    }
    engine.set_generator_override(std::pair{*id, std::move(generator)});
}

// The same setter serves both ways: a pair of clip and transform sets the override, nullopt takes
// it away.
void clear_transform_override(engine::Engine& engine) { set_transform_override(engine, std::nullopt); }

void clear_generator_override(engine::Engine& engine) { engine.set_generator_override(std::nullopt); }

std::optional<models::Generator> shape_size_from_engine(const engine::Engine& engine, std::string_view clip_id,
                                                        float width, float height) {
    // Infinity and NaN are refused here because the lower bound further down would not catch them:
    // std::max(NaN, 1.0f) gives NaN.
    if (!std::isfinite(width) || !std::isfinite(height)) return std::nullopt;
    const auto id = parse_typed_id<models::ClipId>(clip_id);
    if (!id) return std::nullopt;
    const models::Clip* clip = project_of(engine).timeline.clip(*id);
    if (clip == nullptr) return std::nullopt;
    const models::Generator* generator = clip->content.as_generated();
    if (generator == nullptr) return std::nullopt;
    const auto* shape = std::get_if<models::Generator::Shape>(&generator->value);
    if (shape == nullptr) return std::nullopt;
    // Kind and colour come from the clip in the project, only the size from the caller. Each side
    // is at least 1, so 0.4 by 30 becomes 1 by 30.
    return models::Generator(
        models::Generator::Shape{shape->shape, shape->rgba, std::max(width, 1.0f), std::max(height, 1.0f)});
}

}  // namespace morvane::worker
