#pragma once
// Media thumbnails: the thread "morvane-thumbs" makes one picture per media
// item of the pool (a frame of a video, a reduced still image, or bars of an
// audio file's loudness), in the order asked, and hands it to the interface,
// which keeps it per media id for the life of the process.

#include "morvane/interface/rows/projection.hpp"
#include "morvane/interface/rows/records.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/tiles/sink.hpp"
#include "morvane/tiles/stoppable_thread.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace morvane::tiles {

// Video and image thumbnails fit within this box.
inline constexpr std::uint32_t kThumbnailMaxSize = 256;
// The audio picture: kAudioThumbSize square, kAudioThumbPeaks bars.
inline constexpr std::uint32_t kAudioThumbSize = 200;
inline constexpr std::uint32_t kAudioThumbPeaks = 40;
inline constexpr std::uint32_t kAudioThumbCentreRow = 100;
inline constexpr std::uint32_t kAudioThumbMinHalf = 4;
inline constexpr std::uint32_t kAudioThumbMaxHalf = 80;
inline constexpr ui::Color kAudioThumbBackground{42, 70, 200, 255};
inline constexpr ui::Color kAudioThumbBar{169, 192, 255, 255};

enum class ThumbKind : std::uint8_t { Video, Audio, Image };
// "Video", "Audio", "Image", as logged.
std::string_view name(ThumbKind kind);

struct ThumbRequest {
    std::filesystem::path path;
    std::uint64_t media_id = 0;
    ThumbKind kind = ThumbKind::Video;
};

// Why a request got no picture: its decode failed, with the decoder's error
// text, or a stop ended it part way.
struct ThumbError {
    enum class Kind : std::uint8_t { Failed, Stopped };
    Kind kind = Kind::Failed;
    std::string text;
};

// The picture for the request. A stop asked through `stop` ends the decode of
// a video or a sound part way; an image, one picture, is made whole.
std::expected<RgbaImage, ThumbError> generate(const ThumbRequest& request, std::stop_token stop = {});

// The audio picture for the given peaks (each taken into [0, 1]); the plain
// background when there are none.
RgbaImage draw_audio_thumbnail(std::span<const float> peaks);

// Requests for the worker and evictions for the interface. Cheap to copy;
// nothing blocks, and a request to a worker that has ended is ignored.
class ThumbnailHandle {
public:
    ThumbnailHandle(support::Sender<ThumbRequest> sender, std::shared_ptr<ThumbnailSink> sink)
        : sender_(std::move(sender)), sink_(std::move(sink)) {}

    void request(ThumbRequest request) const;
    // Posts the removal of the media's picture from the interface's cache.
    void forget(std::uint64_t media_id) const;

private:
    // The owner closes the channel at its shutdown.
    friend class ThumbnailWorker;

    mutable support::Sender<ThumbRequest> sender_;
    std::shared_ptr<ThumbnailSink> sink_;
};

// The worker's step for one request: makes its picture and posts it. A
// failure, or a stop through `stop` that ends the decode part way, is logged
// and delivers nothing. thumbnail_worker_loop drives it; tests may call it
// directly.
void serve_thumbnail(const ThumbRequest& request, ThumbnailSink& sink, std::stop_token stop = {});

// The thread body: serves requests in arrival order until every sender is
// gone, or until `stop` is asked, leaving the rest of the queue unserved. A
// failure is logged and delivers nothing.
void thumbnail_worker_loop(support::Receiver<ThumbRequest> requests, std::shared_ptr<ThumbnailSink> sink,
                           std::stop_token stop = {});

// Owns the worker's thread and sending side.
class ThumbnailWorker {
public:
    // Starts "morvane-thumbs"; the error is the text of a failed thread start.
    static std::expected<ThumbnailWorker, std::string> spawn(std::shared_ptr<ThumbnailSink> sink);

    ThumbnailWorker(ThumbnailWorker&&) noexcept = default;
    ThumbnailWorker& operator=(ThumbnailWorker&&) = delete;
    // Stops the thread as shutdown does, without waiting for it.
    ~ThumbnailWorker();

    const ThumbnailHandle& handle() const { return handle_; }

    // Stops the worker: a video's or a sound's decode in hand ends part way
    // and delivers nothing (an image's is finished), nothing queued is
    // served, and every handle's later requests are dropped. Waits up to
    // `limit` for the thread to end and true when it has: the program may
    // then leave without the thread still decoding, logging or posting while
    // static destruction runs. May be called again after a false answer.
    bool shutdown(std::chrono::milliseconds limit);

private:
    ThumbnailWorker(ThumbnailHandle handle, StoppableThread thread)
        : handle_(std::move(handle)), thread_(std::move(thread)) {}

    ThumbnailHandle handle_;
    // Ends once it has let go of its sink and decoder.
    StoppableThread thread_;
};

// Writes `thumbnail` into every `library` row of the media; `media` rows keep
// the picture they were built with until the next projection. Returns how
// many rows it changed.
std::size_t set_library_thumbnail(ui::Project& project, std::uint64_t media_id, const ui::Image& thumbnail);

// The interface thread's thumbnails by media id, without a size bound.
class ThumbnailCache {
public:
    // Caches the delivered picture (replacing an older one) and, when the
    // editor's project is given, puts it into its library rows.
    void apply(ThumbnailDelivery delivery, ui::Project* project);
    // Drops the media's picture; nothing when there is none.
    void forget(std::uint64_t media_id);

    std::optional<ui::Image> thumbnail_for(std::uint64_t media_id) const;
    // thumbnail_for as the projection asks it; valid while the cache lives.
    ui::projection::ThumbnailLookup lookup() const;
    std::size_t size() const { return images_.size(); }

private:
    std::map<std::uint64_t, ui::Image> images_;
};

}  // namespace morvane::tiles
