// The undo history: bounded lists, redo invalidation, groups, compounds,
// undo, redo and rollback, run on real edits of a project.

#include "history_support.hpp"
#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/engine/action/property.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace morvane::engine {
namespace {

using models::CanvasAspect;
using models::CanvasSettings;
using testing::EditFixture;

// The colour must equal the one edit_canvas passes, because the tests compare whole settings and
// not just the aspect.
CanvasSettings canvas(CanvasAspect aspect) { return CanvasSettings{aspect, {0, 0, 0}}; }

// Changes the canvas aspect and records the inverse, as the engine does
// after a command.
void edit_canvas(EditFixture& f, CanvasAspect aspect) {
    EditCtx ctx = f.ctx();
    ActionResult inverse = set_canvas(ctx, aspect, {0, 0, 0});
    // A fatal check leaves only this helper; the calling test carries on.
    ASSERT_TRUE(inverse);
    // set_canvas changes the project but does not record anything, so the undo step exists only
    // once its inverse is handed over here.
    f.history.record_do(std::move(*inverse));
}

// An action that only identifies itself.
ActionPtr marker_action(std::uint64_t n) { return std::make_unique<RemoveMarkerAction>(models::MarkerId(n)); }

// Reads the list from oldest to newest. The cast is to a reference, so an action of another type
// throws std::bad_cast instead of giving a wrong number.
std::vector<std::uint64_t> marker_numbers(const std::vector<ActionPtr>& list) {
    std::vector<std::uint64_t> numbers;
    for (const ActionPtr& a : list) numbers.push_back(dynamic_cast<const RemoveMarkerAction&>(*a).marker.value());
    return numbers;
}

TEST(HistoryLimitTest, EachListKeepsTheNewestActionsUpToTheLimit) {
    // The kept numbers are listed oldest first. With limit 3 and 5 recorded, 1 and 2 are dropped
    // from the front and 3, 4, 5 remain.
    struct Case {
        std::size_t limit;
        std::uint64_t recorded;
        std::vector<std::uint64_t> kept;
    };
    const std::vector<Case> cases = {
        {0, 3, {3}},  // a limit of 0 behaves as 1
        {1, 1, {1}}, {1, 2, {2}}, {1, 5, {5}}, {2, 2, {1, 2}}, {3, 5, {3, 4, 5}}, {100, 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", recorded " << c.recorded);
        History history(c.limit);
        // The limit is raised to at least 1 on construction, so the field never shows the 0 that
        // was passed in.
        EXPECT_EQ(history.limit, std::max<std::size_t>(c.limit, 1));
        for (std::uint64_t n = 1; n <= c.recorded; ++n) history.record_do(marker_action(n));
        EXPECT_EQ(marker_numbers(history.undo), c.kept);

        // A second history is needed because record_do clears redo; here push_redo and push_undo
        // fill the two lists independently, each bounded on its own.
        History redo_side(c.limit);
        for (std::uint64_t n = 1; n <= c.recorded; ++n) redo_side.push_redo(marker_action(n));
        EXPECT_EQ(marker_numbers(redo_side.redo), c.kept);
        for (std::uint64_t n = 1; n <= c.recorded; ++n) redo_side.push_undo(marker_action(n));
        EXPECT_EQ(marker_numbers(redo_side.undo), c.kept);
        EXPECT_EQ(marker_numbers(redo_side.redo), c.kept) << "push_undo leaves the redo list alone";
    }
}

TEST(HistoryLimitTest, LimitOneUndoesOnlyTheLastEdit) {
    EditFixture f(1);
    edit_canvas(f, CanvasAspect::Ratio16x9);
    edit_canvas(f, CanvasAspect::Ratio1x1);
    // The second edit pushed out the inverse of the first, which is why the undo below stops at
    // 16x9 and cannot reach the default canvas.
    ASSERT_EQ(f.history.undo.size(), 1u);

    EditCtx ctx = f.ctx();
    EXPECT_TRUE(undo_step(ctx));
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio16x9));
    // An empty undo list answers false and leaves the redo entry from the previous undo in place,
    // which the next line uses.
    EXPECT_FALSE(undo_step(ctx));
    EXPECT_TRUE(redo_step(ctx));
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio1x1));
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_TRUE(f.history.redo.empty());
}

// Traced as undo/redo sizes: three edits give 3/0, two undos 1/2, one redo 2/1, and the new edit
// 3/0.
TEST(HistoryTest, UndoAndRedoWalkTheStepsAndANewEditClearsRedo) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    edit_canvas(f, CanvasAspect::Ratio9x16);
    edit_canvas(f, CanvasAspect::Ratio4x5);
    EditCtx ctx = f.ctx();

    EXPECT_TRUE(undo_step(ctx));
    EXPECT_TRUE(undo_step(ctx));
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio16x9));
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_EQ(f.history.redo.size(), 2u);

    EXPECT_TRUE(redo_step(ctx));
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio9x16));
    EXPECT_EQ(f.history.redo.size(), 1u);

    // The context made earlier stays usable after this edit, because it refers to the fixture's
    // project and history and does not hold copies.
    edit_canvas(f, CanvasAspect::Ratio21x9);
    EXPECT_TRUE(f.history.redo.empty());
    EXPECT_FALSE(redo_step(ctx));
    EXPECT_EQ(f.history.undo.size(), 3u);
}

TEST(HistoryTest, UndoWithNothingToUndoChangesNothing) {
    EditFixture f;
    EditCtx ctx = f.ctx();
    // A copy by value, so the comparison at the end covers the whole project.
    models::Project before = f.project;
    EXPECT_FALSE(undo_step(ctx));
    EXPECT_FALSE(redo_step(ctx));
    EXPECT_EQ(f.project, before);
}

// The failing step lies on top of a good one. It must leave the undo list, or it would block every
// older step, and must not reach redo, since it changed nothing that could be redone.
TEST(HistoryTest, AFailingStepIsDroppedFromBothLists) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    // A step that names a marker the project does not have.
    f.history.record_do(marker_action(999999));
    EditCtx ctx = f.ctx();
    // False therefore means either that nothing was left or that the step failed.
    EXPECT_FALSE(undo_step(ctx));
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_TRUE(f.history.redo.empty());
    EXPECT_TRUE(undo_step(ctx)) << "the older step is still there";
    // The fixture's project starts with default canvas settings, so undoing its only edit leads
    // back to them.
    EXPECT_EQ(f.project.timeline.canvas, CanvasSettings{});
}

TEST(HistoryGroupTest, RecordingIntoAGroupKeepsRedoUntilTheGroupCommits) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    EditCtx ctx = f.ctx();
    ASSERT_TRUE(undo_step(ctx));
    // One redo entry has to exist beforehand, otherwise the checks that it survives the open group
    // would prove nothing.
    ASSERT_EQ(f.history.redo.size(), 1u);

    f.history.begin_group();
    edit_canvas(f, CanvasAspect::Ratio1x1);
    edit_canvas(f, CanvasAspect::Ratio4x5);
    // While a group is open, record_do appends to the group and touches neither list.
    EXPECT_EQ(f.history.redo.size(), 1u);
    EXPECT_TRUE(f.history.undo.empty());
    ASSERT_TRUE(f.history.group);
    EXPECT_EQ(f.history.group->size(), 2u);

    f.history.commit_group();
    EXPECT_FALSE(f.history.group);
    // The commit counts as the new edit, so redo is dropped here and not at the first recording.
    EXPECT_TRUE(f.history.redo.empty());
    EXPECT_EQ(f.history.undo.size(), 1u);
}

TEST(HistoryGroupTest, AnEmptyGroupRecordsNothingAndKeepsRedo) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    EditCtx ctx = f.ctx();
    ASSERT_TRUE(undo_step(ctx));

    f.history.begin_group();
    // A group that recorded nothing is closed without counting as an edit, so a gesture that
    // changed nothing does not cost the user the redo list.
    f.history.commit_group();
    EXPECT_FALSE(f.history.group);
    EXPECT_TRUE(f.history.undo.empty());
    EXPECT_EQ(f.history.redo.size(), 1u);

    // Committing with no group open is harmless too.
    f.history.commit_group();
    EXPECT_EQ(f.history.redo.size(), 1u);
}

TEST(HistoryGroupTest, AGroupOfOneIsStoredAsThatActionItself) {
    History history(10);
    history.begin_group();
    ActionPtr only = marker_action(1);
    // The address is noted before ownership moves into the history. Finding the same address
    // afterwards shows that the action was stored directly and not wrapped in a compound.
    const EditAction* raw = only.get();
    history.record_do(std::move(only));
    history.commit_group();
    ASSERT_EQ(history.undo.size(), 1u);
    EXPECT_EQ(history.undo.front().get(), raw);
}

TEST(HistoryGroupTest, SeveralInversesBecomeOneCompoundInRecordingOrder) {
    History history(10);
    history.begin_group();
    history.record_do(marker_action(1));
    history.begin_group();  // joins the open group
    history.record_do(marker_action(2));
    history.record_do(marker_action(3));
    // One commit closes the group although begin_group ran twice: groups do not nest or count
    // their openings.
    history.commit_group();
    ASSERT_EQ(history.undo.size(), 1u);
    const auto* compound = dynamic_cast<const CompoundAction*>(history.undo.front().get());
    ASSERT_NE(compound, nullptr);
    // The list keeps recording order; undoing newest first comes from the compound, which applies
    // its members from last to first.
    EXPECT_EQ(marker_numbers(compound->actions), (std::vector<std::uint64_t>{1, 2, 3}));
}

// With a limit of 1, three separate edits would leave only the last one undoable. Grouped, they
// take a single place and one undo returns to the start.
TEST(HistoryGroupTest, ACommittedGroupCountsAsOneStepAgainstTheLimit) {
    EditFixture f(1);
    models::Project start = f.project;
    f.history.begin_group();
    edit_canvas(f, CanvasAspect::Ratio16x9);
    edit_canvas(f, CanvasAspect::Ratio9x16);
    edit_canvas(f, CanvasAspect::Ratio21x9);
    f.history.commit_group();
    models::Project end = f.project;

    EditCtx ctx = f.ctx();
    ASSERT_TRUE(undo_step(ctx));
    EXPECT_EQ(f.project, start);
    // Redo works because applying the compound answers another compound holding the inverses; the
    // second undo checks that this one can be inverted in turn.
    ASSERT_TRUE(redo_step(ctx));
    EXPECT_EQ(f.project, end);
    ASSERT_TRUE(undo_step(ctx));
    EXPECT_EQ(f.project, start);
}

TEST(HistoryGroupTest, RollbackUndoesTheGroupAndRecordsNothing) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    models::Project before = f.project;

    f.history.begin_group();
    edit_canvas(f, CanvasAspect::Ratio1x1);
    EditCtx ctx = f.ctx();
    auto added = add_marker(ctx, testing::ticks(12), "beat", std::nullopt);
    ASSERT_TRUE(added);
    f.history.record_do(std::move(added->inverse));
    // The track is added while the arguments are evaluated, before the flags are set, and it gets
    // no history entry. Only the muting can be rolled back.
    ActionResult flags = set_track_flags(ctx, f.add_track(models::TrackKind::Video, "V1"), TrackFlags{.muted = true});
    ASSERT_TRUE(flags);
    f.history.record_do(std::move(*flags));

    // Undoes the flags, then the marker, then the canvas, the reverse of their recording.
    rollback_group(ctx);
    EXPECT_FALSE(f.history.group);
    // This is the 16x9 edit from before the group, which a rollback must leave alone.
    EXPECT_EQ(f.history.undo.size(), 1u);
    EXPECT_TRUE(f.history.redo.empty());
    // The track was added outside the history, so only it remains.
    ASSERT_EQ(f.project.timeline.tracks.size(), 1u);
    EXPECT_FALSE(f.project.timeline.tracks.begin()->second.muted);
    EXPECT_TRUE(f.project.timeline.markers.empty());
    // Only the canvas is compared with the earlier copy, since the added track makes the projects
    // as a whole differ.
    EXPECT_EQ(f.project.timeline.canvas, before.timeline.canvas);

    // Without an open group a rollback does nothing.
    rollback_group(ctx);
    EXPECT_EQ(f.history.undo.size(), 1u);
}

TEST(HistoryGroupTest, RollbackStopsAtTheFirstFailingInverse) {
    EditFixture f;
    f.history.begin_group();
    edit_canvas(f, CanvasAspect::Ratio16x9);     // recorded first: undone last
    f.history.record_do(marker_action(999999));  // fails
    edit_canvas(f, CanvasAspect::Ratio1x1);      // recorded last: undone first

    EditCtx ctx = f.ctx();
    // The 1x1 edit is undone first, giving 16x9; then the unknown marker fails and the inverse of
    // the 16x9 edit is never run. The group is discarded all the same.
    rollback_group(ctx);
    EXPECT_FALSE(f.history.group);
    EXPECT_TRUE(f.history.undo.empty());
    // The newest inverse ran, the failing one stopped the rest.
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio16x9));
}

TEST(HistoryTest, ClearDropsBothListsAndTheGroup) {
    EditFixture f;
    edit_canvas(f, CanvasAspect::Ratio16x9);
    edit_canvas(f, CanvasAspect::Ratio1x1);
    EditCtx ctx = f.ctx();
    ASSERT_TRUE(undo_step(ctx));
    f.history.begin_group();
    edit_canvas(f, CanvasAspect::Ratio4x5);
    // At this point undo, redo and the open group hold one action each, so each of the checks
    // below sees something removed.
    f.history.clear();
    EXPECT_TRUE(f.history.undo.empty());
    EXPECT_TRUE(f.history.redo.empty());
    EXPECT_FALSE(f.history.group);
}

TEST(CompoundActionTest, AppliesFromLastToFirstAndAnswersTheInversesInThatOrder) {
    EditFixture f;
    std::vector<ActionPtr> members;
    members.push_back(std::make_unique<RestoreCanvasAction>(canvas(CanvasAspect::Ratio16x9)));  // A
    members.push_back(std::make_unique<RestoreCanvasAction>(canvas(CanvasAspect::Ratio9x16)));  // B
    members.push_back(std::make_unique<RestoreCanvasAction>(canvas(CanvasAspect::Ratio1x1)));   // C

    EditCtx ctx = f.ctx();
    // The compound is consumed, and the result carries a new compound that undoes it.
    ActionResult inverse = apply_action(std::make_unique<CompoundAction>(std::move(members)), ctx);
    ASSERT_TRUE(inverse);
    // C, then B, then A: A's value is the last written.
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio16x9));

    const auto* compound = dynamic_cast<const CompoundAction*>(inverse->get());
    ASSERT_NE(compound, nullptr);
    ASSERT_EQ(compound->actions.size(), 3u);
    // C' holds what C replaced (the default), B' what B replaced (C's), A' B's.
    auto held = [&](std::size_t i) { return dynamic_cast<const RestoreCanvasAction&>(*compound->actions[i]).canvas; };
    EXPECT_EQ(held(0), CanvasSettings{});
    EXPECT_EQ(held(1), canvas(CanvasAspect::Ratio1x1));
    EXPECT_EQ(held(2), canvas(CanvasAspect::Ratio9x16));

    // Applying the inverse compound undoes all three.
    ActionResult again = apply_action(std::move(*inverse), ctx);
    // The inverse list is C', B', A' and is again applied from the end, so C' writes last and
    // brings back the default canvas.
    ASSERT_TRUE(again);
    EXPECT_EQ(f.project.timeline.canvas, CanvasSettings{});
}

TEST(CompoundActionTest, StopsAtTheFirstFailingMemberAndKeepsWhatWasApplied) {
    EditFixture f;
    std::vector<ActionPtr> members;
    members.push_back(std::make_unique<RestoreCanvasAction>(canvas(CanvasAspect::Ratio16x9)));  // A: not reached
    members.push_back(marker_action(424242));                                                   // B: fails
    members.push_back(std::make_unique<RestoreCanvasAction>(canvas(CanvasAspect::Ratio1x1)));   // C: applied

    EditCtx ctx = f.ctx();
    ActionResult result = apply_action(std::make_unique<CompoundAction>(std::move(members)), ctx);
    // A failure carries an error in place of an inverse, although C has already changed the
    // project.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "unknown marker: MarkerId#424242");
    // C's 1x1 remains: the compound does not take back members applied before the failure, and A's
    // 16x9 was never reached.
    EXPECT_EQ(f.project.timeline.canvas, canvas(CanvasAspect::Ratio1x1));
}

}  // namespace
}  // namespace morvane::engine
