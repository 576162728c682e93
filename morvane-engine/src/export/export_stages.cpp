#include "export_stages.hpp"

#include "morvane/compositor/compositor.hpp"
#include "morvane/compositor/context.hpp"
#include "morvane/engine/preview.hpp"
#include "morvane/engine/raster/generator_raster.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <variant>

namespace morvane::engine::export_loop {

namespace {

// The layer's picture when the layer alone is a studio-range picture that
// goes to the encoder sample for sample, in whatever matrix.
const compositor::Yuv* studio_picture(const compositor::CompositeLayer& layer, std::uint32_t canvas_width,
                                      std::uint32_t canvas_height) {
    const auto* yuv = std::get_if<compositor::Yuv>(&layer.content);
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

// The layer's picture when the layer alone would go to the encoder
// unchanged (see unchanged_picture): its samples are already in the export's
// matrix and range.
const compositor::Yuv* plain_picture(const compositor::CompositeLayer& layer, std::uint32_t canvas_width,
                                     std::uint32_t canvas_height, support::YuvMatrix matrix) {
    const compositor::Yuv* yuv = studio_picture(layer, canvas_width, canvas_height);
    return yuv != nullptr && yuv->matrix == matrix ? yuv : nullptr;
}

// The one picture of a frame that would go to the encoder unchanged but for
// its matrix.
const compositor::Yuv* other_matrix_in(std::span<const compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                       std::uint32_t canvas_height, support::YuvMatrix matrix) {
    if (layers.size() != 1) return nullptr;
    const compositor::Yuv* yuv = studio_picture(layers.front(), canvas_width, canvas_height);
    return yuv != nullptr && yuv->matrix != matrix ? yuv : nullptr;
}

// Where a wipe or a slide shows its incoming side, in pixels along the axis
// it moves on, and how far it moves each side's picture: output position i
// shows a side's position i + shift.
struct Split {
    bool across_rows = false;  // the sides meet at a row rather than a column
    std::uint32_t first = 0;   // the incoming side shows at [first, end)
    std::uint32_t end = 0;
    std::int64_t from_shift = 0;
    std::int64_t to_shift = 0;
};

// As the transition programs decide it: a pixel shows the incoming side of a
// wipe when its centre is on that side of the edge (the edge itself
// included), and a slide moves both pictures by the progress times the
// width. None for other kinds, and for a slide by a fraction of a pixel or
// an odd number of pixels.
std::optional<Split> split_of(const compositor::Transition& transition, std::uint32_t width, std::uint32_t height) {
    if (!std::isfinite(transition.progress)) return std::nullopt;
    const double p = std::clamp(double{transition.progress}, 0.0, 1.0);
    // The first pixel whose centre is at or past `edge`, and one past the
    // last whose centre is at or before it.
    const auto from_edge = [](double edge, std::uint32_t n) {
        return static_cast<std::uint32_t>(std::clamp(std::ceil(edge - 0.5), 0.0, double(n)));
    };
    const auto to_edge = [](double edge, std::uint32_t n) {
        return static_cast<std::uint32_t>(std::clamp(std::floor(edge - 0.5) + 1.0, 0.0, double(n)));
    };
    const std::string& kind = transition.kind;
    if (kind == "wipe_left") return Split{false, from_edge((1.0 - p) * width, width), width};
    if (kind == "wipe_right") return Split{false, 0, to_edge(p * width, width)};
    if (kind == "wipe_up") return Split{true, from_edge((1.0 - p) * height, height), height};
    if (kind == "wipe_down") return Split{true, 0, to_edge(p * height, height)};
    if (kind == "slide") {
        const double offset = p * width;
        const double whole = std::round(offset);
        if (std::abs(offset - whole) > 1e-3) return std::nullopt;
        const auto moved = static_cast<std::uint32_t>(whole);
        if (moved % 2 != 0) return std::nullopt;
        return Split{false, width - moved, width, moved, -static_cast<std::int64_t>(width - moved)};
    }
    return std::nullopt;
}

// The two sides of a frame whose one layer is a transition between pictures
// that would each go unchanged, and where it splits them.
struct Joinable {
    const compositor::Yuv* from = nullptr;
    const compositor::Yuv* to = nullptr;
    Split split;
};

std::optional<Joinable> joinable(std::span<const compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                 std::uint32_t canvas_height, support::YuvMatrix matrix) {
    if (layers.size() != 1) return std::nullopt;
    const auto* transition = std::get_if<compositor::Transition>(&layers.front().content);
    if (transition == nullptr || !transition->from || !transition->to) return std::nullopt;
    const compositor::Yuv* from = plain_picture(*transition->from, canvas_width, canvas_height, matrix);
    const compositor::Yuv* to = plain_picture(*transition->to, canvas_width, canvas_height, matrix);
    if (from == nullptr || to == nullptr) return std::nullopt;
    const std::optional<Split> split = split_of(*transition, canvas_width, canvas_height);
    if (!split) return std::nullopt;
    return Joinable{from, to, *split};
}

// How many of the `k` pixels that sample `j` covers along the split's axis
// show the incoming side: 0 or `k` where the sample lies wholly on one side.
std::uint32_t incoming_pixels(const Split& split, std::uint32_t j, std::uint32_t k) {
    const std::uint32_t lo = std::max(split.first, j * k);
    const std::uint32_t hi = std::min(split.end, j * k + k);
    return hi > lo ? hi - lo : 0;
}

// The rounded mean of a sample on each side of the edge.
std::uint8_t mean(std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a + b + 1) / 2); }

// One row of a plane whose samples each cover `k` pixels along the split's
// axis: the outgoing side where it shows, the incoming side over the samples
// wholly on its side, and the mean of both where a sample straddles the edge.
void join_row(std::uint8_t* out, const std::uint8_t* from, const std::uint8_t* to, std::uint32_t samples,
              std::uint32_t k, const Split& split) {
    const std::int64_t from_shift = split.from_shift / k;
    const std::int64_t to_shift = split.to_shift / k;
    std::memcpy(out, from + from_shift, static_cast<std::size_t>(samples - from_shift));
    const std::uint32_t to_first = (split.first + k - 1) / k;
    const std::uint32_t to_end = split.end / k;
    if (to_end > to_first) std::memcpy(out + to_first, to + to_first + to_shift, to_end - to_first);
    for (const std::uint32_t j : {split.first / k, split.end / k}) {
        const std::uint32_t shown = j < samples ? incoming_pixels(split, j, k) : 0;
        if (shown != 0 && shown != k) out[j] = mean(from[j + from_shift], to[j + to_shift]);
    }
}

// One plane of the joined frame: `k` is 1 for luma, 2 for the half-size
// chroma planes.
void join_plane(std::uint8_t* out, std::uint32_t width, std::uint32_t rows, const std::uint8_t* from,
                std::size_t from_stride, const std::uint8_t* to, std::size_t to_stride, std::uint32_t k,
                const Split& split) {
    for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint8_t* line = out + std::size_t{r} * width;
        const std::uint8_t* from_line = from + r * from_stride;
        const std::uint8_t* to_line = to + r * to_stride;
        if (!split.across_rows) {
            join_row(line, from_line, to_line, width, k, split);
            continue;
        }
        const std::uint32_t shown = incoming_pixels(split, r, k);
        if (shown == 0 || shown == k) {
            std::memcpy(line, shown == 0 ? from_line : to_line, width);
            continue;
        }
        for (std::uint32_t i = 0; i < width; ++i) line[i] = mean(from_line[i], to_line[i]);
    }
}

// The one picture of a frame that would go to the encoder unchanged.
const compositor::Yuv* unchanged_in(std::span<const compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                    std::uint32_t canvas_height, support::YuvMatrix matrix) {
    return layers.size() == 1 ? plain_picture(layers.front(), canvas_width, canvas_height, matrix) : nullptr;
}

}  // namespace

compositor::Yuv* unchanged_picture(std::span<compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                   std::uint32_t canvas_height, support::YuvMatrix matrix) {
    if (unchanged_in(layers, canvas_width, canvas_height, matrix) == nullptr) return nullptr;
    return std::get_if<compositor::Yuv>(&layers.front().content);
}

std::optional<support::Yuv420pImage> joined_transition(std::span<const compositor::CompositeLayer> layers,
                                                       std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                       support::YuvMatrix matrix) {
    const std::optional<Joinable> sides = joinable(layers, canvas_width, canvas_height, matrix);
    if (!sides) return std::nullopt;
    const compositor::Yuv& from = *sides->from;
    const compositor::Yuv& to = *sides->to;
    const std::uint32_t cw = canvas_width / 2;
    const std::uint32_t ch = canvas_height / 2;
    support::Yuv420pImage image;
    image.width = canvas_width;
    image.height = canvas_height;
    image.y.resize(std::size_t{canvas_width} * canvas_height);
    image.u.resize(std::size_t{cw} * ch);
    image.v.resize(std::size_t{cw} * ch);
    join_plane(image.y.data(), canvas_width, canvas_height, from.y.data(), from.y_stride, to.y.data(), to.y_stride, 1,
               sides->split);
    join_plane(image.u.data(), cw, ch, from.u.data(), from.u_stride, to.u.data(), to.u_stride, 2, sides->split);
    join_plane(image.v.data(), cw, ch, from.v.data(), from.v_stride, to.v.data(), to.v_stride, 2, sides->split);
    return image;
}

std::optional<support::Yuv420pImage> rematrixed_picture(std::span<const compositor::CompositeLayer> layers,
                                                        std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                        support::YuvMatrix matrix) {
    const compositor::Yuv* yuv = other_matrix_in(layers, canvas_width, canvas_height, matrix);
    if (yuv == nullptr) return std::nullopt;
    const support::YuvToYuv map = support::studio_yuv_to_yuv(yuv->matrix, matrix);
    const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
    const std::int32_t luma_cb = fixed(map.luma_cb), luma_cr = fixed(map.luma_cr);
    const std::int32_t cb_cb = fixed(map.cb_cb), cb_cr = fixed(map.cb_cr);
    const std::int32_t cr_cb = fixed(map.cr_cb), cr_cr = fixed(map.cr_cr);
    const auto byte = [](std::int32_t base, std::int32_t scaled) {
        return static_cast<std::uint8_t>(std::clamp(base + ((scaled + 32768) >> 16), 0, 255));
    };
    const std::uint32_t w = canvas_width;
    const std::uint32_t h = canvas_height;
    const std::uint32_t cw = w / 2;
    support::Yuv420pImage image;
    image.width = w;
    image.height = h;
    image.y.resize(std::size_t{w} * h);
    image.u.resize(std::size_t{cw} * (h / 2));
    image.v.resize(image.u.size());
    for (std::uint32_t cy = 0; cy < h / 2; ++cy) {
        const std::uint8_t* u_in = yuv->u.data() + std::size_t{cy} * yuv->u_stride;
        const std::uint8_t* v_in = yuv->v.data() + std::size_t{cy} * yuv->v_stride;
        const std::uint8_t* top_in = yuv->y.data() + std::size_t{2 * cy} * yuv->y_stride;
        const std::uint8_t* bottom_in = top_in + yuv->y_stride;
        std::uint8_t* top = image.y.data() + std::size_t{2 * cy} * w;
        std::uint8_t* bottom = top + w;
        std::uint8_t* u_out = image.u.data() + std::size_t{cy} * cw;
        std::uint8_t* v_out = image.v.data() + std::size_t{cy} * cw;
        for (std::uint32_t cx = 0; cx < cw; ++cx) {
            const std::int32_t cb = std::int32_t{u_in[cx]} - 128;
            const std::int32_t cr = std::int32_t{v_in[cx]} - 128;
            // The four pixels of a chroma sample share its correction of their luma.
            const std::int32_t luma = luma_cb * cb + luma_cr * cr;
            for (std::uint32_t x = 2 * cx; x < 2 * cx + 2; ++x) {
                top[x] = byte(top_in[x], luma);
                bottom[x] = byte(bottom_in[x], luma);
            }
            u_out[cx] = byte(128, cb_cb * cb + cb_cr * cr);
            v_out[cx] = byte(128, cr_cb * cb + cr_cr * cr);
        }
    }
    return image;
}

bool skips_compositor(std::span<const compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                      std::uint32_t canvas_height, support::YuvMatrix matrix) {
    return unchanged_in(layers, canvas_width, canvas_height, matrix) != nullptr ||
           other_matrix_in(layers, canvas_width, canvas_height, matrix) != nullptr ||
           joinable(layers, canvas_width, canvas_height, matrix).has_value();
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
            // A clip that cannot be read says so in the export's own words.
            if (!frame.layers) {
                if (const auto* preview = frame.layers.error().get_if<EngineError::Preview>()) {
                    frame.layers = std::unexpected(EngineError::export_failed(preview->text));
                }
            }
        }
        const bool failed = !frame.repeat && !frame.layers;
        if (!frames_.push(std::move(frame)) || failed) break;
    }
    frames_.close(false);
}

CompositeHelper::CompositeHelper(const models::Project& project, PixelPath pixel_path, support::YuvMatrix matrix)
    : jobs_(1), results_(1) {
    thread_ = std::thread([this, &project, pixel_path, matrix] { run(project, pixel_path, matrix); });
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

void CompositeHelper::run(const models::Project& project, PixelPath pixel_path, support::YuvMatrix matrix) {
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
        auto image = preview::composite_export_frame(project, *gpu, *compositor, *layers, pixel_path, matrix);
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
