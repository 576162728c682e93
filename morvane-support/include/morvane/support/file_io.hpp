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

// Moves the file `from` to the name `to` unless something already lies
// there (a file, a folder, a link, even a dangling one): then it fails with
// std::errc::file_exists and both stay as they were. The refusal is part of
// the move itself, so a file that appears at `to` at any moment before is
// never replaced. Both names must be in the same file system.
std::expected<void, std::error_code> move_without_replacing(const std::filesystem::path& from,
                                                            const std::filesystem::path& to);

// The ways move_without_replacing can refuse a taken name, in the order it
// tries them: each later one serves file systems the earlier one does not.
enum class NoReplaceMove {
    // One rename that refuses to replace (Linux's RENAME_NOREPLACE).
    Rename,
    // A second name made as a hard link, which never replaces, then the old
    // name removed.
    Link,
    // The name claimed by creating an empty file there exclusively, then
    // the file renamed over that claim, which only replaces our own.
    Claim,
};

// One of those ways alone; std::errc::not_supported where the file system
// has no use for it. For tests of each way.
std::expected<void, std::error_code> move_without_replacing_by(NoReplaceMove way, const std::filesystem::path& from,
                                                               const std::filesystem::path& to);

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
