#pragma once
// The owner of one open project and of everything that works on it: undo
// history, decoders, the disk frame cache, the generator rasteriser, the
// headless GPU context and the compositor. One thread owns an engine; every
// change goes through `apply`.

#include "morvane/cache/cache.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/compositor/layer.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/engine/action/outcome.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/models/time.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

namespace morvane::engine {

struct EngineConfig {
    // Replaced from the application's settings.
    std::filesystem::path cache_dir = ".morvane/cache";
    std::uint64_t cache_budget_bytes = 50ull << 30;
    // Undo depth; 0 is taken as 1.
    std::size_t history_limit = 100;
    // Video becomes RGBA layers converted on the CPU, and export converts the
    // composited RGBA canvas on the CPU.
    bool legacy_cpu_path = false;
};

class Engine {
public:
    // Builds the frame cache, the GPU context and the compositor, in that
    // order; a GPU or compositor failure is reported as an I/O error with
    // its text.
    static std::expected<Engine, models::IoError> create(EngineConfig config = {});

    Engine(Engine&&) noexcept;
    Engine& operator=(Engine&&) noexcept;
    ~Engine();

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

    // Closes the decoders of clips that no longer exist.
    void reconcile_decoders();

    std::optional<std::pair<std::uint32_t, std::uint32_t>> generator_content_size(const models::Generator& generator);
    void set_generator_override(std::optional<std::pair<models::ClipId, models::Generator>> value);

    std::expected<compositor::RgbaFrame, EngineError> get_frame(models::RationalTime time);
    std::expected<void, EngineError> prefetch(models::RationalTime time);

    bool is_modified() const { return revision != saved_revision; }

    // Fields in this order; readable by the owner, which also writes
    // `transform_override` directly while a clip is dragged.
    std::optional<std::pair<models::ClipId, models::ClipTransform>> transform_override;
    models::Project project;
    EngineConfig config;
    History history;
    GeneratorRaster raster;
    // Declared before the compositor so that it outlives it: the
    // compositor's GPU objects are released on this device.
    compositor::GpuContext gpu;
    compositor::Compositor compositor;
    std::optional<std::filesystem::path> project_path;
    std::optional<std::pair<models::ClipId, models::Generator>> generator_override;
    DecoderPool decoders;
    cache::FrameCache frame_cache;
    std::uint64_t revision = 0;
    std::uint64_t saved_revision = 0;

private:
    Engine(EngineConfig config, cache::FrameCache cache, compositor::GpuContext gpu, compositor::Compositor compositor);
    EditCtx edit_ctx();
};

}  // namespace morvane::engine
