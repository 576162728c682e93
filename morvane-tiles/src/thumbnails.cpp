/*
 * Makes thumbnails one at a time on a background thread and keeps the finished ones for the
 * interface. Requests pass through a channel and are served in arrival order, giving a video
 * frame, a decoded image, or a bar picture drawn from audio peaks. The result is posted to the
 * sink; ThumbnailCache::apply then stores it and puts it into the project's library rows. A failed
 * or stopped request is logged and delivers nothing. Shutdown asks for a stop before it closes the
 * channel, so requests still queued are dropped.
 */
#include "morvane/tiles/thumbnails.hpp"

#include "morvane/decoder/audio/peaks.hpp"
#include "morvane/decoder/image.hpp"
#include "morvane/decoder/video/thumbnail.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/post.hpp"
#include "morvane/support/thread_name.hpp"
#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace morvane::tiles {
namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_ui::thumbnails";

RgbaImage from_frame(decoder::RgbaFrame frame) { return RgbaImage{std::move(frame.pixels), frame.width, frame.height}; }

// The upper bounds x1 and y1 are excluded. Nothing is clipped here, so the caller must keep the
// rectangle inside the image.
void fill(RgbaImage& image, std::uint32_t x0, std::uint32_t x1, std::uint32_t y0, std::uint32_t y1, ui::Color c) {
    for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
            // Widened before the multiplication, so that the offset is not computed in 32 bits.
            const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
            image.pixels[at] = c.red;
            image.pixels[at + 1] = c.green;
            image.pixels[at + 2] = c.blue;
            image.pixels[at + 3] = c.alpha;
        }
    }
}

}  // namespace

std::string_view name(ThumbKind kind) {
    switch (kind) {
        case ThumbKind::Video: return "Video";
        case ThumbKind::Audio: return "Audio";
        case ThumbKind::Image: return "Image";
    }
    // Reached for a value outside the listed kinds, which an enum can hold.
    return "Video";
}

// Draws bars mirrored about a centre row on a square background. Without peaks the plain
// background is returned.
RgbaImage draw_audio_thumbnail(std::span<const float> peaks) {
    constexpr std::uint32_t size = kAudioThumbSize;
    RgbaImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4), size, size};
    fill(image, 0, size, 0, size, kAudioThumbBackground);
    if (peaks.empty()) return image;

    // Shares the width evenly among the peaks. If the square were 160 pixels wide, 25 peaks would
    // give a slot of 6, a bar of 3 and a margin of 1, so bars start at columns 1, 7 and 13. The
    // minimum of 1 keeps a bar visible when there are more peaks than columns.
    const std::size_t slot = std::max<std::size_t>(size / peaks.size(), 1);
    const std::size_t bar = std::max<std::size_t>(slot * 3 / 5, 1);
    const std::size_t margin = (slot - bar) / 2;
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        const std::size_t x0 = margin + slot * i;
        const std::size_t x1 = x0 + bar;
        // With more peaks than columns the slots run past the right edge, and the remaining peaks
        // are left out.
        if (x1 > size) break;
        // NaN counts as silence.
        const float level = peaks[i] > 0.0f ? std::min(peaks[i], 1.0f) : 0.0f;
        auto half = static_cast<std::uint32_t>(level * static_cast<float>(kAudioThumbMaxHalf));
        // Silent and very quiet peaks still get a bar of the minimum height.
        if (half < kAudioThumbMinHalf + 1) half = kAudioThumbMinHalf;
        half = std::min(half, kAudioThumbMaxHalf);
        // Covers 2 * half rows. Since fill does not clip, kAudioThumbCentreRow and
        // kAudioThumbMaxHalf must together stay within the square.
        fill(image, static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(x1), kAudioThumbCentreRow - half,
             kAudioThumbCentreRow + half, kAudioThumbBar);
    }
    return image;
}

// Works on the calling thread and folds decoder errors into Stopped and Failed, so that the caller
// can tell a cancelled request from a file that would not decode. The image decode is not given
// the stop token, so a stop does not cut it short.
std::expected<RgbaImage, ThumbError> generate(const ThumbRequest& request, std::stop_token stop) {
    const auto failed = [](const decoder::DecodeError& error) {
        const bool stopped = error.kind() == decoder::DecodeError::Kind::Stopped;
        return std::unexpected(
            ThumbError{stopped ? ThumbError::Kind::Stopped : ThumbError::Kind::Failed, error.message()});
    };
    switch (request.kind) {
        case ThumbKind::Video: {
            auto frame = decoder::video_thumbnail(request.path, kThumbnailMaxSize, kThumbnailMaxSize, std::move(stop));
            if (!frame) return failed(frame.error());
            return from_frame(std::move(*frame));
        }
        case ThumbKind::Image: {
            auto frame = decoder::decode_image(request.path, kThumbnailMaxSize, kThumbnailMaxSize);
            if (!frame) return failed(frame.error());
            return from_frame(std::move(*frame));
        }
        case ThumbKind::Audio: {
            auto peaks = decoder::audio::audio_peaks(request.path, kAudioThumbPeaks, std::move(stop));
            if (!peaks) return failed(peaks.error());
            return draw_audio_thumbnail(*peaks);
        }
    }
    // A kind without a case above ends as an ordinary failure instead of running off the end of
    // the function.
    return std::unexpected(ThumbError{ThumbError::Kind::Failed, "unknown thumbnail kind"});
}

// ---------------------------------------------------------------- handle and worker

void ThumbnailHandle::request(ThumbRequest request) const { (void)sender_.send(std::move(request)); }

// Goes straight to the sink and not through the request channel, so it does not wait behind queued
// decodes.
void ThumbnailHandle::forget(std::uint64_t media_id) const {
    if (auto posted = sink_->post_forget(media_id); !posted) {
        support::log_refused_post(kTarget, "evict thumbnail on delete", posted.error(),
                                  {log::field("media_id", media_id)});
    }
}

void serve_thumbnail(const ThumbRequest& request, ThumbnailSink& sink, std::stop_token stop) {
    log::debug(kTarget, "thumbnail decode started",
               {log::field("media_id", request.media_id), log::field("kind", name(request.kind))});
    auto picture = generate(request, std::move(stop));
    // Tested ahead of the general failure, so that a cancelled decode is logged as information and
    // not as an error.
    if (!picture && picture.error().kind == ThumbError::Kind::Stopped) {
        log::info(kTarget, "thumbnail decode stopped part way", {log::field("media_id", request.media_id)});
        return;
    }
    if (!picture) {
        log::error(kTarget, fmt::format("thumbnail failed: {}", picture.error().text),
                   {log::field("media_id", request.media_id), log::field("path", support::path_text(request.path))});
        return;
    }
    // Logged before the post, which moves the picture away.
    log::info(kTarget, "thumbnail ready",
              {log::field("media_id", request.media_id), log::field("width", picture->width),
               log::field("height", picture->height), log::field("kind", name(request.kind))});
    if (auto posted = sink.post_thumbnail(ThumbnailDelivery{request.media_id, std::move(*picture)}); !posted) {
        support::log_refused_post(kTarget, "deliver thumbnail to UI", posted.error(),
                                  {log::field("media_id", request.media_id)});
    }
}

void thumbnail_worker_loop(support::Receiver<ThumbRequest> requests, std::shared_ptr<ThumbnailSink> sink,
                           std::stop_token stop) {
    while (!stop.stop_requested()) {
        auto request = requests.recv();
        // The shutdown closes the channel, which ends this wait too; what is
        // still queued then stays unserved.
        if (!request || stop.stop_requested()) return;
        serve_thumbnail(*request, *sink, stop);
    }
}

std::expected<ThumbnailWorker, std::string> ThumbnailWorker::spawn(std::shared_ptr<ThumbnailSink> sink) {
    auto [sender, receiver] = support::unbounded<ThumbRequest>();
    // The sink is copied into the lambda, not moved, because the handle built below needs it for
    // forget.
    auto thread = StoppableThread::start([receiver = std::move(receiver), sink](std::stop_token stop) mutable {
        support::set_current_thread_name("morvane-thumbs");
        thumbnail_worker_loop(std::move(receiver), std::move(sink), std::move(stop));
    });
    if (!thread) return std::unexpected(std::move(thread.error()));
    return ThumbnailWorker(ThumbnailHandle(std::move(sender), std::move(sink)), std::move(*thread));
}

ThumbnailWorker::~ThumbnailWorker() {
    // A worker dropped without a shutdown (a test, a failed start) must not
    // leave its thread decoding for nobody.
    handle_.sender_.close();
}

// The stop is set before the channel closes, so a thread woken from recv finds it and does not
// start on a queued request. The result is that of the limited wait.
bool ThumbnailWorker::shutdown(std::chrono::milliseconds limit) {
    thread_.request_stop();
    // Closed, not only released: copies of the handle held by a timer or a
    // queued call must neither keep the thread waiting nor reach it later.
    handle_.sender_.close();
    return thread_.wait(limit);
}

// ---------------------------------------------------------------- interface thread

std::size_t set_library_thumbnail(ui::Project& project, std::uint64_t media_id, const ui::Image& thumbnail) {
    // Library rows hold their id as text, so the number is formatted once and compared as a
    // string.
    const std::string id = fmt::format("{}", media_id);
    std::size_t changed = 0;
    // Goes on after a match, so several rows with the same id are all updated; a result of 0 means
    // that no row matched.
    for (ui::Media& row : project.library) {
        if (row.id != id) continue;
        row.thumbnail = thumbnail;
        ++changed;
    }
    return changed;
}

// Without a project the image is still cached, and thumbnail_for can supply it later. A newer
// delivery for the same id replaces the older one.
void ThumbnailCache::apply(ThumbnailDelivery delivery, ui::Project* project) {
    ui::Image image = into_image(std::move(delivery.picture));
    // Comes before the move into the cache, which empties the local image. The rows and the cache
    // share one pixel buffer.
    if (project) set_library_thumbnail(*project, delivery.media_id, image);
    images_.insert_or_assign(delivery.media_id, std::move(image));
}

void ThumbnailCache::forget(std::uint64_t media_id) { images_.erase(media_id); }

std::optional<ui::Image> ThumbnailCache::thumbnail_for(std::uint64_t media_id) const {
    const auto found = images_.find(media_id);
    if (found == images_.end()) return std::nullopt;
    return found->second;
}

// The returned function holds a pointer to this cache, which must outlive it and stay in place. It
// reads the cache at call time, so later deliveries are seen, and gives an empty image for media
// without a thumbnail.
ui::projection::ThumbnailLookup ThumbnailCache::lookup() const {
    return [this](models::MediaId media) { return thumbnail_for(media.value()).value_or(ui::Image{}); };
}

}  // namespace morvane::tiles
