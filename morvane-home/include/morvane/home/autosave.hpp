#pragma once
// Recovery slots: while a project is open its unsaved state is copied into
// the autosave directory as a project file plus a small metadata file that
// names the project's own path and who wrote it. A slot whose run has ended
// (killed, crashed, or kept when the editor closed) is offered for restoring
// at the next start; a slot that outlives its session is asked about when its
// project is opened again. Unsaved work in a slot stays until the user
// answers for it: only the session that wrote a slot removes or overwrites
// it unasked, and a live run's slots are no other run's business. This file
// is where those rules live: the worker's sweep, the start's offer, the
// opening's question and the answers all go through it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "morvane/home/paths.hpp"
#include "morvane/home/run_lock.hpp"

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
// run, see run_lock.hpp) and the session within it (each project opened,
// made or restored is a session of its own).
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
    // The copy was kept when its session ended normally (the editor closed,
    // another project opened, the program quit), not left by a run that
    // stopped on its way.
    bool closed = false;

    bool operator==(const SlotMeta&) const = default;
};

// Writes the description ("source", the owner's "run" and "session" when
// one is given, "closed" when set) atomically beside the slot, replacing
// whatever description is there.
std::expected<void, std::error_code> write_meta(const std::filesystem::path& slot,
                                                const std::optional<std::filesystem::path>& source,
                                                const std::optional<SlotOwner>& owner = std::nullopt,
                                                bool closed = false);

// Absent when the text is not a valid metadata object.
std::optional<SlotMeta> parse_meta(std::string_view json);
std::optional<SlotMeta> read_meta(const std::filesystem::path& meta_file);

// Deletes the slot, then its metadata; failures are ignored. A description
// left without its copy is ignored by every reader.
void discard(const std::filesystem::path& slot);

enum class AutosaveError { CreateDirFailed, SlotWriteFailed, MetaWriteFailed };
std::string_view error_text(AutosaveError error);

// A failed write: what failed and the system's reason.
struct SlotError {
    AutosaveError kind;
    std::string reason;

    // "couldn't write the autosave slot: No space left on device"
    std::string text() const;
};

// Writes the project into the given path, a file beside the slot that
// write_slot then puts in place, and reports a failure as text. The project
// model's save-to-file, which writes atomically, is meant to sit here.
using SlotWriter = std::function<std::expected<void, std::string>(const std::filesystem::path& slot)>;

// A writer for a project that has already been serialised.
SlotWriter text_writer(std::string project_text);

struct SlotWrite {
    std::filesystem::path dir;
    std::optional<std::filesystem::path> source;  // the project's own path, if it has one
    // The slot this session wrote last, removed once the new one is complete
    // when it is another file and still the session's.
    std::optional<std::filesystem::path> previous_slot;
    // Recorded in the description; the session's own sweeps recognise it by this.
    SlotOwner owner = owner_for(0);
    // The session ends with this copy (see SlotMeta::closed).
    bool closed = false;
};

// Where `owner`'s copy of `source` goes: the project's own slot name
// (`slot_for`) when it is free or already the owner's, else a name of the
// owner's beside it (`aside_slot`).
std::filesystem::path place_for(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& source,
                                const SlotOwner& owner);

// One autosave of the open project: creates the directory, takes the run's
// lock there, removes what killed writers left in it, claims the slot's
// name with its description (a no-replace link, or an exclusive create
// where hard links are refused, so two runs never take one name: a name
// another session claimed first sends the copy beside it), then writes the
// copy beside the slot and renames it over the slot, then describes it as
// complete (marked "closed" only now, when asked), and only then removes
// the previous slot. Failures are logged with the slot and returned; the
// previous slot then stays, and a name claimed for the failed copy is given
// up. A description that no longer names the session once the copy is
// written (the name was lost meanwhile) is left as it is, as is the copy
// in the slot, and the write fails. Returns the slot written.
std::expected<std::filesystem::path, SlotError> write_slot(const SlotWrite& request, const SlotWriter& writer);

struct RecoveryCandidate {
    std::filesystem::path slot;
    std::optional<std::filesystem::path> source;
    std::filesystem::file_time_type modified;
    // Who wrote it, as its description said when it was read: an answer
    // acts on the slot only while it still says so.
    std::optional<SlotOwner> owner;
    bool closed = false;
};

// True when the slot's copy is there and its description names `owner` as
// its writer.
bool written_by(const std::filesystem::path& slot, const SlotOwner& owner);

// Removes the slot when `owner` wrote it; true when it did.
bool discard_own(const std::filesystem::path& slot, const SlotOwner& owner);

// The slot, when it holds unsaved work of a session other than `self`'s
// that `self` may ask about: the copy and a readable description whose
// owner is not `self` (or is not recorded) and whose run, when it is
// another, has ended. A live run's work is its own.
std::optional<RecoveryCandidate> others_work(const std::filesystem::path& slot, const SlotOwner& self);

// The work a question has already been about in this run: a slot as its
// writer left it. It is never asked about again; once another session has
// adopted the slot and ended, what it holds is new work.
struct AskedSlot {
    std::filesystem::path slot;
    std::optional<SlotOwner> owner;

    bool operator==(const AskedSlot&) const = default;
};
using AskedSlots = std::vector<AskedSlot>;

// The newest slot holding another session's work for `project` (paths
// compared component by component) that is not in `asked`; none when the
// directory cannot be listed. Opening the project asks about it.
std::optional<RecoveryCandidate> others_work_for(const std::filesystem::path& dir, const std::filesystem::path& project,
                                                 const SlotOwner& self, const AskedSlots& asked = {});

// A name beside `slot` for one session's copy when the slot's own name holds
// another session's work: it carries this run's token and the session, so
// no other run or session ever writes it.
std::filesystem::path aside_slot(const std::filesystem::path& slot, std::uint64_t session);

// The slot to offer at the start: among slots with readable metadata that
// no live run wrote (this one included), that are not in `asked` and whose
// source was not saved after the copy was made, the most recently modified
// one (the first listed on a tie). Nothing is removed.
std::optional<RecoveryCandidate> find_recovery_candidate(const std::filesystem::path& dir,
                                                         const AskedSlots& asked = {});

// Removes what ended runs left half done: descriptions whose copy is gone
// (a discard or a claim cut short) and lock files, once their run's lock is
// free. A live run's are kept, and so is a description that says nobody's
// name yet: an empty one (a claim under way where hard links are refused)
// or one that cannot be read and was written less than a minute ago.
// Returns how many files went.
std::size_t remove_leftovers(const std::filesystem::path& dir);

// Why an answer to a recovery question was not carried out.
struct NotCarriedOut {
    enum class Kind {
        Gone,           // the copy or its description is no longer there
        TakenOver,      // its description names another writer than the question showed
        OpenElsewhere,  // its writer is another run that is still open
        Failed,         // the files could not be removed
    };
    Kind kind;
    std::string reason;  // the system's, for Failed

    // A clause for the user: "it was discarded since you were asked".
    std::string text() const;
};

// The answers to a recovery question, carried out by the worker that owns
// the sessions: each acts only while the slot still holds what the question
// showed (its copy and description there, the description naming the writer
// the question showed, and that writer not another open run).
std::expected<void, NotCarriedOut> discard_answered(const RecoveryCandidate& asked);
std::expected<void, NotCarriedOut> restorable(const std::filesystem::path& slot,
                                              const std::optional<SlotOwner>& asked_owner);
// A restored slot becomes `owner`'s own: its description is rewritten to
// name it, so that session's sweeps write into it and remove it once saved.
std::expected<void, std::string> adopt(const std::filesystem::path& slot,
                                       const std::optional<std::filesystem::path>& source, const SlotOwner& owner);

inline constexpr std::string_view recovery_title = "Restore unsaved work?";
inline constexpr std::string_view recovery_restore_button = "Restore";
inline constexpr std::string_view recovery_discard_button = "Discard";

// The project's name as the recovery question shows it.
std::string recovery_name(const std::optional<std::filesystem::path>& source);
std::string recovery_name(const RecoveryCandidate& candidate);
// The start's question, about work a run that ended left: kept when its
// session was closed, or left by a run that did not shut down cleanly.
std::string recovery_text(const RecoveryCandidate& candidate);
// The question on opening a project, about work another session left, of
// this run or an earlier one.
std::string kept_work_text(const RecoveryCandidate& candidate);

// The repeating timer's period for a configured interval.
std::uint64_t timer_interval_secs(std::uint64_t configured_secs);

}  // namespace morvane::home::autosave
