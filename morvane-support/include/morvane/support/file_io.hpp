#pragma once
// Whole-file reads, and replacing a file so that a crash or a full disk
// never leaves it half written: the bytes go to a temporary file in the same
// directory, are flushed to disk and then renamed over the target.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace morvane::support {

// The whole file; a missing file is std::errc::no_such_file_or_directory.
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& file);

enum class FileMode {
    // A new file gets 0666 reduced by the process's umask; an existing file
    // keeps its permission bits, as it would when written in place.
    Ordinary,
    // 0600, for files holding secrets; also replaces looser bits of an older file.
    OwnerOnly,
};

// A symbolic link is followed, so the link itself stays a link.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                           FileMode mode);

}  // namespace morvane::support
