// Sessions, the two-step close, the file panels' requests and the autosave
// timer, with scripted panels and a recorder at the worker's channel.

#include <gtest/gtest.h>

#include "morvane/home/autosave.hpp"
#include "morvane/ui/shell/handlers.hpp"
#include "morvane/ui/shell/logic.hpp"
#include "shell_test_support.hpp"

#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <fstream>

namespace morvane::ui::shell {
namespace {

using worker::WorkerMsg;
namespace msg = worker::msg;

// Reduces drained messages to their variant names, keeping their order, so one comparison against
// a Names list checks the number, kind and sequence of messages together. An empty drain gives an
// empty list.
std::vector<std::string> names(const std::vector<WorkerMsg>& messages) {
    std::vector<std::string> result;
    for (const WorkerMsg& message : messages) result.emplace_back(worker::variant_name(message));
    return result;
}

using Names = std::vector<std::string>;

// Stands in for the shell with the worker replaced by a recorder: the stores' signals run the
// installed handlers, and whatever those send is read back through recorder.drain(). Draining also
// removes the messages, so a later drain covers just the actions since the previous one.
class SessionTest : public ::testing::Test {
protected:
    // The dialogs, the quit callback and the store pointers are filled in before the handlers are
    // installed, because both install calls take them as arguments and should be given a complete
    // set.
    void SetUp() override {
        test::application();
        services.dialogs = dialogs;
        // Counting the calls lets a test check that quitting happened exactly once, while the test
        // process keeps running.
        services.quit = [this] { ++quits; };
        globals = owned.pointers();
        install_editing_handlers(globals, services);
        install_window_handlers(globals, services);
    }

    test::Recorder recorder;
    std::shared_ptr<test::ScriptedDialogs> dialogs = std::make_shared<test::ScriptedDialogs>();
    // Members are constructed in declaration order, and this initializer calls recorder.handle(),
    // so the recorder has to stay declared above the services.
    ShellServices services{.worker = recorder.handle()};
    test::OwnedGlobals owned;
    qt::Globals globals;
    int quits = 0;
};

// What a session change asks the worker to do once the session's work is kept.
template <class Next>
const Next* next_of(const WorkerMsg& message) {
    // Null means either that the message is not an EndSession or that its next step is of another
    // type, so one null check covers both. The pointer refers into the message, so callers keep
    // the drained vector in a local variable while they use it.
    const auto* ending = message.get_if<msg::EndSession>();
    return ending == nullptr ? nullptr : std::get_if<Next>(&ending->next);
}

// The close_pending flag decides what the close button does: while it is false the request becomes
// an EndSession, and once it is true the same request quits without sending anything.
TEST_F(SessionTest, TwoCloseRequestsEndTheSessionThenQuit) {
    owned.app_state.set_close_pending(false);  // a project is shown
    owned.window_backend.close();
    const auto sent = recorder.drain();
    ASSERT_EQ(names(sent), Names{"EndSession"});
    EXPECT_NE(next_of<msg::CloseEditor>(sent[0]), nullptr);
    // The editor stays until the worker says the work is kept.
    EXPECT_FALSE(owned.app_state.close_pending());
    EXPECT_EQ(quits, 0);
    // No worker runs here to report the session closed, so the test sets the flag itself between
    // the two requests.
    owned.app_state.set_close_pending(true);  // as QtUiSink::post_session_closed does
    owned.window_backend.close();
    EXPECT_TRUE(recorder.drain().empty());
    EXPECT_EQ(quits, 1);
}

TEST_F(SessionTest, CloseOnTheLaunchScreenQuitsAtOnce) {
    // Checks the starting state the test relies on: a fresh app state already has the flag set,
    // which is why the first close request quits.
    ASSERT_TRUE(owned.app_state.close_pending());
    owned.window_backend.close();
    EXPECT_TRUE(recorder.drain().empty());
    EXPECT_EQ(quits, 1);
}

TEST_F(SessionTest, SessionChangesEndTheOpenSessionFirst) {
    owned.editor_store.on_new_requested();
    const auto made = recorder.drain();
    ASSERT_EQ(names(made), Names{"EndSession"});
    EXPECT_NE(next_of<msg::NewProject>(made[0]), nullptr);

    // The space in the path checks that it reaches the worker as one unchanged path.
    owned.editor_store.on_open_recent_requested("/p/a b.morvane");
    const auto opened = recorder.drain();
    ASSERT_EQ(names(opened), Names{"EndSession"});
    ASSERT_NE(next_of<msg::OpenProject>(opened[0]), nullptr);
    EXPECT_EQ(next_of<msg::OpenProject>(opened[0])->path, std::filesystem::path("/p/a b.morvane"));
}

TEST_F(SessionTest, OpenDialogSendsOnlyOnAChoice) {
    owned.editor_store.on_open_requested();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].filters, project_filters());
    // The panel is open and nothing was sent while it is.
    EXPECT_TRUE(recorder.drain().empty());
    // An empty answer is the panel being dismissed, which must leave the open session alone: no
    // EndSession goes out.
    dialogs->answer(std::nullopt);
    EXPECT_TRUE(recorder.drain().empty());

    owned.editor_store.on_open_requested();
    dialogs->answer(std::filesystem::path("/p/b.morvane"));
    const auto sent = recorder.drain();
    ASSERT_EQ(names(sent), Names{"EndSession"});
    EXPECT_NE(next_of<msg::OpenProject>(sent[0]), nullptr);
}

// Three panels are open at once before the first is answered. Answers go to the oldest open panel,
// so the messages come out in the order the panels were requested, and the media id "12" has to
// survive from the request until its own panel is answered.
TEST_F(SessionTest, ImportRelinkAndFolderPanels) {
    owned.editor_store.on_import_clicked();
    owned.editor_store.on_relink_media_requested("12");
    owned.editor_store.on_relink_folder_requested();
    ASSERT_EQ(dialogs->requests.size(), 3u);
    EXPECT_EQ(dialogs->requests[0].filters, media_filters());
    EXPECT_EQ(dialogs->requests[0].filters.front().name, "Media");
    EXPECT_EQ(dialogs->requests[2].kind, "folder");
    dialogs->answer(std::filesystem::path("/m/a.mp4"));
    dialogs->answer(std::filesystem::path("/m/b.mp4"));
    dialogs->answer(std::filesystem::path("/m"));
    const auto sent = recorder.drain();
    ASSERT_EQ(names(sent), (Names{"Import", "RelinkMedia", "RelinkFolder"}));
    // The result of get_if is used without a null check because the assertion on the names above
    // has already stopped the test if this message were another kind.
    EXPECT_EQ(sent[1].get_if<msg::RelinkMedia>()->media_id, "12");
}

TEST_F(SessionTest, APanelThatCannotStartSendsNothing) {
    dialogs->refuse = "no window";
    owned.editor_store.on_import_clicked();
    EXPECT_TRUE(recorder.drain().empty());
    EXPECT_EQ(dialogs->open_panels(), 0u);
}

TEST_F(SessionTest, ExportPanelStartsInTheCurrentFolderAndSetsThePath) {
    install_export_handlers(globals, services);
    // The temporary directory exists, so the panel is expected to start there; the second half of
    // the test uses a folder that does not exist.
    const auto dir = std::filesystem::temp_directory_path();
    owned.export_backend.set_output_path(QString::fromStdString((dir / "cut.mp4").string()));
    owned.export_backend.browse_output_clicked();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].directory, dir);
    EXPECT_EQ(dialogs->requests[0].file_name, "cut.mp4");
    EXPECT_EQ(dialogs->requests[0].filters, export_filters());
    // The answer has no extension and is expected back exactly as chosen.
    dialogs->answer(std::filesystem::path("/v/final"));
    EXPECT_EQ(owned.export_backend.output_path(), QStringLiteral("/v/final"));

    // The trailing slash leaves the path without a file name, so the panel falls back to
    // "untitled.mp4", and the missing folder means no starting directory is passed on.
    owned.export_backend.set_output_path(QStringLiteral("/no/such/dir/"));
    owned.export_backend.browse_output_clicked();
    EXPECT_FALSE(dialogs->requests[1].directory.has_value());
    EXPECT_EQ(dialogs->requests[1].file_name, "untitled.mp4");
}

// An export with the proposed path leaves a file there: the next opening of
// the dialog proposes the next free name beside it, until the user picks a
// destination, which stays even once a file is written there.
TEST_F(SessionTest, EachOpeningProposesAnExportPathThatNamesNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path folder(dir.path().toStdString());
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the next opening looks for a free name.
    const auto exported = [](const std::filesystem::path& file) { std::ofstream(file) << "mp4"; };
    // Setting the flag to false first makes the following true a real change even when the dialog
    // already counts as open.
    const auto reopen = [this] {
        owned.app_state.set_export_dialog_open(false);
        owned.app_state.set_export_dialog_open(true);
    };
    const auto path = [this] { return std::filesystem::path(owned.export_backend.output_path().toStdString()); };

    exported(folder / "untitled.mp4");
    // The proposal is set before the handlers are installed, and installing them is already enough
    // to move it on: "untitled.mp4" is taken, so the path becomes "untitled 2.mp4" before the
    // dialog is opened at all.
    owned.export_backend.set_output_path(QString::fromStdString(default_export_path(std::nullopt, {.home = folder})));
    install_export_handlers(globals, services);
    EXPECT_EQ(path(), folder / "untitled 2.mp4");
    // Nothing was written since the last proposal, so reopening must keep number 2 and not count
    // upwards each time.
    reopen();
    EXPECT_EQ(path(), folder / "untitled 2.mp4");
    exported(folder / "untitled 2.mp4");
    reopen();
    EXPECT_EQ(path(), folder / "untitled 3.mp4");

    // The user confirms the proposal in the panel: it is theirs from then on.
    owned.export_backend.browse_output_clicked();
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].file_name, "untitled 3.mp4");
    // The answer equals the proposal, so the path alone cannot show that the user chose it; the
    // act of answering has to be what makes it stick.
    dialogs->answer(folder / "untitled 3.mp4");
    exported(folder / "untitled 3.mp4");
    reopen();
    EXPECT_EQ(path(), folder / "untitled 3.mp4");
}

TEST_F(SessionTest, AutosaveApplierStartsStopsAndSweeps) {
    QTimer timer;
    AutosaveApplier applier(recorder.handle(), &timer);
    // Pairs of seconds asked for and milliseconds expected: 0 and 1 are raised to the five second
    // floor, 5 sits exactly on it, and 6 is the first value to pass through as 6000.
    const std::pair<std::uint64_t, int> intervals[] = {{0, 5000}, {1, 5000}, {5, 5000}, {6, 6000}};
    for (const auto& [secs, ms] : intervals) {
        applier(true, secs);
        EXPECT_TRUE(timer.isActive());
        EXPECT_EQ(timer.interval(), ms) << secs;
    }
    applier(false, 30);
    EXPECT_FALSE(timer.isActive());
    // This many seconds does not fit the timer's int of milliseconds, so the conversion has to
    // limit the value; a wrapped result could be zero or negative.
    applier(true, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(timer.isActive());
    EXPECT_GT(timer.interval(), 0);

    applier(true, 5);
    // Fires the timeout by name without waiting five seconds, and the direct connection runs it
    // inside this call, so the sweep is already recorded on the next line. A single sweep after
    // six enabling calls also shows that reapplying the setting does not stack up connections.
    ASSERT_TRUE(QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection));
    EXPECT_EQ(names(recorder.drain()), Names{"AutosaveSweep"});
}

// Unsaved work the worker found: the question shows the worker's words and
// sends the answer back for the worker to check and carry out; dismissed,
// it sends nothing and the slot stays.
TEST_F(SessionTest, KeptWorkIsRestoredDiscardedOrKept) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const std::filesystem::path dir = files.path().toStdString();
    const auto trip = dir / "trip.morvane";
    const auto slot = dir / "0000000000000001.morvane";
    // The slot has to exist before the candidate is built, because last_write_time throws for a
    // missing file.
    std::ofstream(slot) << "{}";
    const home::autosave::SlotOwner owner{"00000000000000aa", 3};
    ASSERT_TRUE(home::autosave::write_meta(slot, trip, owner).has_value());
    const home::autosave::RecoveryCandidate kept{slot, trip, std::filesystem::last_write_time(slot), owner};
    const std::string question = home::autosave::kept_work_text(kept);

    ask_about_kept_work(recorder.handle(), *dialogs, kept, question);
    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].kind, "ask");
    EXPECT_EQ(dialogs->requests[0].file_name,
              "Restore unsaved work?\nUnsaved work for \u201Ctrip\u201D was kept from an earlier session. Restore it?");
    EXPECT_EQ(dialogs->asked_buttons, (std::vector<std::string>{"Restore", "Discard"}));
    dialogs->press(std::nullopt);
    EXPECT_TRUE(recorder.drain().empty());

    ask_about_kept_work(recorder.handle(), *dialogs, kept, question);
    dialogs->press("Restore");
    const auto restored = recorder.drain();
    // Restoring replaces the open session, so it travels as the next step of an EndSession,
    // whereas the discard below is sent on its own and leaves the session open.
    ASSERT_EQ(names(restored), Names{"EndSession"});
    const auto* restore = next_of<msg::RestoreAutosave>(restored[0]);
    ASSERT_NE(restore, nullptr);
    EXPECT_EQ(restore->slot, slot);
    EXPECT_EQ(restore->source, trip);
    // The owner goes back with the answer along with the slot and source, which gives the worker
    // something to compare with the slot when it carries the request out.
    EXPECT_EQ(restore->owner, owner);

    ask_about_kept_work(recorder.handle(), *dialogs, kept, question);
    dialogs->press("Discard");
    const auto discarded = recorder.drain();
    ASSERT_EQ(names(discarded), Names{"DiscardAutosave"});
    EXPECT_EQ(discarded[0].get_if<msg::DiscardAutosave>()->asked.owner, owner);
    EXPECT_TRUE(std::filesystem::exists(slot));  // the worker removes it, if it still may
}

// A panel that cannot be made is told to the user, the caller still gets the
// failure to log, and the next panel opens as usual.
TEST(TellingFailures, ARefusedPanelIsToldAndTheNextOneOpens) {
    auto inner = std::make_shared<test::ScriptedDialogs>();
    std::vector<std::string> told;
    const auto dialogs = telling_failures(inner, [&told](std::string message) { told.push_back(std::move(message)); });
    // One entry per kind of panel, so the loop puts every one of them through the same refusal and
    // recovery.
    const std::vector<std::function<DialogStart()>> kinds{
        [&] { return dialogs->open_file(media_filters(), [](auto) {}); },
        [&] { return dialogs->save_file(project_filters(), std::nullopt, "Untitled.morvane", [](auto) {}); },
        [&] { return dialogs->choose_folder([](auto) {}); },
        [&] { return dialogs->ask("Title", "Text", {"OK"}, [](auto) {}); },
    };
    for (const auto& open : kinds) {
        told.clear();
        // A refusal lasts for one attempt: the second open() below succeeds although nothing
        // resets this field.
        inner->refuse = "no window for the panel";
        const DialogStart refused = open();
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "no window for the panel");
        // The user's message carries an added introduction, while the error returned to the caller
        // keeps the bare reason.
        EXPECT_EQ(told, std::vector<std::string>{"The dialog could not be shown: no window for the panel"});
        EXPECT_TRUE(open().has_value());
        EXPECT_EQ(told.size(), 1u);
    }
    // Four kinds were each tried twice, but a refused attempt leaves no request behind, so four
    // remain and not eight.
    EXPECT_EQ(inner->requests.size(), 4u);
}

}  // namespace
}  // namespace morvane::ui::shell
