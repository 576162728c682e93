// One prompt from end to end: the prompt loop with the real chat provider,
// a loopback server streaming the model's tool calls in fragments, and the
// sandbox bridge over a real engine. The edits land in the engine as one
// undo step, a rejected call goes back to the model and the loop goes on,
// and the plan holds exactly the accepted edits.

#include "morvane/worker/agent/sandbox_bridge.hpp"

#include "morvane/ai/agent/prompt_loop.hpp"
#include "morvane/ai/providers/openai_compat.hpp"
#include "morvane/ai/validate.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/models/generator.hpp"

#include "chat_stream.hpp"
#include "engine_fixture.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

using morvane::ai::agent::AgentEvent;
using morvane::ai::agent::BridgeOutcome;
using morvane::ai::agent::PromptOptions;
using morvane::ai::agent::PromptOutcome;
using morvane::ai::agent::PromptStatus;
using morvane::ai::testing::Exchange;
using morvane::ai::testing::LoopbackServer;
using morvane::ai::testing::Piece;
using morvane::models::ClipId;
using morvane::models::TrackId;
using morvane::worker::agent::AgentPlanStep;
using morvane::worker::agent::SandboxBridge;
using nlohmann::json;

namespace ai = morvane::ai;
namespace commands = morvane::commands;
namespace models = morvane::models;

using morvane::worker::testing::chat::append;
using morvane::worker::testing::chat::data;
using morvane::worker::testing::chat::stream;
using morvane::worker::testing::chat::streamed_call;

class PromptEndToEndTest : public morvane::worker::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
    }
};

TEST_F(PromptEndToEndTest, StreamedToolCallsBecomeOneUndoStepAndThePlan) {
    // The user's own work before the prompt: a text track with a title, made
    // as ordinary undo steps.
    auto& engine = sandbox();
    const auto user_track = engine.apply(commands::EditCommand::AddTrack{models::TrackKind::Text, "Intro", {}});
    ASSERT_TRUE(user_track.has_value()) << user_track.error().message();
    const auto* user_track_change = user_track->get_if<morvane::engine::ApplyOutcome::Edited>();
    ASSERT_NE(user_track_change, nullptr);
    const auto* user_track_id = user_track_change->change.get_if<morvane::engine::EditChange::CreatedTrack>();
    ASSERT_NE(user_track_id, nullptr);
    const models::Rational rate{30, 1};
    const auto user_clip = engine.apply(commands::EditCommand::AddGenerated{
        user_track_id->id, models::Generator{models::Generator::Text{"Intro", {}}},
        models::TimeRange{models::RationalTime{0, rate}, models::RationalTime{60, rate}}});
    ASSERT_TRUE(user_clip.has_value()) << user_clip.error().message();

    const std::string before_text = project_text();
    const models::Project before = engine.project();

    // Ids are drawn from process-wide counters, so the ids the engine will
    // give the new track and clip follow from drawing one of each now.
    const std::uint64_t track_id = TrackId::next().value() + 1;
    const std::uint64_t clip_id = ClipId::next().value() + 1;

    const json add_track_args = {{"kind", "text"}, {"name", "Titles"}};
    const json add_text_args = {
        {"track", track_id}, {"generator", {{"type", "text"}, {"content", "Hello"}}}, {"start", 0}, {"duration", 2}};
    // Validation refuses it: a clip cannot move onto a track that does not
    // exist.
    const json bad_move_args = {{"clip", clip_id}, {"to_track", 999999}, {"start", 1}};
    const json move_args = {{"clip", clip_id}, {"to_track", track_id}, {"start", 1.5}};

    std::vector<std::string> turn1{data(json{{"content", "Adding a title."}})};
    append(turn1, streamed_call(0, "c1", "add_track", add_track_args, 9));
    append(turn1, streamed_call(1, "c2", "add_generated", add_text_args, 20));
    turn1.push_back(data(json::object(), "tool_calls"));
    std::vector<std::string> turn2;
    append(turn2, streamed_call(0, "c3", "move_clip", bad_move_args, 5));
    turn2.push_back(data(json::object(), "tool_calls"));
    std::vector<std::string> turn3;
    append(turn3, streamed_call(0, "c4", "move_clip", move_args, 12));
    turn3.push_back(data(json::object(), "tool_calls"));
    const std::vector<std::string> turn4{data(json{{"content", "Added the title at 1.5 s."}}),
                                         data(json::object(), "stop")};
    LoopbackServer server({stream(turn1), stream(turn2), stream(turn3), stream(turn4)});

    ai::providers::openai_compat::OpenAiCompatProvider chat(server.url(), "test-model", std::nullopt);
    std::vector<AgentPlanStep> plan;
    SandboxBridge bridge(engine, plan);
    const std::atomic<bool> cancel{false};
    std::vector<AgentEvent> events;
    const PromptOutcome outcome =
        ai::agent::run_prompt(chat, bridge, ai::describe::EditorContext{}, {}, "put a title in", PromptOptions{},
                              cancel, [&](AgentEvent e) { events.push_back(std::move(e)); });

    ASSERT_EQ(outcome.status, PromptStatus{PromptStatus::Applied{}})
        << std::get<PromptStatus::Failed>(outcome.status.value).message;
    EXPECT_EQ(outcome.answer, "Added the title at 1.5 s.");

    // The plan: exactly the accepted edits, in order, with the sandbox ids
    // the engine reported and the commands as the model wrote them.
    auto wire = [&](const char* tool, const json& args) { return command(tool, args); };
    const std::vector<AgentPlanStep> expected_plan = {
        {BridgeOutcome{BridgeOutcome::CreatedTrack{track_id}}, wire("add_track", add_track_args)},
        {BridgeOutcome{BridgeOutcome::CreatedClip{clip_id}}, wire("add_generated", add_text_args)},
        {BridgeOutcome{BridgeOutcome::Other{}}, wire("move_clip", move_args)},
    };
    EXPECT_EQ(plan, expected_plan);
    ASSERT_EQ(outcome.actions.size(), 3u);
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(outcome.actions[i].command, plan[i].command);
    }
    std::size_t action_events = 0;
    for (const AgentEvent& e : events) {
        action_events += std::holds_alternative<AgentEvent::Action>(e.value) ? 1 : 0;
    }
    EXPECT_EQ(action_events, 3u);

    // The engine holds the edits.
    const models::Clip* title = engine.project().clip(ClipId(clip_id));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(engine.project().timeline.track_of(ClipId(clip_id)), TrackId(track_id));
    EXPECT_EQ(title->timeline.start.value, 45);     // 1.5 s at 30 fps
    EXPECT_EQ(title->timeline.duration.value, 60);  // 2 s
    const models::Generator* generator = title->content.as_generated();
    ASSERT_NE(generator, nullptr);
    const auto* text = std::get_if<models::Generator::Text>(&generator->value);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->content, "Hello");

    // The model read every result, the refusal included, and went on.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    const json third = json::parse(requests[2].body)["messages"];
    ASSERT_GE(third.size(), 2u);
    const json& refusal = third[third.size() - 1];
    EXPECT_EQ(refusal["role"], "tool");
    EXPECT_EQ(refusal["tool_call_id"], "c3");
    {
        // The validator's own text; the refusal depends only on the missing
        // target track, which is missing now as it was then.
        const auto rejection = ai::validate::validate(wire("move_clip", bad_move_args), engine.project());
        ASSERT_FALSE(rejection.has_value());
        EXPECT_EQ(refusal["content"], "rejected: " + rejection.error());
    }
    const json fourth = json::parse(requests[3].body)["messages"];
    const json& moved = fourth[fourth.size() - 1];
    EXPECT_EQ(moved["tool_call_id"], "c4");
    EXPECT_TRUE(moved["content"].get<std::string>().starts_with("ok: ")) << moved["content"];
    const json second = json::parse(requests[1].body)["messages"];
    ASSERT_GE(second.size(), 2u);
    EXPECT_TRUE(second[second.size() - 2]["content"].get<std::string>().starts_with("ok: "));
    EXPECT_TRUE(second[second.size() - 1]["content"].get<std::string>().starts_with("ok: "));

    // One undo takes the whole prompt back, and only the prompt.
    const std::string after_text = project_text();
    ASSERT_TRUE(engine.undo());
    EXPECT_EQ(project_text(), before_text);
    EXPECT_EQ(engine.project(), before);
    ASSERT_TRUE(engine.redo());
    EXPECT_EQ(project_text(), after_text);
}

TEST_F(PromptEndToEndTest, AFailedPromptLeavesTheSandboxAsItWas) {
    // The model's stream breaks off after an accepted edit: the prompt fails
    // and the group is rolled back, so the sandbox matches the dropped plan.
    auto& engine = sandbox();
    const std::string before_text = project_text();

    std::vector<std::string> turn1;
    append(turn1, streamed_call(0, "c1", "add_marker", json{{"at", 1}, {"name", "Beat"}}, 4));
    turn1.push_back(data(json::object(), "tool_calls"));
    // The second reply is no event stream at all.
    LoopbackServer server({
        stream(turn1),
        Exchange{{Piece{ai::testing::http_response(500, "Internal Server Error", "text/plain", "overloaded"), 0}},
                 false},
    });
    ai::providers::openai_compat::OpenAiCompatProvider chat(server.url(), "test-model", std::nullopt);
    std::vector<AgentPlanStep> plan;
    SandboxBridge bridge(engine, plan);
    const std::atomic<bool> cancel{false};
    const PromptOutcome outcome = ai::agent::run_prompt(chat, bridge, ai::describe::EditorContext{}, {}, "mark it",
                                                        PromptOptions{}, cancel, [](AgentEvent) {});

    ASSERT_TRUE(std::holds_alternative<PromptStatus::Failed>(outcome.status.value));
    EXPECT_EQ(plan.size(), 1u);
    EXPECT_EQ(project_text(), before_text);
    EXPECT_FALSE(engine.undo());
}

}  // namespace
