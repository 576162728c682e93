#pragma once
// A media worker's thread: asked to stop, then waited for with a bound, so
// the program never leaves while one still decodes, logs or posts.

#include <chrono>
#include <expected>
#include <future>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace morvane::tiles {

class StoppableThread {
public:
    // Runs `body(stop_token)` on a new thread. The body, and everything it
    // captured, is destroyed before the thread counts as ended. The error is
    // the text of a failed thread start.
    template <class Body>
    static std::expected<StoppableThread, std::string> start(Body body) {
        StoppableThread started;
        std::promise<void> ended;
        started.ended_ = ended.get_future();
        try {
            started.thread_ = std::thread(
                [body = std::move(body), stop = started.stop_.get_token(), ended = std::move(ended)]() mutable {
                    {
                        Body owned = std::move(body);
                        owned(stop);
                    }
                    ended.set_value();
                });
        } catch (const std::system_error& e) {
            return std::unexpected(std::string(e.what()));
        }
        return started;
    }

    StoppableThread(StoppableThread&&) noexcept = default;
    StoppableThread& operator=(StoppableThread&&) = delete;
    // Asks the thread to stop without waiting; a thread still running is
    // left to end on its own.
    ~StoppableThread() {
        stop_.request_stop();
        if (thread_.joinable()) {
            if (ended_.valid() && ended_.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready) {
                thread_.join();
            } else {
                thread_.detach();
            }
        }
    }

    void request_stop() { stop_.request_stop(); }

    // Waits up to `limit` for the thread to end; true once it has (and is
    // joined). May be called again after a false answer.
    bool wait(std::chrono::milliseconds limit) {
        if (!thread_.joinable()) return true;
        if (ended_.wait_for(limit) != std::future_status::ready) return false;
        thread_.join();
        return true;
    }

private:
    StoppableThread() = default;

    std::stop_source stop_;
    std::future<void> ended_;
    std::thread thread_;
};

}  // namespace morvane::tiles
