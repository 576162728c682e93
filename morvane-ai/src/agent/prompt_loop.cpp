// The prompt loop: turns of chat calls, each tool call tried through the
// bridge and answered, inside one undo group.

#include "morvane/ai/agent/prompt_loop.hpp"

#include "morvane/ai/agent/texts.hpp"
#include "morvane/ai/wire/catalogue.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <utility>

namespace morvane::ai::agent {

namespace {

using provider::Message;

// The loop answers this tool itself, before the edit counter, so such calls never reach the edit
// cap or `from_tool_call`, which would report the name as unknown.
constexpr std::string_view describe_project_name = "describe_project";

// The model saw the full answers during the prompt; the next prompt's system
// message carries a fresh state, so stale copies are not kept.
constexpr std::string_view omitted_state = "(project state omitted — see the current state in the system message)";

// How many messages `trim_history` drops from the front of `messages`.
std::size_t messages_over_budget(std::span<const Message> messages, std::size_t budget_bytes) {
    std::size_t total = 0;
    for (const Message& message : messages) {
        total += message_bytes(message);
    }
    // Exchanges go as a whole, each running from one user message up to the next, so a tool result
    // is never kept without the assistant message that called it. With user 10, assistant 20, user
    // 5, assistant 5 and a budget of 15, the total of 40 drops to 10 after the first two messages
    // and the result is 2.
    const auto is_user = [](const Message& m) { return std::holds_alternative<Message::User>(m.value); };
    std::size_t dropped = 0;
    // A total above the budget means at least one message remains.
    while (total > budget_bytes) {
        // The search starts one past the current front; otherwise the user message already
        // standing there would be found again and nothing would be dropped.
        const auto next_user =
            std::find_if(messages.begin() + static_cast<std::ptrdiff_t>(dropped + 1), messages.end(), is_user);
        // The last exchange stays even when it alone exceeds the budget, so the result can still
        // be over it.
        if (next_user == messages.end()) {
            break;
        }
        const auto next = static_cast<std::size_t>(next_user - messages.begin());
        for (; dropped < next; ++dropped) {
            total -= message_bytes(messages[dropped]);
        }
    }
    return dropped;
}

// State of one prompt, good for a single `run`, since finishing moves the messages and actions
// out. `run` builds the request and opens the undo group, `turns` alternates chat calls with tool
// calls, and each normal end goes through `succeed`, which keeps the group, or `fail`, which rolls
// it back. The constructor arguments are held as references and a view, so they must outlive the
// object.
class Loop {
public:
    Loop(provider::ChatProvider& provider, EngineBridge& bridge, const describe::EditorContext& editor,
         const std::vector<Message>& history, std::string_view prompt, const PromptOptions& options,
         const std::atomic<bool>& cancel, const AgentEventSink& sink)
        : provider_(provider),
          bridge_(bridge),
          editor_(editor),
          history_(history),
          prompt_(prompt),
          options_(options),
          cancel_(cancel),
          sink_(sink) {}

    PromptOutcome run() {
        request_.messages.reserve(history_.size() + 2);
        // The system message is built once, before any edit of this prompt; later turns do not
        // refresh it, and the model gets newer state by calling describe_project.
        request_.messages.push_back(Message{Message::System{system_prompt(bridge_.summary(), editor_)}});
        request_.messages.insert(request_.messages.end(), history_.begin(), history_.end());
        prompt_start_ = request_.messages.size();
        request_.messages.push_back(Message{Message::User{std::string(prompt_)}});
        request_.tools = wire::tool_specs();
        request_.tools.push_back(wire::describe_project_spec());

        if (!options_.dry_run) {
            bridge_.begin_group();
        }
        try {
            return turns();
        } catch (...) {
            // Whatever escapes (a throwing sink, an out-of-memory) must not
            // leave the prompt's edits half kept.
            if (!options_.dry_run && !group_closed_) {
                group_closed_ = true;
                bridge_.rollback_group();
            }
            throw;
        }
    }

private:
    PromptOutcome turns() {
        // With no turns allowed, the provider is not called and the prompt succeeds with an empty
        // answer.
        if (options_.max_turns == 0) {
            return succeed(std::string());
        }
        std::uint64_t turn_count = 0;
        for (;;) {
            // Runs before each chat call because the tool results of the previous turn have made
            // the request longer.
            keep_history_budget();
            auto reply = provider_.chat(request_, cancel_, [this](std::string_view fragment) {
                emit(AgentEvent{AgentEvent::TextDelta{std::string(fragment)}});
            });
            if (!reply) {
                return fail(reply.error().is<provider::ProviderError::Cancelled>() ? std::string("cancelled")
                                                                                   : reply.error().display());
            }
            if (reply->tool_calls.empty()) {
                // A cut-off answer counts as a failure, so edits applied in earlier turns are
                // rolled back too.
                if (reply->finish == provider::FinishReason::Length) {
                    return fail("the model ran out of tokens mid-answer");
                }
                return succeed(std::move(reply->content));
            }

            // The assistant message must come before the tool results that refer to its call ids.
            // It takes copies, because the loop below still reads the calls from `reply`.
            request_.messages.push_back(Message{Message::Assistant{reply->content, reply->tool_calls}});
            for (const provider::ToolCall& call : reply->tool_calls) {
                if (call.name == describe_project_name) {
                    describe_calls_.insert(call.id);
                    // The summary is fetched again here rather than reused from the system
                    // message.
                    respond(call, describe::state_json(editor_, bridge_.summary()));
                    continue;
                }
                // Counted before the call is tried, so rejected calls use up the cap as well. With
                // a cap of 3, the fourth edit call ends the prompt without being tried.
                ++edit_count_;
                if (edit_count_ > options_.max_edits) {
                    return fail(fmt::format("exceeded the {}-edit cap for one prompt", options_.max_edits));
                }
                respond(call, edit(call));
            }

            ++turn_count;
            // The turn's tool calls have already run when this is checked. With a cap of 2, the
            // model must give its final answer in the second reply at the latest; if that reply
            // still calls tools, they are carried out and then everything is rolled back.
            if (turn_count == options_.max_turns) {
                return fail(fmt::format("exceeded the {}-turn cap for one prompt", options_.max_turns));
            }
        }
    }

    // The conversation after the system message is trimmed like a kept
    // history; only exchanges before this prompt can go.
    void keep_history_budget() {
        std::vector<Message>& messages = request_.messages;
        // The system message is left out of both the count and the trimming, hence the offset of 1
        // in the erase. This prompt's user message is the last one in the request, so dropping
        // stops there at the latest. With four history messages the prompt sits at index 5;
        // dropping two moves it to 3.
        const std::size_t dropped =
            messages_over_budget(std::span<const Message>(messages).subspan(1), options_.history_budget_bytes);
        messages.erase(messages.begin() + 1, messages.begin() + 1 + static_cast<std::ptrdiff_t>(dropped));
        prompt_start_ -= dropped;
    }

    // The result text of one edit call.
    std::string edit(const provider::ToolCall& call) {
        // A rejection is returned as ordinary result text and does not end the prompt, so the
        // model can correct itself in its next turn.
        auto command = wire::WireCommand::from_tool_call(call.name, call.arguments);
        if (!command) {
            return "rejected: " + command.error().message();
        }
        // Stays empty in a dry run, where the command is only checked and there is no outcome to
        // describe.
        std::optional<BridgeOutcome> outcome;
        if (options_.dry_run) {
            if (auto checked = bridge_.check(*command); !checked) {
                return "rejected: " + checked.error();
            }
        } else {
            auto applied = bridge_.apply(*command);
            if (!applied) {
                return "rejected: " + applied.error();
            }
            outcome = std::move(*applied);
        }
        ActionLogEntry entry{std::move(*command), std::string()};
        // Reads the command from `entry`, since the line above has moved it out of `command`.
        entry.description = describe_action(entry.command, outcome);
        emit(AgentEvent{AgentEvent::Action{entry}});
        actions_.push_back(entry);
        return (options_.dry_run ? "validated (dry run, not yet applied): " : "ok: ") + entry.description;
    }

    void emit(AgentEvent event) {
        if (sink_) {
            sink_(std::move(event));
        }
    }

    void respond(const provider::ToolCall& call, std::string content) {
        request_.messages.push_back(Message{Message::Tool{call.id, std::move(content)}});
    }

    PromptOutcome succeed(std::string answer) {
        PromptOutcome outcome;
        const auto skipped = static_cast<std::ptrdiff_t>(prompt_start_);
        // Only this prompt's messages are returned; the system message and the earlier history
        // before `prompt_start_` are left out.
        outcome.history.assign(std::make_move_iterator(request_.messages.begin() + skipped),
                               std::make_move_iterator(request_.messages.end()));
        for (Message& message : outcome.history) {
            if (auto* tool = std::get_if<Message::Tool>(&message.value);
                tool != nullptr && describe_calls_.contains(tool->tool_call_id)) {
                tool->content = omitted_state;
            }
        }
        // An empty answer adds no assistant message to the history.
        if (!answer.empty()) {
            outcome.history.push_back(Message{Message::Assistant{answer, {}}});
        }
        outcome.answer = std::move(answer);
        outcome.actions = std::move(actions_);
        if (options_.dry_run) {
            outcome.status = PromptStatus{PromptStatus::Validated{}};
        } else {
            group_closed_ = true;
            bridge_.end_group();
            outcome.status = PromptStatus{PromptStatus::Applied{}};
        }
        return outcome;
    }

    PromptOutcome fail(std::string message) {
        if (!options_.dry_run) {
            group_closed_ = true;
            bridge_.rollback_group();
        }
        PromptOutcome outcome;
        // The actions are still reported, although outside a dry run their edits have just been
        // rolled back; the history is left unfilled.
        outcome.actions = std::move(actions_);
        outcome.status = PromptStatus{PromptStatus::Failed{std::move(message)}};
        return outcome;
    }

    provider::ChatProvider& provider_;
    EngineBridge& bridge_;
    const describe::EditorContext& editor_;
    const std::vector<Message>& history_;
    std::string_view prompt_;
    const PromptOptions& options_;
    const std::atomic<bool>& cancel_;
    const AgentEventSink& sink_;

    provider::ChatRequest request_;
    // Where this prompt's user message sits in the request.
    std::size_t prompt_start_ = 0;
    // Counts over all turns of the prompt, not per reply.
    std::uint64_t edit_count_ = 0;
    // Set just before end_group or rollback_group is called, so neither runs
    // twice.
    bool group_closed_ = false;
    std::vector<ActionLogEntry> actions_;
    // Ids of this prompt's describe_project calls.
    std::set<std::string> describe_calls_;
};

}  // namespace

// Counts text only; roles and call ids add nothing. A call to `split_clip` with {"at":2,"clip":7}
// adds 10 + 17 = 27 bytes to the message's content.
std::size_t message_bytes(const Message& message) {
    struct Size {
        std::size_t operator()(const Message::System& m) const { return m.text.size(); }
        std::size_t operator()(const Message::User& m) const { return m.text.size(); }
        std::size_t operator()(const Message::Tool& m) const { return m.content.size(); }
        std::size_t operator()(const Message::Assistant& m) const {
            std::size_t bytes = m.content.size();
            for (const provider::ToolCall& call : m.tool_calls) {
                // The `replace` handler keeps `dump` from throwing on invalid UTF-8 in the
                // arguments, which its default strict mode would do.
                bytes += call.name.size() +
                         call.arguments.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
            }
            return bytes;
        }
    };
    return std::visit(Size{}, message.value);
}

void trim_history(std::vector<Message>& messages, std::size_t budget_bytes) {
    // Here every message counts, from index 0, so a system message in the list would be dropped
    // along with the first exchange.
    const std::size_t dropped = messages_over_budget(messages, budget_bytes);
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(dropped));
}

PromptOutcome run_prompt(provider::ChatProvider& provider, EngineBridge& bridge, const describe::EditorContext& editor,
                         const std::vector<Message>& history, std::string_view prompt, const PromptOptions& options,
                         const std::atomic<bool>& cancel, const AgentEventSink& sink) {
    return Loop(provider, bridge, editor, history, prompt, options, cancel, sink).run();
}

}  // namespace morvane::ai::agent
