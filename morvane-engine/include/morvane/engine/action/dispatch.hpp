#pragma once
// Turns one command into a call of its executor, and the executor's answer
// into the outcome the engine reports and the inverse it records.

#include "morvane/commands/command.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/engine/action/outcome.hpp"
#include "morvane/models/edit.hpp"

#include <expected>
#include <optional>

namespace morvane::engine {

struct Dispatched {
    ApplyOutcome outcome;
    // Null when the command records no undo step.
    ActionPtr inverse;
};

// Runs the command. Structural edits (split, trim, move, remove clip,
// remove track, ripple delete, shift, ripple insert) may leave transitions
// between clips that no longer touch: for them the transition lists are
// snapshotted first (when any exist), dead transitions are pruned after,
// and the recorded inverse also restores the lists. An executor error is
// returned unchanged; whatever the executor changed before failing stays.
// Export is refused: the engine runs it before dispatch.
std::expected<Dispatched, EngineError> dispatch(commands::EditCommand command, EditCtx& ctx);

// The inverse to record for a structural edit: unchanged without a
// snapshot or when no transition died; otherwise a CompoundAction of the
// executor's inverse and a RestoreTransitionsAction of the snapshot, so
// undoing puts the transitions back first and then undoes the edit.
ActionPtr finalize_structural(models::Project& project, std::optional<models::TransitionSnapshot> snapshot,
                              ActionPtr inverse);

}  // namespace morvane::engine
