#pragma once
// The strip worker: makes the filmstrip frames of video media and the
// waveform tiles of audio drawn inside timeline clips, on the thread
// "morvane-strips". It keeps a registry of pool media (id to path) filled by
// the edit worker, the waveform peaks of each media once decoded, and the
// requests the main thread's tile queries sent. The newest request is served
// first, so the area the user just scrolled to fills in before older ones.

#include "morvane/support/channel.hpp"
#include "morvane/tiles/sink.hpp"
#include "morvane/tiles/stoppable_thread.hpp"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace morvane::tiles {

// Filmstrip frames fit within this box, never enlarged.
inline constexpr std::uint32_t kFilmstripFrameWidth = 256;
inline constexpr std::uint32_t kFilmstripFrameHeight = 128;
// Waveform peaks per second of sound, and at most this many per file; a
// longer file gets fewer per second.
inline constexpr double kPeaksPerSecond = 100.0;
inline constexpr std::uint32_t kMaxPeaks = 2'000'000;
inline constexpr std::uint32_t kWaveTileWidth = 256;
inline constexpr std::uint32_t kWaveTileHeight = 112;

struct RegisterMedia {
    std::filesystem::path path;
    std::uint64_t media_id = 0;
};

struct FilmstripRequest {
    std::vector<std::int64_t> times_us;  // tile starts in microseconds of source time
    std::uint64_t media_id = 0;
    // Half a timeline frame in source time: a tile shows the frame the
    // timeline shows at its start, the last one before that much after it.
    std::int64_t half_frame_us = 0;
};

struct WaveformRequest {
    std::vector<std::int64_t> tiles_us;  // tile starts in microseconds of source time
    std::uint64_t media_id = 0;
    std::int32_t zoom = 0;  // a tile spans 2^zoom seconds
};

using StripMsg = std::variant<RegisterMedia, FilmstripRequest, WaveformRequest>;

// The sending side of the worker's queue; cheap to copy. Sends never block,
// and a send to a worker that has ended is ignored.
class StripHandle {
public:
    explicit StripHandle(support::Sender<StripMsg> sender) : sender_(std::move(sender)) {}

    void register_media(std::uint64_t media_id, const std::filesystem::path& path) const;
    void request_filmstrip(std::uint64_t media_id, std::vector<std::int64_t> times_us,
                           std::int64_t half_frame_us = 0) const;
    void request_waveform(std::uint64_t media_id, std::vector<std::int64_t> tiles_us, std::int32_t zoom) const;

private:
    // The owner closes the channel at its shutdown.
    friend class StripWorker;

    mutable support::Sender<StripMsg> sender_;
};

// The worker thread's state and its steps; strip_worker_loop drives it, tests
// may drive it directly. Once `stop` is asked, a filmstrip or a waveform's
// peak pass being decoded ends before its next frame and delivers nothing,
// and no decode begins.
class StripService {
public:
    explicit StripService(std::shared_ptr<StripSink> sink, std::stop_token stop = {});

    // A registration takes effect at once; a request joins the queue.
    void triage(StripMsg message);
    bool has_pending() const { return !pending_.empty(); }
    // Serves the newest queued request; false when none was queued.
    bool serve_newest();

private:
    using Request = std::variant<FilmstripRequest, WaveformRequest>;
    struct Peaks {
        std::vector<float> values;
        double per_second = 0.0;
    };

    void serve(const FilmstripRequest& request);
    void serve(const WaveformRequest& request);
    // The media's peaks, decoded on first use; null when there are none.
    const Peaks* peaks_for(std::uint64_t media_id);

    std::shared_ptr<StripSink> sink_;
    std::stop_token stop_;
    std::map<std::uint64_t, std::filesystem::path> registry_;
    std::map<std::uint64_t, Peaks> peak_cache_;
    std::set<std::uint64_t> no_peaks_;
    std::vector<Request> pending_;
};

// The thread body: waits for a message while nothing is queued, takes every
// further message already waiting, then serves the newest request. Returns
// once every sender is gone and nothing is left to serve, or as soon as
// `stop` is asked, leaving the rest of the queue unserved.
void strip_worker_loop(support::Receiver<StripMsg> messages, std::shared_ptr<StripSink> sink,
                       std::stop_token stop = {});

// Owns the worker's thread and sending side.
class StripWorker {
public:
    // Starts "morvane-strips"; the error is the text of a failed thread start.
    static std::expected<StripWorker, std::string> spawn(std::shared_ptr<StripSink> sink);

    StripWorker(StripWorker&&) noexcept = default;
    StripWorker& operator=(StripWorker&&) = delete;
    // Stops the thread as shutdown does, without waiting for it.
    ~StripWorker();

    const StripHandle& handle() const { return handle_; }

    // Stops the worker: the filmstrip or peak pass in hand ends before its
    // next frame, nothing queued is served, and every handle's later
    // requests are dropped. Waits up to `limit` for the thread to end and
    // true when it has: the program may then leave without the thread still
    // decoding, logging or posting while static destruction runs. May be
    // called again after a false answer.
    bool shutdown(std::chrono::milliseconds limit);

private:
    StripWorker(StripHandle handle, StoppableThread thread) : handle_(std::move(handle)), thread_(std::move(thread)) {}

    StripHandle handle_;
    // Ends once it has let go of its sink and decoders.
    StoppableThread thread_;
};

}  // namespace morvane::tiles
