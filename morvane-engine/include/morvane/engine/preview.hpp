#pragma once
// One instant of the timeline rendered to pixels: the preview picture (at
// most 720 lines, from the frame cache, with the live overrides), the full
// size export frame, and the prefetch that does a preview frame's slow work
// without compositing.

#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/compositor/layer.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/pixel_path.hpp"
#include "morvane/engine/raster/generator_raster.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"
#include "morvane/support/yuv420p_image.hpp"

#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace morvane::cache {
class FrameCache;
}

namespace morvane::engine::preview {

// What a preview frame is made with, borrowed for one call.
struct FramePipeline {
    const models::Project& project;
    const cache::FrameCache& frame_cache;
    DecoderPool& decoders;
    GeneratorRaster& raster;
    compositor::GpuContext& gpu;
    compositor::Compositor& compositor;
    PixelPath pixel_path = PixelPath::Gpu;
    composite::TransformOverride transform_override = std::nullopt;
    composite::GeneratorOverride generator_override = std::nullopt;
};

std::expected<compositor::RgbaFrame, EngineError> get_frame(const FramePipeline& pipeline, models::RationalTime time);

std::expected<support::Yuv420pImage, EngineError> get_export_yuv_frame(
    const models::Project& project, DecoderPool& decoders, GeneratorRaster& raster, compositor::GpuContext& gpu,
    compositor::Compositor& compositor, models::RationalTime time, PixelPath pixel_path, float tick_fraction);

// The two halves of get_export_yuv_frame, for a caller that overlaps them
// across frames: the layers of an export frame (decoding and rasterising;
// an empty list is the background alone), and their composite.
std::expected<std::vector<compositor::CompositeLayer>, EngineError> export_frame_layers(
    const models::Project& project, DecoderPool& decoders, GeneratorRaster& raster, models::RationalTime time,
    PixelPath pixel_path, float tick_fraction);
// `matrix` is the export's (export_matrix).
std::expected<support::Yuv420pImage, EngineError> composite_export_frame(
    const models::Project& project, compositor::GpuContext& gpu, compositor::Compositor& compositor,
    std::span<const compositor::CompositeLayer> layers, PixelPath pixel_path, support::YuvMatrix matrix);

// The matrix an export of the project is written and tagged in. Where every
// video the timeline's video tracks show is delivered in one matrix, BT.601
// or BT.709, the export keeps it, so a picture that fills the canvas goes to
// the encoder sample for sample and the tags say what the footage holds (an
// untagged HD file is read as BT.601, as FFmpeg reads it). Otherwise (mixed
// footage, BT.2020, no footage at all) the convention for the canvas's size:
// BT.709 from 720 lines, BT.601 below. Opens each video's file once.
support::YuvMatrix export_matrix(const models::Project& project);

// A preview frame's decoding and rasterising without the composite, and
// without the live overrides.
std::expected<void, EngineError> prefetch_frame(const FramePipeline& pipeline, models::RationalTime time);

}  // namespace morvane::engine::preview
