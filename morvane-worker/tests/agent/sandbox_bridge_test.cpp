// The sandbox bridge against a real engine: accepted edits change the sandbox
// and become plan steps with the right outcome and an exact copy of the
// command; refusals (validator or engine) change nothing and add no step;
// check never changes anything; the group operations reach the engine's
// undo history.

#include "morvane/worker/agent/sandbox_bridge.hpp"

#include "morvane/ai/describe.hpp"
#include "morvane/ai/validate.hpp"

#include "engine_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using morvane::ai::agent::BridgeOutcome;
using morvane::ai::wire::WireCommand;
using morvane::models::ClipId;
using morvane::models::MarkerId;
using morvane::models::TrackId;
using morvane::worker::agent::AgentPlanStep;
using morvane::worker::agent::SandboxBridge;
using nlohmann::json;

namespace ai = morvane::ai;
namespace engine = morvane::engine;

// Each test builds its own bridge over the suite's shared engine and hands it `plan`. The base
// SetUp resets the engine's project first, so ids and undo entries from an earlier test's project
// play no part.
class SandboxBridgeTest : public morvane::worker::testing::EngineTest {
protected:
    // The bridge appends to this very vector, so it must outlive the bridge. GoogleTest constructs
    // a new fixture object for each test, which is why the plan starts empty without being cleared
    // in SetUp.
    std::vector<AgentPlanStep> plan;

    // Applies through the bridge and expects success.
    BridgeOutcome accept(SandboxBridge& bridge, const WireCommand& cmd) {
        // EXPECT is used because ASSERT needs a function returning void. The text after `<<` is
        // evaluated only on failure, so `error()` is not read from a successful result. After a
        // failure the caller gets `Other`, which `created_id` turns into 0.
        auto outcome = bridge.apply(cmd);
        EXPECT_TRUE(outcome.has_value()) << outcome.error();
        return outcome.value_or(BridgeOutcome{BridgeOutcome::Other{}});
    }

    // A new text track through the bridge; its sandbox id.
    std::uint64_t add_text_track(SandboxBridge& bridge) {
        // This is a real accepted edit: it adds one plan step and one undo entry, which the
        // callers' plan sizes and undo counts have to include.
        return created_id(accept(bridge, command("add_track", {{"kind", "text"}, {"name", "Titles"}})));
    }

    // Start and duration are in seconds, not frames; at the project's rate of 30 a start of 1 is
    // frame 30. Building the command applies nothing.
    static WireCommand text_clip(std::uint64_t track, double start, double duration) {
        return command("add_generated", {{"track", track},
                                         {"generator", {{"type", "text"}, {"content", "T"}}},
                                         {"start", start},
                                         {"duration", duration}});
    }

    static std::uint64_t created_id(const BridgeOutcome& outcome) {
        return std::visit(
            [](const auto& v) -> std::uint64_t {
                // The test is made at compile time for each alternative of the variant. It works
                // as a condition because `v` has a deduced type; an alternative without an `id`
                // member takes the other branch and gives 0.
                if constexpr (requires { v.id; }) {
                    return v.id;
                } else {
                    return 0;
                }
            },
            outcome.value);
    }
};

TEST_F(SandboxBridgeTest, AcceptedEditsBecomeStepsWithTheirOutcomeAndCommand) {
    SandboxBridge bridge(sandbox(), plan);

    const WireCommand add_track = command("add_track", {{"kind", "text"}, {"name", "Titles"}});
    const BridgeOutcome track = accept(bridge, add_track);
    // The kind is checked before the id is read, since `created_id` returns a bare number that
    // would look the same for a track, a clip or a marker.
    ASSERT_TRUE(std::holds_alternative<BridgeOutcome::CreatedTrack>(track.value));
    const std::uint64_t track_id = created_id(track);
    ASSERT_NE(sandbox().project().timeline.track(TrackId(track_id)), nullptr);

    const WireCommand add_text = command(
        "add_generated",
        {{"track", track_id}, {"generator", {{"type", "text"}, {"content", "Hello"}}}, {"start", 0}, {"duration", 2}});
    const BridgeOutcome clip = accept(bridge, add_text);
    ASSERT_TRUE(std::holds_alternative<BridgeOutcome::CreatedClip>(clip.value));
    const std::uint64_t clip_id = created_id(clip);
    EXPECT_EQ(sandbox().project().timeline.track_of(ClipId(clip_id)), TrackId(track_id));

    const WireCommand add_marker = command("add_marker", {{"at", 1.0}, {"name", "Drop"}});
    const BridgeOutcome marker = accept(bridge, add_marker);
    ASSERT_TRUE(std::holds_alternative<BridgeOutcome::CreatedMarker>(marker.value));
    EXPECT_NE(sandbox().project().timeline.marker(MarkerId(created_id(marker))), nullptr);

    // Kinds that create nothing: an update of a clip, of a marker, of a
    // track, of the canvas, and a removal.
    const std::vector<WireCommand> others = {
        command("move_clip", {{"clip", clip_id}, {"to_track", track_id}, {"start", 1.5}}),
        command("set_marker", {{"marker", created_id(marker)}, {"at", 2.0}}),
        command("set_track_enabled", {{"track", track_id}, {"enabled", false}}),
        command("set_canvas", {{"aspect", "1:1"}}),
        command("remove_clip", {{"clip", clip_id}}),
    };
    // The order matters: `move_clip` needs the clip in place, so `remove_clip` comes last. All
    // five commands were built beforehand with ids already known, and they take effect only here.
    for (const WireCommand& other : others) {
        EXPECT_EQ(accept(bridge, other), BridgeOutcome{BridgeOutcome::Other{}});
    }

    // Steps are expected in the order of acceptance: three that created something, then five with
    // `Other`, eight in all. A missing, extra or reordered step breaks the comparison.
    std::vector<AgentPlanStep> expected = {
        {track, add_track},
        {clip, add_text},
        {marker, add_marker},
    };
    for (const WireCommand& other : others) {
        expected.push_back({BridgeOutcome{BridgeOutcome::Other{}}, other});
    }
    EXPECT_EQ(plan, expected);
    // The edits really reached the sandbox, and the digest reads it.
    EXPECT_EQ(sandbox().project().timeline.clip(ClipId(clip_id)), nullptr);
    // Both sides read the project as it stands after the removal, so a digest kept from an earlier
    // state would differ.
    EXPECT_EQ(bridge.summary(), ai::describe::summarize(sandbox().project()));
}

TEST_F(SandboxBridgeTest, CommandsNamingCreatedObjectsAreKeptAsWritten) {
    // A later command names the sandbox id of an object an earlier step
    // created; the step keeps that sandbox id for the live replay to remap.
    SandboxBridge bridge(sandbox(), plan);
    const std::uint64_t track_id = add_text_track(bridge);
    const std::uint64_t clip_id = created_id(accept(bridge, text_clip(track_id, 0, 1)));
    const WireCommand move = command("move_clip", {{"clip", clip_id}, {"to_track", track_id}, {"start", 3}});
    accept(bridge, move);
    // The three steps are the track, the clip and the move, so index 2 below is the move. The
    // assertion also guards that indexing.
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[2].command, move);
    // Equality with `move` is followed by a look at the typed fields, which shows that the ids in
    // the step are the numbers the sandbox gave out.
    const auto* moved = std::get_if<ai::wire::MoveClip>(&plan[2].command.value);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->clip, clip_id);
    EXPECT_EQ(moved->to_track, track_id);
    const auto* placed = sandbox().project().clip(ClipId(clip_id));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->timeline.start.value, 90);  // 3 s at 30 fps
}

TEST_F(SandboxBridgeTest, RejectedCommandsReturnTheValidatorsTextAndChangeNothing) {
    SandboxBridge bridge(sandbox(), plan);
    const std::uint64_t track_id = add_text_track(bridge);
    // Clearing drops the track's step while the track stays in the sandbox, where the commands
    // below need its id. Any step found at the end must then come from a refused command.
    plan.clear();
    const std::string before = project_text();

    // The cases cover a missing clip, a missing track, a negative start, a negative marker time,
    // and a link naming the single clip id 1 in a project with no clips. The id 999999 must stay
    // above those the counters have given out.
    const std::vector<WireCommand> rejected = {
        command("remove_clip", {{"clip", 999999}}),
        command("move_clip", {{"clip", 999999}, {"to_track", track_id}, {"start", 0}}),
        command(
            "add_generated",
            {{"track", 999999}, {"generator", {{"type", "text"}, {"content", "x"}}}, {"start", 0}, {"duration", 1}}),
        command(
            "add_generated",
            {{"track", track_id}, {"generator", {{"type", "text"}, {"content", "x"}}}, {"start", -1}, {"duration", 1}}),
        command("add_marker", {{"at", -2}}),
        command("link_clips", {{"clips", json::array({1})}}),
    };
    for (const WireCommand& cmd : rejected) {
        // The expected text is computed from the same project state the bridge will see. As
        // refusals change nothing, that state holds for the whole loop, and `check` after the
        // failed `apply` must still give the same answer.
        const auto expected = ai::validate::validate(cmd, sandbox().project());
        ASSERT_FALSE(expected.has_value());
        const auto applied = bridge.apply(cmd);
        ASSERT_FALSE(applied.has_value());
        EXPECT_EQ(applied.error(), expected.error());
        const auto checked = bridge.check(cmd);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), expected.error());
    }
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(project_text(), before);
    // Only the track added above is in the history.
    EXPECT_TRUE(sandbox().undo());
    EXPECT_FALSE(sandbox().undo());
}

TEST_F(SandboxBridgeTest, AnEngineFailureReturnsItsTextAndAddsNoStep) {
    // The validator does not judge overlaps; the engine refuses a clip on a
    // place another clip already takes.
    SandboxBridge bridge(sandbox(), plan);
    const std::uint64_t track_id = add_text_track(bridge);
    accept(bridge, text_clip(track_id, 0, 2));
    const std::string before = project_text();
    const std::size_t steps = plan.size();

    // The first clip takes seconds 0 to 2, frames 0 to 60. This one would take seconds 1 to 3,
    // frames 30 to 90, so the two collide over one second.
    const WireCommand overlapping = text_clip(track_id, 1, 2);
    // Success here shows that the refusal below comes from the engine and not from validation. The
    // lowered command is then given to the engine directly, to obtain the text to compare with.
    const auto lowered = ai::validate::validate(overlapping, sandbox().project());
    ASSERT_TRUE(lowered.has_value()) << lowered.error();
    const auto applied = bridge.apply(overlapping);
    ASSERT_FALSE(applied.has_value());
    // The engine's own display text for the same edit.
    const auto direct = sandbox().apply(*lowered);
    ASSERT_FALSE(direct.has_value());
    EXPECT_EQ(applied.error(), direct.error().message());
    EXPECT_FALSE(applied.error().empty());
    EXPECT_EQ(plan.size(), steps);
    EXPECT_EQ(project_text(), before);
}

TEST_F(SandboxBridgeTest, CheckValidatesWithoutChangingSandboxOrPlan) {
    SandboxBridge bridge(sandbox(), plan);
    const std::string before = project_text();
    EXPECT_TRUE(bridge.check(command("add_track", {{"kind", "video"}, {"name", "B-roll"}})).has_value());
    EXPECT_TRUE(bridge.check(command("add_marker", {{"at", 1}})).has_value());
    EXPECT_TRUE(bridge.check(command("set_canvas", {{"aspect", "9:16"}})).has_value());
    EXPECT_TRUE(plan.empty());
    EXPECT_EQ(project_text(), before);
    // With a fresh project the history starts empty, so a false result means that none of the
    // three checks left an undo entry, even one that would not show in the project text.
    EXPECT_FALSE(sandbox().undo());
}

TEST_F(SandboxBridgeTest, EndGroupKeepsTheEditsAsOneUndoStep) {
    SandboxBridge bridge(sandbox(), plan);
    accept(bridge, command("add_marker", {{"at", 0.5}}));  // an earlier, separate step
    const std::string before = project_text();

    bridge.begin_group();
    const std::uint64_t track_id = add_text_track(bridge);
    accept(bridge, text_clip(track_id, 1, 1));
    accept(bridge, command("add_marker", {{"at", 4}}));
    bridge.end_group();
    const std::string after = project_text();
    // Without a visible change, the undo and redo comparisons below would pass even if the group
    // had done nothing.
    ASSERT_NE(after, before);
    // The marker from before the group counts too: marker, track, clip, marker. Grouping joins
    // undo entries but leaves one plan step per edit.
    EXPECT_EQ(plan.size(), 4u);

    ASSERT_TRUE(sandbox().undo());
    EXPECT_EQ(project_text(), before);
    ASSERT_TRUE(sandbox().redo());
    EXPECT_EQ(project_text(), after);
}

TEST_F(SandboxBridgeTest, RollbackGroupUndoesEveryEditOfTheGroup) {
    SandboxBridge bridge(sandbox(), plan);
    accept(bridge, command("add_marker", {{"at", 0.5}}));
    const std::string before = project_text();
    // `auto` without a reference takes a copy. A reference could follow the live project and make
    // the later comparison match itself.
    const auto project_before = sandbox().project();

    bridge.begin_group();
    const std::uint64_t track_id = add_text_track(bridge);
    const std::uint64_t clip_id = created_id(accept(bridge, text_clip(track_id, 1, 1)));
    // The move depends on the clip, and the clip on the track, all made within the group, so the
    // rollback has to take back edits that build on one another.
    accept(bridge, command("move_clip", {{"clip", clip_id}, {"to_track", track_id}, {"start", 5}}));
    bridge.rollback_group();

    EXPECT_EQ(project_text(), before);
    EXPECT_EQ(sandbox().project(), project_before);
    // The bridge leaves the plan to its owner, who drops it with the failed
    // run.
    EXPECT_EQ(plan.size(), 4u);
    // Nothing of the group reached the history: one undo takes the marker
    // added before the group, and then there is nothing left.
    ASSERT_TRUE(sandbox().undo());
    EXPECT_TRUE(sandbox().project().timeline.markers.empty());
    EXPECT_FALSE(sandbox().undo());
}

// A plain TEST, because the mapping is a free function that needs neither an engine nor a project.
TEST(BridgeOutcome, FollowsTheEngineChange) {
    using C = engine::EditChange;
    // Clips use 7, tracks 8 and markers 9, so an id passed on under the wrong kind shows up. The
    // three creating changes keep their id; the other eight become `Other`, even where the change
    // itself carries one.
    const std::vector<std::pair<C, BridgeOutcome>> table = {
        {C::Created{ClipId(7)}, BridgeOutcome{BridgeOutcome::CreatedClip{7}}},
        {C::CreatedTrack{TrackId(8)}, BridgeOutcome{BridgeOutcome::CreatedTrack{8}}},
        {C::CreatedMarker{MarkerId(9)}, BridgeOutcome{BridgeOutcome::CreatedMarker{9}}},
        {C::Updated{ClipId(7)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::Removed{ClipId(7)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::RemovedTrack{TrackId(8)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::ShiftedTrack{TrackId(8)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::UpdatedTrack{TrackId(8)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::UpdatedMarker{MarkerId(9)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::RemovedMarker{MarkerId(9)}, BridgeOutcome{BridgeOutcome::Other{}}},
        {C::UpdatedCanvas{}, BridgeOutcome{BridgeOutcome::Other{}}},
    };
    for (const auto& [change, expected] : table) {
        EXPECT_EQ(morvane::worker::agent::bridge_outcome(change), expected) << engine::debug(change);
    }
}

}  // namespace
