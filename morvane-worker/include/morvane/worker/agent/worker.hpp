#pragma once
// The agent worker: one thread, "morvane-agent", behind the assistant panel.
// It owns the conversation with the language model, a pending preview plan
// and a sandbox engine on which every edit the model asks for is tried
// first. Prompts run one at a time; a finished plan goes to the edit and
// preview worker, which replays it on the live project as one undo step.
//
// The worker reaches the interface only through `AgentSink`; the only state
// it shares with other threads is the stop flag of its handle.

#include "morvane/ai/agent/prompt_loop.hpp"
#include "morvane/ai/describe.hpp"
#include "morvane/ai/provider.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/support/channel.hpp"
#include "morvane/worker/worker.hpp"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace morvane::worker::agent {

struct AgentRequest {
    struct Prompt {
        std::string text;
        // Keep the plan pending for the user instead of applying it at once.
        bool preview = false;
        ai::describe::EditorContext editor;
    };
    struct ApplyPreview {};
    struct DiscardPreview {};
    struct ResetConversation {};

    std::variant<Prompt, ApplyPreview, DiscardPreview, ResetConversation> value;
};

// The cloneable sending side plus the stop flag shared with the thread.
// Sending never blocks; once the worker has ended a request is dropped.
class AgentHandle {
public:
    AgentHandle(support::Sender<AgentRequest> sender, std::shared_ptr<std::atomic<bool>> cancel)
        : sender_(std::move(sender)), cancel_(std::move(cancel)) {}

    void send(AgentRequest request) const;
    // Stops the running prompt, if any; the next prompt clears the flag.
    void cancel() const;
    // A new session: stop the running prompt, then drop its pending plan
    // and the conversation, in that order behind whatever is queued.
    void session_changed() const;

    const std::atomic<bool>& cancel_flag() const { return *cancel_; }

private:
    // The owner closes the channel at its shutdown.
    friend class AgentWorker;

    mutable support::Sender<AgentRequest> sender_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

enum class EntryKind { User, Assistant, Action, Status, Applied, Error };
// "user", "assistant", "action", "status", "applied", "error".
std::string_view to_string(EntryKind kind);

// The interface's side. Calls come from the agent thread and reach the
// interface in call order; once the interface is gone they are dropped.
class AgentSink {
public:
    virtual ~AgentSink() = default;

    virtual void set_config_path(std::string path) = 0;
    virtual void set_configured(bool configured) = 0;
    virtual void set_busy(bool busy) = 0;
    virtual void set_has_plan(bool has_plan) = 0;
    virtual void set_planned_edits(std::vector<std::string> cards) = 0;
    virtual void set_can_undo_applied(bool can_undo) = 0;
    // Appends a transcript row.
    virtual void push_entry(EntryKind kind, std::string text) = 0;
    // Grows the last row when it is the assistant's, else starts a new
    // assistant row: one call per streamed piece.
    virtual void append_assistant_text(std::string piece) = 0;
};

// The history stays under this many bytes by dropping whole exchanges.
inline constexpr std::size_t kHistoryBudgetBytes = 24'000;

// The budget is counted and enforced by the prompt loop's own rule, the one
// it also applies between the turns of a prompt.
using ai::agent::message_bytes;
using ai::agent::trim_history;

// The sandbox engine's settings: its frame cache in `dir`, capped at 16 MiB.
engine::EngineConfig sandbox_engine_config(const std::filesystem::path& dir);

struct AgentWorkerConfig {
    // Read again before every prompt.
    std::filesystem::path settings_path;
    engine::EngineConfig sandbox;

    // The settings file of the running user and a sandbox in the user's own
    // cache directory, which other users cannot reach or pre-create.
    static AgentWorkerConfig for_current_user();
};

class AgentWorker {
public:
    // Starts the thread; fails only when no thread can be created.
    static std::expected<AgentWorker, std::string> spawn(worker::WorkerHandle worker, std::shared_ptr<AgentSink> sink,
                                                         AgentWorkerConfig config);

    AgentWorker(AgentWorker&&) noexcept;
    AgentWorker& operator=(AgentWorker&&) noexcept;
    AgentWorker(const AgentWorker&) = delete;
    AgentWorker& operator=(const AgentWorker&) = delete;
    // Closes the agent's channel and detaches the thread: a prompt still
    // running ends with the process.
    ~AgentWorker();

    AgentHandle handle() const;

    // Closes the agent's channel and waits up to `limit` for the thread to
    // end (it ends once the queue is served, whatever handles are still
    // alive; their later requests are dropped); a thread still busy is
    // detached. True when it ended.
    bool shutdown(std::chrono::milliseconds limit);

private:
    struct Finished;
    AgentWorker(AgentHandle handle, std::thread thread, std::shared_ptr<Finished> finished);

    std::optional<AgentHandle> handle_;
    std::thread thread_;
    std::shared_ptr<Finished> finished_;
};

// The result of a connection test: the text the settings dialog shows.
struct ConnectionTestResult {
    bool failed = false;
    std::string text;

    bool operator==(const ConnectionTestResult&) const = default;
};

// Resolves the key and asks "{base_url}/models" for the model list. An
// unset key variable fails at once, without contacting the endpoint.
ConnectionTestResult test_connection(const std::string& base_url, const std::string& model,
                                     const std::optional<std::string>& api_key,
                                     const std::optional<std::string>& api_key_env);

// Whether the bearer key would travel unencrypted: plain http:// to a host
// other than the loopback address.
bool key_travels_in_clear(std::string_view base_url);

}  // namespace morvane::worker::agent
