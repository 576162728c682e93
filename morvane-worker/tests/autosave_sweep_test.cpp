// The autosave sweep against real slot files.

#include "morvane/worker/autosave_sweep.hpp"
#include "fixture.hpp"
#include "morvane/home/autosave.hpp"

#include <fstream>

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
    const auto kept = dir() / (unsaved.stem().string() + "-session0.morvane");
    ASSERT_TRUE(exists(kept));
    EXPECT_EQ(models::Project::load_from_file(kept)->name, first_copy->name);
    EXPECT_FALSE(std::filesystem::exists(unsaved));

    edit();
    sweep();
    EXPECT_TRUE(exists(unsaved));
    EXPECT_EQ(models::Project::load_from_file(unsaved)->name, "second");
    EXPECT_TRUE(exists(kept));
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
