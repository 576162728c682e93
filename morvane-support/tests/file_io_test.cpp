#include "morvane/support/file_io.hpp"

#include "morvane/support/test/files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace morvane::support {
namespace {

using test::permission_bits;
using test::read_bytes;
using test::write_bytes;

class AtomicWrite : public test::TempDirTest {
protected:
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir())) ++n;
        return n;
    }
};

TEST_F(AtomicWrite, ReplacesContentAndLeavesNoTemporaryFile) {
    const auto file = dir() / "recent.json";
    write_bytes(file, "old content that is longer");
    ASSERT_TRUE(write_file_atomically(file, "new", FileMode::Ordinary));
    EXPECT_EQ(read_bytes(file), "new");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(AtomicWrite, ModesFollowTheUmaskOrAreOwnerOnly) {
    const mode_t old_mask = ::umask(022);
    const auto ordinary = dir() / "ordinary";
    const auto secret = dir() / "secret";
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
    EXPECT_EQ(entries(), 1u);

    auto missing_dir = write_file_atomically(dir() / "no" / "such" / "file", "x", FileMode::Ordinary);
    ASSERT_FALSE(missing_dir);
    EXPECT_EQ(missing_dir.error(), std::errc::no_such_file_or_directory);
}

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
    std::string big(100000, 'x');
    big[54321] = '\0';
    write_bytes(dir() / "big", big);
    EXPECT_EQ(read_whole_file(dir() / "big"), big);
    EXPECT_EQ(read_whole_file(dir() / "missing").error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_whole_file(dir()).error(), std::errc::is_a_directory);
}

}  // namespace
}  // namespace morvane::support
