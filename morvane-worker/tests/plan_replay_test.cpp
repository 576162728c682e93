// Replaying an agent's plan on the live engine, whose ids differ from the
// sandbox's.

#include "morvane/worker/plan_replay.hpp"
#include "fixture.hpp"

namespace morvane::worker::testing {
namespace {

using Outcome = ai::agent::BridgeOutcome;
using agent::AgentPlanStep;

class PlanTest : public WorkerTest {
protected:
    // Sandbox ids far from anything the live engine hands out.
    static constexpr std::uint64_t kSandboxTrack = 900001;
    static constexpr std::uint64_t kSandboxClip = 900002;

    static std::vector<AgentPlanStep> track_clip_move() {
        return {
            {Outcome{Outcome::CreatedTrack{kSandboxTrack}}, command("add_track", {{"kind", "text"}, {"name", "T"}})},
            {Outcome{Outcome::CreatedClip{kSandboxClip}},
             command("add_generated", {{"track", kSandboxTrack},
                                       {"generator", {{"type", "text"}, {"content", "Hi"}}},
                                       {"start", 0},
                                       {"duration", 1}})},
            {Outcome{Outcome::Other{}},
             command("move_clip", {{"clip", kSandboxClip}, {"to_track", kSandboxTrack}, {"start", 2}})},
        };
    }
};

TEST_F(PlanTest, RemapsSandboxIdsAndIsOneUndoStep) {
    const std::string before = project_text(project());
    const std::size_t depth = undo_depth(engine());

    ASSERT_TRUE(agent_apply_and_publish(engine(), track_clip_move(), ctx_->sinks).has_value());
    ASSERT_EQ(project().timeline.tracks.size(), 1u);
    const models::Track& track = project().timeline.tracks.begin()->second;
    EXPECT_NE(track.id.value(), kSandboxTrack);
    ASSERT_EQ(track.clips.size(), 1u);
    const models::Clip& clip = track.clips.begin()->second;
    EXPECT_NE(clip.id.value(), kSandboxClip);
    EXPECT_EQ(clip.timeline.start.value, 48);  // moved to 2 s at 24/1
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    // Published after each step and once at the end.
    EXPECT_EQ(sink_->projections().size(), 4u);

    serve_all({msg::Undo{}});
    EXPECT_EQ(project_text(project()), before);
}

TEST_F(PlanTest, AFailingStepRollsBackAndNamesIt) {
    auto plan = track_clip_move();
    plan[2].command = command("remove_clip", {{"clip", 123456789}});
    const std::string before = project_text(project());
    const std::size_t depth = undo_depth(engine());

    const auto result = agent_apply_and_publish(engine(), plan, ctx_->sinks);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("step 3/3: ")) << result.error();
    EXPECT_EQ(project_text(project()), before);
    EXPECT_EQ(undo_depth(engine()), depth);
    EXPECT_EQ(project_text(sink_->projections().back().project), before);
}

TEST_F(PlanTest, AnEmptyPlanAddsNoUndoStep) {
    const std::size_t depth = undo_depth(engine());
    EXPECT_TRUE(agent_apply_and_publish(engine(), {}, ctx_->sinks).has_value());
    EXPECT_EQ(undo_depth(engine()), depth);
}

TEST_F(PlanTest, TheLoopAnswersOnTheReplyChannel) {
    auto [reply, answer] = support::reply<PlanResult>();
    serve_all({msg::AgentApplyPlan{std::move(reply), track_clip_move()}});
    const auto result = answer.try_recv();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->has_value());
    // No re-render follows a replay.
    EXPECT_TRUE(sink_->frames().empty());
}

}  // namespace
}  // namespace morvane::worker::testing
