// The autosave sweep against real slot files.

#include "morvane/worker/autosave_sweep.hpp"
#include "fixture.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/support/unique_fd.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

namespace morvane::worker::testing {
namespace {

class SweepTest : public WorkerTest {
protected:
    std::filesystem::path dir() const { return files_->path() / "autosave"; }
    std::filesystem::path slot_for(const std::optional<std::filesystem::path>& project) const {
        return home::autosave::slot_for(dir(), project);
    }
    void edit() { add_track(models::TrackKind::Sticker); }
    void sweep() { (void)autosave_sweep(engine(), dir(), ctx_->autosave); }
    home::autosave::SlotOwner self() const { return home::autosave::owner_for(ctx_->autosave.session); }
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
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(unsaved)),
              (home::autosave::SlotMeta{std::nullopt, home::autosave::owner_for(ctx_->autosave.session)}));
    auto loaded = models::Project::load_from_file(unsaved);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->timeline.tracks.size(), project().timeline.tracks.size());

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
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(named)),
              (home::autosave::SlotMeta{path, home::autosave::owner_for(ctx_->autosave.session)}));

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
    const std::string first_copy = text_of(unsaved);

    // Another unsaved project replaces the session; its copy would share the
    // run's slot name, so it goes beside it.
    ctx_->autosave.begin_session();
    engine().reset_project(models::Project("second", models::Rational{24, 1}));
    sweep();
    EXPECT_EQ(text_of(unsaved), first_copy);
    const auto beside = home::autosave::aside_slot(unsaved, ctx_->autosave.session);
    EXPECT_FALSE(std::filesystem::exists(beside));  // nothing unsaved yet

    edit();
    sweep();
    EXPECT_EQ(text_of(unsaved), first_copy);
    ASSERT_TRUE(exists(beside));
    EXPECT_EQ(models::Project::load_from_file(beside)->name, "second");
    EXPECT_TRUE(home::autosave::written_by(beside, home::autosave::owner_for(ctx_->autosave.session)));
}

// The user's everyday path: a saved project edited, the editor closed (a
// sweep), the project opened again later in the same run, directly or after
// another project, and left alone past several autosave ticks. The edit
// stays in its slot and the opening tells of it.
TEST_F(SweepTest, ReopeningAProjectKeepsTheClosedSessionsEdit) {
    const auto walk = files_->path() / "walk.morvane";
    const std::vector<WorkerMsg> in_between[] = {{}, {msg::NewProject{}, msg::AutosaveSweep{}}};
    for (const auto& between : in_between) {
        SCOPED_TRACE(between.size());
        std::filesystem::remove_all(dir());
        serve_all({msg::NewProject{}});
        ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{walk.string()})));
        edit();
        const std::string edited = project_text(project());
        const auto kept_before = sink_->kept_work().size();

        std::vector<WorkerMsg> messages{msg::AutosaveSweep{}};
        for (const WorkerMsg& message : between) messages.push_back(message);
        messages.insert(messages.end(), {msg::AutosaveSweep{}, msg::OpenProject{walk}, msg::AutosaveSweep{},
                                         msg::AutosaveSweep{}, msg::AutosaveSweep{}});
        serve_all(std::move(messages));

        const auto shared = slot_for(walk);
        ASSERT_TRUE(exists(shared));
        EXPECT_EQ(project_text(*models::Project::load_from_file(shared)), edited);
        const auto kept = sink_->kept_work();
        ASSERT_EQ(kept.size(), kept_before + 1);
        EXPECT_EQ(kept.back().slot, shared);
        EXPECT_EQ(kept.back().source, walk);
    }
}

// Slots another session wrote at the name the opened project's copy would
// have: an earlier run's (described before owners were recorded, or with
// its run, dated by a clock set back) and this run's earlier session. The
// session's sweeps, clean, edited, after a save and after a save "newer"
// than the copy, never touch them; its own copy goes beside and is removed
// once saved.
TEST_F(SweepTest, AnotherSessionsSlotIsNeverTouchedWithoutAnAnswer) {
    using std::chrono::hours;
    struct Case {
        std::string name;
        std::optional<home::autosave::SlotOwner> owner;
        std::chrono::hours age;
    };
    const Case cases[] = {
        {"an earlier run, no owner recorded", std::nullopt, hours(1)},
        {"an earlier run, clock set back since", home::autosave::SlotOwner{"an earlier run", 0}, -hours(3)},
        {"this run's earlier session", home::autosave::owner_for(0), hours(0)},
    };
    const auto path = files_->path() / "trip.morvane";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        engine().reset_project(models::Project("trip", models::Rational{24, 1}));
        ctx_->autosave.begin_session();
        ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
        const auto shared = slot_for(path);
        std::filesystem::create_directories(dir());
        ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(shared));
        ASSERT_TRUE(home::autosave::write_meta(shared, path, c.owner).has_value());
        const auto copied = std::filesystem::file_time_type::clock::now() - c.age;
        std::filesystem::last_write_time(shared, copied);
        const std::string earlier_work = text_of(shared);
        const std::string description = text_of(home::autosave::meta_path(shared));
        const auto untouched = [&] {
            return exists(shared) && text_of(shared) == earlier_work &&
                   std::filesystem::last_write_time(shared) == copied &&
                   text_of(home::autosave::meta_path(shared)) == description;
        };

        sweep();
        EXPECT_TRUE(untouched());
        edit();
        sweep();
        EXPECT_TRUE(untouched());
        const auto aside = home::autosave::aside_slot(shared, ctx_->autosave.session);
        ASSERT_TRUE(exists(aside));
        EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(aside)),
                  (home::autosave::SlotMeta{path, home::autosave::owner_for(ctx_->autosave.session)}));

        ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
        sweep();
        EXPECT_FALSE(std::filesystem::exists(aside));
        EXPECT_TRUE(untouched());
        std::filesystem::last_write_time(path, copied + hours(5));
        sweep();
        EXPECT_TRUE(untouched());
    }
}

// A restored copy is the restoring session's own: its sweeps write the
// session's edits into it. Once another session opens the project, it is
// that earlier session's work, asked about and never touched unasked.
TEST_F(SweepTest, ARestoredCopyBelongsToTheRestoringSession) {
    const auto path = files_->path() / "trip.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    const auto shared = slot_for(path);
    std::filesystem::create_directories(dir());
    ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(shared));
    ASSERT_TRUE(home::autosave::write_meta(shared, path).has_value());

    serve_all({msg::RestoreAutosave{shared, path}});
    const auto restored_session = ctx_->autosave.session;
    EXPECT_TRUE(home::autosave::written_by(shared, home::autosave::owner_for(restored_session)));
    EXPECT_EQ(models::Project::load_from_file(shared)->name, "earlier work");
    edit();
    serve_all({msg::AutosaveSweep{}});
    const std::string restored_and_edited = text_of(shared);
    EXPECT_EQ(models::Project::load_from_file(shared)->timeline.tracks.size(), project().timeline.tracks.size());
    EXPECT_FALSE(std::filesystem::exists(home::autosave::aside_slot(shared, restored_session)));

    // The same project opened again: the restored session's edits stay and
    // are asked about.
    const auto kept_before = sink_->kept_work().size();
    serve_all({msg::AutosaveSweep{}, msg::OpenProject{path}, msg::AutosaveSweep{}});
    EXPECT_EQ(text_of(shared), restored_and_edited);
    ASSERT_EQ(sink_->kept_work().size(), kept_before + 1);
    EXPECT_EQ(sink_->kept_work().back().slot, shared);
}

TEST_F(SweepTest, AnUnwritableDirectoryChangesNothing) {
    edit();
    std::ofstream(files_->path() / "file") << "x";
    const auto blocked = files_->path() / "file" / "autosave";  // under a regular file
    EXPECT_FALSE(autosave_sweep(engine(), blocked, ctx_->autosave).has_value());
    EXPECT_FALSE(autosave_sweep(engine(), blocked, ctx_->autosave).has_value());
    EXPECT_FALSE(ctx_->autosave.written.has_value());
}

// The sweep's memory of "written at this revision" is checked against the
// disk: whatever happened to the copy since, the next sweep at the same
// revision leaves a copy the session owns.
TEST_F(SweepTest, ACopyGoneFromDiskIsWrittenAgainAtTheSameRevision) {
    const auto path = files_->path() / "trip.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path& slot)> meanwhile;
    };
    const Case cases[] = {
        {"copy removed", [](const auto& slot) { std::filesystem::remove(slot); }},
        {"description removed", [](const auto& slot) { std::filesystem::remove(home::autosave::meta_path(slot)); }},
        {"both removed", [](const auto& slot) { home::autosave::discard(slot); }},
        {"description naming another owner",
         [&](const auto& slot) {
             ASSERT_TRUE(home::autosave::write_meta(slot, path, home::autosave::SlotOwner{"00000000000000aa", 1}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir());
        ctx_->autosave.begin_session();
        edit();
        sweep();
        const auto first = ctx_->autosave.written;
        ASSERT_TRUE(first);
        c.meanwhile(first->slot);

        sweep();  // the same revision
        ASSERT_TRUE(ctx_->autosave.written);
        const auto kept = ctx_->autosave.written->slot;
        EXPECT_TRUE(home::autosave::written_by(kept, self()));
        EXPECT_EQ(project_text(*models::Project::load_from_file(kept)), project_text(project()));
    }
}

// Ending a session keeps its unsaved work, described as kept by a close,
// before anything replaces it.
TEST_F(SweepTest, EndingASessionKeepsItsWorkFirst) {
    const auto path = files_->path() / "trip.morvane";
    ASSERT_TRUE(apply_edit(engine(), commands::ProjectCommand(commands::ProjectCommand::Save{path.string()})));
    edit();
    serve_all({msg::AutosaveSweep{}});
    const auto slot = slot_for(path);
    EXPECT_FALSE(home::autosave::read_meta(home::autosave::meta_path(slot))->closed);
    const std::string edited = project_text(project());
    const auto epochs = sink_->epoch_bumps();

    const auto inode = [](const std::filesystem::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : ino_t{0};
    };
    const auto copy_before = inode(slot);

    serve_all({msg::EndSession{msg::CloseEditor{}}});
    EXPECT_EQ(sink_->session_closes(), 1u);
    EXPECT_TRUE(home::autosave::read_meta(home::autosave::meta_path(slot))->closed);
    // The copy held every edit already: only its description changed.
    EXPECT_EQ(inode(slot), copy_before);
    // A tick after the close leaves the description as it is.
    serve_all({msg::AutosaveSweep{}});
    EXPECT_TRUE(home::autosave::read_meta(home::autosave::meta_path(slot))->closed);

    serve_all({msg::EndSession{msg::NewProject{}}});
    EXPECT_EQ(sink_->epoch_bumps(), epochs + 1);
    EXPECT_EQ(project_text(*models::Project::load_from_file(slot)), edited);
    EXPECT_TRUE(sink_->errors().empty());
}

// The orders in which endings, the message that the edits couldn't be
// kept, the user's dismissal of it, edits, saves and the folder's repair
// can come. A session goes without its edits only on an ending after the
// user dismissed the message, while nothing was edited since; a keep or a
// save that succeeds ends that state, so a later failure is said again.
TEST_F(SweepTest, AnEndingThatCannotKeepTheWorkHoldsUntilTheUserWasTold) {
    enum Step { Edit, Close, New, Dismiss, FolderBack, FolderBroken, Tick, Save, Terminate };
    const auto step_count = [](const std::vector<Step>& steps, Step step) { return std::ranges::count(steps, step); };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::size_t closes;    // the editor closed
        bool replaced;         // another session replaced it
        std::size_t notices;   // messages posted
        std::size_t distinct;  // of which about different edits
        bool kept;             // a slot of the session's holds its last edit
        bool left_unkept;
    };
    const Case cases[] = {
        {"dismissed, then closed", {Edit, Close, Dismiss, Close}, 1, false, 1, 1, false, false},
        {"dismissed, then New", {Edit, Close, Dismiss, New}, 0, true, 1, 1, false, false},
        {"two closes before the message", {Edit, Close, Close}, 0, false, 2, 1, false, false},
        {"New then New before the message", {Edit, New, New}, 0, false, 2, 1, false, false},
        {"two closes, then the folder back", {Edit, Close, Close, FolderBack, Close}, 1, false, 2, 1, true, false},
        {"a keep succeeds, an edit, fails again",
         {Edit, Close, Dismiss, FolderBack, Tick, FolderBroken, Edit, Close},
         0,
         false,
         2,
         2,
         false,
         false},
        {"saved, an edit, fails again", {Edit, Close, Dismiss, Save, Edit, Close}, 0, false, 2, 2, false, false},
        {"dismissed, an edit, fails again", {Edit, Close, Dismiss, Edit, Close}, 0, false, 2, 2, false, false},
        {"left as told, then the folder back",
         {Edit, Close, Dismiss, Close, FolderBack, Tick, Tick},
         1,
         false,
         1,
         1,
         false,
         false},
        {"ended by a signal", {Edit, Terminate, FolderBack, Tick}, 0, false, 0, 0, false, true},
    };
    const auto folder_broken = [&] {
        std::filesystem::remove_all(dir());
        std::ofstream(dir()) << "not a folder";
    };
    const auto folder_back = [&] {
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder_back();
        serve_all({msg::NewProject{}});
        ctx_->autosave.left_unkept = false;
        folder_broken();
        const auto session = ctx_->autosave.session;
        const auto closes = sink_->session_closes();
        const auto notices = sink_->unkept_notices().size();
        for (const Step step : c.steps) {
            switch (step) {
                case Edit: edit(); break;
                case Close: serve_all({msg::EndSession{msg::CloseEditor{}}}); break;
                case New: serve_all({msg::EndSession{msg::NewProject{}}}); break;
                case Dismiss: serve_all({msg::UnkeptNoticeDismissed{sink_->unkept_notices().back()}}); break;
                case FolderBack: folder_back(); break;
                case FolderBroken: folder_broken(); break;
                case Tick: serve_all({msg::AutosaveSweep{}}); break;
                case Save: serve_all({msg::SaveProject{files_->path() / "cut.morvane"}}); break;
                case Terminate: serve_all({msg::EndSession{msg::Terminate{}}}); break;
            }
        }
        EXPECT_EQ(sink_->session_closes() - closes, c.closes);
        const auto posted = sink_->unkept_notices();
        ASSERT_EQ(posted.size() - notices, c.notices);
        EXPECT_EQ(std::set<std::uint64_t>(posted.begin() + static_cast<std::ptrdiff_t>(notices), posted.end()).size(),
                  c.distinct);
        EXPECT_EQ(ctx_->autosave.session != session, c.replaced);
        EXPECT_EQ(ctx_->autosave.left_unkept, c.left_unkept);

        bool kept = false;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir(), ec)) {
            if (entry.path().extension() != ".morvane") continue;
            const auto meta = home::autosave::read_meta(home::autosave::meta_path(entry.path()));
            kept = kept || (meta && meta->owner == home::autosave::owner_for(session) &&
                            project_text(*models::Project::load_from_file(entry.path())) == project_text(project()));
        }
        EXPECT_EQ(kept, c.kept);
        if (step_count(c.steps, Save) == 0) continue;
        // The message names the project as the title bar does (the file's
        // name), and says why.
        const std::string told = sink_->errors().back();
        EXPECT_NE(told.find("Unsaved edits to \u201Ccut\u201D couldn't be kept for recovery (couldn't create the "
                            "autosave directory: "),
                  std::string::npos)
            << told;
        EXPECT_NE(told.find("save it, or close it again to leave without them"), std::string::npos) << told;
    }
    folder_back();
}

// A dismissal of an older message, or of one the worker no longer holds,
// counts for nothing.
TEST_F(SweepTest, OnlyTheDismissalOfTheStandingMessageCounts) {
    std::filesystem::create_directories(files_->path());
    std::ofstream(dir()) << "not a folder";
    edit();
    serve_all({msg::EndSession{msg::CloseEditor{}}});
    const auto first = sink_->unkept_notices().back();
    edit();
    serve_all({msg::EndSession{msg::CloseEditor{}}, msg::UnkeptNoticeDismissed{first},
               msg::UnkeptNoticeDismissed{first + 100}, msg::EndSession{msg::CloseEditor{}}});
    EXPECT_EQ(sink_->session_closes(), 0u);
    EXPECT_EQ(sink_->unkept_notices().size(), 3u);
    EXPECT_NE(sink_->unkept_notices().back(), first);
}

// Each sweep takes the run's lock again when its file was removed, so that
// another window never takes this run's slot for an ended run's.
TEST_F(SweepTest, ASweepTakesTheRunsLockAgain) {
    edit();
    sweep();
    const auto lock = home::autosave::run_lock_path(dir(), home::autosave::this_run());
    ASSERT_TRUE(std::filesystem::exists(lock));
    std::filesystem::remove(lock);
    sweep();  // nothing new to write
    EXPECT_TRUE(std::filesystem::exists(lock));
    // As another run asks whether this one is live: its shared lock is
    // refused because the file is held, not for any other reason.
    const support::UniqueFd probe(::open(lock.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(probe);
    const int locked = ::flock(probe.get(), LOCK_SH | LOCK_NB);
    const int error = errno;
    EXPECT_NE(locked, 0);
    EXPECT_EQ(error, EWOULDBLOCK);
}

// A slot an ended run left for "trip", as that run described it.
class QuestionTest : public SweepTest {
protected:
    void SetUp() override {
        SweepTest::SetUp();
        trip = files_->path() / "trip.morvane";
        slot = slot_for(trip);
        ASSERT_TRUE(models::Project("trip", models::Rational{25, 1}).save_to_file(trip));
        std::filesystem::last_write_time(trip, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        std::filesystem::create_directories(dir());
        ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(slot));
        ASSERT_TRUE(home::autosave::write_meta(slot, trip, earlier, true));
    }

    std::filesystem::path trip;
    std::filesystem::path slot;
    const home::autosave::SlotOwner earlier{"00000000000000bb", 1};
};

// `--project` at the start: the opening and the start's offer find the
// same slot; it is asked about once, and an answer to a question acts only
// on the work that question showed.
TEST_F(QuestionTest, ASlotIsAskedAboutOnceAndAnswersActOnWhatWasAsked) {
    const std::vector<WorkerMsg> orders[] = {{msg::OpenProject{trip}, msg::OfferRecovery{}},
                                             {msg::OfferRecovery{}, msg::OpenProject{trip}}};
    for (const auto& order : orders) {
        SCOPED_TRACE(variant_name(order.front()));
        ctx_->autosave.asked.clear();
        const auto asked_before = sink_->questions().size();
        serve_all(std::vector<WorkerMsg>(order));
        ASSERT_EQ(sink_->questions().size(), asked_before + 1);
        EXPECT_EQ(sink_->kept_work().back().slot, slot);
        EXPECT_EQ(sink_->kept_work().back().owner, earlier);
    }
    EXPECT_EQ(sink_->questions().back(),
              "Unsaved work for \u201Ctrip\u201D was kept when it was closed without saving. Restore it?");
    const home::autosave::RecoveryCandidate asked = sink_->kept_work().back();

    // Restore to one question: the session adopts the slot. Discard to a
    // copy of the question carried out later finds another owner and does
    // nothing.
    serve_all({msg::EndSession{msg::RestoreAutosave{slot, trip, asked.owner}}});
    EXPECT_TRUE(home::autosave::written_by(slot, self()));
    serve_all({msg::DiscardAutosave{asked}});
    EXPECT_TRUE(home::autosave::written_by(slot, self()));
    EXPECT_EQ(models::Project::load_from_file(slot)->name, "earlier work");

    EXPECT_TRUE(sink_->errors().empty());
}

// Restore, like Discard, is carried out only while the slot holds the work
// the question showed; otherwise the session stays and the window says why.
TEST_F(QuestionTest, ARestoreThatIsNoLongerPossibleSaysSo) {
    using Meanwhile = std::function<void()>;
    std::optional<support::UniqueFd> held;
    const struct {
        std::string name;
        Meanwhile meanwhile;
        std::string told;  // empty: restored
    } cases[] = {
        {"unchanged", [] {}, ""},
        {"discarded", [&] { home::autosave::discard(slot); }, "it was discarded since you were asked"},
        {"taken over by another session",
         [&] {
             ASSERT_TRUE(home::autosave::write_meta(slot, trip, home::autosave::SlotOwner{"00000000000000cc", 7}));
         },
         "another session has taken it over since you were asked"},
        {"its run is open again",
         [&] {
             const auto file = home::autosave::run_lock_path(dir(), earlier.run);
             held.emplace(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
             ASSERT_EQ(::flock(held->get(), LOCK_EX | LOCK_NB), 0);
         },
         "another open window is working on it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve_all({msg::EndSession{msg::NewProject{}}});
        ASSERT_TRUE(models::Project("earlier work", models::Rational{25, 1}).save_to_file(slot));
        ASSERT_TRUE(home::autosave::write_meta(slot, trip, earlier, true));
        ctx_->autosave.asked.clear();
        serve_all({msg::OfferRecovery{}});
        ASSERT_FALSE(sink_->kept_work().empty());
        const home::autosave::RecoveryCandidate asked = sink_->kept_work().back();
        c.meanwhile();
        const auto session = ctx_->autosave.session;
        const auto errors = sink_->errors().size();

        serve_all({msg::EndSession{msg::RestoreAutosave{asked.slot, asked.source, asked.owner}}});
        if (c.told.empty()) {
            EXPECT_EQ(ctx_->autosave.session, session + 1);
            EXPECT_EQ(project().name, "earlier work");
            EXPECT_EQ(sink_->errors().size(), errors);
        } else {
            EXPECT_EQ(ctx_->autosave.session, session);
            ASSERT_EQ(sink_->errors().size(), errors + 1);
            EXPECT_EQ(sink_->errors().back(), "The unsaved work for \u201Ctrip\u201D wasn't restored: " + c.told + ".");
        }
        held.reset();
        home::autosave::discard(slot);
    }
}

TEST_F(QuestionTest, DiscardRemovesTheWorkTheQuestionShowed) {
    serve_all({msg::OfferRecovery{}});
    ASSERT_EQ(sink_->kept_work().size(), 1u);
    serve_all({msg::DiscardAutosave{sink_->kept_work().back()}});
    EXPECT_FALSE(std::filesystem::exists(slot));
    EXPECT_FALSE(std::filesystem::exists(home::autosave::meta_path(slot)));
}

// Another window of the program, open beside this one, holds "trip"'s
// slot: this run neither offers it, asks about it on opening "trip",
// restores nor overwrites it. Once that run has ended, it is offered.
TEST_F(QuestionTest, ALiveRunsSlotIsItsOwn) {
    const home::autosave::SlotOwner beside{"00000000000000aa", 1};
    ASSERT_TRUE(home::autosave::write_meta(slot, trip, beside));
    const std::string live_work = text_of(slot);
    const auto lock_file = home::autosave::run_lock_path(dir(), beside.run);
    support::UniqueFd held(::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    ASSERT_TRUE(held);
    ASSERT_EQ(::flock(held.get(), LOCK_EX | LOCK_NB), 0);

    serve_all({msg::OfferRecovery{}, msg::OpenProject{trip}});
    EXPECT_TRUE(sink_->questions().empty());
    const auto epochs = sink_->epoch_bumps();
    serve_all({msg::EndSession{msg::RestoreAutosave{slot, trip, beside}}});
    EXPECT_EQ(sink_->epoch_bumps(), epochs);
    edit();
    serve_all({msg::EndSession{msg::CloseEditor{}}});
    EXPECT_EQ(text_of(slot), live_work);
    EXPECT_EQ(home::autosave::read_meta(home::autosave::meta_path(slot))->owner, beside);
    EXPECT_TRUE(home::autosave::written_by(home::autosave::aside_slot(slot, ctx_->autosave.session), self()));

    held.reset();  // that run ends
    serve_all({msg::OfferRecovery{}});
    ASSERT_EQ(sink_->kept_work().size(), 1u);
    EXPECT_EQ(sink_->kept_work().back().slot, slot);
    EXPECT_EQ(sink_->questions().back(),
              "Morvane didn't shut down cleanly, and unsaved work for \u201Ctrip\u201D was recovered. Restore it?");
}

}  // namespace
}  // namespace morvane::worker::testing
