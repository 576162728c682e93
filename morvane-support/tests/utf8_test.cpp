/*
 * Pins down how the UTF-8 helpers treat well-formed, cut and malformed bytes. Validation and the
 * valid prefix give a verdict on a whole text, while decoding takes one character or one bad unit
 * from its start. The lossy conversion puts one U+FFFD in place of each bad unit, and the same
 * sequences recur across the tests so that both agree on where a unit ends.
 */
#include "morvane/support/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace morvane::support {
namespace {

TEST(Utf8, AcceptsWellFormedAndRefusesMalformedSequences) {
    struct Case {
        std::string text;
        bool valid;
    };
    // The refused sequences would give a number if merely unpacked: C0 AF and E0 80 AF both yield
    // 0x2F, ED A0 80 yields 0xD800 and F4 90 80 80 yields 0x110000.
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},          // é
        {"\xE2\x82\xAC", true},      // €
        {"\xF0\x9F\x8E\xAC", true},  // U+1F3AC
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", true},
        {"\xC0\xAF", false},          // overlong
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"\xC3", false},              // cut short
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // stray continuation
        {"a\x80z", false},            // stray continuation inside text
        {"\xFF", false},
        {"a\xFFz", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

TEST(Utf8, ValidPrefixStopsBeforeACutCharacter) {
    EXPECT_EQ(valid_utf8_prefix("ab\xE2\x82"), 2u);
    EXPECT_EQ(valid_utf8_prefix("ab\xE2\x82\xAC"), 5u);
    // The literal is split because a hex escape takes every hex digit after it, and "a" and "b"
    // are hex digits. The prefix is 0 although valid text follows the bad byte.
    EXPECT_EQ(valid_utf8_prefix("\xFF"
                                "ab"),
              0u);
    EXPECT_EQ(valid_utf8_prefix(""), 0u);
}

TEST(Utf8, DecodesCodePoints) {
    struct Case {
        std::string text;
        Utf8Char expected;
    };
    // A bad unit has code point 0 but a length of at least 1, so a caller stepping by length moves
    // on.
    const Case cases[] = {
        {"A", {0x41, 1, true}},
        {"\xC3\xA9x", {0xE9, 2, true}},
        {"\xE3\x80\x80", {0x3000, 3, true}},
        {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4, true}},
        {"\xF0\x9F\x8E", {0, 3, false}},  // cut short: the whole start is one bad unit
        {"\xE0\x80\x80", {0, 1, false}},  // overlong: the lead byte alone
        {"\x80\x80", {0, 1, false}},
    };
    for (const auto& c : cases) {
        const Utf8Char got = decode_utf8(c.text);
        EXPECT_EQ(got.code_point, c.expected.code_point) << ::testing::PrintToString(c.text);
        EXPECT_EQ(got.length, c.expected.length) << ::testing::PrintToString(c.text);
        EXPECT_EQ(got.valid, c.expected.valid) << ::testing::PrintToString(c.text);
    }
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpartOnce) {
    const std::string r = "\uFFFD";
    // After E0 only A0 to BF may follow, so E0 80 80 is three bad units, whereas F0 9F 8E is a
    // correct start and counts once. In E2 82 E2 82 AC the second E2 ends the bad unit and is
    // itself decoded, not swallowed.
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
    for (const auto& [in, out] : cases) EXPECT_EQ(utf8_lossy(in), out) << ::testing::PrintToString(in);
}

}  // namespace
}  // namespace morvane::support
