#pragma once
// The recovery copy of the open project: written into its autosave slot
// whenever the project has unsaved changes, removed once it is saved.

#include "morvane/engine/engine.hpp"
#include "morvane/home/autosave.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

namespace morvane::worker {

// What this run last wrote for which session.
struct AutosaveSlot {
    std::filesystem::path slot;
    std::uint64_t revision = 0;  // the engine revision the slot holds
    std::uint64_t session = 0;   // the session it belongs to
    bool closed = false;         // kept as the session ended

    bool operator==(const AutosaveSlot&) const = default;
};

// The user was told that the edits of `session` at `revision` could not be
// kept; `dismissed` once the user has dismissed the message. Only then does
// an ending of that session at that revision go ahead without them.
struct UnkeptNotice {
    std::uint64_t id = 0;
    std::uint64_t session = 0;
    std::uint64_t revision = 0;
    bool dismissed = false;

    bool operator==(const UnkeptNotice&) const = default;
};

struct AutosaveState {
    std::optional<AutosaveSlot> written;
    // Raised whenever another project replaces the open one (new, open,
    // restore); slots of earlier sessions are never this session's to
    // delete.
    std::uint64_t session = 0;
    // The work questions have been about in this run: none is asked about
    // twice, whatever the answer.
    home::autosave::AskedSlots asked;
    // The message that the session's unsaved edits could not be kept as it
    // was to end, while it holds: until a keep or a save succeeds, and only
    // for the revision it was about.
    std::optional<UnkeptNotice> unkept;
    std::uint64_t notices = 0;  // the last notice's number
    // The notice that stopped holding and that the interface has not been
    // told of yet, so that the message it may still show is withdrawn.
    std::optional<std::uint64_t> unkept_ended;
    // The session has ended (the editor closed, the program quits): nothing
    // writes its work again.
    bool ended = false;
    // The program is to end with unsaved edits that could not be kept.
    bool left_unkept = false;

    // What the notice said is over (a keep or a save succeeded, or the
    // session ended).
    void end_unkept() {
        if (unkept) unkept_ended = unkept->id;
        unkept.reset();
    }

    void begin_session() {
        ++session;
        end_unkept();
        ended = false;
    }
};

enum class SweepKind {
    Tick,
    // The session ends after this sweep (the editor closes, another project
    // replaces it, the program quits): its copy is described as kept by a
    // close.
    Closing,
};

// One sweep: takes the run's lock again if its file is gone, then writes at
// most one slot, never the same revision twice while that copy is still on
// disk as the session's (such a copy is only described anew: kept by a
// close, or a live session's again once the session goes on), and removes
// the session's slot once nothing is unsaved. An
// ended session's sweep writes nothing. A sweep that succeeds ends what an
// unkept notice said. A slot the session
// wrote under another name is removed only after its replacement is
// complete. Which slots are the session's own is read from their
// descriptions, not from memory or file times: a slot of any other session,
// of this run or an earlier one, is never removed, moved or overwritten;
// when it holds the name the session's copy would have, the copy goes under
// a name of its own beside it. Failures are logged as warnings and returned;
// the next sweep tries again.
std::expected<void, home::autosave::SlotError> autosave_sweep(const engine::Engine& engine,
                                                              const std::filesystem::path& autosave_dir,
                                                              AutosaveState& state, SweepKind kind = SweepKind::Tick);

// A restored slot becomes the new session's own copy at `revision`: its
// description names the session, so the session's sweeps rewrite it and
// remove it once saved. When the description cannot be rewritten the slot
// stays the earlier session's work and the session writes a copy of its own.
void adopt_restored(const std::filesystem::path& slot, const std::optional<std::filesystem::path>& source,
                    std::uint64_t revision, AutosaveState& state);

}  // namespace morvane::worker
