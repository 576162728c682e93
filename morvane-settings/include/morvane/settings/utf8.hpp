#pragma once
// Checks on text read from the settings file.

#include <string_view>

namespace morvane::settings {

// True when the text is empty or holds only Unicode white space (the
// White_Space property, so a no-break space counts). Ill-formed bytes are not
// white space.
bool is_blank(std::string_view text);

}  // namespace morvane::settings
