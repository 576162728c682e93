#pragma once
// Undoable edits. Every change the engine makes to the open project is done
// by an executor or an action that answers the action undoing it; applying
// that inverse answers the action that redoes the change, and so on. The
// history stores these inverses, not the commands.

#include "morvane/engine/error.hpp"
#include "morvane/models/project.hpp"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace morvane::cache {
class FrameCache;
}

namespace morvane::engine {

class EditAction;
struct History;

// Actions are owned polymorphic objects; whoever holds the pointer owns the
// step.
using ActionPtr = std::unique_ptr<EditAction>;
// The inverse of an applied action or executor, or why it failed.
using ActionResult = std::expected<ActionPtr, EngineError>;

// What an action or an executor works on. Built by the engine for one call
// and not kept beyond it.
struct EditCtx {
    models::Project& project;
    // Project commands that register media sources use it.
    const cache::FrameCache& frame_cache;
    // Set by saving and by opening a project file.
    std::optional<std::filesystem::path>& project_path;
    // Cleared when a project file is opened.
    History& history;
};

class EditAction {
public:
    virtual ~EditAction() = default;

    // Changes the project and answers the action that undoes the change.
    // Applying uses the action up: call it through apply_action, which
    // releases the object whether the call succeeds or fails.
    virtual ActionResult apply(EditCtx& ctx) && = 0;
};

// Applies `action` and releases it, on success and on failure alike.
ActionResult apply_action(ActionPtr action, EditCtx& ctx);

// Several actions as one. Applied from the last to the first, so the
// inverses of edits 1, 2, 3 undo as 3, 2, 1; the compound it answers holds
// the inverses in the order they were collected and therefore redoes 1, 2, 3.
// Stops at the first failure without undoing the members already applied.
struct CompoundAction final : EditAction {
    std::vector<ActionPtr> actions;

    CompoundAction() = default;
    explicit CompoundAction(std::vector<ActionPtr> members) : actions(std::move(members)) {}

    ActionResult apply(EditCtx& ctx) && override;
};

// Undo and redo steps, each list bounded by `limit`, and the group that
// collects the inverses of several commands into one step while it is open.
struct History {
    // Oldest first; the last is undone first.
    std::vector<ActionPtr> undo;
    // Oldest first; the last is redone first.
    std::vector<ActionPtr> redo;
    // Present while a group is open: the inverses recorded since, in
    // recording order.
    std::optional<std::vector<ActionPtr>> group;
    // The most actions each list keeps; never below 1.
    std::size_t limit = 1;

    // Empty lists and no group; a limit of 0 is taken as 1.
    explicit History(std::size_t max_steps = 1);

    History(History&&) noexcept = default;
    History& operator=(History&&) noexcept = default;

    // Records the inverse of a command just applied: into the open group,
    // or else as a new undo step, which drops the oldest step at the limit
    // and clears the redo list.
    void record_do(ActionPtr action);
    // A redone step back on the undo list; the redo list stays.
    void push_undo(ActionPtr action);
    // An undone step on the redo list.
    void push_redo(ActionPtr action);

    // Opens a group unless one is open; opening again joins the open group.
    void begin_group();
    // Closes the group and records what it collected: nothing for an empty
    // group (the redo list survives), a single inverse as itself, several
    // as one CompoundAction in recording order.
    void commit_group();
    // Releases every step and drops an open group.
    void clear();
};

// Takes the newest undo step, applies it and files its inverse on the redo
// list. False when there is nothing to undo or the step failed; a failed
// step is gone from both lists.
bool undo_step(EditCtx& ctx);
// The mirror image of undo_step, from the redo list to the undo list.
bool redo_step(EditCtx& ctx);
// Takes the open group out and undoes its inverses from the newest to the
// oldest, recording nothing. At the first failure the rest is dropped and
// an error is logged; the project stays as far as the rollback got.
void rollback_group(EditCtx& ctx);

}  // namespace morvane::engine
