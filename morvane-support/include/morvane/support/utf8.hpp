#pragma once
// UTF-8 as Unicode defines it well formed: no overlong forms, no surrogates,
// nothing above U+10FFFF. One decoder serves every check, so all components
// agree on what is valid and on what a replacement character stands for.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace morvane::support {

bool is_valid_utf8(std::string_view text);

// Length of the longest prefix that is valid UTF-8; equals text.size() for
// valid text, so a cut inside a character is left out.
std::size_t valid_utf8_prefix(std::string_view text);

// Replaces every maximal ill-formed subpart (the longest start of a
// well-formed sequence that cannot be completed, or one stray byte) by one
// U+FFFD, as lossy conversions commonly do.
std::string utf8_lossy(std::string_view bytes);

// A path as text for messages and files, which must be valid UTF-8 although
// a file system name need not be.
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

struct Utf8Char {
    char32_t code_point = 0;
    // Bytes consumed: the character's, or those of the maximal ill-formed
    // subpart (at least 1) when it is not valid.
    std::size_t length = 0;
    bool valid = false;
};

// The character at the start of `text`, which must not be empty.
Utf8Char decode_utf8(std::string_view text);

// Whether the code point has Unicode's White_Space property (a no-break space
// counts, a zero-width space does not).
bool is_unicode_white_space(char32_t c);

}  // namespace morvane::support
