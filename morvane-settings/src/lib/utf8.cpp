#include "morvane/settings/utf8.hpp"

#include <cstdint>
#include <optional>

namespace morvane::settings {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct Decoded {
    char32_t code_point = 0;
    std::size_t length = 0;  // bytes consumed
    bool valid = false;
};

// Decodes one code point at the start of `s`. When the sequence is
// ill-formed, `length` is the size of its maximal subpart (at least 1), the
// unit that one replacement character stands for.
Decoded decode(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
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
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return {0, 1, false};
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= s.size()) return {0, i, false};
        const std::uint8_t b = byte(i);
        const std::uint8_t min = i == 1 ? lo : 0x80;
        const std::uint8_t max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) return {0, i, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    return {cp, need + 1, true};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const Decoded d = decode(bytes);
        if (d.valid) {
            out.append(bytes.substr(0, d.length));
        } else {
            out.append(replacement);
        }
        bytes.remove_prefix(d.length);
    }
    return out;
}

bool is_blank(std::string_view text) {
    while (!text.empty()) {
        const Decoded d = decode(text);
        if (!d.valid || !is_white_space(d.code_point)) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

}  // namespace morvane::settings
