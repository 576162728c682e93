#pragma once
// Recovery slots: while a project is open its unsaved state is copied into
// the autosave directory as a project file plus a small metadata file that
// names the project's own path and who wrote it. A slot that outlives the
// process (a crash) is offered for restoring at the next start; a slot that
// outlives its session is asked about when its project is opened again.
// Unsaved work in a slot stays until the user answers for it: only the
// session that wrote a slot removes or overwrites it unasked.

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

// Who wrote a slot: the run of the program (a token drawn once per process
// run) and the session within it (each project opened, made or restored is
// a session of its own).
struct SlotOwner {
    std::string run;
    std::uint64_t session = 0;

    bool operator==(const SlotOwner&) const = default;
};

// The owner this run records for one of its sessions.
SlotOwner owner_for(std::uint64_t session);

struct SlotMeta {
    std::optional<std::filesystem::path> source;
    // Absent in descriptions written before owners were recorded, or when
    // the recorded one cannot be read: such a slot is never any session's own.
    std::optional<SlotOwner> owner;

    bool operator==(const SlotMeta&) const = default;
};

// Writes the description ("source", and the owner's "run" and "session"
// when one is given) atomically beside the slot.
std::expected<void, std::error_code> write_meta(const std::filesystem::path& slot,
                                                const std::optional<std::filesystem::path>& source,
                                                const std::optional<SlotOwner>& owner = std::nullopt);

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
    // Recorded in the description; the session's own sweeps recognise it by this.
    std::optional<SlotOwner> owner;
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

// True when the slot's description names `owner` as its writer.
bool written_by(const std::filesystem::path& slot, const SlotOwner& owner);

// The slot, when it holds unsaved work of a session other than `self`'s:
// the slot and a readable description whose owner is not `self` (or is not
// recorded). Such work stays until the user answers for it.
std::optional<RecoveryCandidate> others_work(const std::filesystem::path& slot, const SlotOwner& self);

// The newest slot holding another session's work for `project` (paths
// compared component by component); none when the directory cannot be
// listed. Opening the project asks about it.
std::optional<RecoveryCandidate> others_work_for(const std::filesystem::path& dir, const std::filesystem::path& project,
                                                 const SlotOwner& self);

// A name beside `slot` for one session's copy when the slot's own name holds
// another session's work: it carries this run's token and the session, so
// no other run or session ever writes it.
std::filesystem::path aside_slot(const std::filesystem::path& slot, std::uint64_t session);

// The slot to offer after a crash: among slots with readable metadata that
// this run did not write and whose source was not saved after the copy was
// made, the most recently modified one (the first listed on a tie). Nothing
// is removed.
std::optional<RecoveryCandidate> find_recovery_candidate(const std::filesystem::path& dir);

inline constexpr std::string_view recovery_title = "Restore unsaved work?";
inline constexpr std::string_view recovery_restore_button = "Restore";
inline constexpr std::string_view recovery_discard_button = "Discard";

// The project's name as the recovery question shows it.
std::string recovery_name(const RecoveryCandidate& candidate);
// The start's question, about work a run that ended left.
std::string recovery_text(const RecoveryCandidate& candidate);
// The question on opening a project, about work another session left, of
// this run or an earlier one.
std::string kept_work_text(const RecoveryCandidate& candidate);

// The repeating timer's period for a configured interval.
std::uint64_t timer_interval_secs(std::uint64_t configured_secs);

}  // namespace morvane::home::autosave
