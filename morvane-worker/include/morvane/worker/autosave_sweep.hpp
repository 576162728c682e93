#pragma once
// The recovery copy of the open project: written into its autosave slot
// whenever the project has unsaved changes, removed once it is saved.

#include "morvane/engine/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace morvane::worker {

// What this run last wrote for which session.
struct AutosaveSlot {
    std::filesystem::path slot;
    std::uint64_t revision = 0;  // the engine revision the slot holds
    std::uint64_t session = 0;   // the session it belongs to

    bool operator==(const AutosaveSlot&) const = default;
};

struct AutosaveState {
    std::optional<AutosaveSlot> written;
    // Raised whenever another project replaces the open one (new, open,
    // restore); slots of earlier sessions are never this session's to
    // delete.
    std::uint64_t session = 0;

    void begin_session() { ++session; }
    // A slot just restored is this session's copy at `revision`.
    void adopt(std::filesystem::path slot, std::uint64_t revision) {
        written = AutosaveSlot{std::move(slot), revision, session};
    }
};

// One sweep: writes at most one slot, never the same revision twice, and
// removes the session's slot once nothing is unsaved. A slot the session
// wrote under another name is removed only after its replacement is
// complete. A slot left by an earlier session stays on disk for recovery; when
// the new session's slot would have its name (every unsaved project of one
// run shares a name), the old copy is first renamed aside. A slot an earlier
// run left and the user has not answered for is never touched: the session
// writes its copy under a name of its own beside it. Failures are logged as
// warnings; the next sweep tries again.
void autosave_sweep(const engine::Engine& engine, const std::filesystem::path& autosave_dir, AutosaveState& state);

}  // namespace morvane::worker
