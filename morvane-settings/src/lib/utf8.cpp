/*
 * Tells whether text is Unicode white space throughout, one decoded character at a time; invalid
 * UTF-8 counts as content.
 */
#include "morvane/settings/utf8.hpp"

#include "morvane/support/utf8.hpp"

namespace morvane::settings {

bool is_blank(std::string_view text) {
    while (!text.empty()) {
        const support::Utf8Char c = support::decode_utf8(text);
        if (!c.valid || !support::is_unicode_white_space(c.code_point)) return false;
        text.remove_prefix(c.length);
    }
    return true;
}

}  // namespace morvane::settings
