#pragma once
// Multi-producer, single-consumer channels.
//
// `unbounded<T>()` never blocks a sender; `bounded<T>(n)` holds at most n
// messages, `send` waits for room and `try_send` reports a full queue instead.
// `reply<T>()` is the capacity-one channel a requester blocks on for a single
// answer.
//
// Disconnection: when every Sender is gone the receiver still drains what is
// queued, then sees `Disconnected`; when the Receiver is gone every send
// fails and hands the message back. An owner that must not wait for every
// sender to go (copies held by timers or queued calls) closes the channel:
// the receiver drains what was queued before, then sees `Disconnected`, and
// every later send fails.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace morvane::support {

enum class RecvError { Timeout, Disconnected };
enum class TryRecvError { Empty, Disconnected };
enum class TrySendErrorKind { Full, Disconnected };

template <class T>
struct TrySendError {
    TrySendErrorKind kind;
    T message;
};

namespace detail {

template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable not_empty;
    std::condition_variable not_full;
    std::deque<T> queue;
    std::optional<std::size_t> capacity;
    std::size_t senders = 1;
    bool receiver_alive = true;
    bool closed = false;

    // Nothing more can arrive: the receiver ends once the queue is drained.
    bool no_more_senders() const { return senders == 0 || closed; }
    bool accepts() const { return receiver_alive && !closed; }
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
public:
    Sender(const Sender& other) : state_(other.state_) { attach(); }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(const Sender& other) {
        if (this != &other) {
            release();
            state_ = other.state_;
            attach();
        }
        return *this;
    }
    Sender& operator=(Sender&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Sender() { release(); }

    // Queues the message, waiting for room on a full bounded channel. Fails,
    // giving the message back, when the receiver is gone.
    std::expected<void, T> send(T message) {
        std::unique_lock lock(state_->mutex);
        state_->not_full.wait(
            lock, [&] { return !state_->accepts() || !state_->capacity || state_->queue.size() < *state_->capacity; });
        if (!state_->accepts()) return std::unexpected(std::move(message));
        state_->queue.push_back(std::move(message));
        lock.unlock();
        state_->not_empty.notify_one();
        return {};
    }

    // Queues the message only if that needs no waiting.
    std::expected<void, TrySendError<T>> try_send(T message) {
        std::unique_lock lock(state_->mutex);
        if (!state_->accepts())
            return std::unexpected(TrySendError<T>{TrySendErrorKind::Disconnected, std::move(message)});
        if (state_->capacity && state_->queue.size() >= *state_->capacity)
            return std::unexpected(TrySendError<T>{TrySendErrorKind::Full, std::move(message)});
        state_->queue.push_back(std::move(message));
        lock.unlock();
        state_->not_empty.notify_one();
        return {};
    }

    bool is_disconnected() const {
        std::lock_guard lock(state_->mutex);
        return !state_->accepts();
    }

    // Closes the channel for every sender, this one and its copies: what is
    // queued is still received, later sends fail, and a sender blocked on a
    // full channel gives its message back.
    void close() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->closed = true;
        }
        state_->not_empty.notify_all();
        state_->not_full.notify_all();
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::optional<std::size_t>);

    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    void attach() {
        std::lock_guard lock(state_->mutex);
        ++state_->senders;
    }
    void release() {
        if (!state_) return;
        bool last = false;
        {
            std::lock_guard lock(state_->mutex);
            last = --state_->senders == 0;
        }
        if (last) state_->not_empty.notify_all();
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
public:
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&& other) noexcept : state_(std::move(other.state_)) {}
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { release(); }

    // Waits for a message; empty once every sender is gone (or the channel
    // is closed) and the queue is drained.
    std::optional<T> recv() {
        std::unique_lock lock(state_->mutex);
        state_->not_empty.wait(lock, [&] { return !state_->queue.empty() || state_->no_more_senders(); });
        return pop_locked(lock);
    }

    std::expected<T, RecvError> recv_timeout(std::chrono::milliseconds timeout) {
        return recv_deadline(std::chrono::steady_clock::now() + timeout);
    }

    std::expected<T, RecvError> recv_deadline(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(state_->mutex);
        bool ready = state_->not_empty.wait_until(lock, deadline,
                                                  [&] { return !state_->queue.empty() || state_->no_more_senders(); });
        if (!ready) return std::unexpected(RecvError::Timeout);
        auto message = pop_locked(lock);
        if (!message) return std::unexpected(RecvError::Disconnected);
        return std::move(*message);
    }

    std::expected<T, TryRecvError> try_recv() {
        std::unique_lock lock(state_->mutex);
        if (state_->queue.empty())
            return std::unexpected(state_->no_more_senders() ? TryRecvError::Disconnected : TryRecvError::Empty);
        return std::move(*pop_locked(lock));
    }

    std::size_t pending() const {
        std::lock_guard lock(state_->mutex);
        return state_->queue.size();
    }

private:
    template <class U>
    friend std::pair<Sender<U>, Receiver<U>> make_channel(std::optional<std::size_t>);

    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}

    std::optional<T> pop_locked(std::unique_lock<std::mutex>& lock) {
        if (state_->queue.empty()) return std::nullopt;
        T message = std::move(state_->queue.front());
        state_->queue.pop_front();
        lock.unlock();
        state_->not_full.notify_one();
        return message;
    }

    void release() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_alive = false;
            // Messages nobody will read are dropped now, not when the last
            // sender goes.
            state_->queue.clear();
        }
        state_->not_full.notify_all();
        state_.reset();
    }

    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::optional<std::size_t> capacity) {
    auto state = std::make_shared<detail::ChannelState<T>>();
    state->capacity = capacity;
    return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded() {
    return make_channel<T>(std::nullopt);
}

template <class T>
std::pair<Sender<T>, Receiver<T>> bounded(std::size_t capacity) {
    return make_channel<T>(capacity);
}

template <class T>
std::pair<Sender<T>, Receiver<T>> reply() {
    return make_channel<T>(1);
}

}  // namespace morvane::support
