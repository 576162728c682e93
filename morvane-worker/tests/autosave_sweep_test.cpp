// The autosave sweep against real slot files.

#include "morvane/worker/autosave_sweep.hpp"
#include "fixture.hpp"
#include "morvane/home/autosave.hpp"

#include <chrono>
#include <fstream>
#include <iterator>

namespace morvane::worker::testing {
namespace {

class SweepTest : public WorkerTest {
protected:
    std::filesystem::path dir() const { return files_->path() / "autosave"; }
    std::filesystem::path slot_for(const std::optional<std::filesystem::path>& project) const {
        return home::autosave::slot_for(dir(), project);
    }
    void edit() { add_track(models::TrackKind::Sticker); }
    void sweep() { autosave_sweep(engine(), dir(), ctx_->autosave); }
    static std::string text_of(const std::filesystem::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool exists(const std::filesystem::path& slot) {
        return std::filesystem::exists(slot) && std::filesystem::exists(home::autosave::meta_path(slot));
    }
};

TEST_F(SweepTest, WritesOncePerRevisionAndNothingWithoutEdits) {
    const auto unsaved = slot_for(std::nullopt);
    sweep();
    EXPECT_FALSE(std::filesystem::exists(unsaved));  // nothing unsaved yet

    edit();
    sweep();
    ASSERT_TRUE(exists(unsaved));
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(unsaved)), home::autosave::SlotMeta{});
    auto loaded = models::Project::load_from_file(unsaved);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->timeline.tracks.size(), project().timeline.tracks.size());

    // Nothing changed: the removed copy is not written again.
    std::filesystem::remove(unsaved);
    sweep();
    EXPECT_FALSE(std::filesystem::exists(unsaved));

    edit();
    sweep();
    EXPECT_TRUE(std::filesystem::exists(unsaved));
    EXPECT_EQ(ctx_->autosave.written->revision, revision_of(engine()));
}

TEST_F(SweepTest, SavingRemovesTheSlotAndSaveAsReplacesItOnlyAfterWriting) {
    edit();
    sweep();
    const auto unsaved = slot_for(std::nullopt);
    ASSERT_TRUE(exists(unsaved));

    const auto path = files_->path() / "cut.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    edit();
    sweep();
    const auto named = slot_for(path);
    EXPECT_TRUE(exists(named));
    EXPECT_FALSE(std::filesystem::exists(unsaved));
    EXPECT_FALSE(std::filesystem::exists(home::autosave::meta_path(unsaved)));
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(named)), (home::autosave::SlotMeta{path}));

    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    sweep();
    EXPECT_FALSE(std::filesystem::exists(named));
    EXPECT_FALSE(std::filesystem::exists(home::autosave::meta_path(named)));
    EXPECT_FALSE(ctx_->autosave.written.has_value());
}

TEST_F(SweepTest, ANewSessionNeverDiscardsTheEarlierSessionsUnsavedWork) {
    edit();
    sweep();
    const auto unsaved = slot_for(std::nullopt);
    const auto first_copy = models::Project::load_from_file(unsaved);
    ASSERT_TRUE(first_copy.has_value());

    // Another unsaved project replaces the session; it shares the run's
    // slot name.
    ctx_->autosave.begin_session();
    engine().reset_project(models::Project("second", models::Rational{24, 1}));
    sweep();
    const auto kept = home::autosave::aside_slot(unsaved, 0);
    ASSERT_TRUE(exists(kept));
    EXPECT_EQ(models::Project::load_from_file(kept)->name, first_copy->name);
    EXPECT_FALSE(std::filesystem::exists(unsaved));

    edit();
    sweep();
    EXPECT_TRUE(exists(unsaved));
    EXPECT_EQ(models::Project::load_from_file(unsaved)->name, "second");
    EXPECT_TRUE(exists(kept));
}

// An earlier run's copy of the opened project that the user has not
// answered for (the start offered another one, or the question was
// dismissed): sweeps without edits, with edits and after a save leave it as
// it is.
TEST_F(SweepTest, AnEarlierRunsUnansweredCopyIsNeitherRemovedNorOverwritten) {
    const auto path = files_->path() / "trip.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    const auto shared = slot_for(path);
    std::filesystem::create_directories(dir());
    ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(shared));
    const std::string earlier_work = text_of(shared);
    ASSERT_TRUE(home::autosave::write_meta(shared, path).has_value());
    const auto copied = home::autosave::run_started() - std::chrono::hours(1);
    std::filesystem::last_write_time(shared, copied);
    const auto untouched = [&] {
        return text_of(shared) == earlier_work && std::filesystem::last_write_time(shared) == copied &&
               home::autosave::read_meta(home::autosave::meta_path(shared)) == home::autosave::SlotMeta{path};
    };

    sweep();  // nothing unsaved
    EXPECT_TRUE(untouched());

    edit();
    sweep();
    EXPECT_TRUE(untouched());
    const auto aside = home::autosave::aside_slot(shared, ctx_->autosave.session);
    ASSERT_TRUE(exists(aside));
    EXPECT_EQ(models::Project::load_from_file(aside)->timeline.tracks.size(), project().timeline.tracks.size());
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(aside)), (home::autosave::SlotMeta{path}));

    // Saved: this session's copy goes, the earlier run's stays.
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    sweep();
    EXPECT_FALSE(std::filesystem::exists(aside));
    EXPECT_TRUE(untouched());

    // A copy an earlier run saved the project after holds nothing newer:
    // it goes, as before.
    std::filesystem::last_write_time(path, copied + std::chrono::minutes(1));
    sweep();
    EXPECT_FALSE(std::filesystem::exists(shared));
}

// A restored copy the run never rewrote is still the earlier run's work: when
// the project is opened again it is not renamed aside as the run's own
// copies are, so the question for it can still restore it by its name.
TEST_F(SweepTest, ARestoredCopyNeverRewrittenKeepsItsName) {
    const auto path = files_->path() / "trip.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    const auto shared = slot_for(path);
    std::filesystem::create_directories(dir());
    ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(shared));
    ASSERT_TRUE(home::autosave::write_meta(shared, path).has_value());
    std::filesystem::last_write_time(shared, home::autosave::run_started() - std::chrono::hours(1));
    edit();  // a restored project is unsaved
    ctx_->autosave.begin_session();
    ctx_->autosave.adopt(shared, revision_of(engine()));
    const auto restored_session = ctx_->autosave.session;
    sweep();
    EXPECT_TRUE(exists(shared));  // already on disk at this revision

    ctx_->autosave.begin_session();  // the same project opened again
    sweep();
    EXPECT_TRUE(exists(shared));
    EXPECT_EQ(models::Project::load_from_file(shared)->name, "earlier work");
    EXPECT_FALSE(std::filesystem::exists(home::autosave::aside_slot(shared, restored_session)));
    EXPECT_TRUE(exists(home::autosave::aside_slot(shared, ctx_->autosave.session)));
}

TEST_F(SweepTest, AnUnwritableDirectoryChangesNothing) {
    edit();
    std::ofstream(files_->path() / "file") << "x";
    const auto blocked = files_->path() / "file" / "autosave";  // under a regular file
    autosave_sweep(engine(), blocked, ctx_->autosave);
    autosave_sweep(engine(), blocked, ctx_->autosave);
    EXPECT_FALSE(ctx_->autosave.written.has_value());
}

}  // namespace
}  // namespace morvane::worker::testing
