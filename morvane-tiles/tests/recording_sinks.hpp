#pragma once
// Helpers of the media worker tests: sinks that record what the workers
// deliver (or refuse it, as a closed event loop would), and fixture paths.

#include "morvane/tiles/sink.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace morvane::tiles::test {

// $MORVANE_FIXTURES/tiles/<name>.
std::filesystem::path fixture(const std::string& name);

inline constexpr std::chrono::seconds kWait{60};

// Holds a worker's posts while the test needs the thread to stay in the
// request in hand, so what it queues meanwhile is known to be unserved.
class Gate {
public:
    void hold();
    // Lets the held post and every later one through.
    void release();
    // Waits until a post is held (or kWait passed); false when none came.
    bool wait_held();
    // A post's first step: waits while the gate holds.
    void pass();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    std::size_t held_ = 0;
};

// A delivery the interface refuses, and the level its log line must have:
// an error when the loop would not take it, detail when the loop has ended
// because the program closes.
struct RefusalCase {
    support::PostRefusal refusal;
    std::string level;
};
inline const std::vector<RefusalCase>& refusal_cases() {
    using Reason = support::PostRefusal::Reason;
    static const std::vector<RefusalCase> cases{
        {{Reason::Failed, "the event loop refused the task"}, "error"},
        {{Reason::Closing, "the event loop has quit"}, "debug"},
    };
    return cases;
}

class RecordingStripSink final : public StripSink {
public:
    using Delivery = std::variant<FilmstripDelivery, WaveformDelivery>;

    PostResult post_filmstrip(FilmstripDelivery delivery) override;
    PostResult post_waveform(WaveformDelivery delivery) override;
    PostResult post_decodes_running(std::uint32_t count) override;

    // Every later post is refused so (and records nothing).
    void refuse(support::PostRefusal refusal);
    // Waits until `count` deliveries were recorded (or kWait passed) and
    // returns what was recorded.
    std::vector<Delivery> wait_for(std::size_t count);
    std::vector<Delivery> deliveries();
    // The decode counts posted, in order.
    std::vector<std::uint32_t> decode_counts();

    // Holds the deliveries (not the decode counts).
    Gate gate;
    // Runs on the worker's thread as each decode count is posted, before it
    // is recorded; set it before the worker starts.
    std::function<void(std::uint32_t count)> on_decode_count;

private:
    PostResult record(Delivery delivery);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Delivery> deliveries_;
    std::vector<std::uint32_t> decode_counts_;
    std::optional<support::PostRefusal> refusal_;
};

class RecordingThumbnailSink final : public ThumbnailSink {
public:
    PostResult post_thumbnail(ThumbnailDelivery delivery) override;
    PostResult post_forget(std::uint64_t media_id) override;

    void refuse(support::PostRefusal refusal);
    std::vector<ThumbnailDelivery> wait_for(std::size_t count);
    std::vector<std::uint64_t> forgotten();

    Gate gate;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ThumbnailDelivery> thumbnails_;
    std::vector<std::uint64_t> forgotten_;
    std::optional<support::PostRefusal> refusal_;
};

}  // namespace morvane::tiles::test
