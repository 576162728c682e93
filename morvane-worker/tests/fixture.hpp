/*
 * Records what a worker posts to the interface and runs tests on a real engine that is built once
 * per suite. The engine moves from its static slot into the worker context of each test and back
 * again afterwards, so the slot is empty while a test body runs. A test queues messages with the
 * fixture, which serves them on the calling thread, and then reads the outcome from the sink, the
 * engine or the context. The context lives for the whole test, so the last tick, the overrides and
 * the undo history carry over from one served queue to the next.
 */
#pragma once
// A recording stand-in for the interface and one real engine per test suite
// (its GPU context is the slow part), lent to a worker context per test.

#include "loop.hpp"
#include "morvane/ai/wire/command.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/support/test/temp_dir.hpp"
#include "morvane/worker/sink.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvane::worker::testing {

// One mutex guards the lists and the closed flag, so posts may come from another thread while the
// test reads. A refused post adds nothing to its list.
class RecordingSink final : public UiSink {
public:
    PostResult post_projection(ProjectionUpdate update) override { return record(projections_, std::move(update)); }
    // Does not go through record(): the frame and its stamp must enter under one lock, or two
    // posts at once could leave frames_[i] and stamps_[i] describing different frames.
    PostResult post_frame(compositor::RgbaFrame frame, FrameStamp stamp) override {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return gone();
            frames_.push_back(std::move(frame));
            stamps_.push_back(stamp);
        }
        // Notified after the lock is released, so a woken waiter does not at once block on the
        // mutex.
        changed_.notify_all();
        return {};
    }
    PostResult post_export_state(ExportState state) override {
        // Runs without mutex_ held, so the callback may read the sink or close it. If it calls
        // close(), this same state is then refused below.
        if (on_export_state) on_export_state(state);
        return record(exports_, std::move(state));
    }
    PostResult post_session_error(std::string text) override { return record(errors_, std::move(text)); }
    // A bump carries no data. A 1 is stored for each, and only the length of the list is read.
    PostResult post_session_epoch_bump() override { return record(epochs_, 1); }
    PostResult post_recent_projects(std::vector<ui::RecentProject> rows) override {
        return record(recent_, std::move(rows));
    }
    PostResult post_save_finished(bool ok) override { return record(saves_, ok); }
    PostResult post_transform_revision_bump() override { return record(transform_bumps_, 1); }
    PostResult post_kept_work(home::autosave::RecoveryCandidate kept, std::string question) override {
        // The question is recorded first, under its own lock, and a refusal ends the post there. A
        // reader on another thread may therefore see a question whose candidate has not arrived
        // yet, but not the reverse.
        if (auto asked = record(questions_, question); !asked) return asked;
        return record(kept_work_, std::move(kept));
    }
    PostResult post_session_closed() override { return record(closes_, 1); }
    // Recorded with the session errors, the message's text among them.
    PostResult post_unkept_work(std::uint64_t notice, std::string text) override {
        // The text joins errors_, so errors() mixes both kinds of message, while notices_ tells
        // how many of them were about unkept work.
        if (auto told = record(errors_, std::move(text)); !told) return told;
        return record(notices_, notice);
    }

    // Called with each export state on the posting thread before it is
    // recorded: a test acts there at a known point of the job. Set before
    // the job starts.
    std::function<void(const ExportState&)> on_export_state;

    // Later posts fail as when the event loop is gone.
    void close() {
        // The lock orders the close against running posts: one that already holds it is still
        // recorded, a later one is refused. What was recorded before stays readable.
        std::lock_guard lock(mutex_);
        closed_ = true;
    }

    std::vector<ProjectionUpdate> projections() const { return copy(projections_); }
    std::vector<compositor::RgbaFrame> frames() const { return copy(frames_); }
    // What each frame was rendered for, in the frames' order.
    std::vector<FrameStamp> stamps() const { return copy(stamps_); }
    std::vector<ExportState> exports() const { return copy(exports_); }
    std::vector<std::string> errors() const { return copy(errors_); }
    std::size_t epoch_bumps() const { return copy(epochs_).size(); }
    std::vector<std::vector<ui::RecentProject>> recent() const { return copy(recent_); }
    std::vector<bool> saves() const { return copy(saves_); }
    std::size_t transform_bumps() const { return copy(transform_bumps_).size(); }
    std::vector<home::autosave::RecoveryCandidate> kept_work() const { return copy(kept_work_); }
    // The words of each question, in the order asked.
    std::vector<std::string> questions() const { return copy(questions_); }
    std::size_t session_closes() const { return copy(closes_).size(); }
    // The notice of each unkept-work message, in the order posted.
    std::vector<std::uint64_t> unkept_notices() const { return copy(notices_); }

    // Waits until the predicate over the export states holds.
    bool wait_exports(const std::function<bool(const std::vector<ExportState>&)>& done,
                      std::chrono::seconds limit = std::chrono::seconds(120)) {
        // The predicate is tested before the first wait, so states recorded earlier count. It runs
        // with mutex_ held and must not call the sink's readers, which take the same lock.
        std::unique_lock lock(mutex_);
        // Any post wakes the wait, not just an export state. The result is false if the predicate
        // still fails when the limit runs out.
        return changed_.wait_for(lock, limit, [&] { return done(exports_); });
    }

private:
    // What the interface's gate answers once the program closes.
    static PostResult gone() {
        return std::unexpected(support::PostRefusal{support::PostRefusal::Reason::Closing, "event loop is gone"});
    }
    // Moves an rvalue into the list and copies an lvalue. The value is forwarded only after the
    // closed check, so a refused one is left untouched.
    template <class T, class V>
    PostResult record(std::vector<T>& list, V&& value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return gone();
            list.push_back(std::forward<V>(value));
        }
        changed_.notify_all();
        return {};
    }
    // Returns a snapshot taken under the lock, which later posts do not change. Two calls in a row
    // may show different moments.
    template <class T>
    std::vector<T> copy(const std::vector<T>& list) const {
        std::lock_guard lock(mutex_);
        return list;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    std::vector<ProjectionUpdate> projections_;
    std::vector<compositor::RgbaFrame> frames_;
    std::vector<FrameStamp> stamps_;
    std::vector<ExportState> exports_;
    std::vector<std::string> errors_;
    std::vector<int> epochs_;
    std::vector<std::vector<ui::RecentProject>> recent_;
    std::vector<bool> saves_;
    std::vector<int> transform_bumps_;
    std::vector<home::autosave::RecoveryCandidate> kept_work_;
    std::vector<std::string> questions_;
    std::vector<int> closes_;
    std::vector<std::uint64_t> notices_;
};

inline ai::wire::WireCommand wire_command(std::string_view tool, nlohmann::json arguments) {
    auto made = ai::wire::WireCommand::from_tool_call(tool, std::move(arguments));
    // A nonfatal check, since a fatal one cannot be used in a function that returns a value. On
    // failure the test goes on with a default command.
    EXPECT_TRUE(made.has_value()) << tool << ": " << (made ? std::string{} : made.error().message());
    return made.value_or(ai::wire::WireCommand{});
}

// A null engine_ means the suite has no engine; an empty optional behind it means the engine is
// lent to a context.
class WorkerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new support::test::TempDir("morvane-worker");
        engine::EngineConfig config;
        config.cache_dir = dir_->path() / "cache";
        auto created = engine::Engine::create(config);
        // A failure here leaves engine_ null, which SetUp tests before it touches the engine.
        ASSERT_TRUE(created.has_value()) << created.error().message();
        engine_ = new std::optional<engine::Engine>(std::move(*created));
    }

    static void TearDownTestSuite() {
        // The engine goes before the directory that holds its cache. Both pointers are cleared
        // because derived suites share these statics, and the next suite must not find an old
        // address.
        delete engine_;
        engine_ = nullptr;
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(engine_ != nullptr && engine_->has_value()) << "the engine could not be built";
        sink_ = std::make_shared<RecordingSink>();
        files_ = std::make_unique<support::test::TempDir>("morvane-worker-files");
        ctx_ =
            std::make_unique<WorkerContext>(std::move(**engine_), WorkerSinks{sink_, nullptr, nullptr},
                                            WorkerPaths{files_->path() / "autosave", files_->path() / "recent.json"});
        // A moved-from optional still reports a value. The reset makes has_value() false for as
        // long as the engine is lent.
        engine_->reset();
        engine().reset_project(models::Project("worker test", models::Rational{24, 1}));
    }

    void TearDown() override {
        // TearDown also runs after a failed SetUp, when there may be no context and so no engine
        // to give back.
        if (ctx_) {
            ctx_->engine.reset_project(models::Project("worker test", models::Rational{24, 1}));
            engine_->emplace(std::move(ctx_->engine));
        }
    }

    engine::Engine& engine() { return ctx_->engine; }
    const models::Project& project() { return project_of(ctx_->engine); }

    // Serves the messages as one queue, as if they had all arrived before the
    // worker looked.
    void serve_all(std::vector<WorkerMsg> messages) {
        // The only sender is destroyed before serving starts, so the queue cannot grow and the
        // loop finds it closed once the messages are taken.
        auto [tx, rx] = support::unbounded<WorkerMsg>();
        for (WorkerMsg& message : messages) ASSERT_TRUE(tx.send(std::move(message)).has_value());
        { auto closing = std::move(tx); }
        serve(*ctx_, rx);
    }

    // Edits the engine directly, past the message queue, so the sink records nothing for this
    // preparation.
    models::TrackId add_track(models::TrackKind kind) {
        auto track = create_track(engine(), kind, 0);
        EXPECT_TRUE(track.has_value()) << (track ? "" : track.error());
        return track.value_or(models::TrackId{});
    }

    models::ClipId add_generated(models::TrackId track, models::Generator generator, std::int64_t start,
                                 std::int64_t duration) {
        // The order of the last two arguments changes here: this helper takes start then duration,
        // the call takes duration then start. Start 25 and duration 75 are passed on as 75, 25.
        auto clip =
            add_clip_content(engine(), track, models::ClipSource::generated(std::move(generator)), duration, start);
        EXPECT_TRUE(clip.has_value()) << (clip ? "" : clip.error());
        return clip.value_or(models::ClipId{});
    }

    static models::Generator solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        return models::Generator(models::Generator::SolidColor{{r, g, b, 255}});
    }

    static ai::wire::WireCommand command(std::string_view tool, nlohmann::json arguments) {
        return wire_command(tool, std::move(arguments));
    }

    // Gives tests one string to compare whole projects by. A failed conversion is reported, so two
    // empty texts cannot pass unnoticed as equal.
    static std::string project_text(const models::Project& project) {
        auto text = models::project_file_text(project);
        EXPECT_TRUE(text.has_value());
        return text.value_or(std::string{});
    }

    static inline std::optional<engine::Engine>* engine_ = nullptr;
    static inline support::test::TempDir* dir_ = nullptr;
    std::shared_ptr<RecordingSink> sink_;
    std::unique_ptr<support::test::TempDir> files_;
    std::unique_ptr<WorkerContext> ctx_;
};

}  // namespace morvane::worker::testing
