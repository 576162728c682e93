#pragma once
// The export loop: the timeline of a project rendered frame by frame at
// full canvas size, mixed audio per frame, encoded to H.264 and AAC and
// muxed into one file, with progress and cancellation.

#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/encoder/export.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/pixel_path.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine::export_loop {

// The caller's overrides of the export settings; each absent field takes
// the project's value or the default. `landing` says whether the finished
// file may replace one already at its path.
// A clip whose file had stretches the export could not read (a damaged or
// cut-short file): the last good picture was held over them.
struct UnreadableClip {
    models::ClipId clip;
    std::filesystem::path path;  // the clip's media file
};

struct ExportOptions {
    std::optional<std::uint32_t> height;
    std::optional<models::Rational> frame_rate;
    std::optional<std::uint8_t> crf;
    encoder::Landing landing;
    // Told, once the file is finished, of the clips it passed over unreadable
    // stretches of, in the order first met; not called when there were none.
    std::function<void(std::vector<UnreadableClip>)> unreadable;
};

// Called before the first frame and after each frame with (frames done,
// frames total); answering false stops the export after the frame in
// progress.
using ExportProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

std::expected<encoder::ExportConfig, EngineError> export_config_with(const models::Project& project,
                                                                     const ExportOptions& options);

// A background export: builds its own GPU context, compositor, decoder pool
// and rasteriser, so it never touches the engine serving the preview.
std::expected<encoder::ExportStats, EngineError> export_project_with(const models::Project& project,
                                                                     const std::string& path, PixelPath pixel_path,
                                                                     const ExportOptions& options,
                                                                     const ExportProgress& progress);

// The loop itself, on borrowed resources.
std::expected<encoder::ExportStats, EngineError> export_timeline_with(
    const models::Project& project, DecoderPool& decoders, compositor::GpuContext& gpu,
    compositor::Compositor& compositor, const std::string& path, PixelPath pixel_path, const ExportOptions& options,
    const ExportProgress& progress);

// Default options, never cancelled.
std::expected<encoder::ExportStats, EngineError> export_timeline(const models::Project& project, DecoderPool& decoders,
                                                                 compositor::GpuContext& gpu,
                                                                 compositor::Compositor& compositor,
                                                                 const std::string& path, PixelPath pixel_path);

}  // namespace morvane::engine::export_loop
