#pragma once
// Text that must be valid UTF-8 (file contents, names shown to the user)
// built from bytes that may not be, such as file system paths.

#include <filesystem>
#include <string>
#include <string_view>

#include "morvane/support/utf8.hpp"

namespace morvane::settings {

// Replaces every maximal ill-formed subsequence by U+FFFD.
using support::utf8_lossy;

inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// True when the text is empty or holds only Unicode white space (the
// White_Space property, so a no-break space counts). Ill-formed bytes are not
// white space.
bool is_blank(std::string_view text);

}  // namespace morvane::settings
