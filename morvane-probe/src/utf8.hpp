#pragma once

#include <string_view>

namespace morvane::probe {

// Strict UTF-8: no overlong forms, surrogates or values beyond U+10FFFF.
bool is_valid_utf8(std::string_view text);

}  // namespace morvane::probe
