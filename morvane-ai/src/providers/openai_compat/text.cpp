#include "providers/openai_compat/text.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace morvane::ai::providers::openai_compat {

namespace {

// Decodes the character at `pos`; returns its length, or 0 when the bytes
// there are not a complete, well-formed UTF-8 sequence (overlong forms,
// surrogates and values above U+10FFFF included).
std::size_t decode_at(std::string_view text, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t value = 0;
    char32_t min_value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        min_value = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        min_value = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        min_value = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < min_value || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    out = value;
    return length;
}

bool is_unicode_whitespace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Start of the character that ends just before `end` in valid UTF-8.
std::size_t previous_boundary(std::string_view text, std::size_t end) {
    std::size_t pos = end - 1;
    while (pos > 0 && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
        --pos;
    }
    return pos;
}

// Deepest nesting of arrays and objects, strings skipped; stops counting once
// `limit` is passed.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > deepest) {
                deepest = depth;
                if (deepest > limit) {
                    return deepest;
                }
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, pos, c);
        if (length == 0) {
            return pos;
        }
        pos += length;
    }
    return pos;
}

bool is_valid_utf8(std::string_view text) { return valid_utf8_prefix(text) == text.size(); }

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        char32_t c = 0;
        const std::size_t length = decode_at(text, begin, c);
        if (length == 0 || !is_unicode_whitespace(c)) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_boundary(text, end);
        char32_t c = 0;
        if (decode_at(text, start, c) != end - start || !is_unicode_whitespace(c)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string cut_error_body(std::string_view text, std::size_t limit_bytes) {
    if (text.size() <= limit_bytes) {
        return std::string(text);
    }
    std::size_t end = limit_bytes;
    // Step back over continuation bytes to the start of the character that
    // straddles the limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    std::string cut(text.substr(0, end));
    cut += "\u2026";
    return cut;
}

std::string url_for_display(std::string_view url) {
    std::string_view rest = url;
    std::string shown;
    const std::size_t scheme_end = rest.find("://");
    if (scheme_end != std::string_view::npos) {
        shown.append(rest.substr(0, scheme_end + 3));
        rest.remove_prefix(scheme_end + 3);
        const std::size_t authority_end = rest.find_first_of("/?#");
        const std::string_view authority = rest.substr(0, authority_end);
        const std::size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            rest.remove_prefix(at + 1);
        }
    }
    const std::size_t cut = rest.find_first_of("?#");
    shown.append(rest.substr(0, cut));
    return shown;
}

std::string redact_secret(std::string text, std::string_view secret) {
    constexpr std::size_t min_secret_bytes = 8;
    constexpr std::string_view mask = "[redacted]";
    if (secret.size() < min_secret_bytes) {
        return text;
    }
    std::size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), mask);
        pos += mask.size();
    }
    return text;
}

std::expected<nlohmann::json, std::string> parse_json(std::string_view text, std::size_t max_depth) {
    if (nesting_depth(text, max_depth) > max_depth) {
        return std::unexpected(fmt::format("JSON nested deeper than {} levels", max_depth));
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace morvane::ai::providers::openai_compat
