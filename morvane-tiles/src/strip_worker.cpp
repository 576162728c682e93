/*
 * Decodes filmstrip frames and waveform tiles on a low-priority background thread and posts them
 * to the interface. Calls on the handle become channel messages; the loop drains them into a
 * pending stack and serves the newest request, so a stale backlog yields to what was asked last.
 * Paths are looked up by media id, so a registration has to be taken in before a request for that
 * media is served. Computed peaks are kept per media and spare later waveform requests the decode.
 * Shutdown pairs a stop token with closing the channel, which wakes a waiting thread.
 */
#include "morvane/tiles/strip_worker.hpp"

#include "morvane/decoder/audio/peaks.hpp"
#include "morvane/decoder/video/strip.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/overloaded.hpp"
#include "morvane/support/post.hpp"
#include "morvane/support/thread_name.hpp"
#include "morvane/support/utf8.hpp"
#include "morvane/tiles/tiles.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace morvane::tiles {
namespace log = support::log;

namespace {
constexpr std::string_view kTarget = "morvane_ui::strips";

// A refused post is logged and otherwise ignored, so the decode goes on whether or not the
// interface heard of it.
void post_running(StripSink& sink, std::uint32_t count) {
    if (auto posted = sink.post_decodes_running(count); !posted) {
        support::log_refused_post(kTarget, "deliver the decode count to UI", posted.error());
    }
}

// Runs one decode of the media (`kind` names it in the log), told to the log
// and the interface as it begins and ends. None begins once a stop was
// asked. A stop that ends one part way is said in the log, and its end is
// not posted: the interface is going away.
template <class Decode>
auto run_decode(StripSink& sink, const std::stop_token& stop, std::string_view kind, std::uint64_t media_id,
                const Decode& decode) -> decltype(decode()) {
    // Returns before the count of 1 is posted, so there is nothing to set back to 0.
    if (stop.stop_requested()) return std::unexpected(decoder::DecodeError::stopped());
    log::debug(kTarget, fmt::format("{} decode started", kind), {log::field("media_id", media_id)});
    post_running(sink, 1);
    auto result = decode();
    if (!result && result.error().kind() == decoder::DecodeError::Kind::Stopped) {
        log::info(kTarget, fmt::format("{} decode stopped part way", kind), {log::field("media_id", media_id)});
    } else if (!stop.stop_requested()) {
        // A decode that failed for another reason still sets the count back to 0; one that
        // finished after a stop was asked does not.
        post_running(sink, 0);
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------- handle

void StripHandle::register_media(std::uint64_t media_id, const std::filesystem::path& path) const {
    (void)sender_.send(RegisterMedia{path, media_id});
}

// A negative half frame becomes 0, which makes serve sample at the exact tile starts.
void StripHandle::request_filmstrip(std::uint64_t media_id, std::vector<std::int64_t> times_us,
                                    std::int64_t half_frame_us) const {
    (void)sender_.send(FilmstripRequest{std::move(times_us), media_id, std::max<std::int64_t>(half_frame_us, 0)});
}

// The zoom travels with the request because it sets the time span drawn, and it comes back in the
// delivery as part of the cache key.
void StripHandle::request_waveform(std::uint64_t media_id, std::vector<std::int64_t> tiles_us,
                                   std::int32_t zoom) const {
    (void)sender_.send(WaveformRequest{std::move(tiles_us), media_id, zoom});
}

// ---------------------------------------------------------------- service

StripService::StripService(std::shared_ptr<StripSink> sink, std::stop_token stop)
    : sink_(std::move(sink)), stop_(std::move(stop)) {}

// Registrations take effect at once, while requests wait in pending_. As the loop triages what is
// queued before it serves, a registration queued behind a request is in place by the time that
// request is served.
void StripService::triage(StripMsg message) {
    std::visit(support::Overloaded{
                   [&](RegisterMedia& registration) {
                       log::info(kTarget, "strip worker registered media",
                                 {log::field("media_id", registration.media_id),
                                  log::field("path", support::path_text(registration.path))});
                       // Has to follow the log call, which still reads the path moved out here.
                       registry_.insert_or_assign(registration.media_id, std::move(registration.path));
                   },
                   [&](FilmstripRequest& request) { pending_.emplace_back(std::move(request)); },
                   [&](WaveformRequest& request) { pending_.emplace_back(std::move(request)); },
               },
               message);
}

// Takes from the back: with A, B and C pending, C is served first. One request per call lets the
// loop take in newer messages and check for a stop between decodes.
bool StripService::serve_newest() {
    if (pending_.empty()) return false;
    Request request = std::move(pending_.back());
    pending_.pop_back();
    std::visit([&](const auto& r) { serve(r); }, request);
    return true;
}

// Each requested time has a slot, and a slot left empty is still delivered, without a picture.
// That covers unregistered media and a failed decode, and it lets the receiver clear its in-flight
// marks for those times.
void StripService::serve(const FilmstripRequest& request) {
    std::vector<std::optional<RgbaImage>> slots(request.times_us.size());
    const auto found = registry_.find(request.media_id);
    if (found == registry_.end()) {
        log::error(kTarget, "filmstrip request for unregistered media", {log::field("media_id", request.media_id)});
    } else {
        std::vector<double> seconds;
        seconds.reserve(request.times_us.size());
        // Just short of the point half a frame on: the last frame before it.
        const double shown_after_s =
            request.half_frame_us > 0 ? (static_cast<double>(request.half_frame_us) - 0.5) / 1e6 : 0.0;
        // At 25 fps and normal speed half a frame is 20000 us, so a tile at 2000000 us is sampled
        // at 2.0199995 s; with a half frame of 0 it stays at 2.0 s.
        for (std::int64_t t : request.times_us) seconds.push_back(static_cast<double>(t) / 1e6 + shown_after_s);
        auto decoded = run_decode(*sink_, stop_, "filmstrip", request.media_id, [&] {
            return decoder::video_strip(
                found->second, seconds, kFilmstripFrameWidth, kFilmstripFrameHeight,
                [&](std::size_t position, decoder::RgbaFrame picture) {
                    // The position is the index into slots, so pictures may arrive in another
                    // order; one past the end is dropped rather than written out of bounds.
                    if (position >= slots.size()) return;
                    slots[position] = RgbaImage{std::move(picture.pixels), picture.width, picture.height};
                },
                stop_);
        });
        // A stopped strip is incomplete, and its interface is going away.
        if (stop_.stop_requested()) return;
        // A failure does not end the request: pictures that reached their slots before it are
        // still delivered.
        if (!decoded) {
            log::error(
                kTarget, fmt::format("filmstrip decode failed: {}", decoded.error()),
                {log::field("media_id", request.media_id), log::field("path", support::path_text(found->second))});
        }
    }

    if (request.times_us.empty()) return;
    FilmstripDelivery delivery{request.media_id, {}};
    delivery.frames.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Carries the requested time, not the shifted one used for decoding, because the receiver
        // builds its cache key from it.
        delivery.frames.push_back(DeliveredTile{request.times_us[i], std::move(slots[i])});
    }
    if (auto posted = sink_->post_filmstrip(std::move(delivery)); !posted) {
        support::log_refused_post(kTarget, "deliver filmstrip frames to UI", posted.error(),
                                  {log::field("media_id", request.media_id)});
    }
}

// Returns the media's peaks, decoding them when they are not cached. Null means there is nothing
// to draw from. A failed decode is noted in no_peaks_, so later requests do not repeat it. The
// pointer refers to an entry of peak_cache_ and is valid as long as that entry exists.
const StripService::Peaks* StripService::peaks_for(std::uint64_t media_id) {
    if (auto cached = peak_cache_.find(media_id); cached != peak_cache_.end()) return &cached->second;
    if (no_peaks_.contains(media_id)) return nullptr;
    const auto found = registry_.find(media_id);
    if (found == registry_.end()) {
        log::error(kTarget, "waveform request for unregistered media", {log::field("media_id", media_id)});
        no_peaks_.insert(media_id);
        return nullptr;
    }
    auto computed = run_decode(*sink_, stop_, "waveform", media_id, [&] {
        return decoder::audio::audio_peaks_per_second(found->second, kMaxPeaks, kPeaksPerSecond, stop_);
    });
    // Not known to have no peaks: the pass was cut short.
    if (!computed && computed.error().kind() == decoder::DecodeError::Kind::Stopped) return nullptr;
    if (!computed) {
        log::error(kTarget, fmt::format("audio peak decode failed: {}", computed.error()),
                   {log::field("media_id", media_id), log::field("path", support::path_text(found->second))});
        no_peaks_.insert(media_id);
        return nullptr;
    }
    log::info(kTarget, "computed audio peak file",
              {log::field("media_id", media_id), log::field("peaks", computed->peaks.size()),
               log::field("per_second", computed->peaks_per_second)});
    // Keeps the rate the decoder reports, not the one passed in, because render_wave_tile maps
    // times to peaks with it.
    auto [inserted, _] = peak_cache_.emplace(media_id, Peaks{std::move(computed->peaks), computed->peaks_per_second});
    return &inserted->second;
}

// Without peaks the tiles are still delivered, with no picture, so that the receiver stops waiting
// for them.
void StripService::serve(const WaveformRequest& request) {
    const Peaks* peaks = peaks_for(request.media_id);
    // peaks_for also returns null when a stop cuts it short; going on would deliver those tiles as
    // having no picture.
    if (stop_.stop_requested()) return;
    // The query side spaces its tiles with the same function, so the drawn span matches the
    // spacing: zoom 1 gives 2000000 us, or 2.0 s.
    const double span_s = static_cast<double>(tile_span_us(request.zoom)) / 1e6;

    if (request.tiles_us.empty()) return;
    WaveformDelivery delivery{request.media_id, request.zoom, {}};
    delivery.tiles.reserve(request.tiles_us.size());
    for (std::int64_t t : request.tiles_us) {
        std::optional<RgbaImage> picture;
        if (peaks) {
            picture = RgbaImage{render_wave_tile(peaks->values, kWaveTileWidth, kWaveTileHeight, peaks->per_second,
                                                 static_cast<double>(t) / 1e6, span_s),
                                kWaveTileWidth, kWaveTileHeight};
        }
        delivery.tiles.push_back(DeliveredTile{t, std::move(picture)});
    }
    if (auto posted = sink_->post_waveform(std::move(delivery)); !posted) {
        support::log_refused_post(kTarget, "deliver waveform tiles to UI", posted.error(),
                                  {log::field("media_id", request.media_id)});
    }
}

// ---------------------------------------------------------------- thread

void strip_worker_loop(support::Receiver<StripMsg> messages, std::shared_ptr<StripSink> sink, std::stop_token stop) {
    // The service is local to this thread, and its registry, pending requests and peak cache end
    // with the loop.
    StripService service(std::move(sink), stop);
    while (!stop.stop_requested()) {
        // Blocks when nothing is pending; with work left, the queue is drained without waiting.
        if (!service.has_pending()) {
            auto first = messages.recv();
            if (!first) return;
            service.triage(std::move(*first));
        }
        while (auto more = messages.try_recv()) service.triage(std::move(*more));
        // A long clip's filmstrip can queue many slow decodes: a stop must
        // not wait for them.
        if (stop.stop_requested()) return;
        service.serve_newest();
    }
}

std::expected<StripWorker, std::string> StripWorker::spawn(std::shared_ptr<StripSink> sink) {
    auto [sender, receiver] = support::unbounded<StripMsg>();
    // The lambda owns the receiver and the sink, and is mutable so that it can move them on into
    // the loop.
    auto thread =
        StoppableThread::start([receiver = std::move(receiver), sink = std::move(sink)](std::stop_token stop) mutable {
            support::set_current_thread_name("morvane-strips");
            // Tiles can wait; preview frames during playback cannot.
            (void)support::lower_current_thread_priority();
            strip_worker_loop(std::move(receiver), std::move(sink), std::move(stop));
        });
    if (!thread) return std::unexpected(std::move(thread.error()));
    return StripWorker(StripHandle(std::move(sender)), std::move(*thread));
}

// Members are destroyed after this body, so the channel is already closed when thread_ goes.
StripWorker::~StripWorker() {
    // A worker dropped without a shutdown (a test, a failed start) must not
    // leave its thread decoding for nobody.
    handle_.sender_.close();
}

// Waits up to the limit and returns what the wait reports. The stop comes first, so a thread woken
// by the closed channel already sees it and leaves queued requests unserved.
bool StripWorker::shutdown(std::chrono::milliseconds limit) {
    thread_.request_stop();
    // Closed, not only released: copies of the handle held by a timer or a
    // queued call must neither keep the thread waiting nor reach it later.
    handle_.sender_.close();
    return thread_.wait(limit);
}

}  // namespace morvane::tiles
