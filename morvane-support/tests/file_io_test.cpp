/*
 * Checks saving files atomically, reading them whole, moving them without replacing anything, and
 * clearing up after writers that died. Each test works in a temporary directory from its fixture
 * and judges results by content, permission bits and the number of directory entries, so a stray
 * temporary file shows up as one entry too many. The KilledWriter tests kill a real child process
 * in the middle of a save, plant lookalike files around what it left, and then check which of them
 * survive the next write or a sweep of the directory.
 */
#include "morvane/support/file_io.hpp"

#include "morvane/support/test/files.hpp"
#include "morvane/support/test/killed_writer.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

namespace morvane::support {
namespace {

using test::permission_bits;
using test::read_bytes;
using test::write_bytes;

class AtomicWrite : public test::TempDirTest {
protected:
    // Counts the top level alone, hidden names included, so a leftover temporary file counts while
    // files inside a subdirectory do not.
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir())) ++n;
        return n;
    }
};

TEST_F(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto file = dir() / "recent.json";
    // Longer than the new content, so writing in place without truncating would leave a tail and
    // fail the comparison below.
    write_bytes(file, "old content that is longer");
    ASSERT_TRUE(write_file_atomically(file, "new", FileMode::Ordinary));
    EXPECT_EQ(read_bytes(file), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, ModesFollowTheUmaskOrAreOwnerOnly) {
    // The umask belongs to the whole process, so it is pinned here and put back before the checks.
    // With 022 an ordinary new file gets 0666 & ~022 = 0644 whatever the umask of the shell that
    // runs the tests.
    const mode_t old_mask = ::umask(022);
    const auto ordinary = dir() / "ordinary";
    const auto secret = dir() / "secret";
    // The secret file exists beforehand with mode 0666, to show that OwnerOnly tightens an
    // existing target to 0600 instead of keeping its permissions as Ordinary does.
    write_bytes(secret, "x");
    ::chmod(secret.c_str(), 0666);
    ASSERT_TRUE(write_file_atomically(ordinary, "a", FileMode::Ordinary));
    ASSERT_TRUE(write_file_atomically(secret, "b", FileMode::OwnerOnly));
    ::umask(old_mask);
    EXPECT_EQ(permission_bits(ordinary), 0644u);
    EXPECT_EQ(permission_bits(secret), 0600u);
}

TEST_F(AtomicWrite, FailureKeepsTheTargetAndCleansUp) {
    // Renaming a file over a directory fails after the bytes were written.
    const auto target = dir() / "taken";
    std::filesystem::create_directory(target);
    write_bytes(target / "inside", "keep");
    auto result = write_file_atomically(target, "data", FileMode::Ordinary);
    ASSERT_FALSE(result);
    EXPECT_EQ(read_bytes(target / "inside"), "keep");
    // The one entry is the directory "taken"; a temporary file left beside it would make two.
    EXPECT_EQ(entries(), 1u);

    auto missing_dir = write_file_atomically(dir() / "no" / "such" / "file", "x", FileMode::Ordinary);
    ASSERT_FALSE(missing_dir);
    EXPECT_EQ(missing_dir.error(), std::errc::no_such_file_or_directory);
}

// A plain rename onto the link would replace the link itself and leave the real file old, so the
// write has to resolve the link first. The mode 0640 has to be carried over to the new file,
// because the rename brings in a different inode.
TEST_F(AtomicWrite, KeepsExistingPermissionsAndFollowsLinks) {
    const auto real = dir() / "project.morvane";
    const auto link = dir() / "link.morvane";
    write_bytes(real, "old");
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, link);
    ASSERT_TRUE(write_file_atomically(link, "new", FileMode::Ordinary));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_bytes(real), "new");
    EXPECT_EQ(permission_bits(real), 0640u);
}

TEST_F(AtomicWrite, ReadsWholeFilesAndTellsMissingFromUnreadable) {
    // A large content with a NUL in the middle catches a reader that stops at a C string's end or
    // after a first short buffer.
    std::string big(100000, 'x');
    big[54321] = '\0';
    write_bytes(dir() / "big", big);
    EXPECT_EQ(read_whole_file(dir() / "big"), big);
    EXPECT_EQ(read_whole_file(dir() / "missing").error(), std::errc::no_such_file_or_directory);
    // On Linux a directory can be opened for reading and fails at the read itself, so this covers
    // an error that comes after a successful open.
    EXPECT_EQ(read_whole_file(dir()).error(), std::errc::is_a_directory);
}

// Each way of moving without replacing, and the move that picks among them:
// a free name takes the file; a taken one, of any kind, refuses it and both
// stay as they were.
class MoveWithoutReplacing : public test::TempDirTest,
                             public ::testing::WithParamInterface<std::optional<NoReplaceMove>> {
protected:
    // An empty parameter tests the function that chooses a way itself; a set one forces that way,
    // so each is exercised even where it would not be chosen.
    std::expected<void, std::error_code> move(const std::filesystem::path& from, const std::filesystem::path& to) {
        return GetParam() ? move_without_replacing_by(*GetParam(), from, to) : move_without_replacing(from, to);
    }
};

TEST_P(MoveWithoutReplacing, TakesAFreeNameAndRefusesATakenOne) {
    const auto from = dir() / ".export.part";
    write_bytes(from, "the new export");
    ASSERT_TRUE(move(from, dir() / "free.mp4"));
    EXPECT_EQ(read_bytes(dir() / "free.mp4"), "the new export");
    EXPECT_FALSE(std::filesystem::exists(from));

    write_bytes(dir() / "file.mp4", "a copy made meanwhile");
    std::filesystem::create_directory(dir() / "folder.mp4");
    // A link to nothing still occupies its name, but a check that follows links, such as
    // std::filesystem::exists, reports it as absent. The move must neither replace it nor create
    // the file it points to.
    std::filesystem::create_symlink(dir() / "nowhere", dir() / "dangling.mp4");
    for (const char* taken : {"file.mp4", "folder.mp4", "dangling.mp4"}) {
        SCOPED_TRACE(taken);
        // The successful move above took the source away, so it has to be written again before the
        // refusals can be tried.
        write_bytes(from, "the new export");
        const auto moved = move(from, dir() / taken);
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error(), std::errc::file_exists);
        EXPECT_EQ(read_bytes(from), "the new export");
    }
    EXPECT_EQ(read_bytes(dir() / "file.mp4"), "a copy made meanwhile");
    EXPECT_TRUE(std::filesystem::is_empty(dir() / "folder.mp4"));
    EXPECT_EQ(std::filesystem::read_symlink(dir() / "dangling.mp4"), dir() / "nowhere");
    EXPECT_FALSE(std::filesystem::exists(dir() / "nowhere"));
    // The five are free.mp4, file.mp4, folder.mp4, dangling.mp4 and the source .export.part. A
    // helper or placeholder file left by any way of moving would make six.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator()), 5);

    const auto missing = move(dir() / "no such file", dir() / "other.mp4");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
    // A failed move must not leave the target name occupied, not even by an empty file.
    EXPECT_FALSE(std::filesystem::exists(dir() / "other.mp4"));
}

INSTANTIATE_TEST_SUITE_P(Ways, MoveWithoutReplacing,
                         ::testing::Values(std::nullopt, NoReplaceMove::Rename, NoReplaceMove::Link,
                                           NoReplaceMove::Claim),
                         [](const auto& info) -> std::string {
                             // GoogleTest builds the test names from these strings, so they have
                             // to be distinct and made of letters, digits or underscores.
                             if (!info.param) return "Chosen";
                             switch (*info.param) {
                                 case NoReplaceMove::Rename: return "Rename";
                                 case NoReplaceMove::Link: return "Link";
                                 case NoReplaceMove::Claim: return "Claim";
                             }
                             return "";
                         });

// What a writer killed during a save leaves, and what looks like it but is
// not its to remove.
enum class Kind { File, LockedFile, Directory, Symlink };

// One file planted beside a killed writer's leftover, with what should become of it under each of
// the two clean-ups. Both default to kept, so a row spells out the flags just where something is
// removed.
struct Bystander {
    std::string name;
    Kind kind = Kind::File;
    bool kept_by_next_write = true;  // of project.morvane
    bool kept_by_directory_sweep = true;
};

// A removable name has the form .<target>.tmp-<pid>-<number>-<number> with the pid of a process
// that is gone, as in .recent.json.tmp-4321-0-1. Most rows break one part of that: a live pid, a
// missing or extra number, a letter, a suffix, no leading dot, an empty target, or a pid of 0 or
// too large for pid_t. The others have a good name but are locked, a directory or a link.
std::vector<Bystander> bystanders(pid_t gone, pid_t running) {
    const std::string dead = std::to_string(gone);
    const std::string live = std::to_string(running);
    return {
        {".project.morvane.tmp-" + dead + "-7-99", Kind::File, false, false},  // another killed write
        {".recent.json.tmp-" + dead + "-0-1", Kind::File, true, false},        // of another target
        {".project.morvane.tmp-" + live + "-0-1", Kind::File},                 // its writer still runs
        {".project.morvane.tmp-" + dead + "-0-2", Kind::LockedFile},           // a writer on another machine
        {".project.morvane.tmp-" + dead + "-0-3", Kind::Directory},
        {".project.morvane.tmp-" + dead + "-0-4", Kind::Symlink},
        {".project.morvane.tmp-" + dead + "-x-1", Kind::File},
        {".project.morvane.tmp-" + dead + "-0", Kind::File},
        {".project.morvane.tmp-" + dead + "-0-1-2", Kind::File},
        {".project.morvane.tmp-" + dead + "-0-1.bak", Kind::File},
        {".project.morvane.tmp-12345678901-0-1", Kind::File},
        {".project.morvane.tmp-0-0-1", Kind::File},
        {".project.morvane.tmp--0-1", Kind::File},
        {"project.morvane.tmp-" + dead + "-0-1", Kind::File},
        {"..tmp-" + dead + "-0-1", Kind::File},
        {"project.morvane", Kind::File},
    };
}

class KilledWriter : public AtomicWrite {
protected:
    void TearDown() override {
        // Closing the descriptors drops the locks taken in plant(); the base class then does its
        // own tear-down.
        for (int fd : locks_) ::close(fd);
        AtomicWrite::TearDown();
    }

    // Writes `target` in a child process that is killed after 4 KiB; the
    // temporary file it leaves must be there.
    pid_t kill_during_write(const std::filesystem::path& target) {
        const auto before = listing();
        // The content is 1 MiB against a limit of 4096 bytes, so the child cannot finish the save
        // and never reaches the rename.
        const auto killed = test::kill_when_file_exceeds(
            4096, [&] { (void)write_file_atomically(target, std::string(1 << 20, 'x'), FileMode::Ordinary); });
        EXPECT_TRUE(killed);
        const auto after = listing();
        EXPECT_EQ(after.size(), before.size() + 1);
        // The name must carry the child's own pid, for example .project.morvane.tmp-4321- for pid
        // 4321, since that pid is how a later clean-up tells that the writer is gone.
        const std::string left = "." + target.filename().string() + ".tmp-" + std::to_string(killed.value_or(0)) + "-";
        // Cleared first, so a name from an earlier call cannot hide that this one found nothing.
        left_ = {};
        for (const auto& name : after) {
            if (name.starts_with(left)) left_ = name;
        }
        EXPECT_FALSE(left_.empty());
        EXPECT_EQ(std::filesystem::file_size(dir() / left_), 4096u);
        return killed.value_or(0);
    }

    void plant(const Bystander& b) {
        const auto path = dir() / b.name;
        switch (b.kind) {
            case Kind::File: write_bytes(path, "keep"); break;
            case Kind::LockedFile: {
                write_bytes(path, "keep");
                const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                // A flock belongs to the open file description, so it conflicts with another open
                // of the same file even within this process. The descriptor is therefore kept in
                // locks_ until TearDown; closing it here would release the lock.
                ASSERT_EQ(::flock(fd, LOCK_EX), 0);
                locks_.push_back(fd);
                break;
            }
            case Kind::Directory: std::filesystem::create_directory(path); break;
            case Kind::Symlink: std::filesystem::create_symlink(dir() / "nowhere", path); break;
        }
    }

    bool present(const std::string& name) const {
        std::error_code ec;
        // symlink_status does not follow links, so the planted link to "nowhere" counts as present
        // although its target does not exist.
        return std::filesystem::symlink_status(dir() / name, ec).type() != std::filesystem::file_type::not_found;
    }

    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir())) names.push_back(e.path().filename());
        return names;
    }

    std::string left_;  // the temporary file of the last killed write

private:
    std::vector<int> locks_;
};

TEST_F(KilledWriter, NextWriteOfTheTargetRemovesWhatKilledWritersLeftOfItAndNothingElse) {
    const auto target = dir() / "project.morvane";
    write_bytes(target, "saved before");
    const pid_t killed = kill_during_write(target);
    // The target is untouched by the killed save, because the new bytes went to the temporary
    // file.
    EXPECT_EQ(read_bytes(target), "saved before");
    const auto table = bystanders(killed, ::getpid());
    for (const auto& b : table) {
        // The table also lists the target itself, which already exists here; planting it would
        // overwrite the saved content.
        if (b.name != "project.morvane") plant(b);
    }

    ASSERT_TRUE(write_file_atomically(target, "saved after", FileMode::Ordinary));
    EXPECT_EQ(read_bytes(target), "saved after");
    EXPECT_FALSE(present(left_));
    for (const auto& b : table) EXPECT_EQ(present(b.name), b.kept_by_next_write) << b.name;
    // Of the 16 rows one is removed, so 15 entries must remain. The exact count also catches a
    // temporary file of this last write.
    EXPECT_EQ(entries(), static_cast<std::size_t>(
                             std::ranges::count_if(table, [](const Bystander& b) { return b.kept_by_next_write; })));
}

TEST_F(KilledWriter, DirectorySweepRemovesWhatKilledWritersLeftOfAnyTarget) {
    // An unsaved project's autosave slot: no later run writes that name again.
    const pid_t killed = kill_during_write(dir() / "unsaved-1-abc.morvane");
    const auto table = bystanders(killed, ::getpid());
    for (const auto& b : table) plant(b);

    // Three are the killed writer's own file and the two rows marked as removed by the sweep, one
    // for project.morvane and one for recent.json: the sweep does not care which target a file
    // belonged to.
    EXPECT_EQ(remove_abandoned_temp_files(dir()), 3u);
    EXPECT_FALSE(present(left_));
    for (const auto& b : table) EXPECT_EQ(present(b.name), b.kept_by_directory_sweep) << b.name;
    // Nothing is left to remove the second time, and a missing directory counts as nothing to
    // remove, not as a failure.
    EXPECT_EQ(remove_abandoned_temp_files(dir()), 0u);
    EXPECT_EQ(remove_abandoned_temp_files(dir() / "missing"), 0u);
}

}  // namespace
}  // namespace morvane::support
