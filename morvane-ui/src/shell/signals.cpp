#include "morvane/ui/shell/signals.hpp"

#include "morvane/support/log.hpp"
#include "morvane/ui/shell/typed_values.hpp"
#include "morvane/worker/messages.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

namespace morvane::ui::shell {
namespace {

namespace log = support::log;
namespace msg = worker::msg;

constexpr std::string_view kTarget = "morvane_ui::shell::signals";

constexpr std::array kSignals{SIGTERM, SIGINT};

// The pipe's writing end as the handler sees it; -1 while nothing watches.
std::atomic<int> write_end{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the pipe's end without a lock");

// The first signal and when it came, in one word, so that a handler on
// another thread never sees the one without the other: the number in the
// low byte, the microseconds of the monotonic clock above it; 0 until a
// signal came.
std::atomic<std::uint64_t> first_signal{0};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "the signal handler claims the first signal without a lock");

constexpr std::uint64_t kNumberBits = 8;

std::uint64_t first_signal_word(int number, std::chrono::microseconds at) {
    return (static_cast<std::uint64_t>(at.count()) << kNumberBits) | static_cast<std::uint8_t>(number);
}

std::chrono::microseconds monotonic_now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) +
           std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(now.tv_nsec));
}

// Runs on whichever thread the kernel picked, between any two instructions,
// also while the program shuts down: only async-signal-safe calls and
// lock-free atomics.
void on_signal(int number) {
    const int saved_errno = errno;
    const std::chrono::microseconds now = monotonic_now();
    std::uint64_t first = 0;
    if (first_signal.compare_exchange_strong(first, first_signal_word(number, now), std::memory_order_acq_rel)) {
        // The one byte the pipe ever gets; without a watcher (-1) it is lost
        // with the close it asked for, as the program is ending anyway.
        const auto byte = static_cast<unsigned char>(number);
        [[maybe_unused]] const ssize_t written = ::write(write_end.load(std::memory_order_relaxed), &byte, 1);
    } else if (repeated_signal(static_cast<int>(first & 0xff), std::chrono::microseconds(first >> kNumberBits), number,
                               now) == RepeatedSignal::Now) {
        // As if no handler were installed: the signal raised again is
        // delivered, by its default action, as soon as this handler returns.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(number, &action, nullptr);
        ::raise(number);
    }
    errno = saved_errno;
}

std::string_view signal_name(int number) {
    switch (number) {
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        default: return "signal";
    }
}

std::string os_error(std::string_view what) {
    return fmt::format("{}: {}", what, std::error_code(errno, std::generic_category()).message());
}

// Owns the pipe and the signals' actions, and reads the pipe on the
// interface's thread; gone with its parent.
class SignalWatcher final : public QObject {
public:
    SignalWatcher(QObject& parent, std::array<int, 2> pipe_ends, std::function<void(int)> on_first)
        : QObject(&parent),
          read_end_(pipe_ends[0]),
          write_end_(pipe_ends[1]),
          notifier_(read_end_, QSocketNotifier::Read, this),
          on_first_(std::move(on_first)) {
        first_signal.store(0, std::memory_order_release);
        write_end.store(write_end_, std::memory_order_relaxed);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read_signals(); });
    }

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    ~SignalWatcher() override {
        notifier_.setEnabled(false);
        // A close asked for by a signal goes on after the window: the
        // handler stays, so that the same signal again soon after still
        // counts as the same request.
        if (first_signal.load(std::memory_order_acquire) == 0) restore_default_actions();
        write_end.store(-1, std::memory_order_relaxed);
        ::close(read_end_);
        ::close(write_end_);
    }

    std::expected<void, std::string> install() {
        struct sigaction action {};
        action.sa_handler = &on_signal;
        // Both are held off while either handler runs; interrupted system
        // calls on other threads resume rather than fail.
        sigemptyset(&action.sa_mask);
        for (const int number : kSignals) sigaddset(&action.sa_mask, number);
        action.sa_flags = SA_RESTART;
        for (const int number : kSignals) {
            struct sigaction previous {};
            if (::sigaction(number, nullptr, &previous) != 0) {
                return std::unexpected(os_error(fmt::format("cannot read the action of {}", signal_name(number))));
            }
            if (previous.sa_handler == SIG_IGN) continue;
            if (::sigaction(number, &action, nullptr) != 0) {
                return std::unexpected(os_error(fmt::format("cannot set the action of {}", signal_name(number))));
            }
            installed_.push_back(number);
        }
        return {};
    }

private:
    void restore_default_actions() {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        for (const int number : installed_) ::sigaction(number, &action, nullptr);
        installed_.clear();
    }

    void read_signals() {
        int first = 0;
        std::array<unsigned char, 16> bytes{};
        ssize_t count = 0;
        while ((count = ::read(read_end_, bytes.data(), bytes.size())) > 0 || (count < 0 && errno == EINTR)) {
            if (count > 0 && first == 0) first = bytes[0];
        }
        if (first == 0) return;
        // Later signals are the handler's to judge: the close under way
        // answers a repeat, and anything else ends the process at once.
        notifier_.setEnabled(false);
        on_first_(first);
    }

    int read_end_;
    int write_end_;
    QSocketNotifier notifier_;
    std::function<void(int)> on_first_;
    std::vector<int> installed_;
};

}  // namespace

std::expected<void, std::string> close_on_signals(QObject& owner, const ShellServices& services,
                                                  QPointer<qt::AppState> app_state) {
    if (write_end.load(std::memory_order_relaxed) != -1) {
        return std::unexpected(std::string("termination signals are already routed to a close"));
    }
    std::array<int, 2> pipe_ends{};
    if (::pipe2(pipe_ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::unexpected(os_error("cannot create the signal pipe"));
    }
    // The parent owns the watcher once its signals are set up.
    auto watcher = std::make_unique<SignalWatcher>(
        owner, pipe_ends,
        [worker = services.worker, quit = services.quit, app_state = std::move(app_state)](int number) {
            log::info(kTarget, "closing on a termination signal", {log::field("signal", signal_name(number))});
            // What is still being typed belongs to the session that ends.
            commit_typed_value(app_state.data());
            // The program ends whether or not the work could be kept; the
            // worker logs it and the exit status says it when it could not.
            worker.send(msg::EndSession{msg::Terminate{}});
            if (quit) {
                quit();
            } else {
                QCoreApplication::quit();
            }
        });

    if (auto installed = watcher->install(); !installed) return installed;
    watcher.release();
    return {};
}

}  // namespace morvane::ui::shell
