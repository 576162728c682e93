#include "morvane/support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},           // é
        {"\xE2\x82\xAC", true},       // €
        {"\xF0\x9F\x8E\xAC", true},   // U+1F3AC
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xC3", false},              // cut short
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // stray continuation
        {"a\xFFz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(morvane::support::is_valid_utf8(c.text), c.valid) << c.text;
}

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
    for (const auto& [in, out] : cases) EXPECT_EQ(morvane::support::utf8_lossy(in), out) << in;
}
