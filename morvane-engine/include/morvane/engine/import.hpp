#pragma once
// Bringing one media file into the editor: probe it, register a video with
// the disk frame cache under a preview-sized frame spec, and describe it as
// a media pool entry. Used by importing and by relinking.

#include "morvane/cache/cache.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/models/media.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string_view>

namespace morvane::engine::import {

// The format name a video's cached preview frames are registered under. It
// names what a payload holds for a timestamp, not only its layout: frames are
// cached upright and at their display aspect, a timestamp between two frames
// holds the one before it, and a timestamp before the first frame that
// decodes holds nothing. Earlier versions cached sideways or mirrored
// pictures and the frame after such a timestamp under "yuv420p", and the
// first decodable frame before it under "yuv420p-shown"; a manifest with
// another name is dropped when its source is registered, so those frames are
// never shown again.
inline constexpr std::string_view kPreviewPixelFormat = "yuv420p-placed";

// The spec a video's preview frames are cached under: packed YUV 4:2:0 at
// the preview size of its picture (at most 720 lines, both sides even),
// named kPreviewPixelFormat.
cache::FrameSpec preview_frame_spec(std::uint32_t width, std::uint32_t height);

// A new pool entry (with a fresh MediaId) for the file at `path`, which is
// kept as given. Probe failures come back as EngineError::Probe; a video
// (a picture that is not a still) is registered with the frame cache first,
// and a failure there is EngineError::Io (fingerprint) or
// EngineError::Cache (registration).
std::expected<models::MediaSource, EngineError> import_media(const std::filesystem::path& path,
                                                             const cache::FrameCache& frame_cache);

}  // namespace morvane::engine::import
