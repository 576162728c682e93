#pragma once
// Recovery slots: while a project is open its unsaved state is copied into
// the autosave directory as a project file plus a small metadata file that
// names the project's own path. A slot that outlives the process (a crash)
// is offered for restoring at the next start.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "morvane/home/paths.hpp"

namespace morvane::home::autosave {

std::filesystem::path directory();
std::filesystem::path directory(const paths::UserDirs& dirs);

// 64-bit FNV-1a.
std::uint64_t fnv1a_64(std::string_view bytes);

// The slot of a saved project is named by the hash of its path, so every
// process finds the same slot for it. An unsaved project's slot carries the
// process id and a token drawn once per process run, so a later run whose
// process id happens to match never touches an older run's slot.
std::filesystem::path slot_for(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& project);

// The slot's file name followed by ".meta.json", in the same directory.
std::filesystem::path meta_path(const std::filesystem::path& slot);

struct SlotMeta {
    std::optional<std::filesystem::path> source;

    bool operator==(const SlotMeta&) const = default;
};

// Writes {"source":...} atomically beside the slot.
std::expected<void, std::error_code> write_meta(const std::filesystem::path& slot,
                                                const std::optional<std::filesystem::path>& source);

// Absent when the text is not a valid metadata object.
std::optional<SlotMeta> parse_meta(std::string_view json);
std::optional<SlotMeta> read_meta(const std::filesystem::path& meta_file);

// Deletes the slot, then its metadata; failures are ignored.
void discard(const std::filesystem::path& slot);

enum class AutosaveError { CreateDirFailed, SlotWriteFailed, MetaWriteFailed };
std::string_view error_text(AutosaveError error);

// Writes the project into the given slot path and reports a failure as text.
// The project model's save-to-file, which writes atomically, is meant to
// sit here.
using SlotWriter = std::function<std::expected<void, std::string>(const std::filesystem::path& slot)>;

// A writer for a project that has already been serialised.
SlotWriter text_writer(std::string project_text);

struct SlotWrite {
    std::filesystem::path dir;
    std::optional<std::filesystem::path> source;  // the project's own path, if it has one
    // The slot this session wrote last, removed once the new one is complete.
    std::optional<std::filesystem::path> previous_slot;
    // Where the copy goes: `slot_for(dir, source)` unless that name is not free.
    std::optional<std::filesystem::path> slot;
};

// One autosave of the open project: creates the directory, removes what
// killed writers left in it, writes the slot and its metadata, and only then
// removes the previous slot when it is a different file. Failures are logged with the slot and returned; the
// previous slot then stays. Returns the slot written.
std::expected<std::filesystem::path, AutosaveError> write_slot(const SlotWrite& request, const SlotWriter& writer);

struct RecoveryCandidate {
    std::filesystem::path slot;
    std::optional<std::filesystem::path> source;
    std::filesystem::file_time_type modified;
};

// When this run of the program began, on the clock the file system stamps
// files with: every slot this run writes is modified at or after it.
std::filesystem::file_time_type run_started();

// A slot that holds an earlier run's unsaved work, as the question offers it:
// readable metadata, last written before this run began, and its project not
// saved between the copy and this run's start. Until the user answers the
// question for it (Restore or Discard), nothing this run does may remove or
// overwrite it.
std::optional<RecoveryCandidate> awaiting_answer(const std::filesystem::path& slot);

// The newest slot awaiting an answer whose project is `project` (paths
// compared component by component); none when the directory cannot be listed.
std::optional<RecoveryCandidate> awaiting_answer_for(const std::filesystem::path& dir,
                                                     const std::filesystem::path& project);

// A name beside `slot` for one session's copy when the slot's own name is not
// free: it carries this run's token and the session, so no other run or
// session ever writes it.
std::filesystem::path aside_slot(const std::filesystem::path& slot, std::uint64_t session);

// The slot to offer after a crash: among slots with readable metadata whose
// source was not saved after the copy was made, the most recently modified
// one (the first listed on a tie). Nothing is removed.
std::optional<RecoveryCandidate> find_recovery_candidate(const std::filesystem::path& dir);

inline constexpr std::string_view recovery_title = "Restore unsaved work?";
inline constexpr std::string_view recovery_restore_button = "Restore";
inline constexpr std::string_view recovery_discard_button = "Discard";

// The project's name as the recovery question shows it.
std::string recovery_name(const RecoveryCandidate& candidate);
std::string recovery_text(const RecoveryCandidate& candidate);

// The repeating timer's period for a configured interval.
std::uint64_t timer_interval_secs(std::uint64_t configured_secs);

}  // namespace morvane::home::autosave
