#include "morvane/support/file_io.hpp"

#include "morvane/support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

}  // namespace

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

    UniqueFd fd;
    std::filesystem::path temp_path;
    // O_EXCL with a fresh name: never follows or reuses a file someone else put there.
    for (int attempt = 0; attempt < 16 && !fd; ++attempt) {
        temp_path = dir / ("." + target.filename().native() + ".tmp-" + unique_suffix());
        fd = UniqueFd(::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, bits));
        if (!fd && errno != EEXIST) return std::unexpected(last_error());
    }
    if (!fd) return std::unexpected(std::make_error_code(std::errc::file_exists));
    TempFile temp(std::move(fd), temp_path);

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

}  // namespace morvane::support
