#pragma once
// The frame cache's error: one closed set of failures, each with a fixed text.

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

namespace morvane::cache {

class DiskCacheError {
public:
    // An operating-system I/O failure. `context`, when not empty, names the
    // step that failed and comes before the system's own text.
    struct Io {
        std::error_code code;
        std::string context;
    };
    struct NotRegistered {
        std::uint64_t source_id = 0;
    };
    struct DiskFull {};

    using Value = std::variant<Io, NotRegistered, DiskFull>;

    DiskCacheError(Value value) : value_(std::move(value)) {}

    static DiskCacheError io(std::error_code code, std::string_view context = {}) {
        return DiskCacheError(Io{code, std::string(context)});
    }
    static DiskCacheError io_from_errno(int errno_value, std::string_view context = {}) {
        return io(std::error_code(errno_value, std::system_category()), context);
    }

    const Value& value() const { return value_; }
    bool is_io() const { return std::holds_alternative<Io>(value_); }

    // "io error: ...", "source 42 is not registered",
    // "disk full: frame cache writes are paused".
    std::string message() const;

private:
    Value value_;
};

}  // namespace morvane::cache
