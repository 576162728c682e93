/*
 * Exercises the recent-projects list through a real JSON file: write_list or write_bytes seeds it,
 * note puts a path in front, saves and returns the list, and read loads it again. Checking both
 * the returned list and the reloaded one tells what the caller sees from what was stored, and the
 * two differ on purpose when a write fails or a path is not UTF-8. Log output is captured from
 * stderr and its messages counted. The last two tests cover the display rows and the default
 * location without touching the disk.
 */
#include "morvane/home/recent.hpp"

#include <gtest/gtest.h>

#include "morvane/support/test/files.hpp"

namespace morvane::home::recent {
namespace {

using std::filesystem::path;
using support::test::read_bytes;
using support::test::write_bytes;

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(std::string_view haystack, std::string_view needle) {
    std::size_t n = 0;
    for (auto pos = haystack.find(needle); pos != std::string_view::npos; pos = haystack.find(needle, pos + 1)) ++n;
    return n;
}

constexpr std::string_view unparsable = "recent-projects file unparsable; treating as empty";

class RecentList : public support::test::TempDirTest {
protected:
    // The "Morvane" folder is not created here; tests that call note first rely on note to make
    // it.
    path file() const { return dir() / "Morvane" / "recent.json"; }

    std::vector<path> numbered(int n) const {
        std::vector<path> list;
        for (int i = 1; i <= n; ++i) list.push_back("/p/" + std::to_string(i) + ".morvane");
        return list;
    }

    // Writes the JSON by hand instead of through note, so a test can seed more entries than note
    // would keep. Nothing is escaped, so the paths must not contain quotes or backslashes.
    void write_list(const std::vector<path>& list) {
        std::filesystem::create_directories(file().parent_path());
        std::string text = "[";
        for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ",\"" : "\"") + list[i].string() + "\"";
        write_bytes(file(), text + "]");
    }
};

TEST_F(RecentList, NotingMovesToTheFrontAndKeepsTheOthersInOrder) {
    write_list({"/p/a.morvane", "/p/b.morvane", "/p/c.morvane", "/p/d.morvane"});
    // The third entry is taken out and put first, so it appears once and the others close up
    // behind it.
    const auto list = note(file(), "/p/c.morvane");
    const std::vector<path> expected = {"/p/c.morvane", "/p/a.morvane", "/p/b.morvane", "/p/d.morvane"};
    EXPECT_EQ(list, expected);
    EXPECT_EQ(read(file()), expected);
}

TEST_F(RecentList, KeepsTheTenNewest) {
    write_list(numbered(10));
    // The new path makes eleven entries, so the oldest, "/p/10.morvane", drops off and 9 becomes
    // the last.
    auto list = note(file(), "/p/new.morvane");
    ASSERT_EQ(list.size(), 10u);
    EXPECT_EQ(list.front(), "/p/new.morvane");
    EXPECT_EQ(list.back(), "/p/9.morvane");

    // An overlong file is cut to its first ten on reading. Noting the path already in front then
    // changes nothing.
    write_list(numbered(12));
    EXPECT_EQ(read(file()), numbered(10));
    list = note(file(), "/p/1.morvane");
    EXPECT_EQ(list, numbered(10));
    EXPECT_EQ(read(file()).size(), 10u);
}

TEST_F(RecentList, PathsAreComparedComponentByComponent) {
    write_list({"/p/a.morvane", "/q/b.morvane"});
    // The two spellings have the same components, so the old entry is replaced and the newest
    // spelling is kept. A difference in case makes a separate entry below.
    auto list = note(file(), "/p//a.morvane/");
    EXPECT_EQ(list, (std::vector<path>{"/p//a.morvane/", "/q/b.morvane"}));
    list = note(file(), "/P/a.morvane");
    EXPECT_EQ(list, (std::vector<path>{"/P/a.morvane", "/p//a.morvane/", "/q/b.morvane"}));
}

TEST_F(RecentList, WritesPrettyPrintedJsonWithoutFinalLineBreak) {
    note(file(), "/p/a \"quoted\".morvane");
    note(file(), "/p/b.morvane");
    // The second note had to read back the first one's escaped quotes and write them again
    // unchanged.
    EXPECT_EQ(read_bytes(file()), "[\n  \"/p/b.morvane\",\n  \"/p/a \\\"quoted\\\".morvane\"\n]");
}

TEST_F(RecentList, MalformedFilesReadAsEmptyWithOneWarningEach) {
    std::filesystem::create_directories(file().parent_path());
    // One bad element rejects the whole file: the good path before the 3 is not rescued. An empty
    // file is malformed too, unlike a missing one.
    const std::string cases[] = {
        "{\"a\": 1}", "[\"/p/a.morvane\", 3]", "[\"/p/a.morvane\"] trailing", "[\"/p/a", "",
    };
    for (const auto& text : cases) {
        write_bytes(file(), text);
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(read(file()).empty()) << text;
        EXPECT_EQ(count(::testing::internal::GetCapturedStderr(), unparsable), 1u) << text;
    }

    // Whitespace after the closing bracket is no trailing text, so this file still loads.
    write_bytes(file(), "[\"/p/a.morvane\"] \t\r\n");
    EXPECT_EQ(read(file()), std::vector<path>{"/p/a.morvane"});
}

TEST_F(RecentList, MissingFileIsEmptyWithoutAWarning) {
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(read(file()).empty());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The next note starts the file afresh.
    EXPECT_EQ(note(file(), "/p/a.morvane"), std::vector<path>{"/p/a.morvane"});
    EXPECT_EQ(read_bytes(file()), "[\n  \"/p/a.morvane\"\n]");
}

TEST_F(RecentList, FailuresAreLoggedAndTheListIsStillReturned) {
    // A plain file stands where the parent directory is needed, so creating that directory fails
    // before any write.
    write_bytes(dir() / "blocker", "a file where the directory should be");
    ::testing::internal::CaptureStderr();
    auto list = note(dir() / "blocker" / "recent.json", "/p/a.morvane");
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(list, std::vector<path>{"/p/a.morvane"});
    EXPECT_EQ(count(log, "recents update skipped: couldn't create dir: "), 1u) << log;

    // A directory where the file should be: unreadable without a word, then unwritable.
    std::filesystem::create_directories(file());
    ::testing::internal::CaptureStderr();
    list = note(file(), "/p/a.morvane");
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(list, std::vector<path>{"/p/a.morvane"});
    EXPECT_EQ(count(log, "recents update failed: "), 1u) << log;
    EXPECT_EQ(count(log, unparsable), 0u) << log;
}

TEST_F(RecentList, PathsThatAreNotUtf8StayOutOfTheFile) {
    write_list({"/p/a.morvane"});
    ::testing::internal::CaptureStderr();
    const auto list = note(file(), "/p/bad\xFF.morvane");
    ::testing::internal::GetCapturedStderr();
    // The caller gets the raw path in front, while the file keeps only the entry that can be
    // stored as UTF-8.
    EXPECT_EQ(list, (std::vector<path>{"/p/bad\xFF.morvane", "/p/a.morvane"}));
    EXPECT_EQ(read(file()), std::vector<path>{"/p/a.morvane"});
}

TEST(RecentRows, NameIsTheFileStem) {
    // "/" has no stem, yet it keeps its row with an empty name. The bad byte is replaced in the
    // path as well, so a row's path can differ from the one on disk.
    const auto list = rows({"/p/my.take.morvane", "/", "/p/bad\xFF.morvane"});
    const std::vector<ui::RecentProject> expected = {
        {"my.take", "/p/my.take.morvane"},
        {"", "/"},
        {"bad\uFFFD", "/p/bad\uFFFD.morvane"},
    };
    EXPECT_EQ(list, expected);
}

TEST(RecentPath, LivesInTheConfigurationDirectory) {
    paths::UserDirs dirs;
    dirs.home = "/home/ana";
    dirs.config = "/home/ana/.config";
    EXPECT_EQ(default_path(dirs), "/home/ana/.config/Morvane/recent.json");
}

}  // namespace
}  // namespace morvane::home::recent
