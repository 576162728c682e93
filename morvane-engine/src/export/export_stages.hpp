#pragma once
// The export in three stages on three threads, each handing its results to
// the next through a short queue: the layers of each frame (decoding and
// rasterising), compositing them (the caller's thread, which owns the GPU
// objects), and encoding with the audio mix. Each stage works on later
// frames while the next one works on earlier ones.

#include "export_timing.hpp"
#include "morvane/compositor/layer.hpp"
#include "morvane/encoder/export.hpp"
#include "morvane/engine/decoder_pool.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/engine/pixel_path.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/time.hpp"
#include "morvane/support/yuv420p_image.hpp"
#include "morvane/support/yuv_matrix.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace morvane::engine::export_loop {

// A bounded first-in first-out hand-over between two threads.
template <class T>
class Handoff {
public:
    explicit Handoff(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

    // Waits for room; false once the hand-over is closed (the item is dropped).
    bool push(T item) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return items_.size() < capacity_ || closed_; });
        if (closed_) return false;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    // Waits for an item; none once the hand-over is closed and empty.
    std::optional<T> pop() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !items_.empty() || closed_; });
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    // No more pushes; with `drop`, the items still waiting go too.
    void close(bool drop) {
        std::lock_guard lock(mutex_);
        closed_ = true;
        if (drop) items_.clear();
        changed_.notify_all();
    }

private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<T> items_;
    bool closed_ = false;
};

// Which timeline instant each output frame shows.
struct FramePlan {
    timing::RateRatio ratio;
    std::int64_t length = 0;  // timeline ticks
    std::uint64_t total = 0;  // output frames
    bool sub_frames = false;  // frames between ticks are rendered at their own instant

    std::int64_t tick(std::uint64_t frame) const { return timing::frame_tick(frame, ratio, length); }
    float fraction(std::uint64_t frame) const {
        return sub_frames ? timing::frame_fraction(frame, tick(frame), ratio) : 0.0f;
    }
};

// The picture a frame shows unchanged, when its one layer is a studio-range
// YUV 4:2:0 picture of exactly the canvas's size drawn texel for texel over
// the whole canvas (no crop, mirroring, scaling, offset or rotation), fully
// opaque and without effects, and its planes hold their rows. Its samples
// are then the frame itself and go to the encoder as they are: compositing
// them would draw them, convert them to RGB and back, and at best (a canvas
// of whole 8 x 2 blocks, where the compositor takes such a picture's samples
// directly) give the same bytes. None for any other frame, which is
// composited.
compositor::Yuv* unchanged_picture(std::span<compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                                   std::uint32_t canvas_height, support::YuvMatrix matrix);

// The frame of a wipe (any direction) or a slide whose one layer is that
// transition between two pictures that would each go to the encoder
// unchanged on their own, put together from their samples: each luma sample
// is the side's the transition shows at that pixel, and a chroma sample whose
// two columns (or rows) of pixels fall on different sides is the rounded mean
// of both sides' samples. Drawing it would convert both sides to RGB and back
// and give the neighbouring unchanged frames' samples only at best. None for
// any other frame, and for a slide that moves the pictures by anything but a
// whole number of chroma samples (which the compositor filters): those are
// composited.
std::optional<support::Yuv420pImage> joined_transition(std::span<const compositor::CompositeLayer> layers,
                                                       std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                       support::YuvMatrix matrix);

// The frame whose one picture would go to the encoder unchanged but for its
// matrix (a BT.601 file in an export written in BT.709 for the BT.709 files
// beside it), its samples taken to the export's matrix by a linear map on
// Y'CbCr: drawing it would convert it to 8-bit RGB and back, slower and with
// more rounding. None for any other frame.
std::optional<support::Yuv420pImage> rematrixed_picture(std::span<const compositor::CompositeLayer> layers,
                                                        std::uint32_t canvas_width, std::uint32_t canvas_height,
                                                        support::YuvMatrix matrix);

// Whether a frame goes to the encoder without the compositor: its one picture
// unchanged or in the export's matrix, or a transition joined from its sides'
// samples.
bool skips_compositor(std::span<const compositor::CompositeLayer> layers, std::uint32_t canvas_width,
                      std::uint32_t canvas_height, support::YuvMatrix matrix);

// A frame's planes for the encoder, read where they lie and kept alive by the
// handle: a composited image, or a decoded picture at its own strides.
encoder::Yuv420pPlanes encoder_planes(std::shared_ptr<const support::Yuv420pImage> image);
encoder::Yuv420pPlanes encoder_planes(std::shared_ptr<const compositor::Yuv> picture);

// Resolves the layers of frames 0, 1, ... in order on its own thread, with
// its own rasteriser and the given decoders (which nothing else may use
// meanwhile). A frame that shows the same instant as the one before is
// marked as a repeat instead.
class LayerStage {
public:
    struct Frame {
        bool repeat = false;
        std::expected<std::vector<compositor::CompositeLayer>, EngineError> layers;
    };

    LayerStage(const models::Project& project, DecoderPool& decoders, PixelPath pixel_path, FramePlan plan,
               std::size_t capacity);
    LayerStage(const LayerStage&) = delete;
    LayerStage& operator=(const LayerStage&) = delete;
    // Stops resolving and waits for the thread.
    ~LayerStage();

    // The next frame; none after the last one or after a failed frame.
    std::optional<Frame> next() { return frames_.pop(); }

private:
    void run(const models::Project& project, DecoderPool& decoders, PixelPath pixel_path, FramePlan plan);

    Handoff<Frame> frames_;
    std::thread thread_;
};

// Composites frames on a thread of its own with its own GPU context and
// compositor, beside the caller's: on a device whose passes leave part of
// the processor idle (a CPU Vulkan driver between passes), two frames in
// flight keep it busier. One frame at a time; the caller hands one over and
// takes its image before handing the next.
class CompositeHelper {
public:
    // Starts the thread, which makes its GPU objects; `project` must outlive
    // the helper.
    CompositeHelper(const models::Project& project, PixelPath pixel_path, support::YuvMatrix matrix);
    CompositeHelper(const CompositeHelper&) = delete;
    CompositeHelper& operator=(const CompositeHelper&) = delete;
    // Drops a frame not taken yet and waits for the thread.
    ~CompositeHelper();

    // False when the helper has no GPU objects (their creation failed) or has
    // stopped; the caller then composites everything itself.
    bool usable();

    // Hands over one frame's layers (taking them); false, leaving them, when
    // the helper is not usable.
    bool start(std::vector<compositor::CompositeLayer>& layers);
    // The image of the frame handed over last.
    std::expected<support::Yuv420pImage, EngineError> result();

private:
    void run(const models::Project& project, PixelPath pixel_path, support::YuvMatrix matrix);

    Handoff<std::vector<compositor::CompositeLayer>> jobs_;
    Handoff<std::expected<support::Yuv420pImage, EngineError>> results_;
    std::mutex mutex_;
    std::condition_variable ready_changed_;
    std::optional<bool> ready_;  // set once the GPU objects exist or failed
    std::thread thread_;
};

// Encodes the frames handed over, each with its share of the mixed audio, on
// its own thread.
class EncodeStage {
public:
    // `mixer` (none for a silent export) and `output` must outlive the stage.
    EncodeStage(encoder::VideoExport& output, export_audio::ExportAudioMixer* mixer, models::Rational export_rate,
                std::size_t capacity);
    EncodeStage(const EncodeStage&) = delete;
    EncodeStage& operator=(const EncodeStage&) = delete;
    // Drops the frames not encoded yet and waits for the thread.
    ~EncodeStage();

    // Hands over output frame `index` (frames go in order, from 0); false once
    // encoding has failed, and error() says why.
    bool submit(encoder::Yuv420pPlanes picture, std::uint64_t index);

    // Waits until every frame handed over is encoded; the first failure, if any.
    std::optional<EngineError> finish();

    std::optional<EngineError> error() const;

private:
    struct Item {
        encoder::Yuv420pPlanes picture;
        std::uint64_t index = 0;
    };

    void run();
    std::optional<EngineError> encode(const Item& item);

    encoder::VideoExport& output_;
    export_audio::ExportAudioMixer* mixer_;
    models::Rational export_rate_;
    std::vector<float> samples_;
    std::int64_t samples_done_ = 0;

    Handoff<Item> items_;
    mutable std::mutex mutex_;
    std::optional<EngineError> error_;
    std::thread thread_;
};

}  // namespace morvane::engine::export_loop
