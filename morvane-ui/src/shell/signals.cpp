#include "morvane/ui/shell/signals.hpp"

#include "morvane/support/log.hpp"
#include "morvane/worker/messages.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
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

// Runs on whichever thread the kernel picked, between any two instructions:
// write() is all it may do.
void on_signal(int number) {
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up, so a lost byte changes nothing.
    [[maybe_unused]] const ssize_t written = ::write(write_end.load(std::memory_order_relaxed), &byte, 1);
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
        write_end.store(write_end_, std::memory_order_relaxed);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read_signals(); });
    }

    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    ~SignalWatcher() override {
        notifier_.setEnabled(false);
        restore_default_actions();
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
        // The close under way is the answer to every later signal; one more
        // means "now" and ends the process by the default action.
        restore_default_actions();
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

std::expected<void, std::string> close_on_signals(QObject& owner, const ShellServices& services) {
    if (write_end.load(std::memory_order_relaxed) != -1) {
        return std::unexpected(std::string("termination signals are already routed to a close"));
    }
    std::array<int, 2> pipe_ends{};
    if (::pipe2(pipe_ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::unexpected(os_error("cannot create the signal pipe"));
    }
    // The parent owns the watcher once its signals are set up.
    auto watcher =
        std::make_unique<SignalWatcher>(owner, pipe_ends, [worker = services.worker, quit = services.quit](int number) {
            log::info(kTarget, "closing on a termination signal", {log::field("signal", signal_name(number))});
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
