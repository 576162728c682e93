#include "morvane/support/unique_fd.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <system_error>
#include <utility>

namespace morvane::support {
namespace {

bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(UniqueFd, ClosesExactlyOnceWhoeverOwnsItLast) {
    int raw = -1;
    {
        UniqueFd outer;
        {
            UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            ASSERT_TRUE(fd);
            raw = fd.get();
            outer = std::move(fd);
            EXPECT_FALSE(fd);  // the moved-from wrapper owns nothing
        }
        EXPECT_TRUE(is_open(raw));
        EXPECT_EQ(outer.get(), raw);
    }
    EXPECT_FALSE(is_open(raw));
}

TEST(UniqueFd, CloseReportsTheErrorAndLeavesNothingToClose) {
    UniqueFd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    EXPECT_FALSE(fd.close());
    EXPECT_FALSE(fd);
    EXPECT_FALSE(fd.close());  // nothing left: no error, no stray close

    // A number far above any open descriptor: close(2) fails and says why.
    UniqueFd stale(1 << 24);
    EXPECT_EQ(stale.close(), std::errc::bad_file_descriptor);
    EXPECT_FALSE(UniqueFd(-1));
}

}  // namespace
}  // namespace morvane::support
