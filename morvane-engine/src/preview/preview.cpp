// One instant of the timeline in pixels: the capped preview picture read back
// as RGBA, the full-size export frame as YUV 4:2:0, and the prefetch that
// does a preview frame's slow work without compositing.

#include "morvane/engine/preview.hpp"

#include "morvane/cache/cache.hpp"
#include "morvane/compositor/yuv.hpp"
#include "morvane/support/log.hpp"

#include <fmt/format.h>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace morvane::engine::preview {
namespace {

namespace log = support::log;
constexpr std::string_view kTarget = "morvane_engine::preview";

using Clock = std::chrono::steady_clock;

// Fractional milliseconds on the steady clock, so an adjustment of the system time cannot make a
// stage look negative or too long.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A tick count means an instant only together with its rate, so a time at another rate is refused
// rather than converted. get_frame and export_frame_layers call this before they resolve anything.
std::expected<void, EngineError> check_rate(const models::Project& project, const models::RationalTime& time) {
    const models::Rational expected = project.timeline.frame_rate;
    if (time.rate != expected)
        return std::unexpected(EngineError(models::ModelError::rate_mismatch(expected, time.rate)));
    return {};
}

// The export's canvas drawn reduced: its effects keep their distances in the export's pixels,
// so the preview shows the picture the export holds.
compositor::CompositeCanvas preview_canvas(const models::Project& project) {
    // The full export size goes along as full_width and full_height beside the reduced size.
    // Without it the compositor could not relate distances given in export pixels to the smaller
    // picture.
    const auto [w, h] = composite::composite_canvas_size(project);
    const auto [pw, ph] = composite::preview_scaled_dims(w, h);
    return compositor::CompositeCanvas{
        .width = pw, .height = ph, .background = project.timeline.canvas.background, .full_width = w, .full_height = h};
}

// The background alone in the canvas's matrix and studio range, with the
// integer coefficients of the compositor's own RGBA to YUV conversion, so a gap
// looks the same as a composited frame of that colour.
support::Yuv420pImage background_yuv(const compositor::CompositeCanvas& canvas) {
    // The sums are done in int because the chroma weights can be negative and the products do not
    // fit a byte.
    const int r = canvas.background[0];
    const int g = canvas.background[1];
    const int b = canvas.background[2];
    const support::FixedRgbToYuv k = support::fixed_rgb_to_yuv(canvas.yuv_matrix);
    // The weights are in 1/256 steps: adding 128 before the shift by 8 rounds to nearest, then the
    // offset moves luma to start at 16 and centres chroma on 128. Black gives (0 + 128) >> 8 = 0,
    // so Y is 16 and both U and V are 128. A negative chroma sum shifts arithmetically and stays
    // correct.
    const auto y = static_cast<std::uint8_t>(((k.luma[0] * r + k.luma[1] * g + k.luma[2] * b + 128) >> 8) + 16);
    const auto u = static_cast<std::uint8_t>(((k.cb[0] * r + k.cb[1] * g + k.cb[2] * b + 128) >> 8) + 128);
    const auto v = static_cast<std::uint8_t>(((k.cr[0] * r + k.cr[1] * g + k.cr[2] * b + 128) >> 8) + 128);
    // Widened before multiplying, so the product is formed in size_t. Each chroma plane has half
    // the width and half the height, so 1920 by 1080 needs 2073600 luma bytes and 518400 bytes in
    // each of U and V.
    const std::size_t luma = std::size_t(canvas.width) * canvas.height;
    const std::size_t chroma = std::size_t(canvas.width / 2) * (canvas.height / 2);
    return support::Yuv420pImage{
        .y = std::vector<std::uint8_t>(luma, y),
        .u = std::vector<std::uint8_t>(chroma, u),
        .v = std::vector<std::uint8_t>(chroma, v),
        .width = canvas.width,
        .height = canvas.height,
    };
}

// Full size, with no separate full_width or full_height as preview_canvas sets. The matrix travels
// in the canvas, so a gap frame and a composited frame convert with the same one.
compositor::CompositeCanvas export_canvas(const models::Project& project, support::YuvMatrix matrix) {
    const auto [w, h] = composite::composite_canvas_size(project);
    return compositor::CompositeCanvas{
        .width = w, .height = h, .background = project.timeline.canvas.background, .yuv_matrix = matrix};
}

}  // namespace

// Resolves the layers at this instant, composites them on the GPU and returns packed RGBA at the
// preview size. Failures in the rate check, resolving and compositing come back as an EngineError,
// and no partial picture is returned.
std::expected<compositor::RgbaFrame, EngineError> get_frame(const FramePipeline& pipeline, models::RationalTime time) {
    const models::Project& project = pipeline.project;
    if (auto rate = check_rate(project, time); !rate) return std::unexpected(std::move(rate.error()));
    const compositor::CompositeCanvas canvas = preview_canvas(project);

    const auto resolve_start = Clock::now();
    // The frame cache is passed by pointer because export passes null there. The two overrides are
    // taken from the pipeline, so they affect this picture without any change to the project.
    const composite::LayerSources sources{
        .project = project,
        .frame_cache = &pipeline.frame_cache,
        .decoders = pipeline.decoders,
        .raster = pipeline.raster,
        .pixel_path = pipeline.pixel_path,
        .transform_override = pipeline.transform_override,
        .generator_override = pipeline.generator_override,
    };
    auto layers = composite::resolve_layers(sources, time, canvas, 0.0f);
    if (!layers) return std::unexpected(std::move(layers.error()));
    const double resolve_ms = ms_since(resolve_start);

    // With nothing to draw, the background is filled in on the CPU and the GPU is not touched.
    // Alpha is set to 255, so a gap is opaque.
    if (layers->empty()) {
        const auto [r, g, b] = canvas.background;
        compositor::RgbaFrame frame{.data = {}, .width = canvas.width, .height = canvas.height};
        frame.data.resize(std::size_t(canvas.width) * canvas.height * 4);
        for (std::size_t i = 0; i < frame.data.size(); i += 4) {
            frame.data[i] = r;
            frame.data[i + 1] = g;
            frame.data[i + 2] = b;
            frame.data[i + 3] = 255;
        }
        return frame;
    }

    const auto composite_start = Clock::now();
    auto frame = pipeline.compositor.composite(pipeline.gpu, canvas, *layers);
    // The frame is already its own result here, so the layers can go before the error check and
    // are released on failure too. The time taken to release them counts towards composite_ms.
    layers->clear();
    if (!frame) return std::unexpected(EngineError(std::move(frame.error())));
    log::debug(kTarget, "preview frame stages",
               {log::field("resolve_ms", resolve_ms), log::field("composite_ms", ms_since(composite_start)),
                log::field("tick", time.value)});

    // Whoever receives the frame finds a pixel from width and height alone, so a buffer of another
    // length is turned into an error here instead of being read out of step. A 640 by 360 frame
    // must hold 921600 bytes.
    const std::size_t expected = std::size_t(frame->width) * frame->height * 4;
    if (frame->data.size() != expected) {
        return std::unexpected(
            EngineError::preview(fmt::format("rgba buffer is {} bytes, expected {}", frame->data.size(), expected)));
    }
    return std::move(*frame);
}

// The first half of an export frame: it resolves at the full canvas size without the preview's
// frame cache and leaves the overrides at their defaults. tick_fraction is handed on to resolving,
// where the preview passes 0. The result goes to composite_export_frame with the same pixel_path.
std::expected<std::vector<compositor::CompositeLayer>, EngineError> export_frame_layers(
    const models::Project& project, DecoderPool& decoders, GeneratorRaster& raster, models::RationalTime time,
    PixelPath pixel_path, float tick_fraction) {
    if (auto rate = check_rate(project, time); !rate) return std::unexpected(std::move(rate.error()));
    const composite::LayerSources sources{
        .project = project,
        .frame_cache = nullptr,
        .decoders = decoders,
        .raster = raster,
        .pixel_path = pixel_path,
    };
    // Resolving reads only the canvas's size and background, never its matrix.
    const compositor::CompositeCanvas canvas =
        export_canvas(project, support::export_yuv_matrix(composite::composite_canvas_size(project).second));
    return composite::resolve_layers(sources, time, canvas, tick_fraction);
}

// Picks one matrix for the whole export. If the video sources on enabled video tracks all report
// the same matrix, that one is kept; otherwise the choice falls back to the canvas height. The
// answer depends on the project and not on a time, so it is the same for every frame of an
// unchanged project.
support::YuvMatrix export_matrix(const models::Project& project) {
    std::optional<support::YuvMatrix> shared;
    bool agree = true;
    std::unordered_set<models::MediaId> seen;
    for (const models::Track* track : project.timeline.tracks_ordered()) {
        if (track->kind != models::TrackKind::Video || !track->enabled) continue;
        for (const auto& [id, clip] : track->clips) {
            const auto* media = clip.content.as_media();
            // Clips without media are passed over, and the insert into seen lets a source used by
            // many clips be asked only once.
            if (media == nullptr || !seen.insert(media->media).second) continue;
            const models::MediaSource* source = project.media(media->media);
            // Still images and ids missing from the project have no say, so they cannot break an
            // agreement between videos.
            if (source == nullptr || source->is_image) continue;
            const std::optional<support::YuvMatrix> matrix = decoder::stream_yuv_matrix(source->path);
            // One source without a known matrix, or one that differs from those before it, settles
            // the matter. The flag then ends the outer loop as well, and no further source is
            // queried.
            if (!matrix || (shared && *shared != *matrix)) {
                agree = false;
                break;
            }
            shared = matrix;
        }
        if (!agree) break;
    }
    // An empty shared value means that no video was found. Bt2020 is not carried over even when
    // every source agrees on it.
    if (agree && shared && *shared != support::YuvMatrix::Bt2020) return *shared;
    return support::export_yuv_matrix(composite::composite_canvas_size(project).second);
}

// The second half of an export frame, with three ways to the same planar result: a plain
// background for no layers, an RGBA composite converted on the CPU for LegacyCpu, and otherwise
// YUV straight from the compositor. All three take the matrix from the canvas, which keeps colours
// steady when frames of one export go different ways.
std::expected<support::Yuv420pImage, EngineError> composite_export_frame(
    const models::Project& project, compositor::GpuContext& gpu, compositor::Compositor& compositor,
    std::span<const compositor::CompositeLayer> layers, PixelPath pixel_path, support::YuvMatrix matrix) {
    const compositor::CompositeCanvas canvas = export_canvas(project, matrix);
    if (layers.empty()) return background_yuv(canvas);
    if (pixel_path == PixelPath::LegacyCpu) {
        auto frame = compositor.composite(gpu, canvas, layers);
        if (!frame) return std::unexpected(EngineError(std::move(frame.error())));
        return compositor::legacy_rgba_to_yuv420p(frame->data, frame->width, frame->height, canvas.yuv_matrix);
    }
    auto image = compositor.composite_yuv420p(gpu, canvas, layers);
    if (!image) return std::unexpected(EngineError(std::move(image.error())));
    return std::move(*image);
}

// Runs both halves for a single frame. The matrix is worked out again on each call by walking the
// tracks; code that already holds it can call export_frame_layers and composite_export_frame
// itself.
std::expected<support::Yuv420pImage, EngineError> get_export_yuv_frame(
    const models::Project& project, DecoderPool& decoders, GeneratorRaster& raster, compositor::GpuContext& gpu,
    compositor::Compositor& compositor, models::RationalTime time, PixelPath pixel_path, float tick_fraction) {
    auto layers = export_frame_layers(project, decoders, raster, time, pixel_path, tick_fraction);
    if (!layers) return std::unexpected(std::move(layers.error()));
    return composite_export_frame(project, gpu, compositor, *layers, pixel_path, export_matrix(project));
}

std::expected<void, EngineError> prefetch_frame(const FramePipeline& pipeline, models::RationalTime time) {
    const composite::LayerSources sources{
        .project = pipeline.project,
        .frame_cache = &pipeline.frame_cache,
        .decoders = pipeline.decoders,
        .raster = pipeline.raster,
        .pixel_path = pipeline.pixel_path,
    };
    // The layers are thrown away; what lasts is what resolving leaves in the pipeline's frame
    // cache, decoders and raster. The canvas must be the one get_frame uses, because generator
    // rasters are keyed by canvas size and one made for another size would not be found.
    auto layers = composite::resolve_layers(sources, time, preview_canvas(pipeline.project), 0.0f);
    if (!layers) return std::unexpected(std::move(layers.error()));
    return {};
}

}  // namespace morvane::engine::preview
