#include "morvane/settings/utf8.hpp"

namespace morvane::settings {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

bool is_blank(std::string_view text) {
    while (!text.empty()) {
        const support::Utf8Step d = support::decode_utf8(text);
        if (!d.valid || !is_white_space(d.code_point)) return false;
        text.remove_prefix(d.length);
    }
    return true;
}

}  // namespace morvane::settings
