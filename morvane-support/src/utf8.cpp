/*
 * Decodes UTF-8 strictly, one character at a time, and builds the validity check and the lossy
 * conversion on that decoder. Each decoding step reports how many bytes it used, even on bad
 * input, and the loops advance by that length.
 */
#include "morvane/support/utf8.hpp"

#include <cstdint>

namespace morvane::support {

// The text must not be empty, as the first byte is read unchecked.
Utf8Char decode_utf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) return {b0, 1, true};

    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
    char32_t cp = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;  // no overlong forms
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        // A stray continuation byte or an impossible lead byte uses one byte, so callers still
        // move on.
        return {0, 1, false};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= text.size()) return {0, i, false};
        const std::uint8_t b = byte(i);
        const std::uint8_t min = i == 1 ? lo : 0x80;
        const std::uint8_t max = i == 1 ? hi : 0xBF;
        // The offending byte is left out of the length and decoded afresh: E2 82 41 gives one
        // replacement in utf8_lossy, then "A".
        if (b < min || b > max) return {0, i, false};
        // Each continuation byte adds six bits: for C3 A9, 0x03 shifted is 0xC0, and 0x29 makes it
        // U+00E9.
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

std::size_t valid_utf8_prefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Char c = decode_utf8(text.substr(pos));
        if (!c.valid) break;
        pos += c.length;
    }
    return pos;
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Char c = decode_utf8(bytes);
        out.append(c.valid ? bytes.substr(0, c.length) : replacement);
        bytes.remove_prefix(c.length);
    }
    return out;
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace morvane::support
