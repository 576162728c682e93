// Replaying an agent's plan on the live engine, whose ids differ from the
// sandbox's.

#include "morvane/worker/plan_replay.hpp"
#include "fixture.hpp"

#include <array>

namespace morvane::worker::testing {
namespace {

using Outcome = ai::agent::BridgeOutcome;
using agent::AgentPlanStep;

// Supplies a recorded plan whose later commands refer to things its earlier steps created.
class PlanTest : public WorkerTest {
protected:
    // Sandbox ids far from anything the live engine hands out.
    static constexpr std::uint64_t kSandboxTrack = 900001;
    static constexpr std::uint64_t kSandboxClip = 900002;

    // Each step pairs what the sandbox reported with the command that was run. The first two
    // outcomes give the sandbox ids of a track and a clip, and the later commands use those ids,
    // so a replay has to swap in the live ones as it goes.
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

    // The command that moves the clip can only succeed if both ids were replaced, since neither
    // exists in the live project.
    ASSERT_TRUE(agent_apply_and_publish(engine(), track_clip_move(), ctx_->sinks).has_value());
    ASSERT_EQ(project().timeline.tracks.size(), 1u);
    const models::Track& track = project().timeline.tracks.begin()->second;
    EXPECT_NE(track.id.value(), kSandboxTrack);
    ASSERT_EQ(track.clips.size(), 1u);
    const models::Clip& clip = track.clips.begin()->second;
    EXPECT_NE(clip.id.value(), kSandboxClip);
    EXPECT_EQ(clip.timeline.start.value, 48);  // moved to 2 s at 24/1
    // Three commands were run, yet one undo must take all of them back.
    EXPECT_EQ(undo_depth(engine()), depth + 1);
    // Published after each step and once at the end.
    EXPECT_EQ(sink_->projections().size(), 4u);

    serve_all({msg::Undo{}});
    EXPECT_EQ(project_text(project()), before);
}

TEST_F(PlanTest, AFailingStepRollsBackAndNamesIt) {
    auto plan = track_clip_move();
    // No live clip has this id. The track and the clip of the first two steps are already made
    // when this step fails, so there is something to roll back.
    plan[2].command = command("remove_clip", {{"clip", 123456789}});
    const std::string before = project_text(project());
    const std::size_t depth = undo_depth(engine());

    const auto result = agent_apply_and_publish(engine(), plan, ctx_->sinks);
    ASSERT_FALSE(result.has_value());
    // Steps are counted from 1 in the message, followed by the length of the plan.
    EXPECT_TRUE(result.error().starts_with("step 3/3: ")) << result.error();
    EXPECT_EQ(project_text(project()), before);
    EXPECT_EQ(undo_depth(engine()), depth);
    // The steps that worked were published as they ran, so the restored project has to be
    // published after them.
    EXPECT_EQ(project_text(sink_->projections().back().project), before);
}

// An empty plan counts as a success, but must not leave an undo entry that would do nothing.
TEST_F(PlanTest, AnEmptyPlanAddsNoUndoStep) {
    const std::size_t depth = undo_depth(engine());
    EXPECT_TRUE(agent_apply_and_publish(engine(), {}, ctx_->sinks).has_value());
    EXPECT_EQ(undo_depth(engine()), depth);
}

TEST_F(PlanTest, TheLoopAnswersOnTheReplyChannel) {
    auto [reply, answer] = support::reply<PlanResult>();
    serve_all({msg::AgentApplyPlan{std::move(reply), track_clip_move()}});
    // Does not wait: serve_all has handled the message by now, so the answer must already be
    // there.
    const auto result = answer.try_recv();
    ASSERT_TRUE(result.has_value());
    // The outer value says that an answer arrived, the inner one that the plan was applied.
    EXPECT_TRUE(result->has_value());
}

// The preview follows a replay as it follows an undo: the frame at the tick
// last shown is rendered again, for the revision the last projection
// carries, also after a plan that was rolled back.
TEST_F(PlanTest, TheLoopRendersTheReplayedProjectAtTheTickLastShown) {
    const auto track = add_track(models::TrackKind::Sticker);
    // The solid covers ticks 0 to 50, so it is what the frame at tick 10 shows.
    const auto clip = add_generated(track, solid(255, 0, 0), 0, 50);
    const auto centre = [](const compositor::RgbaFrame& frame) {
        // Finds the middle pixel at four bytes a pixel. In a frame 4 wide and 2 high that is (1 *
        // 4 + 2) * 4 = 24.
        const std::size_t at = (static_cast<std::size_t>(frame.height / 2) * frame.width + frame.width / 2) * 4;
        return std::array<std::uint8_t, 3>{frame.data[at], frame.data[at + 1], frame.data[at + 2]};
    };
    // Uses the live clip's own id, and the outcome names nothing created, so there is no id to
    // replace in this plan.
    const auto paint = [&](int r, int g, int b) {
        return AgentPlanStep{Outcome{Outcome::Other{}},
                             command("set_generator", {{"clip", clip.value()},
                                                       {"generator", {{"type", "solid"}, {"rgba", {r, g, b, 255}}}}})};
    };
    const auto gone = AgentPlanStep{Outcome{Outcome::Other{}}, command("remove_clip", {{"clip", 123456789}})};

    const struct {
        const char* name;
        std::vector<AgentPlanStep> plan;
        bool applied;
        std::array<std::uint8_t, 3> shown;
    } cases[] = {
        {"applied", {paint(0, 0, 255)}, true, {0, 0, 255}},
        // Its first step painted the clip green for a moment.
        {"rolled back", {paint(0, 255, 0), gone}, false, {0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sets the tick last shown, which the replay must then use without being asked for a
        // frame.
        serve_all({msg::RenderFrame{10}});
        const std::size_t frames = sink_->frames().size();

        auto [reply, answer] = support::reply<PlanResult>();
        serve_all({msg::AgentApplyPlan{std::move(reply), c.plan}});
        const auto result = answer.try_recv();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->has_value(), c.applied);

        // One new frame for the whole plan, however many steps it has and whether or not it was
        // rolled back.
        ASSERT_EQ(sink_->frames().size(), frames + 1);
        EXPECT_EQ(centre(sink_->frames().back()), c.shown);
        // The stamp pairs the tick with the history revision of the latest projection, so a frame
        // of an earlier state would not match.
        EXPECT_EQ(sink_->stamps().back(), (FrameStamp{10, sink_->projections().back().flags.history_revision}));
    }
}

}  // namespace
}  // namespace morvane::worker::testing
