// The prompt loop against a scripted chat provider and a bridge that records
// every call: the messages and tools sent, the tool results, the limits, the
// undo group (kept, or rolled back exactly once) and the returned history.

#include "morvane/ai/agent/prompt_loop.hpp"

#include "morvane/ai/agent/texts.hpp"
#include "morvane/ai/providers/openai_compat.hpp"
#include "morvane/ai/wire/catalogue.hpp"

#include "loopback_server.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace morvane::ai;
using agent::AgentEvent;
using agent::BridgeOutcome;
using agent::PromptOptions;
using agent::PromptOutcome;
using agent::PromptStatus;
using nlohmann::json;
using provider::ChatReply;
using provider::FinishReason;
using provider::Message;
using provider::ProviderError;
using provider::ToolCall;

// One scripted turn: the fragments streamed, then the reply or an error.
struct Turn {
    // The fragments and the reply are independent: nothing checks that the fragments join up to
    // the reply's content. A test that wants both text events and a matching answer has to spell
    // out both, as "Work" and "ing" with "Working" do.
    std::vector<std::string> fragments;
    std::expected<ChatReply, ProviderError> result;
};

// Builds a turn without fragments, so it causes no TextDelta event. A reply with calls and the
// default finish becomes ToolCalls; any other finish is left alone, which lets a test combine
// calls with Length.
Turn reply(std::string content, std::vector<ToolCall> calls = {}, FinishReason finish = FinishReason::Stop) {
    if (!calls.empty() && finish == FinishReason::Stop) {
        finish = FinishReason::ToolCalls;
    }
    return Turn{{}, ChatReply{std::move(content), std::move(calls), finish}};
}

Turn error(ProviderError e) { return Turn{{}, std::unexpected(std::move(e))}; }

// The default is an empty object rather than a JSON null, so a call made without arguments still
// carries a well-formed argument value.
ToolCall call(std::string id, std::string name, json arguments = json::object()) {
    return ToolCall{std::move(id), std::move(name), std::move(arguments)};
}

// The standard harmless edit of these tests: RecordingBridge accepts it and creates no id for it,
// and with the default track the loop answers "ok: hid track 3".
ToolCall hide_track(std::string id, std::uint64_t track = 3) {
    return call(std::move(id), "set_track_enabled", {{"track", track}, {"enabled", false}});
}

// Plays the turns back in order, one per chat call, and keeps what the loop passed in. The tests
// inspect those records after the run, so the provider must outlive it.
class ScriptedProvider : public provider::ChatProvider {
public:
    explicit ScriptedProvider(std::vector<Turn> turns) : turns_(turns.begin(), turns.end()) {}

    std::expected<ChatReply, ProviderError> chat(const provider::ChatRequest& request, const std::atomic<bool>& cancel,
                                                 const provider::DeltaSink& on_delta) override {
        // Stored as a copy. The message list grows and is trimmed between turns, and each entry
        // has to show what was sent at that turn.
        requests.push_back(request);
        // The address is kept, not the value, so a test can prove that the loop hands on the
        // caller's own flag instead of a copy that would miss a later cancel.
        cancel_flags.push_back(&cancel);
        // Calling front() on an empty deque is undefined, so an overrun is recorded as a test
        // failure and answered with an error. The error also gives the loop a reason to stop
        // instead of asking again.
        if (turns_.empty()) {
            ADD_FAILURE() << "chat called more often than scripted";
            return std::unexpected(ProviderError{ProviderError::BadResponse{"script exhausted"}});
        }
        Turn turn = std::move(turns_.front());
        turns_.pop_front();
        // The fragments go out before the result is returned, as with a real stream, so the text
        // events of a turn come before the events of its tool calls.
        for (const std::string& fragment : turn.fragments) {
            on_delta(fragment);
        }
        return std::move(turn.result);
    }

    std::vector<provider::ChatRequest> requests;
    std::vector<const std::atomic<bool>*> cancel_flags;

private:
    std::deque<Turn> turns_;
};

// Accepts every command except the removal of clip 999; creating commands
// report fresh ids. Each summary carries a serial number in its name, so a
// test can tell which summary went where.
class RecordingBridge : public agent::EngineBridge {
public:
    // The serial is raised before use, so the first summary is "v1". In the runs below that one
    // goes into the system prompt, and the first describe_project answer is "v2".
    describe::ProjectSummary summary() override {
        calls.push_back("summary");
        describe::ProjectSummary s;
        s.name = "v" + std::to_string(++summaries_);
        s.frame_rate_fps = 30.0;
        return s;
    }

    std::expected<BridgeOutcome, std::string> apply(const wire::WireCommand& command) override {
        // Logged before the refusal is decided, so a refused command appears in calls but not in
        // applied. Tests rely on that to tell "refused by the bridge" from "never reached the
        // bridge".
        calls.push_back("apply " + tool_of(command));
        if (auto refused = refusal(command)) {
            return std::unexpected(*refused);
        }
        applied.push_back(command);
        // Tracks, clips and markers draw from one counter. The first thing created gets id 41 and
        // the next 42, whatever their kinds, and the expected texts and scripted arguments below
        // use those numbers.
        if (std::holds_alternative<wire::AddTrack>(command.value)) {
            return BridgeOutcome{BridgeOutcome::CreatedTrack{++next_id_}};
        }
        if (std::holds_alternative<wire::AddGenerated>(command.value)) {
            return BridgeOutcome{BridgeOutcome::CreatedClip{++next_id_}};
        }
        if (std::holds_alternative<wire::AddMarker>(command.value)) {
            return BridgeOutcome{BridgeOutcome::CreatedMarker{++next_id_}};
        }
        return BridgeOutcome{BridgeOutcome::Other{}};
    }

    // The dry-run counterpart of apply: same refusals, but it uses up no id and adds nothing to
    // applied.
    std::expected<void, std::string> check(const wire::WireCommand& command) override {
        calls.push_back("check " + tool_of(command));
        if (auto refused = refusal(command)) {
            return std::unexpected(*refused);
        }
        return {};
    }

    // The group calls are only logged. A rollback does not clear applied or reset the ids, so
    // tests judge the undo group by the order and number of entries in calls.
    void begin_group() override { calls.push_back("begin"); }
    void end_group() override { calls.push_back("end"); }
    void rollback_group() override { calls.push_back("rollback"); }

    std::size_t count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), entry));
    }

    std::vector<std::string> calls;
    std::vector<wire::WireCommand> applied;

private:
    // Names just the commands whose log entries matter to the tests. Everything else, AddMarker
    // included, is logged as "other", so a test that expects a further tool by name needs a line
    // here.
    static std::string tool_of(const wire::WireCommand& command) {
        if (std::holds_alternative<wire::AddTrack>(command.value)) return "add_track";
        if (std::holds_alternative<wire::AddGenerated>(command.value)) return "add_generated";
        if (std::holds_alternative<wire::MoveClip>(command.value)) return "move_clip";
        if (std::holds_alternative<wire::RemoveClip>(command.value)) return "remove_clip";
        if (std::holds_alternative<wire::SetTrackEnabled>(command.value)) return "set_track_enabled";
        return "other";
    }
    static std::optional<std::string> refusal(const wire::WireCommand& command) {
        if (const auto* remove = std::get_if<wire::RemoveClip>(&command.value); remove && remove->clip == 999) {
            return "clip 999 does not exist";
        }
        return std::nullopt;
    }

    int summaries_ = 0;
    // Raised before use, so the first id handed out is 41.
    std::uint64_t next_id_ = 40;
};

struct LoopRun {
    PromptOutcome outcome;
    std::vector<AgentEvent> events;
};

// Shared by the runs and by the helpers that build the expected texts. The system prompt and the
// describe_project answers are compared in full, so both sides must use this same context.
const describe::EditorContext editor{{5}, 1.25, std::nullopt, std::nullopt};

// Runs the fixed prompt "make it better", which is why that text is the user message in the
// expected requests and histories. Without a cancel argument it passes a flag that is never set.
LoopRun run(ScriptedProvider& chat, RecordingBridge& bridge, const PromptOptions& options,
            const std::vector<Message>& history = {}, const std::atomic<bool>* cancel = nullptr) {
    static const std::atomic<bool> not_cancelled{false};
    LoopRun r;
    r.outcome =
        agent::run_prompt(chat, bridge, editor, history, "make it better", options, cancel ? *cancel : not_cancelled,
                          [&r](AgentEvent event) { r.events.push_back(std::move(event)); });
    return r;
}

// Returns a marker text instead of failing when the status is something else, so it can be
// compared directly and also be streamed into an assertion's message.
std::string failure(const PromptOutcome& outcome) {
    const auto* failed = std::get_if<PromptStatus::Failed>(&outcome.status.value);
    return failed ? failed->message : "<not failed>";
}

Message user(std::string text) { return Message{Message::User{std::move(text)}}; }
Message assistant(std::string text, std::vector<ToolCall> calls = {}) {
    return Message{Message::Assistant{std::move(text), std::move(calls)}};
}
Message tool(std::string id, std::string content) { return Message{Message::Tool{std::move(id), std::move(content)}}; }

// The expected answer to describe_project for a given summary serial. It must fill the same fields
// as RecordingBridge::summary, or the compared JSON would differ.
std::string state_of(const std::string& summary_name) {
    describe::ProjectSummary s;
    s.name = summary_name;
    s.frame_rate_fps = 30.0;
    return describe::state_json(editor, s);
}

// Compared character for character with what the loop puts into the returned history, including
// the dash.
const std::string omitted = "(project state omitted \u2014 see the current state in the system message)";

TEST(PromptLoop, EditsAreAnsweredAndTheGroupIsKept) {
    // Each call takes a different path: accepted, answered from a fresh summary, refused by the
    // bridge, unknown by name, and known but lacking arguments. The unneeded argument of c2 must
    // not stop it from being answered.
    const std::vector<ToolCall> calls = {
        call("c1", "add_track", {{"kind", "video"}, {"name", "B-Roll"}}),
        call("c2", "describe_project", {{"ignored", true}}),
        call("c3", "remove_clip", {{"clip", 999}}),
        call("c4", "zap"),
        call("c5", "move_clip", {{"clip", 4}}),
    };
    ScriptedProvider chat({
        Turn{{"Work", "ing"}, ChatReply{"Working", calls, FinishReason::ToolCalls}},
        Turn{{"Done."}, ChatReply{"Done.", {}, FinishReason::Stop}},
    });
    RecordingBridge bridge;
    // The earlier conversation has to appear in the requests but not in the returned history,
    // which covers this prompt alone.
    const std::vector<Message> earlier = {user("hi"), assistant("hello")};
    std::atomic<bool> cancel{false};
    const LoopRun r = run(chat, bridge, PromptOptions{}, earlier, &cancel);

    EXPECT_EQ(r.outcome.status, PromptStatus{PromptStatus::Applied{}});
    EXPECT_EQ(r.outcome.answer, "Done.");
    // Unknown tools and unreadable arguments never reach the bridge.
    EXPECT_EQ(bridge.calls,
              (std::vector<std::string>{"summary", "begin", "apply add_track", "summary", "apply remove_clip", "end"}));

    ASSERT_EQ(chat.requests.size(), 2u);
    for (const auto* flag : chat.cancel_flags) {
        // Compares addresses: each turn must get the very flag the caller can set.
        EXPECT_EQ(flag, &cancel);
    }
    // Every turn offers the 38 edit tools and describe_project last.
    for (const auto& request : chat.requests) {
        // The edit tools take indexes 0 to 37, so 37 is the last of them and describe_project sits
        // at 38. Adding an edit tool changes both numbers.
        ASSERT_EQ(request.tools.size(), 39u);
        EXPECT_EQ(request.tools.front().name, "add_track");
        EXPECT_EQ(request.tools[37].name, "set_canvas");
        EXPECT_EQ(request.tools.back(), wire::describe_project_spec());
    }
    // Rebuilt from the "v1" summary. The second request is expected to carry the same text
    // although describe_project has fetched "v2" by then: the system message is not refreshed
    // between turns.
    const std::string system = agent::system_prompt(
        [] {
            describe::ProjectSummary s;
            s.name = "v1";
            s.frame_rate_fps = 30.0;
            return s;
        }(),
        editor);
    EXPECT_EQ(chat.requests[0].messages,
              (std::vector<Message>{Message{Message::System{system}}, earlier[0], earlier[1], user("make it better")}));

    // The expected wording is taken from the parser itself, so this test checks that its message
    // is passed on after "rejected: " and does not fix the wording.
    const std::string unknown = wire::WireCommand::from_tool_call("zap", json::object()).error().message();
    const std::string unreadable = wire::WireCommand::from_tool_call("move_clip", calls[4].arguments).error().message();
    const std::vector<Message> turn = {
        user("make it better"),
        assistant("Working", calls),
        tool("c1", "ok: added video track 'b-roll' (track 41)"),
        tool("c2", state_of("v2")),
        tool("c3", "rejected: clip 999 does not exist"),
        tool("c4", "rejected: " + unknown),
        tool("c5", "rejected: " + unreadable),
    };
    std::vector<Message> second = {Message{Message::System{system}}, earlier[0], earlier[1]};
    second.insert(second.end(), turn.begin(), turn.end());
    EXPECT_EQ(chat.requests[1].messages, second);

    std::vector<Message> history = turn;
    // Index 3 is the answer to c2, after the user message, the assistant message and the answer to
    // c1. The model saw the full state during the run, but the returned history carries the short
    // note instead.
    history[3] = tool("c2", omitted);
    history.push_back(assistant("Done."));
    EXPECT_EQ(r.outcome.history, history);

    // Only c1 changed anything. Refused, unknown and unreadable calls, and describe_project, leave
    // no action and no Action event.
    ASSERT_EQ(r.outcome.actions.size(), 1u);
    EXPECT_EQ(r.outcome.actions[0].description, "added video track 'b-roll' (track 41)");
    EXPECT_EQ(r.outcome.actions[0].command, bridge.applied[0]);
    EXPECT_EQ(r.events, (std::vector<AgentEvent>{
                            AgentEvent{AgentEvent::TextDelta{"Work"}},
                            AgentEvent{AgentEvent::TextDelta{"ing"}},
                            AgentEvent{AgentEvent::Action{r.outcome.actions[0]}},
                            AgentEvent{AgentEvent::TextDelta{"Done."}},
                        }));
}

TEST(PromptLoop, NoTurnsAllowedMakesNoChatCall) {
    ScriptedProvider chat({});
    RecordingBridge bridge;
    // The three options are the edit cap, the turn cap and the dry-run switch. A turn cap of zero
    // counts as a finished prompt rather than an exceeded cap, and the group is still opened and
    // closed around nothing.
    const LoopRun r = run(chat, bridge, PromptOptions{32, 0, false});
    EXPECT_TRUE(chat.requests.empty());
    EXPECT_EQ(r.outcome.status, PromptStatus{PromptStatus::Applied{}});
    EXPECT_EQ(r.outcome.answer, "");
    EXPECT_TRUE(r.outcome.actions.empty());
    EXPECT_EQ(r.outcome.history, std::vector<Message>{user("make it better")});
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "begin", "end"}));
}

TEST(PromptLoop, EmptyFinalReplyAddsNoAssistantMessage) {
    ScriptedProvider chat({reply("")});
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{});
    // An empty answer is still a success; it just leaves the history ending at the user message.
    // There are no events because reply() scripts no fragments.
    EXPECT_EQ(r.outcome.status, PromptStatus{PromptStatus::Applied{}});
    EXPECT_EQ(r.outcome.history, std::vector<Message>{user("make it better")});
    EXPECT_TRUE(r.events.empty());
}

// The prefix keeps the call ids distinct across turns, since each turn numbers its calls from
// zero.
std::vector<ToolCall> edits(int count, const std::string& prefix) {
    std::vector<ToolCall> calls;
    for (int i = 0; i < count; ++i) {
        calls.push_back(hide_track(prefix + std::to_string(i)));
    }
    return calls;
}

TEST(PromptLoop, EditCapCountsAcrossTurnsButNotDescribeProject) {
    // The turns hold 10, 10 and 12 edits, which is exactly the cap of 32, so the prompt must still
    // succeed. The 40 describe_project calls would push it far over if they counted.
    std::vector<ToolCall> third = edits(12, "c");
    for (int i = 0; i < 40; ++i) {
        third.push_back(call("d" + std::to_string(i), "describe_project"));
    }
    ScriptedProvider chat({reply("", edits(10, "a")), reply("", edits(10, "b")), reply("", third), reply("ok")});
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{32, 16, false});
    EXPECT_EQ(r.outcome.status, PromptStatus{PromptStatus::Applied{}});
    EXPECT_EQ(r.outcome.actions.size(), 32u);
    // One summary for the system prompt plus one for each of the 40 describe_project calls.
    EXPECT_EQ(bridge.count("summary"), 41u);
    EXPECT_EQ(bridge.count("end"), 1u);
    EXPECT_EQ(bridge.count("rollback"), 0u);
}

TEST(PromptLoop, TheEditCallAfterTheCapFailsThePromptEvenForAnUnknownTool) {
    // The first turn uses 30 edits, and b0 and b1 bring the count to 32. The unknown tool b2 is
    // then the 33rd edit call and trips the cap, although it could never have been applied.
    ScriptedProvider chat({
        reply("", edits(30, "a")),
        reply("", {hide_track("b0"), hide_track("b1"), call("b2", "no_such_tool"), hide_track("b3"),
                   call("b4", "describe_project")}),
    });
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{32, 16, false});
    EXPECT_EQ(failure(r.outcome), "exceeded the 32-edit cap for one prompt");
    // The calls after the 33rd are not looked at.
    EXPECT_EQ(bridge.count("apply set_track_enabled"), 32u);
    // The single summary is the one taken at the start, so the describe_project call b4 got no
    // answer.
    EXPECT_EQ(bridge.count("summary"), 1u);
    EXPECT_EQ(bridge.count("rollback"), 1u);
    EXPECT_EQ(bridge.count("end"), 0u);
    EXPECT_EQ(bridge.calls.back(), "rollback");
    // The actions stay listed although the group was rolled back. The caller learns what had been
    // tried, while the history and the answer stay empty.
    EXPECT_EQ(r.outcome.actions.size(), 32u);
    EXPECT_TRUE(r.outcome.history.empty());
    EXPECT_EQ(r.outcome.answer, "");
}

TEST(PromptLoop, TheLastAllowedTurnIsCarriedOutThenThePromptFails) {
    std::vector<Turn> turns;
    // One turn more than the cap is scripted, so a loop that went on would show up as a 17th
    // request. Finish reason Length does not fail a turn that has tool calls: its calls are
    // carried out and the loop continues.
    for (int i = 0; i < 17; ++i) {
        turns.push_back(reply("", {hide_track("t" + std::to_string(i))}, FinishReason::Length));
    }
    ScriptedProvider chat(std::move(turns));
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{32, 16, false});
    EXPECT_EQ(failure(r.outcome), "exceeded the 16-turn cap for one prompt");
    EXPECT_EQ(chat.requests.size(), 16u);
    EXPECT_EQ(bridge.count("apply set_track_enabled"), 16u);
    EXPECT_EQ(r.outcome.actions.size(), 16u);
    EXPECT_EQ(bridge.count("rollback"), 1u);
    EXPECT_EQ(bridge.calls.back(), "rollback");
    EXPECT_TRUE(r.outcome.history.empty());
}

TEST(PromptLoop, FailuresRollBackOnceAndKeepTheActionsSoFar) {
    // Each case first applies one edit, so there is something to roll back, and then ends with the
    // given turn. "cut off" has finish reason Length and no tool calls, which fails the prompt,
    // and its partial text does not become the answer.
    struct Case {
        std::string name;
        Turn last;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"cut off", reply("half an ans", {}, FinishReason::Length), "the model ran out of tokens mid-answer"},
        {"cancelled", error(ProviderError{ProviderError::Cancelled{}}), "cancelled"},
        {"http", error(ProviderError{ProviderError::Http{500, "boom"}}), "the AI provider returned HTTP 500: boom"},
        {"unreachable", error(ProviderError{ProviderError::Unreachable{"no route"}}),
         "could not reach the AI provider: no route"},
    };
    for (const Case& c : cases) {
        ScriptedProvider chat({reply("first", {hide_track("a")}), c.last});
        RecordingBridge bridge;
        const LoopRun r = run(chat, bridge, PromptOptions{});
        EXPECT_EQ(failure(r.outcome), c.message) << c.name;
        // The whole log is compared, which rules out a second rollback as well as an end_group
        // next to the rollback.
        EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "begin", "apply set_track_enabled", "rollback"}))
            << c.name;
        EXPECT_EQ(r.outcome.actions.size(), 1u) << c.name;
        EXPECT_TRUE(r.outcome.history.empty()) << c.name;
        EXPECT_EQ(r.outcome.answer, "") << c.name;
    }
}

TEST(PromptLoop, DryRunChecksWithoutGroupOrSuffix) {
    ScriptedProvider chat({
        reply("",
              {call("c1", "add_track", {{"kind", "text"}, {"name", "T"}}), call("c2", "remove_clip", {{"clip", 999}})}),
        reply("fine"),
    });
    RecordingBridge bridge;
    // With the dry-run switch on, commands go to check instead of apply, and the status on success
    // is Validated rather than Applied.
    const LoopRun r = run(chat, bridge, PromptOptions{32, 16, true});
    EXPECT_EQ(r.outcome.status, PromptStatus{PromptStatus::Validated{}});
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "check add_track", "check remove_clip"}));
    ASSERT_EQ(r.outcome.actions.size(), 1u);
    // No track was created, so there is no id to report and the "(track 41)" ending of a real run
    // is missing.
    EXPECT_EQ(r.outcome.actions[0].description, "added text track 't'");
    // The user message, the assistant message with its calls, two tool results and the final
    // "fine".
    ASSERT_EQ(r.outcome.history.size(), 5u);
    EXPECT_EQ(r.outcome.history[2], tool("c1", "validated (dry run, not yet applied): added text track 't'"));
    EXPECT_EQ(r.outcome.history[3], tool("c2", "rejected: clip 999 does not exist"));

    // A failing dry run touches no group either.
    ScriptedProvider failing({error(ProviderError{ProviderError::Cancelled{}})});
    RecordingBridge untouched;
    EXPECT_EQ(failure(run(failing, untouched, PromptOptions{32, 16, true}).outcome), "cancelled");
    EXPECT_EQ(untouched.calls, std::vector<std::string>{"summary"});
}

TEST(PromptLoop, EveryDescribeProjectAnswerIsOmittedFromTheHistory) {
    ScriptedProvider chat({
        reply("", {call("d1", "describe_project"), hide_track("e1")}),
        reply("", {call("d2", "describe_project")}),
        reply("all set"),
    });
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{});
    // Each answer was fresh while the prompt ran.
    EXPECT_EQ(chat.requests[2].messages[3], tool("d1", state_of("v2")));
    // The requests start with the system message, so the first turn's messages are at 2 to 4 and
    // d2 is at 6. Its "v3" shows that each call fetches a new summary instead of repeating the
    // last one.
    EXPECT_EQ(chat.requests[2].messages[6], tool("d2", state_of("v3")));
    ASSERT_EQ(r.outcome.history.size(), 7u);
    // The returned history has no system message, so every index is one lower than in the request:
    // d1 moves from 3 to 2 and d2 from 6 to 5.
    EXPECT_EQ(r.outcome.history[2], tool("d1", omitted));
    EXPECT_EQ(r.outcome.history[3], tool("e1", "ok: hid track 3"));
    EXPECT_EQ(r.outcome.history[5], tool("d2", omitted));
    EXPECT_EQ(r.outcome.history[6], assistant("all set"));
}

TEST(PromptLoop, AnExceptionFromTheSinkStillRollsBackOnce) {
    ScriptedProvider chat({reply("", {hide_track("a")}), reply("never")});
    RecordingBridge bridge;
    const std::atomic<bool> cancel{false};
    // The edit has already been applied when its Action event reaches the sink. The exception must
    // leave run_prompt unchanged in type, but only after the open group has been rolled back, or
    // the edit would stay in a group that nobody closes.
    EXPECT_THROW(agent::run_prompt(chat, bridge, editor, {}, "p", PromptOptions{}, cancel,
                                   [](AgentEvent event) {
                                       if (std::holds_alternative<AgentEvent::Action>(event.value)) {
                                           throw std::runtime_error("sink gone");
                                       }
                                   }),
                 std::runtime_error);
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "begin", "apply set_track_enabled", "rollback"}));
}

TEST(HistoryBudget, DropsWholeExchangesFromTheFront) {
    struct Case {
        std::string name;
        std::vector<Message> messages;
        std::size_t budget;
        // Index of the first message that must survive; everything before it is dropped and
        // everything after it stays in order.
        std::size_t kept_from;
    };
    const ToolCall counted = call("call-id-not-counted", "nm", {{"k", 1}});  // 2 + 7 bytes
    // Cuts fall only before a user message, so a tool result never loses its call. In
    // "oldest_exchange_goes" the sizes 3, 3, 2, 2 and 1 add up to 11; dropping the first two
    // leaves 5, which fits. With a budget of 4 the next pair goes too. The last exchange stays
    // even when it is too large alone. In the tool cases 9 + 2 + 1 makes 12, so a budget of 11
    // cuts.
    const std::vector<Case> cases = {
        {"empty", {}, 0, 0},
        {"exactly_the_budget_stays", {user("aaaaa"), assistant("bbbbb")}, 10, 0},
        {"one_exchange_over_the_budget_stays_whole", {user("aaaaa"), assistant("bbbbbb")}, 10, 0},
        {"oldest_exchange_goes", {user("aaa"), assistant("bbb"), user("cc"), assistant("dd"), user("e")}, 5, 2},
        {"until_the_newest_alone_remains",
         {user("aaa"), assistant("bbb"), user("cc"), assistant("dd"), user("e")},
         4,
         4},
        {"tool_names_and_compact_arguments_count",
         {assistant("", {counted}), tool("id-not-counted", "rr"), user("u")},
         12,
         0},
        {"tool_names_and_compact_arguments_count_over", {assistant("", {counted}), tool("x", "rr"), user("u")}, 11, 2},
        {"no_user_message_after_the_first", {assistant("xxxx"), tool("t", "yy")}, 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<Message> messages = c.messages;
        agent::trim_history(messages, c.budget);
        EXPECT_EQ(messages,
                  std::vector<Message>(c.messages.begin() + static_cast<std::ptrdiff_t>(c.kept_from), c.messages.end()))
            << c.name;
    }
    // Two bytes of text plus nine for each of the two calls; the call ids add nothing.
    EXPECT_EQ(agent::message_bytes(assistant("ab", {counted, counted})), 20u);
    EXPECT_EQ(agent::message_bytes(Message{Message::System{"sys"}}), 3u);
}

TEST(PromptLoop, TheHistoryBudgetHoldsWhileThePromptRuns) {
    // Two exchanges of 10,002 bytes each. With the 14 bytes of the new prompt that makes 20,018.
    const std::vector<Message> earlier = {user(std::string(10'000, 'a')), assistant("ok"),
                                          user(std::string(10'000, 'b')), assistant("ok")};
    ScriptedProvider chat({
        reply(std::string(5'000, 'c'), {hide_track("e1")}),
        reply(std::string(10'000, 'd'), {hide_track("e2")}),
        reply("done"),
    });
    RecordingBridge bridge;
    const LoopRun r = run(chat, bridge, PromptOptions{}, earlier);
    ASSERT_EQ(r.outcome.status, PromptStatus{PromptStatus::Applied{}}) << failure(r.outcome);
    ASSERT_EQ(chat.requests.size(), 3u);

    // Leaves out the system message, which is not what this test is about.
    const auto after_system = [](const provider::ChatRequest& request) {
        return std::vector<Message>(request.messages.begin() + 1, request.messages.end());
    };
    const std::vector<Message> turn = {
        user("make it better"),        assistant(std::string(5'000, 'c'), {hide_track("e1")}),
        tool("e1", "ok: hid track 3"), assistant(std::string(10'000, 'd'), {hide_track("e2")}),
        tool("e2", "ok: hid track 3"),
    };
    // 20,018 bytes fit; each turn then pushes the oldest exchange out.
    std::vector<Message> first = earlier;
    first.push_back(turn[0]);
    EXPECT_EQ(after_system(chat.requests[0]), first);
    // The first turn adds a little over 5,000 bytes, which brings the total to about 25,000.
    // Dropping the oldest exchange, the first two messages, brings it back to about 15,000.
    std::vector<Message> second(earlier.begin() + 2, earlier.end());
    second.insert(second.end(), turn.begin(), turn.begin() + 3);
    EXPECT_EQ(after_system(chat.requests[1]), second);
    // Another 10,000 bytes push out the second earlier exchange as well. What remains is this
    // prompt's own exchange, which trimming may not cut.
    EXPECT_EQ(after_system(chat.requests[2]), turn);

    std::vector<Message> history = turn;
    history.push_back(assistant("done"));
    EXPECT_EQ(r.outcome.history, history);
}

// Event-stream bodies as an OpenAI-compatible server writes them.
std::string sse_data(const json& delta, const json& finish = nullptr) {
    json choice{{"delta", delta}, {"index", 0}};
    if (!finish.is_null()) {
        choice["finish_reason"] = finish;
    }
    return "data: " + json{{"choices", json::array({choice})}}.dump() + "\n\n";
}

// The index ties the fragments of one call together. Only the first fragment carries the id and
// the name; later ones just add to the arguments.
std::string sse_call(int index, const json& fields) {
    json call = fields;
    call["index"] = index;
    return sse_data(json{{"tool_calls", json::array({call})}});
}

// Each body becomes a piece of its own between the response head and the closing [DONE] event, so
// the order of the vector is the order of the stream.
morvane::ai::testing::Exchange sse_exchange(std::vector<std::string> bodies) {
    std::vector<morvane::ai::testing::Piece> pieces{{morvane::ai::testing::sse_head(), 0}};
    for (std::string& body : bodies) {
        pieces.push_back(morvane::ai::testing::Piece{std::move(body), 0});
    }
    pieces.push_back(morvane::ai::testing::Piece{"data: [DONE]\n\n", 0});
    return morvane::ai::testing::Exchange{std::move(pieces), false};
}

// One turn whose single call streams `arguments_bytes` of arguments in
// 64 KiB fragments, as a model that has lost its way might.
morvane::ai::testing::Exchange huge_call_turn(const std::string& id, std::size_t arguments_bytes) {
    // The first fragment opens a JSON string, the filler extends it and the last fragment closes
    // it, so the joined arguments are valid JSON. They can only be turned down for their size.
    std::vector<std::string> bodies{
        sse_call(0, {{"id", id}, {"function", {{"name", "add_marker"}, {"arguments", R"({"time":1,"label":")"}}}})};
    // The last fragment is cut to what is left: 200 KiB is sent as 64, 64, 64 and 8 KiB, and 10
    // MiB as 160 full fragments.
    for (std::size_t sent = 0; sent < arguments_bytes; sent += 64 << 10) {
        bodies.push_back(sse_call(
            0, {{"function",
                 {{"arguments", std::string(std::min<std::size_t>(64 << 10, arguments_bytes - sent), 'z')}}}}));
    }
    bodies.push_back(sse_call(0, {{"function", {{"arguments", R"("})"}}}}));
    bodies.push_back(sse_data(json::object(), "tool_calls"));
    return sse_exchange(std::move(bodies));
}

std::size_t peak_rss_bytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, hence the factor. It is a high-water mark that never falls,
    // so the difference of two readings cannot wrap below zero and shows only growth beyond the
    // earlier peak.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// A model that answers every turn with 10 MiB of arguments: the first such
// reply ends the prompt, so nothing of it is ever sent back.
TEST(PromptLoopOverHttp, TenMebibytesOfArgumentsEndThePromptAtTheFirstTurn) {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    // A second turn is ready although it must not be asked for: a loop that went on would get an
    // answer and be caught by the request count at the end.
    morvane::ai::testing::LoopbackServer server({huge_call_turn("h1", 10 << 20), huge_call_turn("h2", 10 << 20)},
                                                std::chrono::seconds(5));
    providers::openai_compat::OpenAiCompatProvider chat(server.url(), "test-model", std::nullopt);
    RecordingBridge bridge;
    const std::atomic<bool> cancel{false};
    const std::size_t rss_before = peak_rss_bytes();
    const auto start = std::chrono::steady_clock::now();
    const PromptOutcome outcome =
        agent::run_prompt(chat, bridge, editor, {}, "mark it", PromptOptions{}, cancel, [](AgentEvent) {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_LT(peak_rss_bytes() - rss_before, std::size_t{32} << 20);
    EXPECT_EQ(failure(outcome),
              "unexpected response from the AI provider: the arguments of tool call 'add_marker' exceed 262144 bytes");
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "begin", "rollback"}));
    EXPECT_EQ(server.requests().size(), 1u);
}

// Arguments just under their bound, turn after turn: the requests grow until
// the next one would pass the request bound, which ends the prompt before it
// is sent. The earlier conversation left the requests as soon as this
// prompt's turns filled the history budget.
TEST(PromptLoopOverHttp, GrowingRequestsStopAtTheirBound) {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    std::vector<morvane::ai::testing::Exchange> turns;
    for (int i = 0; i < 16; ++i) {
        // With 21 bytes of JSON around the filler, the arguments come to 204,821 bytes, below the
        // 262,144 allowed for one call. No single reply is refused, and only the growing requests
        // can end the prompt.
        turns.push_back(huge_call_turn("h" + std::to_string(i), 200 << 10));
    }
    morvane::ai::testing::LoopbackServer server(std::move(turns), std::chrono::seconds(10));
    providers::openai_compat::ProviderLimits limits;
    limits.max_request_bytes = 1 << 20;
    providers::openai_compat::OpenAiCompatProvider chat(server.url(), "test-model", std::nullopt, limits);
    RecordingBridge bridge;
    const std::atomic<bool> cancel{false};
    const std::vector<Message> earlier = {user("earlier question"), assistant("earlier answer")};
    const PromptOutcome outcome =
        agent::run_prompt(chat, bridge, editor, earlier, "mark it", PromptOptions{}, cancel, [](AgentEvent) {});

    // The size in the middle of the message is left open, because it depends on the exact length
    // of the tool list, the system prompt and the results.
    EXPECT_THAT(failure(outcome), ::testing::StartsWith("the request to the AI provider is too large: "));
    EXPECT_THAT(failure(outcome), ::testing::EndsWith(" bytes, the limit is 1048576"));
    EXPECT_EQ(bridge.calls.back(), "rollback");
    const auto requests = server.requests();
    // Request i repeats the arguments of i earlier turns, about 200 KiB each, so five turns alone
    // nearly fill the 1 MiB bound. The exact count depends on everything else in the body, hence a
    // range.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_LE(requests.size(), 5u);
    for (std::size_t i = 0; i < requests.size(); ++i) {
        EXPECT_LE(requests[i].body.size(), std::size_t{1} << 20) << i;
        const json messages = json::parse(requests[i].body)["messages"];
        // Message 0 is the system message. The first request holds it, the earlier pair and the
        // prompt: 4. From then on the earlier pair is gone and each finished turn adds an
        // assistant message and a tool result, so request 2 has 2 + 2 * 2 = 6.
        EXPECT_EQ(messages[1]["content"], i == 0 ? "earlier question" : "mark it") << i;
        EXPECT_EQ(messages.size(), i == 0 ? 4u : 2 + 2 * i) << i;
    }
}

// The loop over the real chat provider and a real HTTP server: tool calls
// streamed in fragments become bridge edits, and their results travel back
// to the server in the next request.
TEST(PromptLoopOverHttp, StreamedToolCallsAreAppliedAndAnswered) {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    // The arguments of t1 arrive in three parts, the first empty and the next cut inside the word
    // "text". The calls t2 and t4 name track 41 and clip 42, the ids RecordingBridge will have
    // given out by then, so they make sense only if the calls run in order.
    morvane::ai::testing::LoopbackServer server({
        sse_exchange({
            sse_data(json{{"content", "On it."}}),
            sse_call(0, {{"id", "t1"}, {"type", "function"}, {"function", {{"name", "add_track"}, {"arguments", ""}}}}),
            sse_call(0, {{"function", {{"arguments", R"({"kind":"te)"}}}}),
            sse_call(0, {{"function", {{"arguments", R"(xt","name":"Titles"})"}}}}),
            sse_call(1, {{"id", "t2"},
                         {"function",
                          {{"name", "add_generated"},
                           {"arguments", R"({"track":41,"generator":{"type":"text",)"
                                         R"("content":"Hello"},"start":0,"duration":2})"}}}}),
            sse_call(2, {{"id", "t3"}, {"function", {{"name", "remove_clip"}, {"arguments", R"({"clip":999})"}}}}),
            sse_call(
                3, {{"id", "t4"},
                    {"function", {{"name", "move_clip"}, {"arguments", R"({"clip":42,"to_track":41,"start":1.5})"}}}}),
            sse_data(json::object(), "tool_calls"),
        }),
        sse_exchange({sse_data(json{{"content", "Added a title."}}), sse_data(json::object(), "stop")}),
    });
    providers::openai_compat::OpenAiCompatProvider chat(server.url(), "test-model", std::nullopt);
    RecordingBridge bridge;
    const std::atomic<bool> cancel{false};
    std::vector<AgentEvent> events;
    const PromptOutcome outcome = agent::run_prompt(chat, bridge, editor, {}, "add a title", PromptOptions{}, cancel,
                                                    [&](AgentEvent e) { events.push_back(std::move(e)); });

    ASSERT_EQ(outcome.status, PromptStatus{PromptStatus::Applied{}}) << failure(outcome);
    EXPECT_EQ(outcome.answer, "Added a title.");
    // The refused remove_clip does not stop the turn: move_clip after it is still applied and the
    // group is kept.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"summary", "begin", "apply add_track", "apply add_generated",
                                                      "apply remove_clip", "apply move_clip", "end"}));
    ASSERT_EQ(outcome.actions.size(), 3u);
    EXPECT_EQ(outcome.actions[0].description, "added text track 'titles' (track 41)");
    EXPECT_EQ(outcome.actions[1].description, "added text 'Hello' at 0.00s for 2.00s on track 41 (new clip 42)");
    EXPECT_EQ(outcome.actions[2].description, "moved clip 42 to 1.50s on track 41");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const json second = json::parse(requests[1].body);
    const json& messages = second["messages"];
    // The system message, the prompt, the assistant message and one result for each of the four
    // calls.
    ASSERT_EQ(messages.size(), 7u);
    EXPECT_EQ(messages[0]["role"], "system");
    EXPECT_EQ(messages[1]["content"], "add a title");
    EXPECT_EQ(messages[2]["role"], "assistant");
    EXPECT_EQ(messages[2]["tool_calls"].size(), 4u);
    const std::vector<std::pair<std::string, std::string>> results = {
        {"t1", "ok: added text track 'titles' (track 41)"},
        {"t2", "ok: added text 'Hello' at 0.00s for 2.00s on track 41 (new clip 42)"},
        {"t3", "rejected: clip 999 does not exist"},
        {"t4", "ok: moved clip 42 to 1.50s on track 41"},
    };
    // The results start at index 3 and follow the order of the calls. Each must carry the id of
    // its call, since that is how the provider matches them up.
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(messages[3 + i]["role"], "tool");
        EXPECT_EQ(messages[3 + i]["tool_call_id"], results[i].first);
        EXPECT_EQ(messages[3 + i]["content"], results[i].second);
    }
    EXPECT_EQ(second["tools"].size(), 39u);
    // Only the two ends are checked: the first turn's text comes before any action, and the final
    // answer comes last.
    EXPECT_EQ(events.front(), AgentEvent{AgentEvent::TextDelta{"On it."}});
    EXPECT_EQ(events.back(), AgentEvent{AgentEvent::TextDelta{"Added a title."}});
}

}  // namespace
