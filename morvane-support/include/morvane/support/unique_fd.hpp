#pragma once
// Owns a file descriptor, so no error path leaks one.

#include <system_error>
#include <utility>

namespace morvane::support {

class UniqueFd {
public:
    UniqueFd() = default;
    // Takes `fd` as it is, -1 included, so an open(2) call can be wrapped
    // before its result is checked.
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // Closes the descriptor, if any, ignoring what close(2) reports.
    void reset();

    // Closes the descriptor and reports close(2)'s error, which a writer
    // must see: it can be the first sign that the data did not reach the
    // file. The descriptor is gone either way.
    std::error_code close();

private:
    int fd_ = -1;
};

}  // namespace morvane::support
