/*
 * Keeps the undo and redo lists and runs their steps. A recorded action is the inverse of an edit
 * already made, so undoing applies the newest entry and puts the action it answers with on the
 * redo list, and redoing does the reverse. While a group is open, record_do collects actions in
 * it; commit_group then records them as one step, and rollback_group applies them to take the
 * edits back.
 */
#include "morvane/engine/action/action.hpp"

#include "morvane/support/log.hpp"

#include <algorithm>
#include <utility>

namespace morvane::engine {
namespace {

namespace log = support::log;

// Makes room for one more action: at or over the limit the oldest goes.
void bound(std::vector<ActionPtr>& list, std::size_t limit) {
    // With a limit of 3, a full list drops to 2 here and the caller's push brings it back to 3.
    if (list.size() >= limit && !list.empty()) list.erase(list.begin());
}

}  // namespace

ActionResult apply_action(ActionPtr action, EditCtx& ctx) {
    // The pointer releases the action when this frame ends, whatever apply
    // answered.
    return std::move(*action).apply(ctx);
}

ActionResult CompoundAction::apply(EditCtx& ctx) && {
    std::vector<ActionPtr> inverses;
    inverses.reserve(actions.size());
    // Members are stored in the order their edits were made, so they are undone from the back.
    // Applying [a, b] runs b, then a, and collects [b', a']; the next apply runs a', then b',
    // which is the original order.
    while (!actions.empty()) {
        ActionPtr member = std::move(actions.back());
        actions.pop_back();
        ActionResult inverse = apply_action(std::move(member), ctx);
        if (!inverse) return std::unexpected(std::move(inverse.error()));
        inverses.push_back(std::move(*inverse));
    }
    return std::make_unique<CompoundAction>(std::move(inverses));
}

// A limit of 0 is raised to 1, so the latest step can still be undone.
History::History(std::size_t max_steps) : limit(std::max<std::size_t>(max_steps, 1)) {}

void History::record_do(ActionPtr action) {
    if (group) {
        group->push_back(std::move(action));
        return;
    }
    bound(undo, limit);
    undo.push_back(std::move(action));
    // Redo entries were made for the state before this new edit, so they no longer fit.
    redo.clear();
}

void History::push_undo(ActionPtr action) {
    bound(undo, limit);
    undo.push_back(std::move(action));
}

void History::push_redo(ActionPtr action) {
    bound(redo, limit);
    redo.push_back(std::move(action));
}

void History::begin_group() {
    // Beginning again while a group is open keeps the open one, so groups do not nest and the
    // first commit closes it.
    if (!group) group.emplace();
}

void History::commit_group() {
    if (!group) return;
    std::vector<ActionPtr> collected = std::move(*group);
    // The group must be closed before record_do runs, or the step would be collected into the
    // group again instead of reaching the undo list.
    group.reset();
    if (collected.empty()) return;
    if (collected.size() == 1) {
        record_do(std::move(collected.front()));
        return;
    }
    record_do(std::make_unique<CompoundAction>(std::move(collected)));
}

void History::clear() {
    undo.clear();
    redo.clear();
    group.reset();
}

bool undo_step(EditCtx& ctx) {
    History& history = ctx.history;
    if (history.undo.empty()) return false;
    ActionPtr step = std::move(history.undo.back());
    history.undo.pop_back();
    ActionResult inverse = apply_action(std::move(step), ctx);
    if (!inverse) return false;
    history.push_redo(std::move(*inverse));
    return true;
}

bool redo_step(EditCtx& ctx) {
    History& history = ctx.history;
    if (history.redo.empty()) return false;
    ActionPtr step = std::move(history.redo.back());
    history.redo.pop_back();
    ActionResult inverse = apply_action(std::move(step), ctx);
    if (!inverse) return false;
    // record_do would clear the redo steps still waiting, so push_undo is used here.
    history.push_undo(std::move(*inverse));
    return true;
}

void rollback_group(EditCtx& ctx) {
    std::vector<ActionPtr> collected;
    if (ctx.history.group) collected = std::move(*ctx.history.group);
    ctx.history.group.reset();
    while (!collected.empty()) {
        ActionPtr step = std::move(collected.back());
        collected.pop_back();
        // The inverse is checked for failure and then dropped, so a rolled-back group cannot be
        // redone.
        ActionResult inverse = apply_action(std::move(step), ctx);
        if (!inverse) {
            log::error("morvane_engine::engine", "history group rollback failed; state may be partial",
                       {log::field("error", inverse.error())});
            return;
        }
    }
}

}  // namespace morvane::engine
