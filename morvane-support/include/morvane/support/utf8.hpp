#pragma once
// UTF-8 checks and the repair of text built from bytes that may not be UTF-8,
// such as file system paths.

#include <cstddef>
#include <string>
#include <string_view>

namespace morvane::support {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

struct Utf8Step {
    char32_t code_point = 0;
    std::size_t length = 0;  // bytes consumed, at least 1
    bool valid = false;
};

// Decodes one code point at the start of `bytes`, which must not be empty.
// When the sequence is ill-formed, `length` is the size of its maximal
// subpart, the unit that one replacement character stands for.
Utf8Step decode_utf8(std::string_view bytes);

// Replaces every maximal ill-formed subsequence by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace morvane::support
