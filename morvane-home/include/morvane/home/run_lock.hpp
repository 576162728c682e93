#pragma once
// Each run of the program holds a lock in the autosave directory for as long
// as it lives: an flock(2) on a file named after the run's token, which the
// system lets go however the run ends (a normal quit, a crash, a kill).
// Another run tells by it whether the run that wrote a slot is still open:
// a live run's unsaved work is its own, never another's to offer or remove.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace morvane::home::autosave {

// Drawn once per process run (16 hex digits); process ids alone are reused
// across runs.
const std::string& this_run();

// The lock file of `run` in `dir`; empty when `run` is not a token this
// program draws (a description may hold anything).
std::filesystem::path run_lock_path(const std::filesystem::path& dir, std::string_view run);

// Takes this run's lock in `dir`, creating the directory, unless it is held
// there already. The file appears under its name already locked, so no
// other run ever sees it free while this run lives. Where the file system
// refuses locks, nothing is held and no file is made (logged once): slots
// are then written and offered as if every other run had ended.
std::expected<void, std::error_code> hold_run_lock(const std::filesystem::path& dir);

// Takes this run's lock in `dir` again when it was held there and its file
// is gone since (removed by hand, or the folder replaced): until then the
// run would look ended to every other. Nothing when it was never held. A
// take that fails is not forgotten: every later call tries again, and fails
// while the lock still cannot be taken.
std::expected<void, std::error_code> retake_run_lock(const std::filesystem::path& dir);

// Lets go of this run's locks and removes their files (a clean shutdown).
void release_run_locks();

// True while the run that recorded `run` still holds its lock in `dir`.
// This run is always live.
bool run_is_live(const std::filesystem::path& dir, std::string_view run);

// Removes the lock files in `dir` of runs that have ended; returns how many.
std::size_t remove_ended_run_locks(const std::filesystem::path& dir);

}  // namespace morvane::home::autosave
