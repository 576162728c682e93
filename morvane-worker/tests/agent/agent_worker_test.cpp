// The agent worker with a real edit worker, a real sandbox engine and the
// loopback chat server: what it posts to the interface and in which order,
// the preview plan and its live application as one undo step, stopping, the
// session change, the conversation budget and the connection test.

#include "morvane/worker/agent/worker.hpp"

#include "morvane/models/ids.hpp"
#include "morvane/settings/settings.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include "chat_stream.hpp"
#include "loopback_server.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane::worker::agent {
namespace {

using ai::provider::Message;
using ai::provider::ToolCall;
using ai::testing::Exchange;
using ai::testing::LoopbackServer;
using ai::testing::Piece;
using nlohmann::json;
using testing::chat::append;
using testing::chat::data;
using testing::chat::stream;
using testing::chat::streamed_call;
using worker::PostResult;
using worker::PreviewWorker;
using worker::WorkerHandle;
using worker::WorkerMsg;
namespace msg = worker::msg;

// Compared word for word with the rows the agent posts, dash included.
constexpr std::string_view kStopped = "Stopped \u2014 nothing was applied.";
constexpr std::string_view kDiscarded = "Plan discarded \u2014 nothing was applied.";

// The edit worker's interface side is not looked at here.
class NullUiSink final : public worker::UiSink {
public:
    PostResult post_projection(worker::ProjectionUpdate) override { return {}; }
    PostResult post_frame(compositor::RgbaFrame, worker::FrameStamp) override { return {}; }
    PostResult post_export_state(worker::ExportState) override { return {}; }
    PostResult post_session_error(std::string) override { return {}; }
    PostResult post_session_epoch_bump() override { return {}; }
    PostResult post_recent_projects(std::vector<ui::RecentProject>) override { return {}; }
    PostResult post_save_finished(bool) override { return {}; }
    PostResult post_transform_revision_bump() override { return {}; }
    PostResult post_kept_work(home::autosave::RecoveryCandidate, std::string) override { return {}; }
    PostResult post_session_closed() override { return {}; }
    PostResult post_unkept_work(std::uint64_t, std::string) override { return {}; }
};

// One transcript row, with the kind as text so that failures print readably. The defaulted
// equality lets tests compare whole transcripts at once.
struct Entry {
    std::string kind;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// Every post as one line ("busy=true", "entry:user=...", "delta=..."), and
// the transcript the interface would show.
class RecordingAgentSink final : public AgentSink {
public:
    void set_config_path(std::string path) override { record("config_path=" + path); }
    void set_configured(bool v) override { record(flag("configured", v)); }
    void set_busy(bool v) override { record(flag("busy", v)); }
    void set_has_plan(bool v) override { record(flag("has_plan", v)); }
    // The log gets just the number of cards; their texts replace the previous set and are read
    // through cards().
    void set_planned_edits(std::vector<std::string> cards) override {
        std::lock_guard lock(mutex_);
        cards_ = cards;
        posts_.push_back("planned_edits=" + std::to_string(cards.size()));
        changed_.notify_all();
    }
    void set_can_undo_applied(bool v) override { record(flag("can_undo_applied", v)); }
    void push_entry(EntryKind kind, std::string text) override {
        std::lock_guard lock(mutex_);
        // Builds the log line from a copy before the text is moved into the transcript row below.
        posts_.push_back("entry:" + std::string(to_string(kind)) + "=" + text);
        entries_.push_back({std::string(to_string(kind)), std::move(text)});
        changed_.notify_all();
    }
    void append_assistant_text(std::string piece) override {
        std::lock_guard lock(mutex_);
        posts_.push_back("delta=" + piece);
        // Deltas that follow each other grow one row, so "Adding " and "a title." read "Adding a
        // title.". After a row of another kind, such as an action, a new assistant row starts.
        if (!entries_.empty() && entries_.back().kind == "assistant") {
            entries_.back().text += piece;
        } else {
            entries_.push_back({"assistant", std::move(piece)});
        }
        changed_.notify_all();
    }

    // The getters return copies made under the lock, because the agent's thread may go on posting
    // while a test looks at the result.
    std::vector<std::string> posts() const {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::string> cards() const {
        std::lock_guard lock(mutex_);
        return cards_;
    }
    std::size_t count(const std::string& post) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::ranges::count(posts_, post));
    }
    // Waits until `post` has been seen `times` times.
    bool wait_for(const std::string& post, std::size_t times = 1) {
        std::unique_lock lock(mutex_);
        // Counts over the whole log, so a post that came before the call is found too. To wait for
        // a new one, pass a count above the present one.
        return changed_.wait_for(lock, std::chrono::seconds(60),
                                 [&] { return static_cast<std::size_t>(std::ranges::count(posts_, post)) >= times; });
    }
    // The condition runs with the mutex held and gets the log as its argument; calling a getter of
    // this sink from inside it would deadlock.
    bool wait_until(const std::function<bool(const std::vector<std::string>&)>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return done(posts_); });
    }

private:
    static std::string flag(const char* name, bool value) { return std::string(name) + (value ? "=true" : "=false"); }
    void record(std::string post) {
        std::lock_guard lock(mutex_);
        posts_.push_back(std::move(post));
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> posts_;
    std::vector<Entry> entries_;
    std::vector<std::string> cards_;
};

// The posts from the `n`-th "busy=true" (counted from 1) to the "busy=false"
// that follows it.
std::vector<std::string> prompt_posts(const std::vector<std::string>& posts, std::size_t n) {
    std::vector<std::string> out;
    std::size_t seen = 0;
    for (const std::string& post : posts) {
        // Raised before the test below, so the "busy=true" line itself belongs to the result. With
        // n = 2 the first prompt's posts pass by at seen = 1.
        if (post == "busy=true") ++seen;
        if (seen == n) out.push_back(post);
        // Posts that arrive between two prompts, such as a discarded plan, would otherwise be
        // added to the earlier prompt.
        if (seen == n && post == "busy=false") break;
    }
    return out;
}

class AgentWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        engine::EngineConfig config;
        // Cache, autosave and recent list all live in the temporary directory, so a run leaves the
        // user's own files alone.
        config.cache_dir = dir_ / "cache";
        auto spawned = PreviewWorker::spawn(config, {std::make_shared<NullUiSink>(), nullptr, nullptr},
                                            {dir_ / "autosave", dir_ / "recent.json"});
        ASSERT_TRUE(spawned.has_value()) << spawned.error();
        edit_worker_.emplace(std::move(*spawned));
    }

    void TearDown() override {
        // The edit worker ends only once the agent has dropped its handle.
        if (agent_) {
            // The fixture's own handle goes first, then the agent, and last the edit worker that
            // the agent sends to.
            handle_.reset();
            EXPECT_TRUE(agent_->shutdown(std::chrono::seconds(30)));
        }
        if (edit_worker_) edit_worker_->shutdown();
    }

    // Rewrites the settings file. Tests also call it while the agent is running, to point the next
    // prompt at another server; the agent therefore has to look at the file again for each prompt.
    void configure(const std::string& base_url, std::optional<std::string> key_env = std::nullopt) {
        settings::Settings saved;
        saved.ai.base_url = base_url;
        saved.ai.model = "test-model";
        saved.ai.api_key_env = std::move(key_env);
        ASSERT_TRUE(settings::save(settings_path(), saved).has_value());
    }

    void start_agent() {
        // The agent gets a handle to the live worker and a separate directory for its sandbox
        // engine, so planned edits and live edits do not share a cache. Call it after the settings
        // are saved.
        auto spawned = AgentWorker::spawn(edit_worker_->handle(), sink_,
                                          AgentWorkerConfig{settings_path(), sandbox_engine_config(dir_ / "sandbox")});
        ASSERT_TRUE(spawned.has_value()) << spawned.error();
        agent_.emplace(std::move(*spawned));
        handle_.emplace(agent_->handle());
    }

    std::filesystem::path settings_path() const { return dir_ / "config.toml"; }
    WorkerHandle live() const { return edit_worker_->handle(); }

    // Sends a prompt and waits for its end.
    void prompt(const std::string& text, bool preview) {
        // Counted before sending; otherwise the end of an earlier prompt would satisfy the wait.
        // After two finished prompts the wait is for the third "busy=false".
        const std::size_t ended = sink_->count("busy=false");
        handle_->send(AgentRequest{AgentRequest::Prompt{text, preview, {}}});
        ASSERT_TRUE(sink_->wait_for("busy=false", ended + 1)) << text;
    }

    // Declared first and so destroyed last, which keeps the directory in place until the workers
    // declared below are gone.
    support::test::TempDir dir_{"morvane-agent-worker"};
    std::shared_ptr<RecordingAgentSink> sink_ = std::make_shared<RecordingAgentSink>();
    std::optional<PreviewWorker> edit_worker_;
    std::optional<AgentWorker> agent_;
    std::optional<AgentHandle> handle_;
};

// A reply that only talks.
Exchange answer(const std::string& text) {
    // The text comes in one delta, and a second, empty one carries the finish reason "stop", with
    // no tool call for the agent to run.
    return stream({data(json{{"content", text}}), data(json::object(), "stop")});
}

TEST_F(AgentWorkerTest, APreviewPlanIsAppliedLiveAsOneUndoStep) {
    // The first prompt builds the sandbox and makes no edit: nothing goes to
    // the edit worker and no "applied" row appears.
    {
        // A server for this block alone, with one reply. The second prompt gets its own server,
        // because its replies need ids that can be foretold only after the sandbox exists.
        LoopbackServer warm_up({answer("Hello.")}, std::chrono::seconds(60));
        configure(warm_up.url());
        start_agent();
        prompt("hi", false);
    }
    EXPECT_EQ(sink_->entries(), (std::vector<Entry>{{"user", "hi"}, {"assistant", "Hello."}}));
    EXPECT_EQ(sink_->count("can_undo_applied=true"), 0u);

    // Ids are drawn from process-wide counters, so with the sandbox built the
    // ids it will give the new track and clip follow from drawing one of
    // each now.
    const std::uint64_t track_id = models::TrackId::next().value() + 1;
    // If the draw here gives 5, the sandbox's next clip gets 6. This holds as long as nothing else
    // in the process draws a clip or track id before the plan runs.
    const std::uint64_t clip_id = models::ClipId::next().value() + 1;
    // Two deltas for one sentence, so the test sees them posted separately but joined into one
    // row.
    std::vector<std::string> turn1{data(json{{"content", "Adding "}}), data(json{{"content", "a title."}})};
    append(turn1, streamed_call(0, "c1", "add_track", {{"kind", "text"}, {"name", "Titles"}}, 7));
    // Belongs to the same turn as the call before it and names the track which that call has yet
    // to create, hence the foretold id.
    append(turn1, streamed_call(1, "c2", "add_generated",
                                {{"track", track_id},
                                 {"generator", {{"type", "text"}, {"content", "Hello"}}},
                                 {"start", 0},
                                 {"duration", 2}},
                                11));
    // This finish reason makes the agent run the calls and ask the model again; the next stream
    // answers that request.
    turn1.push_back(data(json::object(), "tool_calls"));
    std::vector<std::string> turn2;
    // Moves the clip made in the previous turn, so the plan refers to its own results across turns
    // as well as within one.
    append(turn2, streamed_call(0, "c3", "move_clip", {{"clip", clip_id}, {"to_track", track_id}, {"start", 1.5}}, 9));
    turn2.push_back(data(json::object(), "tool_calls"));
    const std::vector<std::string> turn3{data(json{{"content", " Done."}}), data(json::object(), "stop")};
    LoopbackServer server({stream(turn1), stream(turn2), stream(turn3)}, std::chrono::seconds(60));
    configure(server.url());
    prompt("put a title in", true);

    // The warm-up was the first prompt, so this one is the second.
    const std::vector<std::string> posts = prompt_posts(sink_->posts(), 2);
    ASSERT_GE(posts.size(), 4u);
    // has_plan is false while the prompt runs and true only at its end.
    EXPECT_EQ(std::vector<std::string>(posts.begin(), posts.begin() + 4),
              (std::vector<std::string>{"busy=true", "has_plan=false", "can_undo_applied=false",
                                        "entry:user=put a title in"}));
    EXPECT_EQ(std::ranges::count(posts, "has_plan=true"), 1);
    // The plan and its card count come before "busy=false", so whoever waits for the end of the
    // prompt finds both in place.
    EXPECT_EQ(std::vector<std::string>(posts.end() - 3, posts.end()),
              (std::vector<std::string>{"has_plan=true", "planned_edits=3", "busy=false"}));
    // One post per streamed delta.
    EXPECT_EQ(std::ranges::count_if(posts, [](const std::string& p) { return p.starts_with("delta="); }), 3);
    const std::vector<Entry> entries = sink_->entries();
    // Two rows from the warm-up, then the user's prompt, the joined sentence, three actions and
    // the closing text: 2 + 1 + 1 + 3 + 1 = 8.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[3], (Entry{"assistant", "Adding a title."}));
    EXPECT_EQ(entries[4].kind, "action");
    EXPECT_EQ(entries[6].kind, "action");
    EXPECT_EQ(entries[7], (Entry{"assistant", " Done."}));
    const std::vector<std::string> cards = sink_->cards();
    ASSERT_EQ(cards.size(), 3u);
    // A card carries the same text as the action row shown while the plan was built.
    EXPECT_EQ(cards[0], entries[4].text);

    // Nothing reached the live project yet.
    const auto before = live().snapshot_project();
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->timeline.tracks.empty());

    handle_->send(AgentRequest{AgentRequest::ApplyPreview{}});
    // The row proves that the live worker has answered, so the snapshot below is taken with the
    // plan in place.
    ASSERT_TRUE(sink_->wait_for("entry:applied=Applied 3 edits as one undo step."));
    ASSERT_TRUE(sink_->wait_for("can_undo_applied=true"));
    const auto after = live().snapshot_project();
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->timeline.tracks.size(), 1u);
    ASSERT_EQ(after->timeline.clip_index.size(), 1u);
    // The live engine gave other ids than the sandbox; the move still found
    // the new clip on the new track.
    const auto& [live_clip, live_track] = *after->timeline.clip_index.begin();
    // The sandbox has already drawn the foretold ids from the shared counters, so the live engine
    // must give others. Replaying the plan literally would look for a track that the live project
    // does not have.
    EXPECT_NE(live_clip.value(), clip_id);
    EXPECT_NE(live_track.value(), track_id);
    const models::Rational rate = after->timeline.frame_rate;
    // The 1.5 seconds as 3/2 times the frame rate, in whole numbers: at 30/1 it is 3 * 30 / 2 =
    // 45. A rate that does not divide evenly is rounded down.
    EXPECT_EQ(after->clip(live_clip)->timeline.start.value, 3 * rate.num / (2 * rate.den));  // 1.5 s

    live().send(WorkerMsg{msg::Undo{}});
    // Queued behind the undo, so the answer already shows its effect without any further waiting.
    const auto undone = live().snapshot_project();
    ASSERT_TRUE(undone.has_value());
    // Comparing whole projects shows that a single undo took back all three edits, not just the
    // move.
    EXPECT_EQ(*undone, *before);
}

TEST_F(AgentWorkerTest, AStepRejectedLiveAppliesNothing) {
    live().send(WorkerMsg{msg::AddMarker{"Cue", "", 30}});
    // The snapshot waits for the marker to be added and is the way to learn the id the engine gave
    // it.
    const auto seeded = live().snapshot_project();
    ASSERT_TRUE(seeded.has_value());
    ASSERT_EQ(seeded->timeline.markers.size(), 1u);
    const std::uint64_t marker = seeded->timeline.markers.front().id.value();

    std::vector<std::string> turn1;
    append(turn1, streamed_call(0, "c1", "add_track", {{"kind", "video"}, {"name", "B"}}, 5));
    // Names a marker of the live project, so the plan works only if the sandbox starts from that
    // project's content.
    append(turn1, streamed_call(1, "c2", "remove_marker", {{"marker", marker}}, 4));
    append(turn1, streamed_call(2, "c3", "add_marker", {{"at", 2}, {"name", "Drop"}}, 3));
    turn1.push_back(data(json::object(), "tool_calls"));
    LoopbackServer server({stream(turn1), answer("Done.")}, std::chrono::seconds(60));
    configure(server.url());
    start_agent();
    prompt("tidy the markers", true);
    // All three steps passed in the sandbox, so the later refusal comes from the live project
    // having changed since.
    ASSERT_EQ(sink_->cards().size(), 3u);

    // The user removes the marker the plan's second step removes.
    live().send(WorkerMsg{msg::RemoveMarker{std::to_string(marker)}});
    const auto before = live().snapshot_project();
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(before->timeline.markers.empty());

    handle_->send(AgentRequest{AgentRequest::ApplyPreview{}});
    // Waits for the kind of row rather than its full text, because the engine's reason in the
    // middle is not fixed here.
    ASSERT_TRUE(sink_->wait_until([](const std::vector<std::string>& posts) {
        return !posts.empty() && posts.back().starts_with("entry:error=");
    }));
    const std::string error = sink_->entries().back().text;
    // Steps are counted from 1. The track of step 1 had already been added when step 2 found no
    // marker, so this case needs a real rollback.
    EXPECT_TRUE(error.starts_with("Could not apply the plan: step 2/3: ")) << error;
    EXPECT_TRUE(error.ends_with(". Nothing was changed.")) << error;
    EXPECT_EQ(sink_->count("can_undo_applied=true"), 0u);
    const auto after = live().snapshot_project();
    ASSERT_TRUE(after.has_value());
    // Equality with the earlier snapshot shows that the track from step 1 is gone again and that
    // step 3 did not run.
    EXPECT_EQ(*after, *before);
}

// A reply that streams one delta and then goes silent until the client
// hangs up.
Exchange stalled(const std::string& text) {
    // Written piece by piece instead of through stream(), as it carries no finish reason. The
    // final true keeps the connection open, which leaves the agent waiting in the middle of an
    // answer.
    return Exchange{{Piece{ai::testing::sse_head(), 0}, Piece{data(json{{"content", text}}), 0}}, true};
}

TEST_F(AgentWorkerTest, StopAndSessionChangeKeepTheirOrder) {
    std::vector<std::string> plan_turn;
    append(plan_turn, streamed_call(0, "c1", "add_marker", {{"at", 1}, {"name", "Beat"}}, 4));
    plan_turn.push_back(data(json::object(), "tool_calls"));
    // The first prompt takes two replies, the plan and its closing text; the other three prompts
    // take one each, 2 + 3 = 5 in all.
    LoopbackServer server(
        {stream(plan_turn), answer("Marked."), stalled("Thinking"), stalled("Again"), answer("Fresh start.")},
        std::chrono::seconds(60));
    configure(server.url());
    start_agent();

    prompt("mark the beat", true);
    ASSERT_TRUE(sink_->wait_for("has_plan=true"));

    // A stop while the model is answering: the plan stays pending.
    handle_->send(AgentRequest{AgentRequest::Prompt{"and another", true, {}}});
    // Seeing the delta proves that the run is inside the model's answer, so the cancel meets a
    // running prompt and not a queued one.
    ASSERT_TRUE(sink_->wait_for("delta=Thinking"));
    handle_->cancel();
    ASSERT_TRUE(sink_->wait_for("busy=false", 2));
    EXPECT_EQ(sink_->entries().back(), (Entry{"error", std::string(kStopped)}));
    // Every prompt starts by posting "has_plan=false", so the pending plan has to be announced
    // again at the end. Third from last, it is followed by the card count and "busy=false".
    EXPECT_EQ(prompt_posts(sink_->posts(), 2).end()[-3], "has_plan=true");

    // A new session while a prompt runs: the run stops, then the plan is
    // discarded, then the conversation is reset.
    handle_->send(AgentRequest{AgentRequest::Prompt{"once more", true, {}}});
    ASSERT_TRUE(sink_->wait_for("delta=Again"));
    handle_->session_changed();
    ASSERT_TRUE(sink_->wait_for("busy=false", 3));
    // The plan is discarded after the prompt's "busy=false", so waiting for that alone could read
    // the transcript too early.
    ASSERT_TRUE(sink_->wait_until(
        [](const std::vector<std::string>& posts) { return !posts.empty() && posts.back() == "has_plan=false"; }));
    const std::vector<Entry> entries = sink_->entries();
    ASSERT_GE(entries.size(), 3u);
    // The partial answer stays in the transcript; the stop is reported after it and the discarded
    // plan last.
    EXPECT_EQ(std::vector<Entry>(entries.end() - 3, entries.end()),
              (std::vector<Entry>{
                  {"assistant", "Again"}, {"error", std::string(kStopped)}, {"status", std::string(kDiscarded)}}));

    // The stop flag of the last run does not stop the next prompt, which
    // starts a fresh conversation.
    prompt("hello", false);
    EXPECT_EQ(sink_->entries().back(), (Entry{"assistant", "Fresh start."}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5u);
    // The fifth request holds just the system message and the new prompt. Any text left from the
    // earlier session would make the count larger than two.
    const json messages = json::parse(requests[4].body)["messages"];
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["role"], "system");
    EXPECT_EQ(messages[1]["content"], "hello");
}

TEST_F(AgentWorkerTest, PromptsThatNeverReachTheModel) {
    // No provider configured.
    ASSERT_TRUE(settings::save(settings_path(), settings::Settings{}).has_value());
    start_agent();
    prompt("anything", false);
    // Contains the settings path of this run, so it is put together here rather than kept as a
    // constant.
    const std::string not_configured =
        "No AI provider configured. Add an endpoint and model in Settings (or an [ai] table in " +
        settings_path().string() + "), then send again.";
    EXPECT_EQ(sink_->entries(), (std::vector<Entry>{{"user", "anything"}, {"error", not_configured}}));
    const std::vector<std::string> posts = sink_->posts();
    // The settings path is posted before anything else, even before the first prompt.
    EXPECT_EQ(posts.front(), "config_path=" + settings_path().string());
    // The last three posts are the missing configuration, the error row and "busy=false"; a prompt
    // refused early still ends like any other.
    EXPECT_EQ(posts.end()[-3], "configured=false");
    EXPECT_EQ(posts.back(), "busy=false");

    // A key variable that is not set.
    ::unsetenv("MORVANE_AGENT_TEST_KEY");
    // Nothing needs to listen at this address: the unset variable is reported before a connection
    // is tried, or the error would speak of the connection instead.
    configure("http://127.0.0.1:9", "MORVANE_AGENT_TEST_KEY");
    prompt("again", false);
    EXPECT_EQ(
        sink_->entries().back(),
        (Entry{"error", "api_key_env points at 'MORVANE_AGENT_TEST_KEY' but that environment variable is unset"}));
    EXPECT_EQ(sink_->posts().back(), "busy=false");
}

// A copy of the agent's handle that outlives the interface does not keep the
// agent waiting at the shutdown: what the copy queued before is served, then
// the thread ends and lets go of the interface's sink.
TEST_F(AgentWorkerTest, ShutdownEndsTheAgentWhileACopyOfItsHandleLives) {
    // Without a provider a prompt ends quickly with an error row, so the test needs no server and
    // still sees whether a prompt was served.
    ASSERT_TRUE(settings::save(settings_path(), settings::Settings{}).has_value());
    start_agent();
    prompt("anything", false);
    const std::size_t ended = sink_->count("busy=false");
    // Sent without waiting, so that the shutdown below may find it still in the queue.
    handle_->send(AgentRequest{AgentRequest::Prompt{"queued", false, {}}});

    // The fixture's handle is deliberately still alive here, unlike in TearDown, which drops it
    // first. TearDown then shuts the agent down a second time and expects true again.
    EXPECT_TRUE(agent_->shutdown(std::chrono::seconds(30)));
    // One more end than before shows that the queued prompt was served and not thrown away.
    EXPECT_EQ(sink_->count("busy=false"), ended + 1);
    const std::vector<Entry> entries = sink_->entries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.end()[-2], (Entry{"user", "queued"}));
    EXPECT_EQ(entries.back().kind, "error");
    // The one remaining owner is the fixture, so the ended thread holds no reference through which
    // it could still post.
    EXPECT_EQ(sink_.use_count(), 1);
}

// Messages of an exact size; what the letters say plays no part in the budget.
Message user(std::size_t bytes) { return Message{Message::User{std::string(bytes, 'u')}}; }
Message reply(std::size_t bytes) { return Message{Message::Assistant{std::string(bytes, 'a'), {}}}; }

TEST(HistoryBudget, CountsWhatTheModelReads) {
    const ToolCall call{"id-not-counted", "add_marker", json{{"name", "B"}, {"at", 1}}};
    // 2 bytes of text, 10 of tool name and 19 of arguments make 31, without the call's id. The
    // arguments count as compact JSON with sorted keys, which is why "at" comes before "name"
    // here.
    EXPECT_EQ(message_bytes(Message{Message::Assistant{"ok", {call}}}),
              2 + std::string("add_marker").size() + std::string(R"({"at":1,"name":"B"})").size());
    EXPECT_EQ(message_bytes(Message{Message::Tool{"call-id-not-counted", "ok: done"}}), 8u);
    EXPECT_EQ(message_bytes(user(7)), 7u);
}

TEST(HistoryBudget, DropsWholeExchangesFromTheOldest) {
    // The expected result is always a tail of the input, so a single number describes it.
    struct Case {
        const char* name;
        std::vector<Message> history;
        std::size_t kept;  // messages left, counted from the end
    };
    // The first two cases pin the limit: 10,000 + 4,000 + 6,000 + 4,000 = 24,000 bytes stay, and
    // 24,001 lose the oldest exchange. In the third, dropping 24,000 of 48,200 leaves 24,200,
    // still too much, so the second exchange goes as well. In the fourth, dropping the user
    // message alone would fit the budget, but would leave replies and a tool result without their
    // question. In the last, the newest exchange stays although it is far over the limit.
    const std::vector<Case> cases = {
        {"exactly at the budget", {user(10'000), reply(4'000), user(6'000), reply(4'000)}, 4},
        {"one byte over drops the oldest exchange", {user(10'001), reply(4'000), user(6'000), reply(4'000)}, 2},
        {"drops as many as needed",
         {user(12'000), reply(12'000), user(12'000), reply(12'000), user(100), reply(100)},
         2},
        {"an exchange with tool turns goes whole",
         {user(20'000), reply(10), Message{Message::Tool{"c", std::string(4'000, 't')}}, reply(10), user(5)},
         1},
        {"a single oversized exchange stays", {user(30'000), reply(30'000)}, 2},
    };
    for (const Case& c : cases) {
        // Trimming works in place, so it gets a copy and the case keeps the original to compare
        // with.
        std::vector<Message> history = c.history;
        trim_history(history, kHistoryBudgetBytes);
        EXPECT_EQ(history, std::vector<Message>(c.history.end() - static_cast<std::ptrdiff_t>(c.kept), c.history.end()))
            << c.name;
    }
}

TEST(PlainHttp, WarnsOnlyWhenTheKeyLeavesTheMachineUnencrypted) {
    // The scheme is matched without regard to case, and an address in the local network still
    // counts as leaving the machine. Loopback covers the whole 127 block, the name localhost and
    // the IPv6 form. A host name that merely begins like a loopback address is remote.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://example.com/v1", true},    {"HTTP://api.example.com:8080", true},
        {"http://10.0.0.5:11434/v1", true}, {"http://127.0.0.1:11434/v1", false},
        {"http://127.1.2.3", false},        {"http://localhost:8080/v1", false},
        {"http://[::1]:8080/v1", false},    {"http://127.0.0.1.example.com/", true},
        {"https://example.com/v1", false},
    };
    for (const auto& [url, clear] : cases) EXPECT_EQ(key_travels_in_clear(url), clear) << url;
}

// A plain JSON response sent in one piece, after which the server does not hold the connection
// open; the status can be changed to play a refusal.
Exchange listing(const json& body, int status = 200, const std::string& reason = "OK") {
    return Exchange{{Piece{ai::testing::http_response(status, reason, "application/json", body.dump()), 0}}, false};
}

TEST(ConnectionTest, ReportsTheEndpointsAnswer) {
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    const json three = {{"data", json::array({{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}})}};
    struct Case {
        const char* name;
        Exchange exchange;
        ConnectionTestResult expected;
    };
    // The counts 0, 1 and 3 cover the three wordings: no number, singular and plural. The model
    // asked for, "m", is in none of the lists, and the test still reports a connection.
    const std::vector<Case> cases = {
        {"no models", listing(json{{"data", json::array()}}), {false, "Connected."}},
        {"one model",
         listing(json{{"data", json::array({{{"id", "a"}}})}}),
         {false, "Connected \u00b7 1 model available."}},
        {"three models", listing(three), {false, "Connected \u00b7 3 models available."}},
    };
    for (const Case& c : cases) {
        // A fresh server for each case, so exactly one recorded request can be expected.
        LoopbackServer server({c.exchange});
        EXPECT_EQ(test_connection(server.url("/v1"), "m", std::string("sk-test"), std::nullopt), c.expected) << c.name;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 1u) << c.name;
        // The listing path is appended to the base address, keeping its "/v1" part.
        EXPECT_EQ(requests[0].request_line(), "GET /v1/models HTTP/1.1") << c.name;
    }

    LoopbackServer refused({listing(json{{"error", "bad key"}}, 401, "Unauthorized")});
    const ConnectionTestResult bad_key = test_connection(refused.url(), "m", std::string("sk-wrong"), std::nullopt);
    EXPECT_TRUE(bad_key.failed);
    EXPECT_TRUE(bad_key.text.starts_with("the AI provider returned HTTP 401")) << bad_key.text;
    // The message may be shown on screen, so the key must not appear in it.
    EXPECT_EQ(bad_key.text.find("sk-wrong"), std::string::npos);

    // Uses a port with no listener, so the failure is one of connecting and not an HTTP status.
    const ConnectionTestResult unreachable = test_connection(
        "http://127.0.0.1:" + std::to_string(ai::testing::closed_port()), "m", std::nullopt, std::nullopt);
    EXPECT_TRUE(unreachable.failed);
    EXPECT_TRUE(unreachable.text.starts_with("could not reach the AI provider")) << unreachable.text;

    // An unset key variable fails before anything is asked.
    LoopbackServer untouched({listing(three)}, std::chrono::milliseconds(500));
    ::unsetenv("MORVANE_AGENT_TEST_KEY");
    // A key is passed as well, yet the unset variable decides: the test fails rather than falling
    // back to "ignored".
    EXPECT_EQ(test_connection(untouched.url(), "m", std::string("ignored"), std::string("MORVANE_AGENT_TEST_KEY")),
              (ConnectionTestResult{
                  true, "api_key_env points at 'MORVANE_AGENT_TEST_KEY' but that environment variable is unset"}));
    // The server could have answered with three models, so an empty request list proves that the
    // check came first.
    EXPECT_TRUE(untouched.requests().empty());
}

}  // namespace
}  // namespace morvane::worker::agent
