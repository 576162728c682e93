#pragma once
// Answers one user prompt: shows the model the current project, offers it the
// edit tools and describe_project, and runs a bounded loop of model turns.
// Every tool call goes through an EngineBridge and is answered with a
// one-line result the model reads in its next turn. All edits of a prompt
// form one undo group on the bridge, kept when the prompt ends well and
// rolled back when it fails.
//
// The loop knows nothing about threads, the user interface or the live
// project; it runs entirely on the calling thread.

#include "morvane/ai/agent/bridge.hpp"
#include "morvane/ai/describe.hpp"
#include "morvane/ai/provider.hpp"
#include "morvane/ai/wire/command.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::ai::agent {

struct PromptOptions {
    // The most edit-tool calls one prompt may make (unknown tools and
    // unreadable arguments count; describe_project does not).
    std::uint64_t max_edits = 32;
    // The most model turns, that is chat calls.
    std::uint64_t max_turns = 16;
    // Only validate edits: nothing is applied and no undo group is opened.
    bool dry_run = false;
    // Before every model turn, the oldest exchanges of the conversation are
    // dropped while it is larger than this (see `trim_history`), so the
    // prompt's own turns push earlier ones out instead of growing every
    // request.
    std::size_t history_budget_bytes = 24'000;
};

// A message's share of the history budget: the text of a system or user
// message; a tool result's content (not its call id); an assistant message's
// content plus, for each tool call, its name and its arguments as compact
// JSON.
std::size_t message_bytes(const provider::Message& message);

// Removes whole exchanges from the front of `messages` while their total size
// is above `budget_bytes`: each step drops everything before the first user
// message at index 1 or later, and stops when there is none. The newest
// exchange is therefore always kept whole, even when it alone is larger.
void trim_history(std::vector<provider::Message>& messages, std::size_t budget_bytes);

// One edit that went through.
struct ActionLogEntry {
    wire::WireCommand command;
    // Includes the suffix naming a newly created object.
    std::string description;

    bool operator==(const ActionLogEntry&) const = default;
};

// Progress reported while the loop runs.
struct AgentEvent {
    // Sent the moment an edit has gone through.
    struct Action {
        ActionLogEntry entry;
        bool operator==(const Action&) const = default;
    };
    // Each fragment of the model's streamed text, from every turn.
    struct TextDelta {
        std::string text;
        bool operator==(const TextDelta&) const = default;
    };

    std::variant<Action, TextDelta> value;

    bool operator==(const AgentEvent&) const = default;
};

// Called synchronously on the loop's thread.
using AgentEventSink = std::function<void(AgentEvent)>;

struct PromptStatus {
    // Ended well; the undo group was closed.
    struct Applied {
        bool operator==(const Applied&) const = default;
    };
    // Ended well in a dry run.
    struct Validated {
        bool operator==(const Validated&) const = default;
    };
    // Aborted; the message says why ("cancelled" for a user stop).
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Applied, Validated, Failed> value;

    bool operator==(const PromptStatus&) const = default;
};

struct PromptOutcome {
    // The model's last reply; empty on failure.
    std::string answer;
    // The edits that went through, in order; kept on failure too.
    std::vector<ActionLogEntry> actions;
    // This prompt's messages to append to the conversation, beginning with
    // the user's; never the system message or earlier history. Empty on
    // failure.
    std::vector<provider::Message> history;
    PromptStatus status;
};

// Answers `prompt`. `history` is the conversation kept so far (copied, never
// changed). `cancel` is handed unchanged to every chat call; the loop itself
// never reads it. Every failure is reported as a Failed status.
PromptOutcome run_prompt(provider::ChatProvider& provider, EngineBridge& bridge, const describe::EditorContext& editor,
                         const std::vector<provider::Message>& history, std::string_view prompt,
                         const PromptOptions& options, const std::atomic<bool>& cancel, const AgentEventSink& sink);

}  // namespace morvane::ai::agent
