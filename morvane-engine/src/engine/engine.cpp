#include "morvane/engine/engine.hpp"

#include "morvane/engine/action/dispatch.hpp"
#include "morvane/engine/action/project.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/engine/preview.hpp"

#include <ranges>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

namespace morvane::engine {
namespace {

constexpr models::Rational kNewProjectRate{24, 1};

models::Project untitled_project() { return models::Project("untitled", kNewProjectRate); }

}  // namespace

std::expected<Engine, models::IoError> Engine::create(EngineConfig config) {
    auto frame_cache = cache::FrameCache::create(config.cache_dir, config.cache_budget_bytes);
    if (!frame_cache) return std::unexpected(action::project::cache_io_error(frame_cache.error()));
    auto gpu = compositor::GpuContext::new_headless_blocking();
    if (!gpu) return std::unexpected(models::IoError::other(gpu.error().message()));
    auto made = compositor::Compositor::create(*gpu);
    if (!made) return std::unexpected(models::IoError::other(made.error().message()));
    return Engine(std::move(config), std::move(*frame_cache), std::move(*gpu), std::move(*made));
}

Engine::Engine(EngineConfig engine_config, cache::FrameCache cache, compositor::GpuContext gpu_context,
               compositor::Compositor engine_compositor)
    : project(untitled_project()),
      config(std::move(engine_config)),
      history(config.history_limit),
      gpu(std::move(gpu_context)),
      compositor(std::move(engine_compositor)),
      decoders(DecoderPool::with_hw_accel(decoder::HwAccelMode::Off)),
      frame_cache(std::move(cache)) {}

Engine::Engine(Engine&&) noexcept = default;

// Member-wise assignment would release the old GPU context before the old
// compositor whose objects live on it. Swapping hands the old resources to
// `other`, whose destructor releases them compositor first.
Engine& Engine::operator=(Engine&& other) noexcept {
    if (this == &other) return *this;
    using std::swap;
    swap(transform_override, other.transform_override);
    swap(project, other.project);
    swap(config, other.config);
    swap(history, other.history);
    swap(raster, other.raster);
    swap(gpu, other.gpu);
    swap(compositor, other.compositor);
    swap(project_path, other.project_path);
    swap(generator_override, other.generator_override);
    swap(decoders, other.decoders);
    swap(frame_cache, other.frame_cache);
    swap(revision, other.revision);
    swap(saved_revision, other.saved_revision);
    return *this;
}

Engine::~Engine() = default;

EditCtx Engine::edit_ctx() { return EditCtx{project, frame_cache, project_path, history}; }

std::expected<ApplyOutcome, EngineError> Engine::apply(commands::EditCommand command) {
    // Export reads the project through the engine's own GPU and decoders and
    // changes nothing, so it never reaches dispatch or the history.
    if (const auto* wrapped = std::get_if<commands::EditCommand::Project>(&command.value)) {
        if (const auto* job = std::get_if<commands::ProjectCommand::Export>(&wrapped->command.value)) {
            auto stats =
                export_loop::export_timeline(project, decoders, gpu, compositor, job->path, config.legacy_cpu_path);
            if (!stats) return std::unexpected(std::move(stats.error()));
            return ApplyOutcome(ApplyOutcome::Exported{*stats});
        }
    }

    EditCtx ctx = edit_ctx();
    std::expected<Dispatched, EngineError> done = dispatch(std::move(command), ctx);
    if (!done) return std::unexpected(std::move(done.error()));

    std::visit(
        [&]<class O>(const O&) {
            using A = ApplyOutcome;
            if constexpr (std::is_same_v<O, A::Saved>) {
                saved_revision = revision;
            } else if constexpr (std::is_same_v<O, A::Opened> || std::is_same_v<O, A::Loaded>) {
                revision += 1;
                saved_revision = revision;
                decoders.clear();
            } else if constexpr (std::is_same_v<O, A::Imported> || std::is_same_v<O, A::Relinked>) {
                revision += 1;
            } else if constexpr (std::is_same_v<O, A::RemovedMedia> || std::is_same_v<O, A::Edited>) {
                revision += 1;
                reconcile_decoders();
            }
            // Exported never comes out of dispatch.
        },
        done->outcome.value);

    if (done->inverse) history.record_do(std::move(done->inverse));
    return std::move(done->outcome);
}

bool Engine::undo() {
    EditCtx ctx = edit_ctx();
    if (!undo_step(ctx)) return false;
    revision += 1;
    reconcile_decoders();
    return true;
}

bool Engine::redo() {
    EditCtx ctx = edit_ctx();
    if (!redo_step(ctx)) return false;
    revision += 1;
    reconcile_decoders();
    return true;
}

void Engine::begin_group() { history.begin_group(); }

void Engine::commit_group() { history.commit_group(); }

void Engine::rollback_group() {
    EditCtx ctx = edit_ctx();
    ::morvane::engine::rollback_group(ctx);
    reconcile_decoders();
}

void Engine::new_session() { reset_project(untitled_project()); }

void Engine::reset_project(models::Project replacement) {
    project = std::move(replacement);
    history.clear();
    decoders.clear();
    transform_override.reset();
    generator_override.reset();
    project_path.reset();
    revision += 1;
    saved_revision = revision;
}

std::expected<void, EngineError> Engine::restore_session(const std::filesystem::path& path,
                                                         std::optional<std::filesystem::path> home_path) {
    std::expected<models::Project, models::ModelError> loaded = models::Project::load_from_file(path);
    if (!loaded) return std::unexpected(EngineError(std::move(loaded.error())));
    auto registered =
        action::project::relink_media_cache(frame_cache, *loaded, action::project::MissingMedia::Tolerate);
    if (!registered) return std::unexpected(std::move(registered.error()));

    project = std::move(*loaded);
    history.clear();
    decoders.clear();
    transform_override.reset();
    generator_override.reset();
    // The recovery copy is not where the user keeps the project: saving goes
    // back to the file the work belongs to.
    project_path = std::move(home_path);
    // Restored work has not been saved anywhere yet, so it starts modified.
    saved_revision = revision;
    revision += 1;
    return {};
}

void Engine::reconcile_decoders() {
    std::unordered_set<models::ClipId> live;
    for (const models::Track* track : project.timeline.tracks_ordered()) {
        for (const models::ClipId& id : std::views::keys(track->clips)) live.insert(id);
    }
    decoders.retain_decoders(live);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> Engine::generator_content_size(
    const models::Generator& generator) {
    auto [width, height] = composite::composite_canvas_size(project);
    if (width == 0 || height == 0) return std::nullopt;
    if (generator.get_if<models::Generator::SolidColor>() != nullptr) return std::pair{width, height};
    std::optional<CachedRaster> drawn = raster.entry(generator, width, height);
    if (!drawn) return std::nullopt;
    return std::pair{drawn->width, drawn->height};
}

void Engine::set_generator_override(std::optional<std::pair<models::ClipId, models::Generator>> value) {
    generator_override = std::move(value);
}

std::expected<compositor::RgbaFrame, EngineError> Engine::get_frame(models::RationalTime time) {
    composite::TransformOverride transform = transform_override;
    composite::GeneratorOverride generator;
    if (generator_override) {
        generator = composite::GeneratorOverrideRef{generator_override->first, &generator_override->second};
    }
    return preview::get_frame(project, frame_cache, decoders, raster, gpu, compositor, time, config.legacy_cpu_path,
                              transform, generator);
}

std::expected<void, EngineError> Engine::prefetch(models::RationalTime time) {
    return preview::prefetch_frame(project, frame_cache, decoders, raster, time, config.legacy_cpu_path);
}

}  // namespace morvane::engine
