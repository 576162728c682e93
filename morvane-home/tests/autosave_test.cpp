#include "morvane/home/autosave.hpp"

#include "morvane/home/file_calls.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "morvane/support/test/files.hpp"
#include "morvane/support/test/killed_writer.hpp"
#include "morvane/support/unique_fd.hpp"

namespace morvane::home::autosave {
namespace {

using std::filesystem::path;
using support::test::read_bytes;
using support::test::write_bytes;

TEST(Fnv1a, MatchesTheStandardVectors) {
    EXPECT_EQ(fnv1a_64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

TEST(SlotFor, SavedProjectsAreNamedByTheHashOfTheirPath) {
    EXPECT_EQ(slot_for("/d", path("/p/a.morvane")),
              path("/d") / fmt::format("{:016x}.morvane", fnv1a_64("/p/a.morvane")));
    // Bytes that are not UTF-8 are replaced before hashing.
    EXPECT_EQ(slot_for("/d", path("/p/bad\xFF")), slot_for("/d", path("/p/bad\uFFFD")));

    // Zero padding to 16 digits: find a path whose hash starts with a zero digit.
    std::string small;
    for (int i = 0; small.empty(); ++i) {
        const std::string candidate = "/p/" + std::to_string(i);
        if (fnv1a_64(candidate) >> 60 == 0) small = candidate;
    }
    const std::string name = slot_for("/d", path(small)).filename().string();
    EXPECT_EQ(name.size(), 16u + 8u);
    EXPECT_EQ(name.front(), '0');
}

TEST(SlotFor, UnsavedProjectsGetOneSlotPerProcessRun) {
    const std::string name = slot_for("/d", std::nullopt).filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("unsaved-" + std::to_string(::getpid()) + "-[0-9a-f]{16}\\.morvane")))
        << name;
    EXPECT_EQ(slot_for("/d", std::nullopt), slot_for("/d", std::nullopt));
}

TEST(MetaPath, AddsMetaJsonToTheFileName) {
    EXPECT_EQ(meta_path("/d/00ab.morvane"), "/d/00ab.morvane.meta.json");
    EXPECT_EQ(meta_path("/d/"), "/d/.meta.json");
}

TEST(ParseMeta, AcceptsTheRecordAndItsOneElementSequence) {
    const std::pair<std::string, std::optional<SlotMeta>> cases[] = {
        {R"({"source":"/p/a.morvane"})", SlotMeta{"/p/a.morvane"}},
        {R"({"source":null,"other":1})", SlotMeta{}},
        {R"({})", SlotMeta{}},
        {R"({"other":{"source":1,"source":2}})", SlotMeta{}},
        {R"(["/p/a.morvane"])", SlotMeta{"/p/a.morvane"}},
        {R"([null])", SlotMeta{}},
        {" {\"source\":\"/p\"} \n\t\r", SlotMeta{"/p"}},
        {R"({"source":"/a","source":"/b"})", std::nullopt},
        {R"({"source":5})", std::nullopt},
        {R"([])", std::nullopt},
        {R"(["/a","/b"])", std::nullopt},
        {R"([{"source":"/a"}])", std::nullopt},
        {R"("/p/a.morvane")", std::nullopt},
        {R"({"source":"/p"} x)", std::nullopt},
        {"", std::nullopt},
        // The writer's run and session; an owner that cannot be read is none.
        {R"({"source":"/p","run":"00ff","session":3})", SlotMeta{"/p", SlotOwner{"00ff", 3}}},
        {R"({"source":null,"session":0,"run":""})", SlotMeta{std::nullopt, SlotOwner{"", 0}}},
        {R"({"source":"/p","run":"00ff"})", SlotMeta{"/p"}},
        {R"({"source":"/p","session":3})", SlotMeta{"/p"}},
        {R"({"source":"/p","run":7,"session":3})", SlotMeta{"/p"}},
        {R"({"source":"/p","run":"00ff","session":-3})", SlotMeta{"/p"}},
        {R"({"source":"/p","run":"00ff","session":"3"})", SlotMeta{"/p"}},
        // Kept by a close; anything but a boolean is not.
        {R"({"source":"/p","run":"00ff","session":3,"closed":true})", SlotMeta{"/p", SlotOwner{"00ff", 3}, true}},
        {R"({"source":"/p","closed":false})", SlotMeta{"/p"}},
        {R"({"source":"/p","closed":1})", SlotMeta{"/p"}},
    };
    for (const auto& [text, meta] : cases) EXPECT_EQ(parse_meta(text), meta) << text;
}

TEST(RecoveryText, NamesTheSourceOrAnUnsavedProject) {
    RecoveryCandidate c{"/d/x.morvane", path("/p/My Film.morvane"), {}};
    EXPECT_EQ(recovery_name(c), "My Film");
    EXPECT_EQ(recovery_text(c),
              "Morvane didn't shut down cleanly, and unsaved work for \u201CMy Film\u201D was recovered. Restore it?");
    EXPECT_EQ(kept_work_text(c), "Unsaved work for \u201CMy Film\u201D was kept from an earlier session. Restore it?");
    // Kept by a normal close: no word of a crash.
    c.closed = true;
    EXPECT_EQ(recovery_text(c),
              "Unsaved work for \u201CMy Film\u201D was kept when it was closed without saving. Restore it?");
    c.source.reset();
    EXPECT_EQ(recovery_name(c), "an unsaved project");
    c.source = path("/");
    EXPECT_EQ(recovery_name(c), "an unsaved project");
}

TEST(TimerInterval, IsAtLeastFiveSeconds) {
    const std::pair<std::uint64_t, std::uint64_t> cases[] = {{0, 5}, {1, 5}, {5, 5}, {6, 6}, {3600, 3600}};
    for (const auto& [configured, used] : cases) EXPECT_EQ(timer_interval_secs(configured), used) << configured;
}

class Slots : public support::test::TempDirTest {
protected:
    path autosave_dir() const { return dir() / "Morvane" / "autosave"; }

    // A slot with its metadata, modified `age` before now.
    path make_slot(const std::string& name, const std::optional<path>& source, std::chrono::seconds age,
                   const std::optional<SlotOwner>& owner = std::nullopt) {
        std::filesystem::create_directories(autosave_dir());
        const path slot = autosave_dir() / name;
        write_bytes(slot, "{}");
        EXPECT_TRUE(write_meta(slot, source, owner));
        std::filesystem::last_write_time(slot, now_ - age);
        return slot;
    }

    path make_source(const std::string& name, std::chrono::seconds age) {
        const path source = dir() / name;
        write_bytes(source, "{}");
        std::filesystem::last_write_time(source, now_ - age);
        return source;
    }

    const std::filesystem::file_time_type now_ = std::filesystem::file_time_type::clock::now();
};

TEST_F(Slots, MetadataIsCompactJson) {
    std::filesystem::create_directories(autosave_dir());
    const path slot = autosave_dir() / "0000000000000001.morvane";
    ASSERT_TRUE(write_meta(slot, path("/p/a \"b\".morvane")));
    EXPECT_EQ(read_bytes(meta_path(slot)), R"({"source":"/p/a \"b\".morvane"})");
    EXPECT_EQ(read_meta(meta_path(slot)), SlotMeta{path("/p/a \"b\".morvane")});
    ASSERT_TRUE(write_meta(slot, std::nullopt));
    EXPECT_EQ(read_bytes(meta_path(slot)), R"({"source":null})");
    ASSERT_TRUE(write_meta(slot, std::nullopt, SlotOwner{"00ff", 2}));
    EXPECT_EQ(read_bytes(meta_path(slot)), R"({"run":"00ff","session":2,"source":null})");
    ASSERT_TRUE(write_meta(slot, std::nullopt, SlotOwner{"00ff", 2}, true));
    EXPECT_EQ(read_bytes(meta_path(slot)), R"({"closed":true,"run":"00ff","session":2,"source":null})");
}

TEST_F(Slots, WritingReplacesThePreviousSlotOnlyAfterTheNewOneIsComplete) {
    const path project = dir() / "film.morvane";
    auto first = write_slot({autosave_dir(), std::nullopt, std::nullopt}, text_writer("unsaved state"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, slot_for(autosave_dir(), std::nullopt));
    EXPECT_EQ(read_bytes(*first), "unsaved state");
    EXPECT_EQ(read_meta(meta_path(*first)), (SlotMeta{std::nullopt, owner_for(0)}));

    // Saved under a name: the new slot is written while the old one still exists.
    bool old_slot_present_while_writing = false;
    const SlotWriter writer = [&](const path& slot) -> std::expected<void, std::string> {
        old_slot_present_while_writing = std::filesystem::exists(*first) && std::filesystem::exists(meta_path(*first));
        write_bytes(slot, "named state");
        return {};
    };
    auto second = write_slot({autosave_dir(), project, *first}, writer);
    ASSERT_TRUE(second);
    EXPECT_TRUE(old_slot_present_while_writing);
    EXPECT_EQ(*second, slot_for(autosave_dir(), project));
    EXPECT_EQ(read_meta(meta_path(*second)), (SlotMeta{project, owner_for(0)}));
    EXPECT_FALSE(std::filesystem::exists(*first));
    EXPECT_FALSE(std::filesystem::exists(meta_path(*first)));

    // Writing the same slot again keeps it.
    ASSERT_TRUE(write_slot({autosave_dir(), project, *second}, text_writer("again")));
    EXPECT_EQ(read_bytes(*second), "again");
}

TEST_F(Slots, FailedWritesKeepThePreviousSlot) {
    const path project = dir() / "film.morvane";
    auto previous = write_slot({autosave_dir(), std::nullopt, std::nullopt}, text_writer("old"));
    ASSERT_TRUE(previous);

    ::testing::internal::CaptureStderr();
    auto failed = write_slot({autosave_dir(), project, *previous}, [](const path&) -> std::expected<void, std::string> {
        return std::unexpected("disk full");
    });
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, AutosaveError::SlotWriteFailed);
    EXPECT_EQ(failed.error().text(), "couldn't write the autosave slot: disk full");
    EXPECT_NE(log.find("autosave failed: disk full"), std::string::npos) << log;
    EXPECT_EQ(read_bytes(*previous), "old");
    // The name claimed for the failed copy is given up.
    EXPECT_FALSE(std::filesystem::exists(meta_path(slot_for(autosave_dir(), project))));

    // Something else standing where the description goes holds the name:
    // the copy goes beside it.
    std::filesystem::create_directories(meta_path(slot_for(autosave_dir(), project)) / "blocker");
    auto beside = write_slot({autosave_dir(), project, *previous}, text_writer("new"));
    ASSERT_TRUE(beside);
    EXPECT_EQ(*beside, aside_slot(slot_for(autosave_dir(), project), 0));
    EXPECT_EQ(read_bytes(*beside), "new");
    EXPECT_FALSE(std::filesystem::exists(*previous));

    write_bytes(dir() / "file", "not a directory");
    bool called = false;
    ::testing::internal::CaptureStderr();
    failed = write_slot({dir() / "file" / "autosave", project, std::nullopt},
                        [&](const path&) -> std::expected<void, std::string> {
                            called = true;
                            return {};
                        });
    log = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, AutosaveError::CreateDirFailed);
    EXPECT_FALSE(called);
    EXPECT_NE(log.find("autosave skipped: couldn't create dir: "), std::string::npos) << log;
}

// An unsaved project's slot is named after its run, so no later write of
// that slot would meet what a run killed while writing it left behind.
TEST_F(Slots, TheNextAutosaveRemovesWhatAKilledOneLeft) {
    const auto temporary_files = [&] {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(autosave_dir()))
            n += e.path().filename().string().find(".tmp-") != std::string::npos;
        return n;
    };
    const auto killed = support::test::kill_when_file_exceeds(4096, [&] {
        (void)write_slot({autosave_dir(), std::nullopt, std::nullopt}, text_writer(std::string(1 << 20, 'x')));
    });
    ASSERT_TRUE(killed);
    ASSERT_EQ(temporary_files(), 1u);

    const path project = dir() / "film.morvane";
    auto slot = write_slot({autosave_dir(), project, std::nullopt}, text_writer("state"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(temporary_files(), 0u);
    EXPECT_EQ(read_bytes(*slot), "state");
}

TEST_F(Slots, DiscardRemovesSlotAndMetadataAndIgnoresWhatIsMissing) {
    const path slot = make_slot("0000000000000001.morvane", std::nullopt, std::chrono::seconds(0));
    discard(slot);
    EXPECT_FALSE(std::filesystem::exists(slot));
    EXPECT_FALSE(std::filesystem::exists(meta_path(slot)));
    discard(slot);  // nothing left: no failure
}

TEST_F(Slots, OffersTheNewestSlotWhoseSourceWasNotSavedSince) {
    using std::chrono::seconds;
    // Sources saved after their copies: not offered.
    make_slot("a.morvane", make_source("a.morvane", seconds(10)), seconds(20));
    make_slot("b.morvane", make_source("b.morvane", seconds(20)), seconds(20));
    EXPECT_FALSE(find_recovery_candidate(autosave_dir()));

    // Three eligible slots: only the newest is offered, the others stay.
    const path gone = make_slot("c.morvane", dir() / "deleted.morvane", seconds(300));
    const path older = make_slot("d.morvane", make_source("d.morvane", seconds(400)), seconds(200));
    const path newest = make_slot("e.morvane", std::nullopt, seconds(100));
    auto offered = find_recovery_candidate(autosave_dir());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->slot, newest);
    EXPECT_FALSE(offered->source);
    EXPECT_EQ(offered->modified, std::filesystem::last_write_time(newest));
    EXPECT_TRUE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(older));

    std::filesystem::remove(newest);
    offered = find_recovery_candidate(autosave_dir());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->slot, older);
    EXPECT_EQ(offered->source, dir() / "d.morvane");

    // What this run wrote is never a run that ended, however new (or dated
    // by a clock set back); another run's slot of the same session is.
    make_slot("mine.morvane", std::nullopt, seconds(1), owner_for(0));
    make_slot("mine-old.morvane", std::nullopt, seconds(3600), owner_for(7));
    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, older);
    const path other_run = make_slot("run.morvane", std::nullopt, seconds(2), SlotOwner{"another run", 0});
    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, other_run);
}

TEST_F(Slots, SkipsWhatIsNotAReadableSlot) {
    using std::chrono::seconds;
    make_slot("upper.MORVANE", std::nullopt, seconds(1));  // extension compared exactly
    make_slot("a.morvane.bak", std::nullopt, seconds(1));
    const path no_meta = make_slot("nometa.morvane", std::nullopt, seconds(1));
    std::filesystem::remove(meta_path(no_meta));
    const path bad_meta = make_slot("badmeta.morvane", std::nullopt, seconds(1));
    write_bytes(meta_path(bad_meta), R"({"source":"/a","source":"/b"})");
    EXPECT_FALSE(find_recovery_candidate(autosave_dir()));
    EXPECT_FALSE(find_recovery_candidate(dir() / "missing"));

    const path good = make_slot("good.morvane", std::nullopt, seconds(1));
    auto offered = find_recovery_candidate(autosave_dir());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->slot, good);
}

TEST_F(Slots, EqualTimesKeepTheFirstListed) {
    make_slot("x.morvane", std::nullopt, std::chrono::seconds(5));
    make_slot("y.morvane", std::nullopt, std::chrono::seconds(5));
    path first_listed;
    for (const auto& entry : std::filesystem::directory_iterator(autosave_dir())) {
        if (entry.path().extension() == ".morvane") {
            first_listed = entry.path();
            break;
        }
    }
    auto offered = find_recovery_candidate(autosave_dir());
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->slot, first_listed);
}

TEST(AsideSlot, IsOwnedByOneSessionOfThisRun) {
    const path shared = slot_for("/d", path("/p/trip.morvane"));
    const path aside = aside_slot(shared, 3);
    EXPECT_EQ(aside.parent_path(), path("/d"));
    EXPECT_EQ(aside.extension(), ".morvane");
    EXPECT_TRUE(std::regex_match(aside.filename().string(),
                                 std::regex(shared.stem().string() + "-[0-9a-f]{16}-session3\\.morvane")))
        << aside;
    EXPECT_NE(aside, aside_slot(shared, 4));
    // An unsaved project's slot already names the run once.
    const std::string unsaved = aside_slot(slot_for("/d", std::nullopt), 0).filename().string();
    EXPECT_TRUE(std::regex_match(unsaved, std::regex("unsaved-[0-9]+-[0-9a-f]{16}-session0\\.morvane"))) << unsaved;
}

// Whose work a slot holds is read from its description, never from times:
// only the session that wrote a slot may treat it as its own.
TEST_F(Slots, OnlyTheWritingSessionOwnsASlot) {
    using std::chrono::hours;
    using std::chrono::seconds;
    const path trip = make_source("trip.morvane", seconds(0));
    const SlotOwner self = owner_for(4);
    const path mine = make_slot("mine.morvane", trip, seconds(60), self);
    const path session3 = make_slot("s3.morvane", trip, seconds(30), owner_for(3));
    const path other_run = make_slot("run.morvane", trip, seconds(90), SlotOwner{"an earlier run", 4});
    const path unowned = make_slot("old.morvane", trip, seconds(7200));
    // A clock set back: written "later" than anything this run did.
    const path ahead = make_slot("ahead.morvane", trip, -hours(5), SlotOwner{"an earlier run", 1});

    EXPECT_TRUE(written_by(mine, self));
    for (const path& slot : {session3, other_run, unowned, ahead}) {
        EXPECT_FALSE(written_by(slot, self)) << slot;
        const auto work = others_work(slot, self);
        ASSERT_TRUE(work) << slot;
        EXPECT_EQ(work->slot, slot);
        EXPECT_EQ(work->source, trip);
    }
    EXPECT_FALSE(others_work(mine, self));
    // Saved since the copy: still work no one has answered for.
    std::filesystem::last_write_time(trip, now_ + hours(10));
    EXPECT_TRUE(others_work(unowned, self));
    // No readable description or no slot: nothing to keep.
    std::filesystem::remove(meta_path(unowned));
    EXPECT_FALSE(others_work(unowned, self));
    EXPECT_FALSE(written_by(unowned, self));
    EXPECT_FALSE(others_work(autosave_dir() / "missing.morvane", self));

    // The newest other session's copy of the opened project, however its
    // path is written.
    make_slot("other.morvane", dir() / "other.morvane", -hours(6), SlotOwner{"an earlier run", 2});
    EXPECT_EQ(others_work_for(autosave_dir(), dir() / "." / "trip.morvane", self)->slot, ahead);
    std::filesystem::remove(ahead);
    EXPECT_EQ(others_work_for(autosave_dir(), trip, self)->slot, session3);
    EXPECT_EQ(others_work_for(autosave_dir(), trip, owner_for(3))->slot, mine);
    EXPECT_FALSE(others_work_for(autosave_dir(), dir() / "none.morvane", self));
    EXPECT_FALSE(others_work_for(dir() / "missing", trip, self));
}

TEST_F(Slots, WriteSlotRecordsItsOwner) {
    const path project = dir() / "film.morvane";
    auto slot = write_slot({autosave_dir(), project, std::nullopt, owner_for(9)}, text_writer("state"));
    ASSERT_TRUE(slot);
    EXPECT_EQ(read_meta(meta_path(*slot)), (SlotMeta{project, owner_for(9)}));
    EXPECT_TRUE(written_by(*slot, owner_for(9)));
    EXPECT_FALSE(written_by(*slot, owner_for(8)));
}

// Another run, open beside this one: it holds its lock through a
// descriptor of its own, as a second process does.
class OtherRun {
public:
    OtherRun(const path& dir, std::string token) : token_(std::move(token)) {
        std::filesystem::create_directories(dir);
        file_ = run_lock_path(dir, token_);
        fd_ = support::UniqueFd(::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        EXPECT_TRUE(fd_);
        EXPECT_EQ(::flock(fd_.get(), LOCK_EX | LOCK_NB), 0);
    }
    SlotOwner owner(std::uint64_t session) const { return SlotOwner{token_, session}; }
    // Killed: the system lets go of its lock; the file stays.
    void end() { fd_.reset(); }
    const path& file() const { return file_; }

private:
    std::string token_;
    path file_;
    support::UniqueFd fd_;
};

TEST_F(Slots, ARunHoldsItsLockUntilItLetsGo) {
    ASSERT_TRUE(hold_run_lock(autosave_dir()));
    const path mine = run_lock_path(autosave_dir(), this_run());
    EXPECT_TRUE(std::filesystem::exists(mine));
    EXPECT_TRUE(run_is_live(autosave_dir(), this_run()));
    ASSERT_TRUE(hold_run_lock(autosave_dir()));  // once is enough

    OtherRun open_run(autosave_dir(), "00000000000000aa");
    OtherRun ended_run(autosave_dir(), "00000000000000bb");
    ended_run.end();
    EXPECT_TRUE(run_is_live(autosave_dir(), "00000000000000aa"));
    EXPECT_FALSE(run_is_live(autosave_dir(), "00000000000000bb"));
    EXPECT_FALSE(run_is_live(autosave_dir(), "00000000000000cc"));  // no lock file at all
    // What a description names is not trusted as a file name.
    for (const std::string& run :
         std::vector<std::string>{"", "../00aa", "an earlier run", "00AA", std::string(40, 'a')}) {
        EXPECT_TRUE(run_lock_path(autosave_dir(), run).empty()) << run;
        EXPECT_FALSE(run_is_live(autosave_dir(), run)) << run;
    }

    // Only the ended run's file goes.
    EXPECT_EQ(remove_ended_run_locks(autosave_dir()), 1u);
    EXPECT_FALSE(std::filesystem::exists(ended_run.file()));
    EXPECT_TRUE(std::filesystem::exists(open_run.file()));
    EXPECT_TRUE(std::filesystem::exists(mine));

    // The folder replaced under the run: the lock is taken again.
    std::filesystem::remove_all(autosave_dir());
    ASSERT_TRUE(hold_run_lock(autosave_dir()));
    EXPECT_TRUE(std::filesystem::exists(mine));
    release_run_locks();
    EXPECT_FALSE(std::filesystem::exists(mine));
}

// A live run's slot is its own: no other run offers it at the start, asks
// about it on opening its project, or restores or discards it; once that
// run has ended it is an earlier run's work like any other.
TEST_F(Slots, ALiveRunsWorkIsNoOtherRunsToOfferOrRemove) {
    using std::chrono::seconds;
    const path trip = make_source("trip.morvane", seconds(600));
    OtherRun beside(autosave_dir(), "00000000000000aa");
    const path live = make_slot("live.morvane", trip, seconds(1), beside.owner(1));
    const path older = make_slot("older.morvane", trip, seconds(60), SlotOwner{"00000000000000bb", 1});

    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, older);
    EXPECT_FALSE(others_work(live, owner_for(1)));
    EXPECT_EQ(others_work_for(autosave_dir(), trip, owner_for(1))->slot, older);
    EXPECT_FALSE(restorable(live, beside.owner(1)));
    EXPECT_FALSE(adopt(live, trip, owner_for(1)));
    EXPECT_EQ(read_meta(meta_path(live))->owner, beside.owner(1));

    beside.end();
    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, live);
    EXPECT_EQ(others_work_for(autosave_dir(), trip, owner_for(1))->slot, live);
    EXPECT_TRUE(restorable(live, beside.owner(1)));
    ASSERT_TRUE(adopt(live, trip, owner_for(1)));
    EXPECT_TRUE(written_by(live, owner_for(1)));
}

// Two runs never take one name: a name claimed by another session when
// the write comes sends the copy beside it, and a session's own
// description is replaced in place (a close marks it).
TEST_F(Slots, AWriteClaimsItsNameBeforeTheCopy) {
    const path project = dir() / "film.morvane";
    const path shared = slot_for(autosave_dir(), project);
    OtherRun beside(autosave_dir(), "00000000000000aa");
    // Claimed, its copy not written yet.
    ASSERT_TRUE(write_meta(shared, project, beside.owner(2)));
    const path mine = aside_slot(shared, 3);
    bool described_before_copy = false;
    const SlotWriter writer = [&](const path& slot) -> std::expected<void, std::string> {
        const auto meta = read_meta(meta_path(mine));
        described_before_copy = !std::filesystem::exists(mine) && meta && meta->owner == owner_for(3);
        write_bytes(slot, "mine");
        return {};
    };
    auto written = write_slot({autosave_dir(), project, std::nullopt, owner_for(3)}, writer);
    ASSERT_TRUE(written);
    EXPECT_TRUE(described_before_copy);
    EXPECT_EQ(*written, aside_slot(shared, 3));
    EXPECT_EQ(read_meta(meta_path(shared))->owner, beside.owner(2));
    EXPECT_FALSE(std::filesystem::exists(shared));

    written = write_slot({autosave_dir(), project, *written, owner_for(3), true}, text_writer("closed"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, aside_slot(shared, 3));
    EXPECT_EQ(read_meta(meta_path(*written)), (SlotMeta{project, owner_for(3), true}));
    EXPECT_EQ(read_bytes(*written), "closed");
}

// What a run cut short left: a description without its copy is never
// offered, and it goes once its writer's lock is free, as do claims and
// lock files of ended runs.
TEST_F(Slots, LeftoversOfEndedRunsGoAndALiveRunsStay) {
    using std::chrono::seconds;
    OtherRun open_run(autosave_dir(), "00000000000000aa");
    OtherRun ended_run(autosave_dir(), "00000000000000bb");
    ended_run.end();
    struct Case {
        std::string name;
        std::optional<SlotOwner> owner;
        bool stays;
    };
    const Case cases[] = {
        {"ended.morvane", ended_run.owner(1), false},
        {"unowned.morvane", std::nullopt, false},
        {"open.morvane", open_run.owner(1), true},
        {"mine.morvane", owner_for(1), true},
    };
    for (const Case& c : cases) {
        const path slot = make_slot(c.name, std::nullopt, seconds(5), c.owner);
        std::filesystem::remove(slot);
    }
    const path claims[] = {autosave_dir() / ".x.morvane.meta.json.claim-00000000000000bb-1",
                           autosave_dir() / ".y.morvane.meta.json.claim-00000000000000aa-1"};
    for (const path& file : claims) write_bytes(file, "{}");
    const path complete = make_slot("complete.morvane", std::nullopt, seconds(5), ended_run.owner(2));

    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, complete);
    EXPECT_EQ(remove_leftovers(autosave_dir()), 4u);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(meta_path(autosave_dir() / c.name)), c.stays) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(claims[0]));
    EXPECT_TRUE(std::filesystem::exists(claims[1]));
    EXPECT_FALSE(std::filesystem::exists(ended_run.file()));
    EXPECT_TRUE(std::filesystem::exists(open_run.file()));
    EXPECT_TRUE(std::filesystem::exists(meta_path(complete)));
}

// A description that names nobody yet may be a claim under way: an empty
// one (a name being claimed where hard links are refused) stays however old,
// as does one that cannot be read and was just written. One that cannot be
// read and has stood a while, its copy gone, goes as before.
TEST_F(Slots, LeftoversKeepWhatMayBeAClaimUnderWay) {
    using std::chrono::minutes;
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::chrono::seconds> age;  // none: as just written
        bool stays;
    };
    const Case cases[] = {
        {"empty.morvane", "", std::nullopt, true},
        {"empty-old.morvane", "", minutes(10), true},
        {"unreadable-young.morvane", R"({"source":)", std::nullopt, true},
        {"unreadable-old.morvane", R"({"source":)", minutes(2), false},
    };
    std::filesystem::create_directories(autosave_dir());
    for (const Case& c : cases) {
        const path meta = meta_path(autosave_dir() / c.name);
        write_bytes(meta, c.text);
        if (c.age) std::filesystem::last_write_time(meta, now_ - *c.age);
    }
    EXPECT_EQ(remove_leftovers(autosave_dir()), 1u);
    for (const Case& c : cases) {
        EXPECT_EQ(std::filesystem::exists(meta_path(autosave_dir() / c.name)), c.stays) << c.name;
    }
}

// An answer acts only on what the question showed.
TEST_F(Slots, ADiscardRemovesOnlyTheWorkTheQuestionShowed) {
    using std::chrono::seconds;
    const path trip = make_source("trip.morvane", seconds(600));
    const SlotOwner earlier{"00000000000000bb", 1};
    struct Case {
        std::string name;
        std::function<void(const path&)> meanwhile;
        bool discarded;
    };
    const Case cases[] = {
        {"unchanged", [](const path&) {}, true},
        {"adopted by another session", [&](const path& slot) { ASSERT_TRUE(write_meta(slot, trip, owner_for(4))); },
         false},
        {"removed", [](const path& slot) { discard(slot); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const path slot = make_slot("asked.morvane", trip, seconds(5), earlier);
        const auto asked = find_recovery_candidate(autosave_dir());
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->owner, earlier);
        c.meanwhile(slot);
        const std::string before = std::filesystem::exists(meta_path(slot)) ? read_bytes(meta_path(slot)) : "";
        EXPECT_EQ(discard_answered(*asked).has_value(), c.discarded);
        EXPECT_EQ(std::filesystem::exists(meta_path(slot)), !c.discarded && !before.empty());
        if (!c.discarded && !before.empty()) {
            EXPECT_EQ(read_bytes(meta_path(slot)), before);
        }
        discard(slot);
    }
}

// Restore is checked as Discard is: only the work the question showed, and
// a Discard whose files cannot be removed says it failed.
TEST_F(Slots, ARestoreOrDiscardActsOnlyOnTheWorkTheQuestionShowed) {
    using std::chrono::seconds;
    const path trip = make_source("trip.morvane", seconds(600));
    const SlotOwner earlier{"00000000000000bb", 1};
    using Kind = NotCarriedOut::Kind;
    struct Case {
        std::string name;
        std::function<void(const path&)> meanwhile;
        std::optional<Kind> refused;
    };
    std::optional<OtherRun> beside;
    const Case cases[] = {
        {"unchanged", [](const path&) {}, std::nullopt},
        {"adopted by another session", [&](const path& slot) { ASSERT_TRUE(write_meta(slot, trip, owner_for(4))); },
         Kind::TakenOver},
        {"discarded", [](const path& slot) { discard(slot); }, Kind::Gone},
        {"copy removed", [](const path& slot) { std::filesystem::remove(slot); }, Kind::Gone},
        // Its run took its lock again (its lock file had been removed by
        // hand, so it looked ended when asked about).
        {"its run is open", [&](const path&) { beside.emplace(autosave_dir(), earlier.run); }, Kind::OpenElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const path slot = make_slot("asked.morvane", trip, seconds(5), earlier);
        const auto asked = find_recovery_candidate(autosave_dir());
        ASSERT_TRUE(asked);
        c.meanwhile(slot);
        const auto restore = restorable(slot, asked->owner);
        EXPECT_EQ(restore ? std::nullopt : std::optional(restore.error().kind), c.refused);
        EXPECT_FALSE(restorable(slot, SlotOwner{"00000000000000cc", 1}));
        const auto discarded = discard_answered(*asked);
        EXPECT_EQ(discarded ? std::nullopt : std::optional(discarded.error().kind), c.refused);
        EXPECT_EQ(std::filesystem::exists(slot), c.refused && *c.refused != Kind::Gone);
        beside.reset();
        discard(slot);
    }

    // A copy that cannot be removed (here a folder with something in it
    // stands in its place) is a failed discard, and the user's work stays.
    const path stuck = autosave_dir() / "stuck.morvane";
    std::filesystem::create_directories(stuck);
    write_bytes(stuck / "inside", "x");
    ASSERT_TRUE(write_meta(stuck, trip, earlier));
    const auto asked = find_recovery_candidate(autosave_dir());
    ASSERT_TRUE(asked);
    ASSERT_EQ(asked->slot, stuck);
    const auto failed = discard_answered(*asked);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Kind::Failed);
    EXPECT_NE(failed.error().text().find("it couldn't be removed: "), std::string::npos) << failed.error().text();
    EXPECT_TRUE(std::filesystem::exists(meta_path(stuck)));
}

// "closed" says the copy beside it is complete and was kept by a close: a
// closing copy is marked only once written, and one that fails leaves the
// earlier copy described as it was.
TEST_F(Slots, TheClosedMarkFollowsTheCompleteCopy) {
    const path project = dir() / "film.morvane";
    auto tick = write_slot({autosave_dir(), project, std::nullopt, owner_for(5)}, text_writer("tick"));
    ASSERT_TRUE(tick);

    ::testing::internal::CaptureStderr();
    auto failed = write_slot({autosave_dir(), project, *tick, owner_for(5), true},
                             [](const path&) -> std::expected<void, std::string> { return std::unexpected("full"); });
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed);
    EXPECT_EQ(read_meta(meta_path(*tick)), (SlotMeta{project, owner_for(5), false}));
    EXPECT_EQ(read_bytes(*tick), "tick");

    // A first copy under a new name is claimed unmarked, too.
    for (const std::optional<path>& previous : {std::optional<path>(*tick), std::optional<path>()}) {
        const SlotOwner owner = owner_for(previous ? 5 : 6);
        const path slot_of_owner = place_for(autosave_dir(), project, owner);
        std::optional<SlotMeta> while_writing;
        auto closed = write_slot({autosave_dir(), project, previous, owner, true},
                                 [&](const path& slot) -> std::expected<void, std::string> {
                                     while_writing = read_meta(meta_path(slot_of_owner));
                                     write_bytes(slot, "closed");
                                     return {};
                                 });
        ASSERT_TRUE(closed);
        EXPECT_EQ(*closed, slot_of_owner);
        ASSERT_TRUE(while_writing);
        EXPECT_FALSE(while_writing->closed);
        EXPECT_EQ(read_meta(meta_path(*closed)), (SlotMeta{project, owner, true}));
    }
    // A tick after it describes the copy as a live session's again.
    auto again = write_slot({autosave_dir(), project, *tick, owner_for(5)}, text_writer("on"));
    ASSERT_TRUE(again);
    EXPECT_EQ(read_meta(meta_path(*again)), (SlotMeta{project, owner_for(5), false}));
}

// Replaces the file system calls for one test, as a file system that
// behaves otherwise would answer them.
class FileCallsOverride {
public:
    explicit FileCallsOverride(FileCalls calls) : saved_(file_calls()) { file_calls() = calls; }
    ~FileCallsOverride() { file_calls() = saved_; }
    FileCallsOverride(const FileCallsOverride&) = delete;
    FileCallsOverride& operator=(const FileCallsOverride&) = delete;

private:
    FileCalls saved_;
};

int refuse_links(const char*, const char*) {
    errno = EPERM;
    return -1;
}

int refuse_locks(int, int) {
    errno = ENOLCK;
    return -1;
}

// As over NFS: an exclusive lock needs a descriptor open for writing.
int lock_as_nfs(int fd, int operation) {
    if ((operation & LOCK_EX) != 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return ::flock(fd, operation);
}

// Where hard links are refused, a name is claimed by an exclusive create:
// slots are written, and a name another session holds still sends the copy
// beside it.
TEST_F(Slots, ANameIsClaimedWhereHardLinksAreRefused) {
    const FileCallsOverride no_links({refuse_links, ::flock});
    const path project = dir() / "film.morvane";
    const path shared = slot_for(autosave_dir(), project);
    auto written = write_slot({autosave_dir(), project, std::nullopt, owner_for(3)}, text_writer("mine"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, shared);
    EXPECT_EQ(read_meta(meta_path(shared)), (SlotMeta{project, owner_for(3)}));
    EXPECT_EQ(read_bytes(shared), "mine");
    // Nothing of the claim is left beside it.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(autosave_dir())) {
        files += entry.path().filename().native().find(".claim-") != std::string::npos ? 100 : 1;
    }
    EXPECT_EQ(files, 3u);  // the copy, its description and the run's lock

    auto other = write_slot({autosave_dir(), project, std::nullopt, owner_for(4)}, text_writer("other"));
    ASSERT_TRUE(other);
    EXPECT_EQ(*other, aside_slot(shared, 4));
    EXPECT_EQ(read_meta(meta_path(shared))->owner, owner_for(3));
    EXPECT_EQ(read_bytes(*other), "other");
}

// The name a copy was claimed under can be lost while the copy is written
// (its description removed, and the name claimed by another session, which
// writes its own copy there): the write then fails rather than take it
// back, the other session's copy and description stay as it wrote them, no
// part of the refused copy is left, and the session's previous copy stays.
TEST_F(Slots, AWriteNeverOverwritesAnotherSessionsDescription) {
    const path project = dir() / "film.morvane";
    const path shared = slot_for(autosave_dir(), project);
    const SlotOwner self = owner_for(3);
    struct Case {
        std::string name;
        FileCalls calls;
        bool own_name;  // the session wrote the name's copy before
        bool copy_fails;
        SlotOwner other;
    };
    const Case cases[] = {
        {"a name claimed by a link", {::link, ::flock}, false, false, SlotOwner{"00000000000000bb", 1}},
        {"a name claimed by an exclusive create", {refuse_links, ::flock}, false, false, owner_for(4)},
        {"the session's own name written again", {::link, ::flock}, true, false, SlotOwner{"00000000000000bb", 1}},
        {"a copy that fails", {refuse_links, ::flock}, false, true, owner_for(4)},
    };
    const auto left_in_folder = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(autosave_dir())) {
            names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileCallsOverride calls(c.calls);
        auto previous = write_slot({autosave_dir(), std::nullopt, std::nullopt, self}, text_writer("earlier"));
        ASSERT_TRUE(previous);
        if (c.own_name) {
            ASSERT_TRUE(write_slot({autosave_dir(), project, std::nullopt, self}, text_writer("first")));
        }
        const std::string their_copy = fmt::format("copy of {} {}", c.other.run, c.other.session);
        std::string theirs;
        std::vector<std::string> folder;
        const SlotWriter writer = [&](const path& slot) -> std::expected<void, std::string> {
            std::filesystem::remove(meta_path(shared));
            EXPECT_TRUE(write_meta(shared, project, c.other));
            write_bytes(shared, their_copy);
            theirs = read_bytes(meta_path(shared));
            folder = left_in_folder();
            if (c.copy_fails) return std::unexpected("disk full");
            write_bytes(slot, "mine");
            return {};
        };
        ::testing::internal::CaptureStderr();
        const auto written = write_slot({autosave_dir(), project, *previous, self}, writer);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(written);
        if (c.copy_fails) {
            EXPECT_EQ(written.error().kind, AutosaveError::SlotWriteFailed);
        } else {
            EXPECT_EQ(written.error().kind, AutosaveError::MetaWriteFailed);
            EXPECT_NE(log.find("autosave meta write failed: the name is another session's"), std::string::npos) << log;
        }
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(read_bytes(meta_path(shared)), theirs);
        EXPECT_EQ(read_bytes(shared), their_copy);
        EXPECT_EQ(left_in_folder(), folder);
        EXPECT_EQ(read_bytes(*previous), "earlier");
        EXPECT_TRUE(written_by(*previous, self));
        discard(shared);
        discard(*previous);
    }
}

// Where locks are refused altogether, slots are written and offered as
// before there were locks, and no lock files pile up.
TEST_F(Slots, WhereLocksAreRefusedSlotsAreWrittenAndOfferedAsBefore) {
    const path project = dir() / "film.morvane";
    OtherRun earlier(autosave_dir(), "00000000000000aa");
    const path theirs = make_slot("theirs.morvane", project, std::chrono::seconds(5), earlier.owner(1));

    const FileCallsOverride no_locks({::link, refuse_locks});
    ASSERT_TRUE(hold_run_lock(autosave_dir()));
    EXPECT_FALSE(std::filesystem::exists(run_lock_path(autosave_dir(), this_run())));
    auto written = write_slot({autosave_dir(), project, std::nullopt, owner_for(3)}, text_writer("mine"));
    ASSERT_TRUE(written);
    EXPECT_EQ(read_bytes(*written), "mine");
    // Another run's lock cannot be read: its work is offered.
    EXPECT_FALSE(run_is_live(autosave_dir(), earlier.owner(1).run));
    EXPECT_EQ(find_recovery_candidate(autosave_dir())->slot, theirs);
    EXPECT_TRUE(restorable(theirs, earlier.owner(1)));
}

// A lock file removed under a live run is made again by the run's next
// sweep. A take that fails is not forgotten: every later call fails while
// what stands in its way is there, and the first one after it has gone takes
// the lock again. A run that never held a lock in a folder takes none there.
TEST_F(Slots, ALockFileRemovedUnderALiveRunIsTakenAgain) {
    const path mine = run_lock_path(autosave_dir(), this_run());
    struct Case {
        std::string name;
        std::function<void()> block;  // none: nothing stands in the way
        std::function<void()> unblock;
    };
    const Case cases[] = {
        {"nothing in the way", nullptr, nullptr},
        {"a folder at the lock's name", [&] { std::filesystem::create_directories(mine / "inside"); },
         [&] { std::filesystem::remove_all(mine); }},
        {"the autosave folder replaced by a file",
         [&] {
             std::filesystem::remove_all(autosave_dir());
             write_bytes(autosave_dir(), "not a folder");
         },
         [&] { std::filesystem::remove(autosave_dir()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(hold_run_lock(autosave_dir()));
        std::filesystem::remove(mine);
        if (c.block) {
            c.block();
            ::testing::internal::CaptureStderr();
            EXPECT_FALSE(retake_run_lock(autosave_dir()));
            EXPECT_FALSE(hold_run_lock(autosave_dir()));
            EXPECT_FALSE(retake_run_lock(autosave_dir()));
            ::testing::internal::GetCapturedStderr();
            c.unblock();
        }
        ASSERT_TRUE(retake_run_lock(autosave_dir()));
        ASSERT_TRUE(std::filesystem::is_regular_file(mine));
        // Held: no other run can take it for an ended one's.
        const support::UniqueFd probe(::open(mine.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(probe);
        const int locked = ::flock(probe.get(), LOCK_SH | LOCK_NB);
        const int error = errno;
        EXPECT_NE(locked, 0);
        EXPECT_EQ(error, EWOULDBLOCK);
    }

    const path never = dir() / "elsewhere";
    ASSERT_TRUE(retake_run_lock(never));
    EXPECT_FALSE(std::filesystem::exists(never));
    release_run_locks();
}

// An ended run's lock file goes where an exclusive lock needs a descriptor
// open for writing (NFS).
TEST_F(Slots, AnEndedRunsLockGoesWhereLocksNeedWriting) {
    const FileCallsOverride nfs({::link, lock_as_nfs});
    OtherRun open_run(autosave_dir(), "00000000000000aa");
    OtherRun ended_run(autosave_dir(), "00000000000000bb");
    ended_run.end();
    EXPECT_EQ(remove_ended_run_locks(autosave_dir()), 1u);
    EXPECT_FALSE(std::filesystem::exists(ended_run.file()));
    EXPECT_TRUE(std::filesystem::exists(open_run.file()));
}

TEST(AutosaveDirectory, LivesInTheDataDirectory) {
    paths::UserDirs dirs;
    dirs.home = "/home/ana";
    dirs.data = "/home/ana/.local/share";
    EXPECT_EQ(directory(dirs), "/home/ana/.local/share/Morvane/autosave");
}

}  // namespace
}  // namespace morvane::home::autosave
