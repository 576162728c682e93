#include "morvane/settings/utf8.hpp"

#include <gtest/gtest.h>

namespace morvane::settings {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpartOnce) {
    const std::string r = "\uFFFD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xF0\x9F\x8E\xAC"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\x80\x80", r + r},  // lone continuation bytes
        {"\xF0\x9F\x8E", r},  // truncated four-byte sequence
        {"\xF0\x9F\x8E"
         "x",
         r + "x"},
        {"\xE0\x80\x80", r + r + r},          // overlong
        {"\xED\xA0\x80", r + r + r},          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {"\xC0\xAF", r + r},
        {"\xE2\x82"
         "\xE2\x82\xAC",
         r + "\xE2\x82\xAC"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out) << in;
}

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
