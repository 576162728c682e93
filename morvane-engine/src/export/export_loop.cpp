#include "morvane/engine/export.hpp"

#include "export_stages.hpp"
#include "export_timing.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/support/log.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace morvane::engine::export_loop {
namespace timing {

RateRatio RateRatio::of(models::Rational timeline_rate, models::Rational export_rate) {
    return RateRatio{static_cast<i128>(timeline_rate.num) * export_rate.den,
                     static_cast<i128>(export_rate.num) * timeline_rate.den};
}

std::uint64_t frame_count(std::int64_t length_ticks, RateRatio ratio) {
    const i128 total = (static_cast<i128>(length_ticks) * ratio.v + ratio.u - 1) / ratio.u;
    return static_cast<std::uint64_t>(std::max<i128>(total, 0));
}

std::int64_t frame_tick(std::uint64_t frame, RateRatio ratio, std::int64_t length_ticks) {
    const i128 tick = static_cast<i128>(frame) * ratio.u / ratio.v;
    return static_cast<std::int64_t>(std::min<i128>(tick, static_cast<i128>(length_ticks) - 1));
}

float frame_fraction(std::uint64_t frame, std::int64_t tick, RateRatio ratio) {
    const i128 numerator = static_cast<i128>(frame) * ratio.u - static_cast<i128>(tick) * ratio.v;
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(ratio.v));
}

std::int64_t audio_target(std::uint64_t frame, models::Rational export_rate) {
    const u128 target = (static_cast<u128>(frame) + 1) * 48000u * static_cast<u128>(export_rate.den) /
                        static_cast<u128>(export_rate.num);
    return static_cast<std::int64_t>(std::min<u128>(target, std::numeric_limits<std::int64_t>::max()));
}

}  // namespace timing

namespace {

constexpr const char* kTarget = "morvane_engine::export";
constexpr std::uint8_t kDefaultCrf = 18;
constexpr std::uint64_t kMinBitRate = 2000000;

bool valid_rate(models::Rational rate) { return rate.num >= 1 && rate.den >= 1; }

// Animated placement or opacity moves between ticks, so frames of a faster
// export rate that share a tick must be rendered at their own instant.
bool needs_sub_frames(const models::Timeline& timeline) {
    for (const models::TrackId track_id : timeline.order) {
        const models::Track* track = timeline.track(track_id);
        if (track == nullptr) continue;
        for (const auto& [id, clip] : track->clips) {
            const models::AnimatedTransform& t = clip.transform;
            if (t.position.is_keyframed() || t.anchor_point.is_keyframed() || t.scale.is_keyframed() ||
                t.rotation.is_keyframed() || t.opacity.is_keyframed())
                return true;
        }
    }
    return false;
}

// Frames resolved ahead of the compositor and composited ahead of the
// encoder: enough to ride out a slow frame on either side, few enough to keep
// memory small.
constexpr std::size_t kFramesAhead = 3;

// Compositors besides the caller's, each on its own thread with its own GPU
// context, so that this many more frames are composited at once. On the CPU
// Vulkan driver one frame leaves its threads idle between passes; a blurred
// 1080p export on eight cores took 16.9 s with none, 14.5 s with one, 13.5 s
// with two and 13.2 s with three.
constexpr std::size_t kCompositeHelpers = 1;

}  // namespace

std::expected<encoder::ExportConfig, EngineError> export_config_with(const models::Project& project,
                                                                     const ExportOptions& options) {
    const models::Rational timeline_rate = project.timeline.frame_rate;
    if (!valid_rate(timeline_rate)) return std::unexpected(EngineError::export_failed("invalid timeline frame rate"));
    const models::Rational rate = options.frame_rate.value_or(timeline_rate);
    if (!valid_rate(rate)) return std::unexpected(EngineError::export_failed("invalid export frame rate"));

    const auto [canvas_width, canvas_height] = composite::composite_canvas_size(project);
    std::uint32_t width = std::max<std::uint32_t>(canvas_width, 2);
    std::uint32_t height = std::max<std::uint32_t>(canvas_height, 2);
    if (options.height) {
        height = std::max<std::uint32_t>(*options.height, 2);
        if (canvas_width != 0 && canvas_height != 0) {
            const std::uint64_t scaled = static_cast<std::uint64_t>(height) * canvas_width / canvas_height;
            width = std::max<std::uint32_t>(static_cast<std::uint32_t>(scaled), 2);
        } else {
            width = std::max<std::uint32_t>(canvas_width, 2);
        }
    }
    width &= ~std::uint32_t{1};
    height &= ~std::uint32_t{1};

    const double fps = static_cast<double>(rate.num) / static_cast<double>(rate.den);
    const auto bit_rate = static_cast<std::uint64_t>(fps * (static_cast<double>(width) * height) * 0.15);

    encoder::ExportConfig config;
    config.width = width;
    config.height = height;
    config.frame_rate = encoder::FrameRate{rate.num, rate.den};
    config.bit_rate = std::max(kMinBitRate, bit_rate);
    config.crf = options.crf.value_or(kDefaultCrf);
    config.prefer_hardware = true;
    config.audio_sample_rate.reset();
    // The compositor writes the canvas in this matrix (see preview::composite_export_frame);
    // a resize on the way to the encoder keeps it.
    config.matrix = preview::export_matrix(project);
    return config;
}

std::expected<encoder::ExportStats, EngineError> export_timeline_with(
    const models::Project& project, DecoderPool& decoders, compositor::GpuContext& gpu,
    compositor::Compositor& compositor, const std::string& path, PixelPath pixel_path, const ExportOptions& options,
    const ExportProgress& progress) {
    const models::Timeline& timeline = project.timeline;
    const std::int64_t length = timeline.duration().value;
    if (length < 1) return std::unexpected(EngineError::export_failed("timeline has no content to export"));

    std::optional<export_audio::ExportAudioMixer> mixer = export_audio::ExportAudioMixer::for_project(project);

    auto resolved = export_config_with(project, options);
    if (!resolved) return std::unexpected(resolved.error());
    encoder::ExportConfig config = *resolved;
    if (mixer) config.audio_sample_rate = export_audio::kExportSampleRate;

    const models::Rational export_rate{config.frame_rate.num, config.frame_rate.den};
    const auto ratio = timing::RateRatio::of(timeline.frame_rate, export_rate);
    const std::uint64_t total = timing::frame_count(length, ratio);

    auto opened = encoder::VideoExport::create(path, config);
    if (!opened) return std::unexpected(EngineError(opened.error()));
    encoder::VideoExport output = std::move(*opened);

    support::log::info(
        kTarget, "exporting timeline",
        {support::log::field("frames", total), support::log::field("width", config.width),
         support::log::field("height", config.height), support::log::field("fps_num", config.frame_rate.num),
         support::log::field("fps_den", config.frame_rate.den),
         support::log::field("crf", static_cast<unsigned>(config.crf)), support::log::field("audio", mixer.has_value()),
         support::log::field("path", path)});

    if (!progress(0, total)) return std::unexpected(EngineError::export_cancelled());

    const FramePlan plan{ratio, length, total, needs_sub_frames(timeline)};
    // Layers are resolved on one thread, composited on this one (which owns
    // the GPU objects) and on helpers with GPU objects of their own, a frame
    // each at a time, and encoded on another. A frame counts as done once
    // it is handed to the encoder; when the export stops early, the stages
    // drop what they hold.
    LayerStage layer_stage(project, decoders, pixel_path, plan, kFramesAhead);
    EncodeStage encode_stage(output, mixer ? &*mixer : nullptr, export_rate, kFramesAhead);
    std::vector<std::unique_ptr<CompositeHelper>> helpers;
    for (std::size_t h = 0; h < kCompositeHelpers && total > 1; ++h) {
        helpers.push_back(std::make_unique<CompositeHelper>(project, pixel_path, config.matrix));
    }
    const auto [canvas_width, canvas_height] = composite::composite_canvas_size(project);
    std::optional<encoder::Yuv420pPlanes> last;
    std::uint64_t unchanged = 0;
    std::uint64_t rematrixed = 0;
    std::uint64_t joined = 0;
    // The planes of a frame that needs no compositor: its one picture
    // unchanged, taken out of its layers, or a wipe or slide joined from its
    // sides' samples.
    const auto direct_of = [&](LayerStage::Frame& frame) -> std::optional<encoder::Yuv420pPlanes> {
        if (frame.repeat || !frame.layers) return std::nullopt;
        if (compositor::Yuv* picture = unchanged_picture(*frame.layers, canvas_width, canvas_height, config.matrix)) {
            auto taken = std::make_shared<const compositor::Yuv>(std::move(*picture));
            frame.layers->clear();
            ++unchanged;
            return encoder_planes(std::move(taken));
        }
        if (auto image = rematrixed_picture(*frame.layers, canvas_width, canvas_height, config.matrix)) {
            frame.layers->clear();
            ++rematrixed;
            return encoder_planes(std::make_shared<const support::Yuv420pImage>(std::move(*image)));
        }
        if (auto image = joined_transition(*frame.layers, canvas_width, canvas_height, config.matrix)) {
            frame.layers->clear();
            ++joined;
            return encoder_planes(std::make_shared<const support::Yuv420pImage>(std::move(*image)));
        }
        return std::nullopt;
    };
    // The image of a frame: the one before it again, made without the
    // compositor, or composited here.
    const auto image_of = [&](LayerStage::Frame& frame) -> std::optional<EngineError> {
        if (frame.repeat && last) return std::nullopt;
        if (!frame.layers) return std::move(frame.layers.error());
        if (auto planes = direct_of(frame)) {
            last = std::move(*planes);
            return std::nullopt;
        }
        auto image =
            preview::composite_export_frame(project, gpu, compositor, *frame.layers, pixel_path, config.matrix);
        if (!image) return std::move(image.error());
        frame.layers->clear();
        last = encoder_planes(std::make_shared<const support::Yuv420pImage>(std::move(*image)));
        return std::nullopt;
    };
    const auto hand_over = [&](std::uint64_t index) -> std::optional<EngineError> {
        if (!encode_stage.submit(*last, index)) return *encode_stage.error();
        if (!progress(index + 1, total)) return EngineError::export_cancelled();
        return std::nullopt;
    };
    for (std::uint64_t i = 0; i < total;) {
        std::optional<LayerStage::Frame> frame = layer_stage.next();
        if (!frame) return std::unexpected(EngineError::export_failed("frame layers ended early"));
        // The next frames go to the helpers while this one is composited,
        // unless they only repeat the one before or need no compositor.
        std::vector<std::pair<LayerStage::Frame, CompositeHelper*>> after;
        for (auto& helper : helpers) {
            if (i + 1 + after.size() >= total || !helper->usable()) break;
            // The stage stops after a frame that failed; that frame, already
            // taken, tells why.
            std::optional<LayerStage::Frame> next = layer_stage.next();
            if (!next) break;
            const bool helped = !next->repeat && next->layers &&
                                !skips_compositor(*next->layers, canvas_width, canvas_height, config.matrix) &&
                                helper->start(*next->layers);
            after.emplace_back(std::move(*next), helped ? helper.get() : nullptr);
        }
        if (auto failed = image_of(*frame)) return std::unexpected(std::move(*failed));
        if (auto failed = hand_over(i)) return std::unexpected(std::move(*failed));
        ++i;
        for (auto& [next, helper] : after) {
            if (helper != nullptr) {
                auto image = helper->result();
                if (!image) return std::unexpected(std::move(image.error()));
                last = encoder_planes(std::make_shared<const support::Yuv420pImage>(std::move(*image)));
            } else if (auto failed = image_of(next)) {
                return std::unexpected(std::move(*failed));
            }
            if (auto failed = hand_over(i)) return std::unexpected(std::move(*failed));
            ++i;
        }
    }
    if (auto failed = encode_stage.finish()) return std::unexpected(std::move(*failed));
    support::log::debug(kTarget, "frames encoded without compositing",
                        {support::log::field("unchanged", unchanged), support::log::field("rematrixed", rematrixed),
                         support::log::field("joined", joined), support::log::field("frames", total)});

    auto finished = output.finish(options.landing);
    if (!finished) return std::unexpected(EngineError(finished.error()));
    if (options.unreadable && !decoders.unreadable_clips().empty()) {
        std::vector<UnreadableClip> clips;
        for (const models::ClipId clip : decoders.unreadable_clips()) {
            const models::Clip* found = timeline.clip(clip);
            const auto* media = found != nullptr ? found->content.as_media() : nullptr;
            const models::MediaSource* source = media != nullptr ? project.media(media->media) : nullptr;
            clips.push_back(
                UnreadableClip{.clip = clip, .path = source != nullptr ? source->path : std::filesystem::path()});
        }
        options.unreadable(std::move(clips));
    }
    return *finished;
}

std::expected<encoder::ExportStats, EngineError> export_project_with(const models::Project& project,
                                                                     const std::string& path, PixelPath pixel_path,
                                                                     const ExportOptions& options,
                                                                     const ExportProgress& progress) {
    auto gpu = compositor::GpuContext::new_headless_blocking();
    if (!gpu) return std::unexpected(EngineError(std::move(gpu.error())));
    auto compositor = compositor::Compositor::create(*gpu);
    if (!compositor) return std::unexpected(EngineError(std::move(compositor.error())));
    // Declared after the GPU objects so it is released first.
    DecoderPool decoders = DecoderPool::with_hw_accel(decoder::HwAccelMode::Auto);
    return export_timeline_with(project, decoders, *gpu, *compositor, path, pixel_path, options, progress);
}

std::expected<encoder::ExportStats, EngineError> export_timeline(const models::Project& project, DecoderPool& decoders,
                                                                 compositor::GpuContext& gpu,
                                                                 compositor::Compositor& compositor,
                                                                 const std::string& path, PixelPath pixel_path) {
    return export_timeline_with(project, decoders, gpu, compositor, path, pixel_path, ExportOptions{},
                                [](std::uint64_t, std::uint64_t) { return true; });
}

}  // namespace morvane::engine::export_loop
