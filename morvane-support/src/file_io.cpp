#include "morvane/support/file_io.hpp"

#include "morvane/support/log.hpp"
#include "morvane/support/unique_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <optional>
#include <random>
#include <string>

namespace morvane::support {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Closes the descriptor and, unless released, removes the temporary file, so
// every failure path leaves the directory as it was.
class TempFile {
public:
    TempFile(UniqueFd fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        fd_.reset();
        if (!renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_.get(); }
    const std::filesystem::path& path() const { return path_; }
    std::error_code close() { return fd_.close(); }
    void mark_renamed() { renamed_ = true; }

private:
    UniqueFd fd_;
    std::filesystem::path path_;
    bool renamed_ = false;
};

std::string unique_suffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + "-" +
           std::to_string(random() & 0xFFFFFFFFu);
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr std::string_view kLogTarget = "morvane_support::file_io";

std::string temp_prefix(const std::filesystem::path& target_name) {
    return "." + target_name.native() + std::string(kTempMark);
}

// The writer's process id when `suffix` is exactly what unique_suffix()
// makes: three decimal numbers of at most ten digits, joined by dashes.
std::optional<pid_t> writer_of(std::string_view suffix) {
    long long numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? suffix.find('-') : suffix.size();
        if (end == std::string_view::npos || end == 0 || end > 10) return std::nullopt;
        const std::string_view digits = suffix.substr(0, end);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        std::from_chars(digits.data(), digits.data() + digits.size(), numbers[i]);
        suffix.remove_prefix(i < 2 ? end + 1 : end);
    }
    if (numbers[0] <= 0 || numbers[0] > INT_MAX) return std::nullopt;
    return static_cast<pid_t>(numbers[0]);
}

// The part after ".<name>.tmp-" of a temporary file's name; any target name
// when `prefix` is empty.
std::optional<std::string_view> temp_suffix(std::string_view name, std::string_view prefix) {
    if (!prefix.empty()) {
        if (!name.starts_with(prefix)) return std::nullopt;
        return name.substr(prefix.size());
    }
    const std::size_t mark = name.rfind(kTempMark);
    if (!name.starts_with('.') || mark == std::string_view::npos || mark < 2) return std::nullopt;
    return name.substr(mark + kTempMark.size());
}

// Gone means: no process of that id here, and no lock on the file from any
// process, wherever it runs. A file whose state cannot be told stays.
bool writer_is_gone(int dir_fd, const char* name, pid_t pid) {
    if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
    const int fd = ::openat(dir_fd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool gone = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return gone;
}

// Removes the abandoned temporary files in `dir` whose names start with
// `prefix` (any of the writer's names when empty).
std::size_t sweep(const std::filesystem::path& dir, std::string_view prefix) {
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return 0;
    DIR* listing = ::fdopendir(dir_fd);
    if (!listing) {
        ::close(dir_fd);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const auto suffix = temp_suffix(entry->d_name, prefix);
        if (!suffix) continue;
        const auto pid = writer_of(*suffix);
        if (!pid || !writer_is_gone(dir_fd, entry->d_name, *pid)) continue;
        if (::unlinkat(dir_fd, entry->d_name, 0) == 0) {
            ++removed;
            log::info(kLogTarget, "removed a temporary file left by a killed writer",
                      {log::field("path", (dir / entry->d_name).string())});
        }
    }
    ::closedir(listing);
    return removed;
}

}  // namespace

std::size_t remove_abandoned_temp_files(const std::filesystem::path& dir) { return sweep(dir, {}); }

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& file) {
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(last_error());
    std::string out;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                                           FileMode mode) {
    std::filesystem::path target = path;
    std::error_code link_error;
    if (std::filesystem::is_symlink(path, link_error)) {
        auto real = std::filesystem::weakly_canonical(path, link_error);
        if (!link_error) target = std::move(real);
    }
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const mode_t bits = mode == FileMode::OwnerOnly ? 0600 : 0666;
    const std::string prefix = temp_prefix(target.filename());
    sweep(dir, prefix);

    UniqueFd fd;
    std::filesystem::path temp_path;
    // O_EXCL with a fresh name: never follows or reuses a file someone else put there.
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temp_path = dir / (prefix + unique_suffix());
        fd = UniqueFd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits));
        if (!fd && errno != EEXIST) return std::unexpected(last_error());
    }
    if (!fd) return std::unexpected(std::make_error_code(std::errc::file_exists));
    TempFile temp(std::move(fd), temp_path);
    // Tells sweepers on other machines, which cannot see this process, that
    // the file is in use; the lock goes with the descriptor. Where locks are
    // not supported the file merely stays if this writer is killed.
    (void)::flock(temp.fd(), LOCK_EX | LOCK_NB);

    if (mode == FileMode::OwnerOnly) {
        if (::fchmod(temp.fd(), 0600) != 0) return std::unexpected(last_error());
    } else {
        struct stat existing {};
        if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
            ::fchmod(temp.fd(), existing.st_mode & 07777);
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(temp.fd(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(temp.fd()) != 0) return std::unexpected(last_error());
    if (auto ec = temp.close()) return std::unexpected(ec);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return std::unexpected(last_error());
    temp.mark_renamed();

    // Make the rename itself durable; a failure here does not undo the write.
    if (const UniqueFd dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir_fd) ::fsync(dir_fd.get());
    return {};
}

std::expected<void, std::error_code> move_without_replacing_by(NoReplaceMove way, const std::filesystem::path& from,
                                                               const std::filesystem::path& to) {
    // What a file system without this way answers: the next way may serve it.
    const auto unsupported = [](int error) {
        return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP || error == EPERM;
    };
    switch (way) {
        case NoReplaceMove::Rename:
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
            if (unsupported(errno)) return std::unexpected(std::make_error_code(std::errc::not_supported));
            return std::unexpected(last_error());
        case NoReplaceMove::Link:
            if (::link(from.c_str(), to.c_str()) != 0) {
                if (unsupported(errno)) {
                    return std::unexpected(std::make_error_code(std::errc::not_supported));
                }
                return std::unexpected(last_error());
            }
            // The file is in place under both names; the old one is only a
            // leftover now, so a failure to remove it is no failure of the move.
            if (::unlink(from.c_str()) != 0) {
                log::warn(kLogTarget, "could not remove the old name of a moved file",
                          {log::field("path", from.string()), log::field("error", last_error().message())});
            }
            return {};
        case NoReplaceMove::Claim: {
            UniqueFd claim(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (!claim) return std::unexpected(last_error());
            claim.reset();
            if (::rename(from.c_str(), to.c_str()) != 0) {
                const std::error_code error = last_error();
                ::unlink(to.c_str());
                return std::unexpected(error);
            }
            return {};
        }
    }
    return std::unexpected(std::make_error_code(std::errc::invalid_argument));
}

std::expected<void, std::error_code> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to) {
    std::expected<void, std::error_code> moved;
    for (const NoReplaceMove way : {NoReplaceMove::Rename, NoReplaceMove::Link, NoReplaceMove::Claim}) {
        moved = move_without_replacing_by(way, from, to);
        if (moved || moved.error() != std::errc::not_supported) return moved;
    }
    return moved;
}

}  // namespace morvane::support
