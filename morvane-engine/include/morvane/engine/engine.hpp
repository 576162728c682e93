#pragma once
// The owner of one open project and of everything that works on it: undo
// history, decoders, the disk frame cache, the generator rasteriser, the
// headless GPU context and the compositor. One thread owns an engine; every
// change to the project goes through `apply`, undo and redo, or replaces it
// whole (new, reset, restore); everything else only reads.

#include "morvane/cache/cache.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/compositor/layer.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/engine/action/outcome.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/pixel_path.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace morvane::engine {

namespace preview {
struct FramePipeline;
}

struct EngineConfig {
    // Replaced from the application's settings.
    std::filesystem::path cache_dir = ".morvane/cache";
    std::uint64_t cache_budget_bytes = 50ull << 30;
    // Undo depth; 0 is taken as 1.
    std::size_t history_limit = 100;
    // How video pixels reach the preview and the export.
    PixelPath pixel_path = PixelPath::Gpu;
};

class Engine {
public:
    // Builds the frame cache, the GPU context and the compositor, in that
    // order. A frame cache that cannot be set up is an Io error, a GPU or
    // compositor failure a Compositor error.
    static std::expected<Engine, EngineError> create(EngineConfig config = {});

    // A moved-from engine may only be destroyed or assigned to.
    Engine(Engine&&) noexcept = default;
    Engine& operator=(Engine&&) noexcept = default;
    ~Engine() = default;

    // The only way a command changes the project.
    std::expected<ApplyOutcome, EngineError> apply(commands::EditCommand command);

    bool undo();
    bool redo();
    void begin_group();
    void commit_group();
    void rollback_group();

    void new_session();
    void reset_project(models::Project project);
    std::expected<void, EngineError> restore_session(const std::filesystem::path& path,
                                                     std::optional<std::filesystem::path> home_path);

    std::optional<std::pair<std::uint32_t, std::uint32_t>> generator_content_size(const models::Generator& generator);

    // Live overrides that get_frame shows instead of the stored values until
    // cleared (new_session, reset_project and restore_session clear them
    // too): the transform of the clip being dragged in the viewport, and the
    // generator of the text or shape being edited.
    void set_transform_override(std::optional<std::pair<models::ClipId, models::ClipTransform>> value);
    void set_generator_override(std::optional<std::pair<models::ClipId, models::Generator>> value);

    std::expected<compositor::RgbaFrame, EngineError> get_frame(models::RationalTime time);
    std::expected<void, EngineError> prefetch(models::RationalTime time);
    // The clips whose files had stretches the preview could not read (the
    // last good picture held over them), in the order first met, since the
    // project was loaded.
    const std::vector<models::ClipId>& unreadable_clips() const { return decoders_.unreadable_clips(); }

    const models::Project& project() const { return project_; }
    const EngineConfig& config() const { return config_; }
    // The file saving goes back to; none for a project never saved or
    // opened.
    const std::optional<std::filesystem::path>& project_path() const { return project_path_; }

    // Counts every change to the project; `saved_revision` is the revision
    // the project file holds.
    std::uint64_t revision() const { return revision_; }
    std::uint64_t saved_revision() const { return saved_revision_; }
    bool is_modified() const { return revision_ != saved_revision_; }

    std::size_t undo_steps() const { return history_.undo.size(); }
    std::size_t redo_steps() const { return history_.redo.size(); }
    bool group_open() const { return history_.group.has_value(); }
    // The most steps undo keeps; never below 1.
    std::size_t history_limit() const { return history_.limit; }

    const std::optional<std::pair<models::ClipId, models::ClipTransform>>& transform_override() const {
        return transform_override_;
    }
    const std::optional<std::pair<models::ClipId, models::Generator>>& generator_override() const {
        return generator_override_;
    }

private:
    // The compositor's GPU objects are released on the device of this
    // context, so the context is declared first and outlives it. Both sit
    // behind one pointer: moving an engine hands them over together, and
    // assigning over one releases its old pair whole.
    struct Gpu {
        compositor::GpuContext context;
        compositor::Compositor compositor;
    };

    Engine(EngineConfig config, cache::FrameCache cache, std::unique_ptr<Gpu> gpu);
    EditCtx edit_ctx();
    preview::FramePipeline frame_pipeline();
    // Closes the decoders of clips that no longer exist.
    void reconcile_decoders();

    // Tests build states no command produces (a project changed behind the
    // history's back) and read the GPU's validation counter through it.
    friend struct EngineTestAccess;

    models::Project project_;
    EngineConfig config_;
    History history_;
    std::optional<std::filesystem::path> project_path_;
    std::uint64_t revision_ = 0;
    std::uint64_t saved_revision_ = 0;
    std::optional<std::pair<models::ClipId, models::ClipTransform>> transform_override_;
    std::optional<std::pair<models::ClipId, models::Generator>> generator_override_;
    GeneratorRaster raster_;
    std::unique_ptr<Gpu> gpu_;
    DecoderPool decoders_;
    cache::FrameCache frame_cache_;
};

}  // namespace morvane::engine
