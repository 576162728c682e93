/*
 * Closes the held descriptor and leaves fd_ at -1, so a repeated call does nothing; only close()
 * reports an error.
 */
#include "morvane/support/unique_fd.hpp"

#include <unistd.h>

#include <cerrno>

namespace morvane::support {

void UniqueFd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::error_code UniqueFd::close() {
    if (fd_ < 0) return {};
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? std::error_code{} : std::error_code(errno, std::generic_category());
}

}  // namespace morvane::support
