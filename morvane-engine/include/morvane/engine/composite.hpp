#pragma once
// What is on screen at one instant of the timeline: the ordered layers the
// compositor draws, bottom first, and the canvas size rules. The placement
// rules live in the model (morvane/models/layer_placement.hpp), where the
// preview viewport's hit-testing shares them.

#include "morvane/compositor/layer.hpp"
#include "morvane/decoder/video/frame.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/pixel_path.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::cache {
class FrameCache;
}

namespace morvane::engine::composite {

// The transform of the clip being dragged in the viewport, used instead of
// its sampled one.
using TransformOverride = std::optional<std::pair<models::ClipId, models::ClipTransform>>;

// The generator of the text or shape being edited, rendered instead of the
// stored one. Borrowed for the duration of one call.
struct GeneratorOverrideRef {
    models::ClipId clip;
    const models::Generator* generator = nullptr;
};
using GeneratorOverride = std::optional<GeneratorOverrideRef>;

// Width and height of the composite canvas, both even.
std::pair<std::uint32_t, std::uint32_t> composite_canvas_size(const models::Project& project);

// The canvas the Auto shape gives the project as it is now: the largest
// width and the largest height of the video clips on its video tracks
// (pictures left out), 1920 x 1080 without any, both even.
std::pair<std::uint32_t, std::uint32_t> auto_canvas_size(const models::Project& project);

// A picture size capped at 720 lines, both sides even.
std::pair<std::uint32_t, std::uint32_t> preview_scaled_dims(std::uint32_t width, std::uint32_t height);

// What layers are resolved from, borrowed for one call.
struct LayerSources {
    const models::Project& project;
    // Without a frame cache, video is decoded at full source size and
    // nothing is cached.
    const cache::FrameCache* frame_cache = nullptr;
    DecoderPool& decoders;
    GeneratorRaster& raster;
    PixelPath pixel_path = PixelPath::Gpu;
    TransformOverride transform_override = std::nullopt;
    GeneratorOverride generator_override = std::nullopt;
};

// The layers at `time`, bottom first. The time's rate must be the
// timeline's frame rate.
std::expected<std::vector<compositor::CompositeLayer>, EngineError> resolve_layers(
    const LayerSources& sources, models::RationalTime time, const compositor::CompositeCanvas& canvas,
    float tick_fraction);

// The layer of one clip at `time`; none when the clip draws nothing.
std::expected<std::optional<compositor::CompositeLayer>, EngineError> resolve_clip_layer(
    const LayerSources& sources, const models::Clip& clip, models::RationalTime time, std::uint32_t canvas_width,
    std::uint32_t canvas_height, float tick_fraction);

// The stream tick whose frame (the last at or before it) a media clip shows
// at `time`, and the frame cache's key for it: as FFmpeg's constant-rate
// reading places frames, the tick just before the source instant half a
// timeline frame later, counted on the file's own timeline (from its first
// timestamp over all streams); for a media item of the earlier reading, the
// source position counted from the picture's first frame. Nothing outside
// the clip.
std::expected<std::optional<std::int64_t>, EngineError> shown_stream_ticks(const models::Project& project,
                                                                           const models::Clip& clip,
                                                                           models::RationalTime time,
                                                                           const decoder::KeyframeIndex& index);

// The source frame a media clip shows at `time`, as FFmpeg shows the file:
// the frame at shown_stream_ticks; none before the picture's first frame (a
// picture that starts after the sound) or before the first frame that
// decodes (a cut that starts on pictures it cannot decode). Preview-
// sized (and written back to the cache) with a frame cache, full size
// without one. Stretches of the file that cannot be read are passed over,
// the last good picture holding, and the clip is noted in the pool
// (DecoderPool::unreadable_clips). A failure names the clip's file and the
// time.
std::expected<std::optional<decoder::DecodedFrame>, EngineError> media_frame_at(const models::Project& project,
                                                                                const cache::FrameCache* frame_cache,
                                                                                DecoderPool& decoders,
                                                                                const models::Clip& clip,
                                                                                models::RationalTime time);

// The same, with a time before the picture's first frame an error.
std::expected<decoder::DecodedFrame, EngineError> decode_media_frame(const models::Project& project,
                                                                     const cache::FrameCache* frame_cache,
                                                                     DecoderPool& decoders, const models::Clip& clip,
                                                                     models::RationalTime time);

}  // namespace morvane::engine::composite
