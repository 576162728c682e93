/*
 * Holds one editing session and runs every edit, undo and preview request against it. An edit goes
 * through dispatch on an EditCtx, then the outcome decides how the revision numbers and the
 * decoder pool follow, and any inverse goes to the history. Preview requests build a FramePipeline
 * from the same project, cache, decoders and GPU objects. revision_ counts changes and
 * saved_revision_ remembers the count at the last save, so the two differ while there is unsaved
 * work.
 */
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

std::expected<Engine, EngineError> Engine::create(EngineConfig config) {
    auto frame_cache = cache::FrameCache::create(config.cache_dir, config.cache_budget_bytes);
    if (!frame_cache) return std::unexpected(EngineError(action::project::cache_io_error(frame_cache.error())));
    auto context = compositor::GpuContext::new_headless_blocking();
    if (!context) return std::unexpected(EngineError(std::move(context.error())));
    auto made = compositor::Compositor::create(*context);
    if (!made) return std::unexpected(EngineError(std::move(made.error())));
    // The heap allocation keeps the context and compositor at one address while the Engine itself
    // is moved out of here.
    auto gpu = std::make_unique<Gpu>(std::move(*context), std::move(*made));
    return Engine(std::move(config), std::move(*frame_cache), std::move(gpu));
}

// Members initialise in the order the class declares them, so config_ must be declared ahead of
// history_. The limit is read from the member because the parameter has already been moved from.
Engine::Engine(EngineConfig engine_config, cache::FrameCache cache, std::unique_ptr<Gpu> gpu)
    : project_(untitled_project()),
      config_(std::move(engine_config)),
      history_(config_.history_limit),
      gpu_(std::move(gpu)),
      decoders_(DecoderPool::with_hw_accel(decoder::HwAccelMode::Off)),
      frame_cache_(std::move(cache)) {}

// The revision numbers and the decoder pool are not part of the context, so whoever edits through
// it has to bring them up to date afterwards.
EditCtx Engine::edit_ctx() { return EditCtx{project_, frame_cache_, project_path_, history_}; }

preview::FramePipeline Engine::frame_pipeline() {
    composite::GeneratorOverride generator;
    if (generator_override_) {
        // This points into generator_override_, so a pipeline must be used up before that member
        // is set or reset. get_frame and prefetch do so by building a new one for each call.
        generator = composite::GeneratorOverrideRef{generator_override_->first, &generator_override_->second};
    }
    return preview::FramePipeline{
        .project = project_,
        .frame_cache = frame_cache_,
        .decoders = decoders_,
        .raster = raster_,
        .gpu = gpu_->context,
        .compositor = gpu_->compositor,
        .pixel_path = config_.pixel_path,
        .transform_override = transform_override_,
        .generator_override = generator,
    };
}

std::expected<ApplyOutcome, EngineError> Engine::apply(commands::EditCommand command) {
    // Export reads the project through the engine's own GPU and decoders and
    // changes nothing, so it never reaches dispatch or the history.
    if (const auto* wrapped = std::get_if<commands::EditCommand::Project>(&command.value)) {
        if (const auto* job = std::get_if<commands::ProjectCommand::Export>(&wrapped->command.value)) {
            auto stats = export_loop::export_timeline(project_, decoders_, gpu_->context, gpu_->compositor, job->path,
                                                      config_.pixel_path);
            if (!stats) return std::unexpected(std::move(stats.error()));
            return ApplyOutcome(ApplyOutcome::Exported{*stats});
        }
    }

    EditCtx ctx = edit_ctx();
    std::expected<Dispatched, EngineError> done = dispatch(std::move(command), ctx);
    // A failed command leaves here before the revision moves or an inverse is recorded.
    if (!done) return std::unexpected(std::move(done.error()));

    std::visit(
        [&]<class O>(const O&) {
            using A = ApplyOutcome;
            if constexpr (std::is_same_v<O, A::Saved>) {
                // Saving changes no content, so only the saved mark moves: with revision 7 and
                // saved 5, both end at 7.
                saved_revision_ = revision_;
            } else if constexpr (std::is_same_v<O, A::Opened> || std::is_same_v<O, A::Loaded>) {
                revision_ += 1;
                saved_revision_ = revision_;
                // Cleared rather than reconciled, because reconciling goes by clip id alone and
                // would keep an old decoder whose id also occurs in the new project.
                decoders_.clear();
            } else if constexpr (std::is_same_v<O, A::Imported> || std::is_same_v<O, A::Relinked>) {
                revision_ += 1;
            } else if constexpr (std::is_same_v<O, A::RemovedMedia> || std::is_same_v<O, A::Edited>) {
                revision_ += 1;
                // These outcomes can take clips off the timeline, so decoders without a clip are
                // let go.
                reconcile_decoders();
            }
            // Exported never comes out of dispatch.
        },
        done->outcome.value);

    // A command without an inverse adds no undo step here.
    if (done->inverse) history_.record_do(std::move(done->inverse));
    return std::move(done->outcome);
}

// Returns false, with the revision untouched, when no step was undone. The revision counts forward
// even here: saved at 5, an edit makes it 6 and undoing that edit makes it 7.
bool Engine::undo() {
    EditCtx ctx = edit_ctx();
    if (!undo_step(ctx)) return false;
    revision_ += 1;
    reconcile_decoders();
    return true;
}

bool Engine::redo() {
    EditCtx ctx = edit_ctx();
    if (!redo_step(ctx)) return false;
    revision_ += 1;
    reconcile_decoders();
    return true;
}

void Engine::begin_group() { history_.begin_group(); }

void Engine::commit_group() { history_.commit_group(); }

// The free function needs its full qualification, since the member of the same name would hide it.
// Rolling back can remove clips the group added, hence the reconcile.
void Engine::rollback_group() {
    EditCtx ctx = edit_ctx();
    ::morvane::engine::rollback_group(ctx);
    reconcile_decoders();
}

void Engine::new_session() { reset_project(untitled_project()); }

// Drops everything tied to the old project, including the overrides, which name clips by id, and
// the path. The revision still rises so the swap counts as a change, and the saved mark follows it
// so the new project starts unmodified.
void Engine::reset_project(models::Project replacement) {
    project_ = std::move(replacement);
    history_.clear();
    decoders_.clear();
    transform_override_.reset();
    generator_override_.reset();
    project_path_.reset();
    revision_ += 1;
    saved_revision_ = revision_;
}

std::expected<void, EngineError> Engine::restore_session(const std::filesystem::path& path,
                                                         std::optional<std::filesystem::path> home_path) {
    std::expected<models::Project, models::ModelError> loaded = models::Project::load_from_file(path);
    if (!loaded) return std::unexpected(EngineError(std::move(loaded.error())));
    auto registered =
        action::project::relink_media_cache(frame_cache_, *loaded, action::project::MissingMedia::Tolerate);
    if (!registered) return std::unexpected(std::move(registered.error()));

    // Loading and relinking work on a local project, so a failure above leaves the open project,
    // its history and its path in place.
    project_ = std::move(*loaded);
    history_.clear();
    decoders_.clear();
    transform_override_.reset();
    generator_override_.reset();
    // The recovery copy is not where the user keeps the project: saving goes
    // back to the file the work belongs to.
    project_path_ = std::move(home_path);
    // Restored work has not been saved anywhere yet, so it starts modified.
    saved_revision_ = revision_;
    // Must come after the saved mark is taken: from revision 4, saved becomes 4 and the revision
    // 5. In the other order the restored work would count as saved.
    revision_ += 1;
    return {};
}

// Gathers the clip ids of all tracks and has the pool keep only their decoders. Call it after the
// project has changed, since it reads the clips as they are now.
void Engine::reconcile_decoders() {
    std::unordered_set<models::ClipId> live;
    for (const models::Track* track : project_.timeline.tracks_ordered()) {
        for (const models::ClipId& id : std::views::keys(track->clips)) live.insert(id);
    }
    decoders_.retain_decoders(live);
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> Engine::generator_content_size(
    const models::Generator& generator) {
    auto [width, height] = composite::composite_canvas_size(project_);
    if (width == 0 || height == 0) return std::nullopt;
    // A solid colour fills the whole canvas, so its size is known without asking the rasteriser.
    if (generator.get_if<models::Generator::SolidColor>() != nullptr) return std::pair{width, height};
    return raster_.size(generator, width, height);
}

// Affects previews only: the project, history and revision stay as they are. It stays in force
// until replaced, and an empty value removes it.
void Engine::set_transform_override(std::optional<std::pair<models::ClipId, models::ClipTransform>> value) {
    transform_override_ = std::move(value);
}

void Engine::set_generator_override(std::optional<std::pair<models::ClipId, models::Generator>> value) {
    generator_override_ = std::move(value);
}

std::expected<compositor::RgbaFrame, EngineError> Engine::get_frame(models::RationalTime time) {
    return preview::get_frame(frame_pipeline(), time);
}

std::expected<void, EngineError> Engine::prefetch(models::RationalTime time) {
    return preview::prefetch_frame(frame_pipeline(), time);
}

}  // namespace morvane::engine
