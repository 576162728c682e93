#include "morvane/settings/utf8.hpp"

#include <gtest/gtest.h>

namespace morvane::settings {
namespace {

TEST(IsBlank, UsesUnicodeWhiteSpace) {
    EXPECT_TRUE(is_blank(""));
    EXPECT_TRUE(is_blank(" \t\r\n"));
    EXPECT_TRUE(is_blank("\u00A0\u2003\u3000\u0085"));
    EXPECT_FALSE(is_blank(" x "));
    EXPECT_FALSE(is_blank("\u200B"));  // zero-width space is not white space
    EXPECT_FALSE(is_blank("\xFF"));
}

}  // namespace
}  // namespace morvane::settings
