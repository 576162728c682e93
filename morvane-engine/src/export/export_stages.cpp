#include "export_stages.hpp"

#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/engine/raster/generator_raster.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

namespace morvane::engine::export_loop {

compositor::Yuv* unchanged_picture(std::span<compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                   std::uint32_t canvas_height) {
    if (layers.size() != 1) return nullptr;
    compositor::CompositeLayer& layer = layers.front();
    auto* yuv = std::get_if<compositor::Yuv>(&layer.content);
    if (yuv == nullptr || yuv->full_range || yuv->width != canvas_width || yuv->height != canvas_height) return nullptr;
    if (!layer.effects.empty() || !(layer.placement.opacity >= 1.0f)) return nullptr;
    if (!compositor::fills_canvas_exactly(layer, canvas_width, canvas_height)) return nullptr;
    const auto holds = [](const std::vector<std::uint8_t>& plane, std::size_t stride, std::size_t row,
                          std::size_t rows) { return stride >= row && plane.size() >= stride * (rows - 1) + row; };
    const std::size_t cw = canvas_width / 2;
    const std::size_t ch = canvas_height / 2;
    if (canvas_width < 2 || canvas_height < 2 || canvas_width % 2 != 0 || canvas_height % 2 != 0 ||
        !holds(yuv->y, yuv->y_stride, canvas_width, canvas_height) || !holds(yuv->u, yuv->u_stride, cw, ch) ||
        !holds(yuv->v, yuv->v_stride, cw, ch)) {
        return nullptr;
    }
    return yuv;
}

namespace {

// The planes of a picture that `owner` keeps alive.
encoder::Yuv420pPlanes planes_of(std::shared_ptr<const void> owner, const std::vector<std::uint8_t>& y,
                                 const std::vector<std::uint8_t>& u, const std::vector<std::uint8_t>& v,
                                 std::array<std::size_t, 3> strides, std::uint32_t width, std::uint32_t height) {
    encoder::Yuv420pPlanes planes;
    planes.planes = {std::span<const std::uint8_t>(y), std::span<const std::uint8_t>(u),
                     std::span<const std::uint8_t>(v)};
    planes.strides = strides;
    planes.width = width;
    planes.height = height;
    planes.keep = std::move(owner);
    return planes;
}

}  // namespace

encoder::Yuv420pPlanes encoder_planes(std::shared_ptr<const support::Yuv420pImage> image) {
    const support::Yuv420pImage& i = *image;
    return planes_of(image, i.y, i.u, i.v, {i.width, i.width / 2, i.width / 2}, i.width, i.height);
}

encoder::Yuv420pPlanes encoder_planes(std::shared_ptr<const compositor::Yuv> picture) {
    const compositor::Yuv& p = *picture;
    return planes_of(picture, p.y, p.u, p.v, {p.y_stride, p.u_stride, p.v_stride}, p.width, p.height);
}

LayerStage::LayerStage(const models::Project& project, DecoderPool& decoders, PixelPath pixel_path, FramePlan plan,
                       std::size_t capacity)
    : frames_(capacity) {
    thread_ = std::thread([this, &project, &decoders, pixel_path, plan] { run(project, decoders, pixel_path, plan); });
}

LayerStage::~LayerStage() {
    frames_.close(true);
    if (thread_.joinable()) thread_.join();
}

void LayerStage::run(const models::Project& project, DecoderPool& decoders, PixelPath pixel_path, FramePlan plan) {
    // The rasteriser lives and dies on this thread, with its fonts.
    GeneratorRaster raster;
    std::optional<std::pair<std::int64_t, float>> last;
    for (std::uint64_t i = 0; i < plan.total; ++i) {
        const std::int64_t tick = plan.tick(i);
        const float fraction = plan.fraction(i);
        Frame frame;
        if (last && last->first == tick && last->second == fraction) {
            frame.repeat = true;
        } else {
            frame.layers = preview::export_frame_layers(project, decoders, raster,
                                                        models::RationalTime{tick, project.timeline.frame_rate},
                                                        pixel_path, fraction);
            last.emplace(tick, fraction);
        }
        const bool failed = !frame.repeat && !frame.layers;
        if (!frames_.push(std::move(frame)) || failed) break;
    }
    frames_.close(false);
}

CompositeHelper::CompositeHelper(const models::Project& project, PixelPath pixel_path) : jobs_(1), results_(1) {
    thread_ = std::thread([this, &project, pixel_path] { run(project, pixel_path); });
}

CompositeHelper::~CompositeHelper() {
    jobs_.close(true);
    results_.close(true);
    if (thread_.joinable()) thread_.join();
}

bool CompositeHelper::usable() {
    std::unique_lock lock(mutex_);
    ready_changed_.wait(lock, [&] { return ready_.has_value(); });
    return *ready_;
}

bool CompositeHelper::start(std::vector<compositor::CompositeLayer>& layers) {
    // The hand-over only closes when the helper goes.
    return usable() && jobs_.push(std::move(layers));
}

std::expected<support::Yuv420pImage, EngineError> CompositeHelper::result() {
    if (auto image = results_.pop()) return std::move(*image);
    return std::unexpected(EngineError::export_failed("the second compositor stopped"));
}

void CompositeHelper::run(const models::Project& project, PixelPath pixel_path) {
    // The GPU objects live and die on this thread.
    auto gpu = compositor::GpuContext::new_headless_blocking();
    std::optional<compositor::Compositor> compositor;
    if (gpu) {
        if (auto made = compositor::Compositor::create(*gpu)) compositor.emplace(std::move(*made));
    }
    {
        std::lock_guard lock(mutex_);
        ready_ = compositor.has_value();
    }
    ready_changed_.notify_all();
    if (!compositor) return;
    while (auto layers = jobs_.pop()) {
        auto image = preview::composite_export_frame(project, *gpu, *compositor, *layers, pixel_path);
        layers->clear();
        if (!results_.push(std::move(image))) break;
    }
}

EncodeStage::EncodeStage(encoder::VideoExport& output, export_audio::ExportAudioMixer* mixer,
                         models::Rational export_rate, std::size_t capacity)
    : output_(output), mixer_(mixer), export_rate_(export_rate), items_(capacity) {
    thread_ = std::thread([this] { run(); });
}

EncodeStage::~EncodeStage() {
    items_.close(true);
    if (thread_.joinable()) thread_.join();
}

bool EncodeStage::submit(encoder::Yuv420pPlanes picture, std::uint64_t index) {
    return items_.push(Item{std::move(picture), index});
}

std::optional<EngineError> EncodeStage::finish() {
    items_.close(false);
    if (thread_.joinable()) thread_.join();
    return error();
}

std::optional<EngineError> EncodeStage::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void EncodeStage::run() {
    while (std::optional<Item> item = items_.pop()) {
        if (std::optional<EngineError> failed = encode(*item)) {
            {
                std::lock_guard lock(mutex_);
                error_ = std::move(failed);
            }
            items_.close(true);
            return;
        }
    }
}

std::optional<EngineError> EncodeStage::encode(const Item& item) {
    if (auto pushed = output_.push_yuv420p(item.picture); !pushed) return EngineError(pushed.error());
    if (mixer_ != nullptr) {
        const std::int64_t target = timing::audio_target(item.index, export_rate_);
        const std::int64_t n = std::max<std::int64_t>(target - samples_done_, 0);
        samples_.resize(2 * static_cast<std::size_t>(n));
        if (auto mixed = mixer_->mix_into(samples_done_, samples_); !mixed) return mixed.error();
        if (auto pushed = output_.push_audio(samples_); !pushed) return EngineError(pushed.error());
        samples_done_ = target;
    }
    return std::nullopt;
}

}  // namespace morvane::engine::export_loop
