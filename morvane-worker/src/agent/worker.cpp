/*
 * Runs the AI agent on its own thread, which takes requests from a channel one at a time. A prompt
 * lets the model edit a private sandbox engine, and the successful edits form a plan. That plan is
 * replayed on the live project through the preview worker, or held as a preview until it is
 * applied or discarded. Conversation, preview and sandbox belong to the thread and need no lock;
 * the cancel flag is atomic because handles set it from other threads. Shutdown closes the
 * channel, then waits for a finished signal or detaches the thread.
 */
#include "morvane/worker/agent/worker.hpp"

#include "morvane/ai/agent/prompt_loop.hpp"
#include "morvane/ai/config.hpp"
#include "morvane/ai/providers/openai_compat.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/thread_name.hpp"
#include "morvane/worker/agent/sandbox_bridge.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <system_error>
#include <utility>

namespace morvane::worker::agent {

namespace log = support::log;

namespace {

constexpr std::string_view kTarget = "morvane_ui::agent";
// 16 << 20 is 16,777,216 bytes, or 16 MiB.
constexpr std::uint64_t kSandboxCacheBytes = 16ull << 20;

using ai::provider::Message;
using ai::providers::openai_compat::OpenAiCompatProvider;

// A plan waiting for the user: its steps, one card per step, and the
// conversation as it was before the first preview prompt of the plan.
struct Preview {
    std::vector<AgentPlanStep> steps;
    std::vector<std::string> cards;
    std::optional<std::vector<Message>> snapshot;

    // A preview prompt that made no edits leaves a snapshot but no steps. It does not count as
    // pending, so the next preview prompt takes a new snapshot.
    bool pending() const { return !steps.empty(); }
    void clear() {
        steps.clear();
        cards.clear();
        snapshot.reset();
    }
};

// Logged, never refused: a chat server on another machine reached over
// plain HTTP still works, but the user should learn that the key is exposed.
OpenAiCompatProvider make_provider(const std::string& base_url, const std::string& model,
                                   std::optional<std::string> key) {
    if (key_travels_in_clear(base_url)) {
        log::warn(kTarget,
                  "the AI endpoint uses plain http:// on a host that is not loopback; the API key travels "
                  "unencrypted",
                  {log::field("base_url", base_url)});
    }
    return OpenAiCompatProvider(base_url, model, std::move(key));
}

class AgentThread {
public:
    AgentThread(worker::WorkerHandle worker, std::shared_ptr<AgentSink> sink, AgentWorkerConfig config,
                std::shared_ptr<std::atomic<bool>> cancel)
        : worker_(std::move(worker)), sink_(std::move(sink)), config_(std::move(config)), cancel_(std::move(cancel)) {}

    void run(support::Receiver<AgentRequest>& requests) {
        // Loaded here just to show the initial state; each prompt loads the settings again, so a
        // changed file takes effect without a restart.
        const auto loaded = settings::load(config_.settings_path);
        sink_->set_config_path(config_.settings_path.string());
        sink_->set_configured(loaded.has_value() && loaded->ai.is_configured());
        // The loop ends once recv yields no request, which is how closing the channel lets the
        // thread finish.
        while (auto request = requests.recv()) {
            std::visit([&](auto& r) { handle(r); }, request->value);
        }
    }

private:
    void handle(AgentRequest::Prompt& prompt) {
        run_one_prompt(prompt);
        sink_->set_busy(false);
    }

    void handle(AgentRequest::ApplyPreview&) {
        // The steps are moved out and the preview cleared before the replay, so a second apply
        // request finds nothing to do and a failed replay does not bring the plan back. Unlike a
        // discard, the conversation keeps the preview's messages.
        std::vector<AgentPlanStep> steps = std::move(preview_.steps);
        preview_.clear();
        sink_->set_has_plan(false);
        if (!steps.empty()) apply_live(std::move(steps));
    }

    void handle(AgentRequest::DiscardPreview&) {
        if (preview_.pending()) {
            // Without this the model would go on from edits that were thrown away.
            if (preview_.snapshot) history_ = std::move(*preview_.snapshot);
            preview_.clear();
            sink_->push_entry(EntryKind::Status, "Plan discarded \u2014 nothing was applied.");
        }
        sink_->set_has_plan(false);
    }

    void handle(AgentRequest::ResetConversation&) {
        history_.clear();
        preview_.clear();
    }

    void apply_live(std::vector<AgentPlanStep> plan) {
        worker::LiveApplyReport report = worker::apply_plan_live(worker_, std::move(plan));
        sink_->push_entry(report.applied ? EntryKind::Applied : EntryKind::Error, std::move(report.text));
        // A failed replay is rolled back as a whole, so there is nothing to offer an undo for.
        if (report.applied) sink_->set_can_undo_applied(true);
    }

    // Every early return skips the model; the caller then posts busy false.
    void run_one_prompt(AgentRequest::Prompt& request) {
        // A stop left over from an earlier prompt would otherwise end this one.
        cancel_->store(false);

        if (request.preview && !preview_.pending()) {
            // Taken for the first preview prompt of a plan and kept while later ones extend it, so
            // a discard returns to the point before the whole plan.
            preview_.snapshot = history_;
        } else if (!request.preview && preview_.pending()) {
            // A direct prompt starts from the live project, so a pending plan is dropped and the
            // conversation goes back to its snapshot, as in a discard.
            if (preview_.snapshot) history_ = std::move(*preview_.snapshot);
            preview_.clear();
            sink_->push_entry(EntryKind::Status, "Pending preview discarded.");
        }

        sink_->set_busy(true);
        sink_->set_has_plan(false);
        // The undo offer belongs to the previous applied plan and is withdrawn once a new prompt
        // starts.
        sink_->set_can_undo_applied(false);
        sink_->push_entry(EntryKind::User, request.text);

        auto loaded = settings::load(config_.settings_path);
        if (!loaded) {
            sink_->push_entry(EntryKind::Error, loaded.error().message);
            return;
        }
        const settings::AiSettings& ai_settings = loaded->ai;
        if (!ai_settings.is_configured()) {
            sink_->set_configured(false);
            sink_->push_entry(EntryKind::Error,
                              fmt::format("No AI provider configured. Add an endpoint and model in Settings (or an "
                                          "[ai] table in {}), then send again.",
                                          config_.settings_path.string()));
            return;
        }
        auto key = ai::config::resolve_api_key(ai_settings.api_key, ai_settings.api_key_env);
        if (!key) {
            sink_->push_entry(EntryKind::Error, key.error());
            return;
        }
        sink_->set_configured(true);
        OpenAiCompatProvider provider = make_provider(ai_settings.base_url, ai_settings.model, std::move(*key));

        // The sandbox engine is created by the first prompt that gets this far and then reused. If
        // creation fails, sandbox_ stays empty and the next prompt tries again.
        const bool created = !sandbox_.has_value();
        if (created) {
            auto engine = engine::Engine::create(config_.sandbox);
            if (!engine) {
                sink_->push_entry(EntryKind::Error,
                                  fmt::format("agent sandbox engine failed to start: {}", engine.error().message()));
                return;
            }
            sandbox_.emplace(std::move(*engine));
        }
        // A pending plan's edits live in the sandbox; a new preview prompt
        // extends them instead of starting from the live project.
        if (created || !preview_.pending()) {
            // Blocks until the preview worker answers; no value means that worker is gone.
            auto project = worker_.snapshot_project();
            if (!project) {
                sink_->push_entry(EntryKind::Error, "The editor engine is not responding.");
                return;
            }
            sandbox_->reset_project(std::move(*project));
            // Old steps and cards describe edits the freshly reset sandbox no longer holds.
            preview_.steps.clear();
            preview_.cards.clear();
        }

        // A copy of the pending steps, to which the bridge appends. If the prompt fails the copy
        // is dropped and preview_.steps stays as it was.
        std::vector<AgentPlanStep> plan = preview_.steps;
        SandboxBridge bridge(*sandbox_, plan);
        log::info(kTarget, "agent prompt started",
                  {log::field("prompt", request.text), log::field("dry_run", request.preview)});
        // dry_run stays false for a preview too: the edits must reach the sandbox to become plan
        // steps, and request.preview decides afterwards whether they are replayed.
        const ai::agent::PromptOptions options{.max_edits = 32, .max_turns = 16, .dry_run = false};
        ai::agent::PromptOutcome outcome = ai::agent::run_prompt(
            provider, bridge, request.editor, history_, request.text, options, *cancel_,
            [this](ai::agent::AgentEvent event) {
                if (auto* action = std::get_if<ai::agent::AgentEvent::Action>(&event.value)) {
                    sink_->push_entry(EntryKind::Action, std::move(action->entry.description));
                } else if (auto* delta = std::get_if<ai::agent::AgentEvent::TextDelta>(&event.value)) {
                    sink_->append_assistant_text(std::move(delta->text));
                }
            });

        if (const auto* failed = std::get_if<ai::agent::PromptStatus::Failed>(&outcome.status.value)) {
            log::warn(kTarget, "agent prompt aborted", {log::field("reason", failed->message)});
            // A user's stop is recognised by this exact message text; if the prompt loop worded it
            // differently, the stop would show as an ordinary failure.
            sink_->push_entry(EntryKind::Error, failed->message == "cancelled"
                                                    ? std::string("Stopped \u2014 nothing was applied.")
                                                    : fmt::format("{} \u2014 nothing was applied.", failed->message));
        } else {
            log::info(kTarget, "agent prompt completed", {log::field("actions", plan.size())});
            // Messages are added here after a successful run, so a failed or stopped prompt adds
            // none. Trimming then holds the conversation to its byte budget.
            for (Message& message : outcome.history) history_.push_back(std::move(message));
            trim_history(history_, kHistoryBudgetBytes);
            if (request.preview) {
                // The plan already contains the earlier steps and replaces them, while
                // outcome.actions covers this prompt and is appended. With 2 steps pending and 1
                // new edit, the plan holds 3 steps and 1 card joins the 2 present.
                preview_.steps = std::move(plan);
                for (ai::agent::ActionLogEntry& action : outcome.actions) {
                    preview_.cards.push_back(std::move(action.description));
                }
            } else if (!plan.empty()) {
                // A direct prompt that was answered without edits has an empty plan and leaves the
                // live project alone.
                apply_live(std::move(plan));
            }
        }

        // Also reached after a failed run, so a plan still pending from before is offered again
        // after being hidden at the start.
        sink_->set_has_plan(preview_.pending());
        if (preview_.pending()) sink_->set_planned_edits(preview_.cards);
    }

    worker::WorkerHandle worker_;
    std::shared_ptr<AgentSink> sink_;
    AgentWorkerConfig config_;
    // Shared with the handles, which set it while a prompt runs on this thread.
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::vector<Message> history_;
    Preview preview_;
    std::optional<engine::Engine> sandbox_;
};

// Expects the host without a port, an IPv6 address still in its brackets. Other spellings of a
// loopback address count as remote, which at worst logs a needless warning.
bool is_loopback_host(std::string host) {
    std::ranges::transform(host, host.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8, written as a dotted quad.
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return dots == 3;
}

}  // namespace

// A std::thread cannot be joined with a time limit, so shutdown waits on this signal first. The
// thread shares ownership, so a detached one can still set it after its AgentWorker is gone.
struct AgentWorker::Finished {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    void set() {
        {
            // Setting the flag under the lock keeps a waiter from testing it, missing the
            // notification and then sleeping through the whole limit.
            std::lock_guard lock(mutex);
            finished = true;
        }
        done.notify_all();
    }
    bool wait_for(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        // The predicate returns at once if the thread has already finished, and ignores spurious
        // wakeups.
        return done.wait_for(lock, limit, [&] { return finished; });
    }
};

std::string_view to_string(EntryKind kind) {
    switch (kind) {
        case EntryKind::User: return "user";
        case EntryKind::Assistant: return "assistant";
        case EntryKind::Action: return "action";
        case EntryKind::Status: return "status";
        case EntryKind::Applied: return "applied";
        case EntryKind::Error: return "error";
    }
    // Reached just for a value outside the enumerators.
    return "error";
}

// The result is ignored: a request that can no longer be delivered is dropped without notice.
void AgentHandle::send(AgentRequest request) const { (void)sender_.send(std::move(request)); }

// Set directly instead of sent, because the thread reads no request while a prompt is running.
void AgentHandle::cancel() const { cancel_->store(true); }

// The cancel comes first so that a running prompt can stop and let the two queued requests
// through. Discard goes before reset because it also reports the dropped plan and clears the
// interface's plan flag, which reset does not.
void AgentHandle::session_changed() const {
    cancel();
    send(AgentRequest{AgentRequest::DiscardPreview{}});
    send(AgentRequest{AgentRequest::ResetConversation{}});
}

engine::EngineConfig sandbox_engine_config(const std::filesystem::path& dir) {
    engine::EngineConfig config;
    config.cache_dir = dir;
    config.cache_budget_bytes = kSandboxCacheBytes;
    return config;
}

AgentWorkerConfig AgentWorkerConfig::for_current_user() {
    const home::paths::UserDirs dirs = home::paths::current_user_dirs();
    return AgentWorkerConfig{settings::default_config_path(),
                             sandbox_engine_config(home::paths::app_root(dirs.cache, dirs) / "agent-sandbox")};
}

AgentWorker::AgentWorker(AgentHandle handle, std::thread thread, std::shared_ptr<Finished> finished)
    : handle_(std::move(handle)), thread_(std::move(thread)), finished_(std::move(finished)) {}

AgentWorker::AgentWorker(AgentWorker&&) noexcept = default;

AgentWorker& AgentWorker::operator=(AgentWorker&& other) noexcept {
    if (this != &other) {
        // The current thread must be given up first, since assigning over a joinable std::thread
        // terminates the program.
        shutdown(std::chrono::milliseconds(0));
        handle_ = std::move(other.handle_);
        thread_ = std::move(other.thread_);
        finished_ = std::move(other.finished_);
    }
    return *this;
}

// Does not wait: a zero limit detaches a thread that is still joinable. A caller that wants an
// orderly end calls shutdown with a limit beforehand.
AgentWorker::~AgentWorker() { shutdown(std::chrono::milliseconds(0)); }

// Must not be called after shutdown, which empties handle_.
AgentHandle AgentWorker::handle() const { return *handle_; }

// Returns true if the thread ended within the limit or there was none to wait for. The cancel flag
// is not set here, so a caller that wants a running prompt to stop sets it first.
bool AgentWorker::shutdown(std::chrono::milliseconds limit) {
    // A handle copy held by something that outlives the interface must not
    // keep an idle agent waiting.
    if (handle_) handle_->sender_.close();
    handle_.reset();
    if (!thread_.joinable()) return true;
    if (finished_ && limit.count() > 0 && finished_->wait_for(limit)) {
        // The signal is the last thing the thread's function does, so this join is brief.
        thread_.join();
        return true;
    }
    thread_.detach();
    return false;
}

std::expected<AgentWorker, std::string> AgentWorker::spawn(worker::WorkerHandle worker, std::shared_ptr<AgentSink> sink,
                                                           AgentWorkerConfig config) {
    auto [sender, receiver] = support::unbounded<AgentRequest>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<Finished>();
    std::thread thread;
    try {
        // The state sits behind a unique_ptr so that the thread can destroy it before signalling
        // its end, not when the lambda itself is destroyed.
        thread = std::thread(
            [state = std::make_unique<AgentThread>(std::move(worker), std::move(sink), std::move(config), cancel),
             requests = std::move(receiver), finished]() mutable {
                support::set_current_thread_name("morvane-agent");
                state->run(requests);
                // The sandbox and the conversation go before the thread reports
                // that it has ended.
                state.reset();
                finished->set();
            });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    return AgentWorker(AgentHandle(std::move(sender), std::move(cancel)), std::move(thread), std::move(finished));
}

// Tests the values passed in, not the saved settings, and resolves the key the same way a prompt
// does. The first member of the result is true on failure, and the text then gives the reason.
ConnectionTestResult test_connection(const std::string& base_url, const std::string& model,
                                     const std::optional<std::string>& api_key,
                                     const std::optional<std::string>& api_key_env) {
    auto key = ai::config::resolve_api_key(api_key, api_key_env);
    if (!key) return {true, key.error()};
    OpenAiCompatProvider provider = make_provider(base_url, model, std::move(*key));
    auto tested = provider.test_connection();
    if (!tested) return {true, tested.error().display()};
    return {false, std::move(*tested)};
}

bool key_travels_in_clear(std::string_view base_url) {
    constexpr std::string_view kScheme = "http://";
    if (base_url.size() < kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(base_url[i])) != kScheme[i]) return false;
    }
    std::string_view authority = base_url.substr(kScheme.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority;
    // Colons inside brackets belong to the IPv6 address, and cutting "[::1]:8080" at the first one
    // would leave "[". Without a closing bracket the whole authority is kept and does not match a
    // loopback host.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        host = close == std::string_view::npos ? authority : authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    return !is_loopback_host(std::string(host));
}

}  // namespace morvane::worker::agent
