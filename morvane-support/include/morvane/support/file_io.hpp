#pragma once
// Whole-file reads, and replacing a file so that a crash or a full disk
// never leaves it half written: the bytes go to a temporary file in the same
// directory, are flushed to disk and then renamed over the target.

#include <cstddef>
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

// A symbolic link is followed, so the link itself stays a link. Before
// writing, it removes the temporary files that earlier writers of the same
// target left when they were killed (see remove_abandoned_temp_files).
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                           FileMode mode);

// A writer that is killed leaves its temporary file, named
// ".<target name>.tmp-<pid>-<n>-<n>", beside the target. This removes every
// regular file of exactly that naming in `dir` whose writer is gone: no
// process of that id runs here and no process holds the lock each writer
// keeps on its file (so a writer on another machine sharing the directory
// keeps its file). Nothing else is touched. For the program's own
// directories, where the targets' names change from run to run; returns how
// many files were removed.
std::size_t remove_abandoned_temp_files(const std::filesystem::path& dir);

}  // namespace morvane::support
