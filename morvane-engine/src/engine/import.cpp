/*
 * Turns a media file into a MediaSource for the project. The file is probed first, video is then
 * registered with the frame cache at preview size, and the source is built from the probe result
 * last, so any failure returns before there is a source to hand out.
 */
#include "morvane/engine/import.hpp"

#include "morvane/engine/composite.hpp"
#include "morvane/probe/probe.hpp"
#include "morvane/support/log.hpp"

#include <string>
#include <utility>

namespace morvane::engine::import {

namespace log = support::log;

// Takes the full size of the source and scales it down, so the cache is set up for preview frames
// rather than full ones.
cache::FrameSpec preview_frame_spec(std::uint32_t width, std::uint32_t height) {
    auto [preview_width, preview_height] = composite::preview_scaled_dims(width, height);
    return cache::FrameSpec{
        .width = preview_width, .height = preview_height, .pixel_format = std::string(kPreviewPixelFormat)};
}

std::expected<models::MediaSource, EngineError> import_media(const std::filesystem::path& path,
                                                             const cache::FrameCache& frame_cache) {
    std::expected<probe::MediaProbe, probe::ProbeError> probed = probe::probe(path);
    if (!probed) return std::unexpected(EngineError(std::move(probed.error())));

    // Only moving pictures are decoded frame by frame; audio has no picture
    // and a still is decoded once, so neither gets cache storage.
    if (probed->width != 0 && !probed->is_image) {
        // Reached by a 1920x1080 video, but not by a still of that size or by audio, whose width
        // is 0.
        auto fingerprint = cache::SourceFingerprint::from_path(path);
        if (!fingerprint) return std::unexpected(EngineError(models::IoError::system(fingerprint.error())));
        auto registered =
            frame_cache.register_source(std::move(*fingerprint), preview_frame_spec(probed->width, probed->height));
        // A video that cannot be registered fails the whole import, even though its probe
        // succeeded.
        if (!registered) return std::unexpected(EngineError(std::move(registered.error())));
    }

    models::MediaSource source = probed->to_media_source(path);
    log::debug(
        "morvane_engine::import", "imported media",
        {log::field("path", path.string()), log::field("width", probed->width), log::field("height", probed->height),
         log::field("duration_ticks", probed->duration_ticks), log::field("has_audio", probed->has_audio),
         log::field("is_image", probed->is_image), log::field("codec", probed->codec)});
    return source;
}

}  // namespace morvane::engine::import
