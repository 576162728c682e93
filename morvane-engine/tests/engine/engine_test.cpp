// The engine on a real GPU device (lavapipe): building it, the
// revision counters and history after every kind of outcome, undo and redo,
// groups and their rollback, session replacement and restore, decoder
// reconciliation, generator content sizes, and export through apply.

#include "morvane/engine/engine.hpp"
#include "engine_test_access.hpp"
#include "engine_test_support.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/models/edit.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

namespace fs = std::filesystem;
using commands::EditCommand;
using commands::ProjectCommand;
using engine_test::copy_fixture;
using engine_test::fixture;
using engine_test::registered;
using engine_test::TempDir;
using models::ClipId;
using models::MediaId;
using models::Rational;
using models::RationalTime;
using models::TrackId;

// Also the frame rate a new project starts with, so a tick built with it is one timeline frame and
// 24 ticks make one second.
constexpr Rational kRate{24, 1};

// Turns either side of the result into a failure message, so an assertion can stream it without
// first checking whether the command succeeded.
std::string text(const std::expected<ApplyOutcome, EngineError>& outcome) {
    return outcome ? debug(*outcome) : outcome.error().message();
}

// Gives each test its own engine on its own temporary directory. Tests reach the engine through
// e(), change it through the helpers below, and at the end the validation counter of every engine
// listed in made_ has to be zero.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine_ = make_engine(dir_ / "cache"); }

    void TearDown() override {
        // Runs while the members are still alive, which is what keeps these raw pointers valid. An
        // engine that was never handed out by e() or watch() is not in the list and is not
        // checked.
        for (const Engine* made : made_) {
            EXPECT_EQ(EngineTestAccess::validation_messages(*made), 0u)
                << "the validation layer reported messages (see the log)";
        }
    }

    // A failure is recorded with EXPECT and answered with nullopt, because a function that returns
    // a value cannot use ASSERT. Tests that build a second engine therefore assert on the optional
    // before using it.
    std::optional<Engine> make_engine(const fs::path& cache_dir, std::size_t history_limit = 100) {
        EngineConfig config;
        config.cache_dir = cache_dir;
        config.cache_budget_bytes = 1ull << 30;
        config.history_limit = history_limit;
        auto made = Engine::create(std::move(config));
        EXPECT_TRUE(made) << (made ? "" : made.error().message());
        if (!made) return std::nullopt;
        return std::optional<Engine>(std::move(*made));
    }
    // Keeps watching an engine's validation messages until the test ends.
    Engine& watch(std::optional<Engine>& engine) {
        // The address of the engine inside the optional is stored, so the optional must outlive
        // the test body. A local optional would be destroyed before TearDown reads the counter.
        made_.push_back(&*engine);
        return *engine;
    }

    // The first call puts engine_ on the watch list, and later calls find the list filled and add
    // nothing. A test that never calls this leaves its engine out of the check in TearDown.
    Engine& e() {
        if (made_.empty()) made_.push_back(&*engine_);
        return *engine_;
    }

    DecoderPool& decoders() { return EngineTestAccess::decoders(e()); }

    // For commands that are expected to succeed. After a failure it returns Saved as a filler, so
    // the helpers that look for Imported or Edited get a null pointer and report that instead of
    // reading a missing value.
    ApplyOutcome apply(EditCommand command) {
        auto outcome = e().apply(std::move(command));
        EXPECT_TRUE(outcome) << text(outcome);
        return outcome ? std::move(*outcome) : ApplyOutcome(ApplyOutcome::Saved{});
    }
    // Answers a default MediaId after a failure, which has then already been recorded twice: by
    // apply and by the null check here.
    MediaId import(const fs::path& path) {
        ApplyOutcome outcome = apply(ProjectCommand(ProjectCommand::Import{path.string()}));
        const auto* imported = outcome.get_if<ApplyOutcome::Imported>();
        EXPECT_NE(imported, nullptr) << debug(outcome);
        return imported ? imported->media : MediaId();
    }
    // The new id sits two levels down: the outcome must be Edited, and the change inside it must
    // be CreatedTrack. Any other combination leaves the pointer null.
    TrackId add_track(models::TrackKind kind = models::TrackKind::Video) {
        ApplyOutcome outcome = apply(EditCommand::AddTrack{kind, "track", std::nullopt});
        const auto* edited = outcome.get_if<ApplyOutcome::Edited>();
        const auto* change = edited ? edited->change.get_if<EditChange::CreatedTrack>() : nullptr;
        EXPECT_NE(change, nullptr) << debug(outcome);
        return change ? change->id : TrackId();
    }
    // A clip of the media's first 12 source frames at `start`.
    ClipId add_clip(TrackId track, MediaId media, std::int64_t start) {
        // The source range is counted in the media's own rate, so 12 ticks are 12 frames of the
        // file whatever that rate is. The start is counted in kRate: a start of 24 is one second
        // into the timeline. The media must already be in the project, since the pointer is read
        // unchecked.
        const Rational rate = e().project().media(media)->frame_rate;
        const models::TimeRange source{RationalTime{0, rate}, RationalTime{12, rate}};
        ApplyOutcome outcome = apply(EditCommand::AddClip{track, media, source, RationalTime{start, kRate}});
        const auto* edited = outcome.get_if<ApplyOutcome::Edited>();
        const auto* change = edited ? edited->change.get_if<EditChange::Created>() : nullptr;
        EXPECT_NE(change, nullptr) << debug(outcome);
        return change ? change->id : ClipId();
    }
    // Only builds the command. The caller applies it, which lets tests assert on the result
    // directly or put the command in a table.
    EditCommand add_marker(std::int64_t tick) {
        return EditCommand::AddMarker{RationalTime{tick, kRate}, "marker", std::nullopt};
    }
    // Opens a decoder for the clip the way frame rendering does.
    void open_decoder(ClipId clip, MediaId media) {
        // The path is looked up in the current project, so this overload needs the media to be in
        // the pool. A failed ASSERT leaves only this helper, not the test that called it.
        const models::MediaSource* source = e().project().media(media);
        ASSERT_NE(source, nullptr);
        open_decoder(clip, media, source->path);
    }
    // Takes the path from the caller, for media that the current project no longer lists.
    void open_decoder(ClipId clip, MediaId media, const fs::path& path) {
        // The lease ends when this function returns, while the decoder stays in the pool. The
        // tests rely on that when they later ask has_decoder about the clip.
        auto lease = decoders().decoder_and_index(clip, media, path);
        ASSERT_TRUE(lease) << lease.error().message();
    }

    // Declared before the engines and so destroyed after them: members go in reverse order, and
    // the engines keep their cache directories inside this one.
    TempDir dir_;
    std::optional<Engine> engine_;
    // A second engine of a test; a member so that it is still alive when
    // TearDown reads its validation counter.
    std::optional<Engine> extra_;
    // Does not own the engines; they live in the optionals above.
    std::vector<const Engine*> made_;
};

// Needs no engine, so it runs without the fixture. The cache budget is 50 GiB: 50 * 1024 * 1024 *
// 1024 = 53687091200.
TEST(EngineConfigTest, Defaults) {
    const EngineConfig config;
    EXPECT_EQ(config.cache_dir, fs::path(".morvane/cache"));
    EXPECT_EQ(config.cache_budget_bytes, 53687091200ull);
    EXPECT_EQ(config.history_limit, 100u);
    EXPECT_EQ(config.pixel_path, PixelPath::Gpu);
}

// Both counters start at 0, and being equal is what makes the project unmodified. Building the
// engine has also created the cache directory, which the fixture does not do itself.
TEST_F(EngineTest, StartsWithAnUntitledUnmodifiedProject) {
    Engine& engine = e();
    EXPECT_EQ(engine.project().name, "untitled");
    EXPECT_EQ(engine.project().timeline.frame_rate, kRate);
    EXPECT_TRUE(engine.project().media_pool.empty());
    EXPECT_EQ(engine.revision(), 0u);
    EXPECT_EQ(engine.saved_revision(), 0u);
    EXPECT_FALSE(engine.is_modified());
    EXPECT_FALSE(engine.project_path().has_value());
    EXPECT_EQ(engine.history_limit(), 100u);
    EXPECT_EQ(EngineTestAccess::decoders(engine).hw_accel(), decoder::HwAccelMode::Off);
    EXPECT_TRUE(fs::is_directory(dir_ / "cache"));
}

TEST_F(EngineTest, AnUnusableCacheDirectoryIsReportedAsAnIoError) {
    { std::ofstream(dir_ / "file") << "x"; }
    EngineConfig config;
    // The parent of this path is the regular file written above, so no directory can be created
    // below it.
    config.cache_dir = dir_ / "file" / "cache";
    auto made = Engine::create(std::move(config));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().kind(), EngineError::Kind::Io);
    EXPECT_FALSE(made.error().message().empty());
}

// Each outcome moves the two counters and the history in its own way; a
// failed command moves nothing.
TEST_F(EngineTest, CountersAndHistoryFollowEachOutcome) {
    // Separate from dir_, so the imported files and the project file lie outside the directory
    // that holds the engine's cache.
    TempDir media;
    const fs::path video = copy_fixture("av_320x240.mp4", media.path());
    const fs::path other = copy_fixture("bars_160x120.mp4", media.path());
    const fs::path still = copy_fixture("still_64x48.png", media.path());
    const fs::path file = media / "project.morvane";
    MediaId video_id, still_id;

    // One command and the state expected after it. The numbers are totals since the engine was
    // built, not differences from the row before.
    struct Step {
        std::string name;
        // A function rather than a finished command, because video_id and still_id are filled in
        // while the table runs. Captured by reference, they are read only when the row's turn
        // comes.
        std::function<EditCommand()> command;
        bool ok;
        std::uint64_t revision, saved_revision;
        std::size_t undo_steps;
    };
    // Importing the same file again raises the revision from 1 to 2 but leaves one undo step. Save
    // pulls the saved revision up to 3 without raising the revision. Relink counts as a change, 6
    // to 7, yet records no step and keeps the five there are. Load and Open empty the history,
    // raise the revision by one and set the saved revision to the same number.
    const std::vector<Step> steps = {
        {"import", [&] { return ProjectCommand(ProjectCommand::Import{video.string()}); }, true, 1, 0, 1},
        {"import again", [&] { return ProjectCommand(ProjectCommand::Import{video.string()}); }, true, 2, 0, 1},
        {"edit",
         [&] {
             return EditCommand::AddTrack{models::TrackKind::Video, "V1", std::nullopt};
         },
         true, 3, 0, 2},
        {"save", [&] { return ProjectCommand(ProjectCommand::Save{file.string()}); }, true, 3, 3, 2},
        {"edit after save", [&] { return add_marker(5); }, true, 4, 3, 3},
        {"import still", [&] { return ProjectCommand(ProjectCommand::Import{still.string()}); }, true, 5, 3, 4},
        {"remove media", [&] { return ProjectCommand(ProjectCommand::RemoveMedia{still_id}); }, true, 6, 3, 5},
        {"remove unknown media", [&] { return ProjectCommand(ProjectCommand::RemoveMedia{still_id}); }, false, 6, 3, 5},
        {"failed edit", [&] { return EditCommand::RemoveClip{ClipId(987654321)}; }, false, 6, 3, 5},
        {"relink",
         [&] {
             return ProjectCommand(ProjectCommand::Relink{video_id, other.string()});
         },
         true, 7, 3, 5},
        {"load", [&] { return ProjectCommand(ProjectCommand::Load{file.string()}); }, true, 8, 8, 0},
        {"edit after load", [&] { return add_marker(7); }, true, 9, 8, 1},
        {"open", [&] { return ProjectCommand(ProjectCommand::Open{file.string()}); }, true, 10, 10, 0},
    };
    // All rows run on one engine in order, so inserting or moving a row shifts the numbers of the
    // rows after it.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Calls the engine directly, since the fixture's apply would report the rows that are
        // meant to fail.
        auto outcome = e().apply(step.command());
        // Stops the test at the first wrong result, because the later rows count on this one.
        ASSERT_EQ(outcome.has_value(), step.ok) << text(outcome);
        if (outcome) {
            if (const auto* imported = outcome->get_if<ApplyOutcome::Imported>()) {
                // The ids are picked up by row name, so renaming these rows would leave the later
                // RemoveMedia and Relink rows with default ids.
                if (step.name == "import") video_id = imported->media;
                if (step.name == "import still") still_id = imported->media;
            }
        }
        EXPECT_EQ(e().revision(), step.revision);
        EXPECT_EQ(e().saved_revision(), step.saved_revision);
        EXPECT_EQ(e().undo_steps(), step.undo_steps);
        EXPECT_EQ(e().is_modified(), step.revision != step.saved_revision);
    }
    EXPECT_EQ(e().project_path(), file);
}

// A limit of 0 is raised to 1. Of three markers only the last can be undone, which leaves two in
// the timeline; the second undo finds no step and answers false.
TEST_F(EngineTest, AHistoryLimitOfZeroKeepsOneStep) {
    extra_ = make_engine(dir_ / "limited-cache", 0);
    ASSERT_TRUE(extra_);
    Engine& engine = watch(extra_);
    EXPECT_EQ(engine.history_limit(), 1u);
    for (std::int64_t tick : {1, 2, 3}) ASSERT_TRUE(engine.apply(add_marker(tick)));
    EXPECT_EQ(engine.undo_steps(), 1u);
    EXPECT_TRUE(engine.undo());
    EXPECT_EQ(engine.project().timeline.markers.size(), 2u);
    EXPECT_FALSE(engine.undo());
    EXPECT_EQ(engine.redo_steps(), 1u);
}

TEST_F(EngineTest, UndoAndRedoRestoreEachStateAndCountAsChanges) {
    // A copy, not a reference, so it still holds the empty project after the edits below.
    const models::Project empty = e().project();
    const MediaId media = import(fs::canonical(fixture("av_320x240.mp4")));
    const models::Project imported = e().project();
    const TrackId track = add_track();
    add_clip(track, media, 0);
    const models::Project edited = e().project();
    // Three steps lie behind this number: the import, the track and the clip. Three undos
    // therefore bring it to +3 and three redos to +6, while an undo or redo with nothing left adds
    // nothing.
    const std::uint64_t revision = e().revision();

    ASSERT_TRUE(e().undo());
    ASSERT_TRUE(e().undo());
    EXPECT_EQ(e().project(), imported);
    ASSERT_TRUE(e().undo());
    EXPECT_EQ(e().project(), empty);
    EXPECT_EQ(e().revision(), revision + 3);
    EXPECT_FALSE(e().undo());
    EXPECT_EQ(e().revision(), revision + 3);

    ASSERT_TRUE(e().redo());
    EXPECT_EQ(e().project(), imported);
    ASSERT_TRUE(e().redo());
    ASSERT_TRUE(e().redo());
    EXPECT_EQ(e().project(), edited);
    EXPECT_FALSE(e().redo());
    EXPECT_EQ(e().revision(), revision + 6);
}

TEST_F(EngineTest, AnUndoThatFailsAnswersFalseAndLosesTheStep) {
    const TrackId track = add_track();
    ASSERT_TRUE(e().apply(add_marker(3)));
    // Moves the marker's step to the redo list, so the track's step is the newest one left to
    // undo.
    ASSERT_TRUE(e().undo());
    // The undo step left for the track names a track that is gone.
    ASSERT_TRUE(EngineTestAccess::project(e()).timeline.remove_track(track));
    const std::uint64_t revision = e().revision();

    EXPECT_FALSE(e().undo());
    // The step was taken off the undo list before it failed and was not put on the redo list,
    // whose single entry is still the marker.
    EXPECT_EQ(e().undo_steps(), 0u);
    EXPECT_EQ(e().redo_steps(), 1u);
    EXPECT_EQ(e().revision(), revision);
}

// Groups do not stack: the second begin_group joins the open one, and a single commit closes it
// for both. The two edits raise the revision to 2 one by one, the commit adds nothing, and one
// undo takes back both.
TEST_F(EngineTest, NestedGroupsCommitAsOneStep) {
    const models::Project before = e().project();
    e().begin_group();
    add_track();
    e().begin_group();
    ASSERT_TRUE(e().apply(add_marker(4)));
    e().commit_group();
    EXPECT_FALSE(e().group_open());
    ASSERT_EQ(e().undo_steps(), 1u);
    EXPECT_EQ(e().revision(), 2u);

    ASSERT_TRUE(e().undo());
    EXPECT_EQ(e().project(), before);
    EXPECT_FALSE(e().undo());
}

// Edits in a group raise the revision as they happen, and the rollback does not lower it again, so
// it stays at +2 although the project is back to its earlier content.
TEST_F(EngineTest, RollbackUndoesTheGroupWithoutAStepOrARevision) {
    const MediaId media = import(fs::canonical(fixture("av_320x240.mp4")));
    const TrackId track = add_track();
    // Something to redo, which a group neither records over nor rolls back.
    ASSERT_TRUE(e().apply(add_marker(1)));
    ASSERT_TRUE(e().undo());
    const models::Project before = e().project();
    const std::size_t undo_steps = e().undo_steps();
    const std::uint64_t revision = e().revision();

    e().begin_group();
    const ClipId clip = add_clip(track, media, 0);
    ASSERT_TRUE(e().apply(add_marker(2)));
    // Opened inside the group for a clip that the rollback removes, to show that the rollback also
    // closes decoders whose clip is gone.
    open_decoder(clip, media);
    EXPECT_EQ(e().revision(), revision + 2);

    e().rollback_group();
    EXPECT_EQ(e().project(), before);
    EXPECT_EQ(e().revision(), revision + 2);
    EXPECT_EQ(e().undo_steps(), undo_steps);
    // The edits in the group left the redo list alone, so the marker undone before the group can
    // still be redone.
    EXPECT_EQ(e().redo_steps(), 1u);
    EXPECT_FALSE(e().group_open());
    EXPECT_FALSE(decoders().has_decoder(clip));
}

// Inverses run from the newest to the oldest. The marker's fails first, so the track's never runs
// and the track stays in the timeline. The group is closed all the same and leaves no undo step.
TEST_F(EngineTest, ARollbackThatFailsStopsWhereItFailed) {
    e().begin_group();
    const TrackId track = add_track();
    auto marker = e().apply(add_marker(2));
    ASSERT_TRUE(marker) << text(marker);
    const models::MarkerId id = marker->get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::CreatedMarker>()->id;
    // The newest inverse removes a marker that is already gone.
    ASSERT_TRUE(EngineTestAccess::project(e()).timeline.remove_marker(id));

    e().rollback_group();
    EXPECT_NE(e().project().timeline.track(track), nullptr);
    EXPECT_FALSE(e().group_open());
    EXPECT_EQ(e().undo_steps(), 0u);
}

// A commit with no edits pushes no step, and so does not clear the redo list as a recorded edit
// would.
TEST_F(EngineTest, CommittingAnEmptyGroupKeepsTheRedoList) {
    ASSERT_TRUE(e().apply(add_marker(1)));
    ASSERT_TRUE(e().undo());
    e().begin_group();
    e().commit_group();
    EXPECT_EQ(e().redo_steps(), 1u);
    EXPECT_TRUE(e().redo());
}

TEST_F(EngineTest, NewSessionAndResetStartCleanAndUnmodified) {
    const MediaId media = import(fs::canonical(fixture("av_320x240.mp4")));
    const TrackId track = add_track();
    const ClipId clip = add_clip(track, media, 0);
    open_decoder(clip, media);
    ASSERT_TRUE(e().apply(ProjectCommand(ProjectCommand::Save{(dir_ / "a.morvane").string()})));
    ASSERT_TRUE(e().apply(add_marker(1)));
    // Left open on purpose: the first case below has to close it.
    e().begin_group();
    e().set_transform_override(std::pair{clip, models::ClipTransform{}});
    e().set_generator_override(std::pair{clip, models::Generator(models::Generator::SolidColor{})});
    // Holds the imported media, the track, the clip and the marker. The reset case installs this
    // copy, and the loop takes the media path from it.
    const models::Project seeded = e().project();
    const models::ProjectId old_id = e().project().id;

    struct Case {
        std::string name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"new session", [&] { e().new_session(); },
         [&] {
             EXPECT_EQ(e().project().name, "untitled");
             EXPECT_EQ(e().project().timeline.frame_rate, kRate);
             EXPECT_NE(e().project().id, old_id);
             EXPECT_TRUE(e().project().media_pool.empty());
             EXPECT_TRUE(e().project().timeline.tracks.empty());
         }},
        {"reset", [&] { e().reset_project(seeded); }, [&] { EXPECT_EQ(e().project(), seeded); }},
    };
    // Both cases run on the same engine, so each pass first puts back the state that the case is
    // expected to clear.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first pass still has the steps recorded above. The second follows new_session, which
        // emptied the history, so a marker gives the reset something to drop.
        if (e().undo_steps() == 0) {
            ASSERT_TRUE(e().apply(add_marker(9)));
        }
        e().set_transform_override(std::pair{clip, models::ClipTransform{}});
        e().set_generator_override(std::pair{clip, models::Generator(models::Generator::SolidColor{})});
        // Uses the path from the copy, because after new_session the engine's own media pool is
        // empty.
        open_decoder(clip, media, seeded.media_pool.at(media).path);
        const std::uint64_t revision = e().revision();
        c.run();
        c.check();
        // The revision rises by one and the project is still unmodified, so the saved revision has
        // moved along with it.
        EXPECT_EQ(e().revision(), revision + 1);
        EXPECT_FALSE(e().is_modified());
        EXPECT_EQ(e().undo_steps(), 0u);
        EXPECT_FALSE(e().group_open());
        EXPECT_FALSE(e().project_path().has_value());
        EXPECT_FALSE(e().transform_override().has_value());
        EXPECT_FALSE(e().generator_override().has_value());
        EXPECT_EQ(decoders().decoder_count(), 0u);
        EXPECT_EQ(decoders().index(media), nullptr);
    }
}

TEST_F(EngineTest, RestoredWorkStartsModifiedAndBelongsToItsHomeFile) {
    TempDir media;
    const fs::path video = copy_fixture("av_320x240.mp4", media.path());
    const fs::path gone = copy_fixture("bars_160x120.mp4", media.path());
    models::Project recovered("recovered", kRate);
    {
        // A scratch session fills the project with two media entries without touching the engine
        // under test. The project is copied in and taken back after the imports.
        engine_test::EditSession s;
        s.project = recovered;
        s.import(video);
        s.import(gone);
        recovered = s.project;
    }
    const fs::path recovery = media / "slot.morvane";
    ASSERT_TRUE(recovered.save_to_file(recovery));
    // Deleted after the recovery copy was written, so the copy names a file that no longer exists.
    // The restore must still succeed and keep the entry.
    fs::remove(gone);

    ASSERT_TRUE(e().apply(add_marker(1)));
    e().set_transform_override(std::pair{ClipId(1), models::ClipTransform{}});
    const std::uint64_t revision = e().revision();

    // The content comes from the recovery file, but the project path becomes the home file, which
    // this test never creates.
    auto restored = e().restore_session(recovery, media / "home.morvane");
    ASSERT_TRUE(restored) << restored.error().message();
    EXPECT_EQ(e().project(), recovered);
    EXPECT_EQ(e().project_path(), media / "home.morvane");
    // The saved revision is set to the number before the restore and the revision goes one higher.
    // Here the marker made it 1, so the result is saved 1 and current 2, which counts as modified.
    EXPECT_EQ(e().saved_revision(), revision);
    EXPECT_EQ(e().revision(), revision + 1);
    EXPECT_TRUE(e().is_modified());
    EXPECT_EQ(e().undo_steps(), 0u);
    EXPECT_FALSE(e().transform_override().has_value());
    EXPECT_TRUE(registered(dir_ / "cache", video));

    // Without a home file the path from the previous restore is cleared, not kept.
    ASSERT_TRUE(e().restore_session(recovery, std::nullopt));
    EXPECT_FALSE(e().project_path().has_value());
}

TEST_F(EngineTest, ARecoveryCopyThatCannotBeReadChangesNothing) {
    { std::ofstream(dir_ / "broken.morvane") << "[1, 2"; }
    ASSERT_TRUE(e().apply(add_marker(1)));
    // Set directly so that there is a path to lose. The failed restore must keep it and not take
    // over other.morvane.
    EngineTestAccess::project_path(e()) = dir_ / "home.morvane";
    const models::Project before = e().project();
    const std::uint64_t revision = e().revision();

    auto restored = e().restore_session(dir_ / "broken.morvane", dir_ / "other.morvane");
    ASSERT_FALSE(restored);
    // The unclosed array is reported as a Model error, the kind for content that cannot be turned
    // into a project, and not as Io.
    EXPECT_EQ(restored.error().kind(), EngineError::Kind::Model);
    EXPECT_EQ(e().project(), before);
    EXPECT_EQ(e().revision(), revision);
    EXPECT_EQ(e().project_path(), dir_ / "home.morvane");
    EXPECT_EQ(e().undo_steps(), 1u);
}

// Edits and undo close the decoders of clips that are gone and keep the
// rest; opening a project empties every table, overrides stay.
TEST_F(EngineTest, DecodersFollowTheClipsThatExist) {
    const MediaId video = import(fs::canonical(fixture("av_320x240.mp4")));
    const MediaId still = import(fs::canonical(fixture("still_64x48.jpg")));
    const TrackId track = add_track();
    const ClipId first = add_clip(track, video, 0);
    const ClipId second = add_clip(track, video, 24);
    open_decoder(first, video);
    open_decoder(second, video);
    ASSERT_TRUE(decoders().still(still, e().project().media(still)->path));

    // Only the removed clip's decoder is closed. The index belongs to the media, which the first
    // clip still uses, and the still image is not tied to a clip at all.
    ASSERT_TRUE(e().apply(EditCommand::RemoveClip{second}));
    EXPECT_TRUE(decoders().has_decoder(first));
    EXPECT_FALSE(decoders().has_decoder(second));
    EXPECT_NE(decoders().index(video), nullptr);
    EXPECT_EQ(decoders().still_count(), 1u);

    ASSERT_TRUE(e().undo());
    // Undo brought the clip back under its old id but did not reopen its decoder, so the next
    // check needs a new one.
    open_decoder(second, video);
    ASSERT_TRUE(e().undo());  // the second clip's insertion
    EXPECT_FALSE(decoders().has_decoder(second));
    EXPECT_TRUE(decoders().has_decoder(first));

    // A clip taken out behind the engine's back is released on request.
    ASSERT_TRUE(models::remove_clip(EngineTestAccess::project(e()), first));
    EngineTestAccess::reconcile_decoders(e());
    EXPECT_EQ(decoders().decoder_count(), 0u);

    // Written while the timeline holds no clip, so loading it later also drops the clip that the
    // redo brings back.
    ASSERT_TRUE(e().apply(ProjectCommand(ProjectCommand::Save{(dir_ / "a.morvane").string()})));
    ASSERT_TRUE(e().redo());
    open_decoder(second, video);
    e().set_transform_override(std::pair{second, models::ClipTransform{}});
    ASSERT_TRUE(e().apply(ProjectCommand(ProjectCommand::Load{(dir_ / "a.morvane").string()})));
    EXPECT_EQ(decoders().decoder_count(), 0u);
    EXPECT_EQ(decoders().index(video), nullptr);
    EXPECT_EQ(decoders().still_count(), 0u);
    EXPECT_TRUE(e().transform_override().has_value());
    EXPECT_FALSE(e().is_modified());
}

TEST_F(EngineTest, GeneratorContentSizeFollowsTheCanvasAndTheRaster) {
    using G = models::Generator;
    const auto canvas = composite::composite_canvas_size(e().project());
    ASSERT_GT(canvas.first, 0u);
    ASSERT_GT(canvas.second, 0u);
    models::Generator::Text title;
    title.content = "Title";
    struct Case {
        std::string name;
        G generator;
        // Whether the engine gives a size at all; stickers and adjustments get none.
        bool sized;
    };
    const std::vector<Case> cases = {
        {"solid colour", G(G::SolidColor{}), true},
        {"shape", G(G::Shape{}), true},
        {"text", G(title), true},
        {"sticker", G(G::Sticker{}), false},
        {"adjustment", G(G::Adjustment{}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = e().generator_content_size(c.generator);
        ASSERT_EQ(size.has_value(), c.sized);
        if (!size) continue;
        // Rasters cover the canvas at least.
        EXPECT_GE(size->first, canvas.first);
        EXPECT_GE(size->second, canvas.second);
        // A solid colour must match the canvas exactly, while shapes and text may be larger.
        if (c.generator.get_if<G::SolidColor>()) {
            EXPECT_EQ(*size, canvas);
        }
    }
}

// The preview picture comes from the engine's own project, and the live
// generator override replaces the stored content until it is cleared.
TEST_F(EngineTest, PreviewFramesShowTheGeneratorOverride) {
    using G = models::Generator;
    const TrackId track = add_track(models::TrackKind::Sticker);
    // The clip covers ticks 0 to 24, one second, so the frame at tick 6 that is read below falls
    // well inside it.
    ApplyOutcome outcome = apply(EditCommand::AddGenerated{
        track, G(G::SolidColor{{0, 0, 255, 255}}), models::TimeRange{RationalTime{0, kRate}, RationalTime{24, kRate}}});
    const ClipId clip = outcome.get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::Created>()->id;
    // Previews are scaled down from the canvas by the same function the test calls here, so the
    // expected frame size follows the canvas and is not written out as numbers.
    const auto canvas = composite::composite_canvas_size(e().project());
    const auto preview = composite::preview_scaled_dims(canvas.first, canvas.second);

    // The pixel at the centre of the picture, RGB.
    auto centre = [&]() -> std::array<int, 3> {
        auto frame = e().get_frame(RationalTime{6, kRate});
        EXPECT_TRUE(frame) << (frame ? "" : frame.error().message());
        // No colour byte can be -1, so a frame that failed to render can never match an expected
        // colour.
        if (!frame) return {-1, -1, -1};
        EXPECT_EQ(frame->width, preview.first);
        EXPECT_EQ(frame->height, preview.second);
        // Four bytes per pixel, rows stored one after another without padding. In a 4x2 picture
        // the centre is row 1, column 2: (1 * 4 + 2) * 4 = byte 24.
        const std::size_t at = (std::size_t(frame->height / 2) * frame->width + frame->width / 2) * 4;
        return {frame->data[at], frame->data[at + 1], frame->data[at + 2]};
    };
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 0, 255}));
    e().set_generator_override(std::pair{clip, G(G::SolidColor{{255, 0, 0, 255}})});
    EXPECT_EQ(centre(), (std::array<int, 3>{255, 0, 0}));
    // The stored clip was never changed, so clearing the override brings the blue back without an
    // undo.
    e().set_generator_override(std::nullopt);
    EXPECT_EQ(centre(), (std::array<int, 3>{0, 0, 255}));
    EXPECT_TRUE(e().prefetch(RationalTime{6, kRate}));
}

// Assigning an engine over another releases the old one's project, GPU
// objects and decoders together, and the engine keeps rendering with what
// the assigned one brought.
TEST_F(EngineTest, AnAssignedEngineRendersWithTheResourcesItBrought) {
    using G = models::Generator;
    // A solid clip in `colour` over the first second, and the centre pixel
    // of its preview frame, which leaves the compositor with GPU objects.
    auto solid_centre = [](Engine& engine, models::Rgba colour) -> std::array<int, 3> {
        // The engine is a parameter, so the same steps build and render both engines. Each call
        // leaves two undo steps behind, the track and the clip.
        auto track = engine.apply(EditCommand::AddTrack{models::TrackKind::Sticker, "solid", std::nullopt});
        EXPECT_TRUE(track) << text(track);
        if (!track) return {-1, -1, -1};
        const TrackId id = track->get_if<ApplyOutcome::Edited>()->change.get_if<EditChange::CreatedTrack>()->id;
        EXPECT_TRUE(engine.apply(EditCommand::AddGenerated{
            id, G(G::SolidColor{colour}), models::TimeRange{RationalTime{0, kRate}, RationalTime{24, kRate}}}));
        auto frame = engine.get_frame(RationalTime{6, kRate});
        EXPECT_TRUE(frame) << (frame ? "" : frame.error().message());
        if (!frame) return {-1, -1, -1};
        const std::size_t at = (std::size_t(frame->height / 2) * frame->width + frame->width / 2) * 4;
        return {frame->data[at], frame->data[at + 1], frame->data[at + 2]};
    };
    // Red here and blue in the second engine, so the colour after the assignment tells whose
    // project is being drawn.
    ASSERT_EQ(solid_centre(e(), {255, 0, 0, 255}), (std::array<int, 3>{255, 0, 0}));
    extra_ = make_engine(dir_ / "second-cache");
    ASSERT_TRUE(extra_);
    ASSERT_EQ(solid_centre(*extra_, {0, 0, 255, 255}), (std::array<int, 3>{0, 0, 255}));
    const models::Project brought = extra_->project();
    const std::uint64_t revision = extra_->revision();

    // Assigns into the object that engine_ already holds, so its address in made_ stays valid and
    // TearDown reads the counter of what was moved in. The moved-from extra_ was never passed to
    // watch() and is not read there.
    e() = std::move(*extra_);
    EXPECT_EQ(e().project(), brought);
    EXPECT_EQ(e().revision(), revision);
    // The history moved along too: these are the track and the clip added to the second engine.
    EXPECT_EQ(e().undo_steps(), 2u);
    auto frame = e().get_frame(RationalTime{6, kRate});
    ASSERT_TRUE(frame) << frame.error().message();
    const std::size_t at = (std::size_t(frame->height / 2) * frame->width + frame->width / 2) * 4;
    EXPECT_EQ((std::array<int, 3>{frame->data[at], frame->data[at + 1], frame->data[at + 2]}),
              (std::array<int, 3>{0, 0, 255}));
    // Takes back the clip only, so the track remains.
    ASSERT_TRUE(e().undo());
    EXPECT_EQ(e().project().timeline.tracks.size(), 1u);
}

TEST_F(EngineTest, ExportThroughApplyChangesNoCounterAndRecordsNothing) {
    const MediaId media = import(fs::canonical(fixture("av_320x240.mp4")));
    // With the import, this makes three edits, so there are undo steps and unsaved changes that an
    // export could disturb.
    add_clip(add_track(), media, 0);
    const std::uint64_t revision = e().revision();
    const std::uint64_t saved = e().saved_revision();
    const std::size_t steps = e().undo_steps();

    auto exported = e().apply(ProjectCommand(ProjectCommand::Export{(dir_ / "out.mp4").string()}));
    ASSERT_TRUE(exported) << text(exported);
    const auto* done = exported->get_if<ApplyOutcome::Exported>();
    ASSERT_NE(done, nullptr) << debug(*exported);
    // A file on disk alone could be empty, so the count of exported frames is checked as well.
    EXPECT_GT(done->stats.frames, 0u);
    EXPECT_TRUE(fs::exists(dir_ / "out.mp4"));
    EXPECT_EQ(e().revision(), revision);
    EXPECT_EQ(e().saved_revision(), saved);
    EXPECT_EQ(e().undo_steps(), steps);
}

}  // namespace
}  // namespace morvane::engine
