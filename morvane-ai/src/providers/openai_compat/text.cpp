/*
 * Prepares text on its way in and out of the chat provider: it trims, shortens and masks strings
 * for error messages, and parses JSON behind a depth check. quote_server_text drops everything
 * from the first invalid byte on and leaves the rest to cut_error_body, while parse_json runs
 * nesting_depth before the parser sees the text. The functions share no state and need no order of
 * calls. The view from trim_unicode_whitespace points into the caller's text, which has to outlive
 * it.
 */
#include "providers/openai_compat/text.hpp"

#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

namespace morvane::ai::providers::openai_compat {

namespace {

// Start of the character that ends just before `end` in valid UTF-8.
std::size_t previous_boundary(std::string_view text, std::size_t end) {
    // `end` must be above 0, or the subtraction wraps around; the trimming loop keeps to this by
    // running only while `end` is above `begin`.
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
                // Stopping here yields limit + 1, which is enough for the caller to refuse the
                // text without scanning the rest.
                if (deepest > limit) {
                    return deepest;
                }
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Depth is above 0 here, so a stray closing bracket cannot wrap the unsigned count.
            // Whether brackets match is left to the parser.
            --depth;
        }
    }
    return deepest;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const support::Utf8Char c = support::decode_utf8(text.substr(begin));
        if (!c.valid || !support::is_unicode_white_space(c.code_point)) {
            break;
        }
        begin += c.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_boundary(text, end);
        const support::Utf8Char c = support::decode_utf8(text.substr(start, end - start));
        // The slice must decode as one character that fills it completely; otherwise the step back
        // did not land on a real boundary and trimming stops.
        if (!c.valid || c.length != end - start || !support::is_unicode_white_space(c.code_point)) {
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
    // text[end] is in range because the text is longer than the limit. With `aé` (3 bytes) and a
    // limit of 2, byte 2 is a continuation byte, so `end` drops to 1 and the result is `a…`. The
    // mark comes on top of the limit.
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

std::string quote_server_text(std::string_view text, std::size_t limit_bytes) {
    const std::size_t valid = support::valid_utf8_prefix(text);
    std::string quoted = cut_error_body(text.substr(0, valid), limit_bytes);
    // If the valid part alone was over the limit, cut_error_body has already added the mark; this
    // test keeps it from appearing twice.
    if (valid < text.size() && valid <= limit_bytes) {
        quoted += "\u2026";
    }
    return quoted;
}

std::string duration_text(std::int64_t milliseconds) {
    // The largest unit that divides evenly wins: 120000 gives "2 min", 90000 gives "90 s", 1500
    // stays "1500 ms". Zero and negative values fall through to milliseconds.
    if (milliseconds > 0 && milliseconds % 60'000 == 0) {
        return fmt::format("{} min", milliseconds / 60'000);
    }
    if (milliseconds > 0 && milliseconds % 1'000 == 0) {
        return fmt::format("{} s", milliseconds / 1'000);
    }
    return fmt::format("{} ms", milliseconds);
}

std::string url_for_display(std::string_view url) {
    std::string_view rest = url;
    std::string shown;
    const std::size_t scheme_end = rest.find("://");
    if (scheme_end != std::string_view::npos) {
        shown.append(rest.substr(0, scheme_end + 3));
        rest.remove_prefix(scheme_end + 3);
        // The search for '@' is confined to the authority, so an '@' in the path is kept. Taking
        // the last one drops a password that itself contains '@' in full.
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
    // This also stops an empty secret, which find would match at every position.
    if (secret.size() < min_secret_bytes) {
        return text;
    }
    std::size_t pos = 0;
    while ((pos = text.find(secret, pos)) != std::string::npos) {
        text.replace(pos, secret.size(), mask);
        // Resuming behind the mask keeps the loop finite: the secret `redacted` occurs inside the
        // mask and would otherwise be found again forever.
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
