#include "morvane/home/run_lock.hpp"

#include "morvane/home/file_calls.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "morvane/support/log.hpp"
#include "morvane/support/unique_fd.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::home::autosave {
namespace {

namespace log = morvane::support::log;
constexpr std::string_view target = "morvane_ui::autosave";
constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kSuffix = ".lock";

bool is_token(std::string_view run) {
    return !run.empty() && run.size() <= 32 &&
           std::ranges::all_of(run, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::error_code last_error() { return {errno, std::generic_category()}; }

// What flock(2) answers on a file system that does not lock at all.
bool locks_refused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

struct HeldLock {
    std::filesystem::path file;
    // Empty where the file system refuses locks: nothing is held there.
    support::UniqueFd fd;
};

std::mutex held_mutex;
std::vector<HeldLock>& held_locks() {
    static std::vector<HeldLock> locks;
    return locks;
}

// The held descriptor still locks the file under its name: a folder removed
// and made again (or a file replaced) leaves the lock on a file no one sees.
bool still_named(const HeldLock& lock) {
    if (!lock.fd) return true;
    struct stat named {};
    struct stat held {};
    return ::stat(lock.file.c_str(), &named) == 0 && ::fstat(lock.fd.get(), &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// Creates the lock file beside its name, locks it, and only then renames it
// to the name, so the named file is never free while this run lives. Only
// this run draws its token, so a file already under the name is an earlier
// lock of its own that is no longer held (its folder was replaced). Where
// the file system refuses locks, no file is left and the descriptor is
// empty.
std::expected<support::UniqueFd, std::error_code> create_locked(const std::filesystem::path& file) {
    const std::filesystem::path fresh = file.parent_path() / ("." + file.filename().native() + ".new");
    ::unlink(fresh.c_str());
    support::UniqueFd fd(::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd) return std::unexpected(last_error());
    if (file_calls().flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        const auto error = last_error();
        ::unlink(fresh.c_str());
        if (locks_refused(error.value())) return support::UniqueFd();
        return std::unexpected(error);
    }
    if (::rename(fresh.c_str(), file.c_str()) != 0) {
        const auto error = last_error();
        ::unlink(fresh.c_str());
        return std::unexpected(error);
    }
    return fd;
}

// Takes the lock of `file` and records it; the caller holds held_mutex. A
// record that no longer locks the file under its name is replaced only once
// the lock is taken: until then it says the lock is to be taken again, so a
// failed take is tried again by the next call instead of forgotten.
std::expected<void, std::error_code> take(const std::filesystem::path& file, std::vector<HeldLock>& locks) {
    auto fd = create_locked(file);
    if (!fd) {
        log::warn(target, fmt::format("couldn't take the run's lock: {}", fd.error().message()),
                  {log::field("file", support::path_text(file))});
        return std::unexpected(fd.error());
    }
    if (!*fd) {
        static std::once_flag told;
        std::call_once(told, [&] {
            log::warn(target,
                      "the autosave folder's file system refuses locks: another open window's unsaved work "
                      "cannot be told from an ended run's there",
                      {log::field("dir", support::path_text(file.parent_path()))});
        });
    }
    if (const auto found = std::ranges::find(locks, file, &HeldLock::file); found != locks.end()) {
        found->fd = std::move(*fd);
    } else {
        locks.push_back(HeldLock{file, std::move(*fd)});
    }
    return {};
}

}  // namespace

FileCalls& file_calls() {
    static FileCalls calls{::link, ::flock};
    return calls;
}

const std::string& this_run() {
    static const std::string token = [] {
        std::random_device device;
        const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        return fmt::format("{:016x}", value);
    }();
    return token;
}

std::filesystem::path run_lock_path(const std::filesystem::path& dir, std::string_view run) {
    if (!is_token(run)) return {};
    return dir / fmt::format("{}{}{}", kPrefix, run, kSuffix);
}

std::expected<void, std::error_code> hold_run_lock(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec);
    const std::filesystem::path file = run_lock_path(dir, this_run());

    const std::lock_guard guard(held_mutex);
    auto& locks = held_locks();
    const auto found = std::ranges::find(locks, file, &HeldLock::file);
    if (found != locks.end() && still_named(*found)) return {};
    return take(file, locks);
}

std::expected<void, std::error_code> retake_run_lock(const std::filesystem::path& dir) {
    const std::filesystem::path file = run_lock_path(dir, this_run());
    const std::lock_guard guard(held_mutex);
    auto& locks = held_locks();
    const auto found = std::ranges::find(locks, file, &HeldLock::file);
    if (found == locks.end() || still_named(*found)) return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return std::unexpected(ec);
    return take(file, locks);
}

void release_run_locks() {
    const std::lock_guard guard(held_mutex);
    for (HeldLock& lock : held_locks()) {
        // Removed while still held, so no other run can take it for live
        // in between.
        if (lock.fd && still_named(lock)) ::unlink(lock.file.c_str());
        lock.fd.reset();
    }
    held_locks().clear();
}

bool run_is_live(const std::filesystem::path& dir, std::string_view run) {
    if (run == this_run()) return true;
    const std::filesystem::path file = run_lock_path(dir, run);
    if (file.empty()) return false;
    const support::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    // Shared, so that two runs asking at once do not take each other for
    // the owner. Where locks are refused, no run is taken for live.
    if (file_calls().flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

std::size_t remove_ended_run_locks(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return 0;
    std::size_t removed = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string file_name = it->path().filename().native();
        std::string_view name = file_name;
        // A lock file, or one a run was killed before naming.
        const bool fresh = name.starts_with(".") && name.ends_with(".new");
        if (fresh) name = name.substr(1, name.size() - 5);
        if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) continue;
        const std::string_view run = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
        if (!is_token(run) || run == this_run()) continue;
        // Open for writing: over NFS an exclusive lock needs it.
        const support::UniqueFd fd(::open(it->path().c_str(), O_RDWR | O_CLOEXEC));
        if (!fd || file_calls().flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Held by this descriptor now: no run can be using it.
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace morvane::home::autosave
