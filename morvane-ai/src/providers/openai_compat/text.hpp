#pragma once
// Text helpers of the chat provider: trimming, cutting error bodies, and URLs
// made safe to show.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace morvane::ai::providers::openai_compat {

// Removes Unicode white space (the White_Space property) from both ends.
// `text` must be valid UTF-8.
std::string_view trim_unicode_whitespace(std::string_view text);

// An error body as shown: text longer than `limit_bytes` is cut to the
// longest prefix of at most that many bytes that ends on a character
// boundary, and "…" is appended. `text` must be valid UTF-8.
std::string cut_error_body(std::string_view text, std::size_t limit_bytes);

// Server data quoted in an error text: like `cut_error_body`, for text that
// may not be valid UTF-8, where the first invalid byte ends the quote (and
// "…" marks that something was left out).
std::string quote_server_text(std::string_view text, std::size_t limit_bytes);

// A time-out as error texts write it: "2 min", "90 s" or "300 ms".
std::string duration_text(std::int64_t milliseconds);

// The URL without user name, password, query or fragment, so that an error
// text never shows credentials someone put into the base URL.
std::string url_for_display(std::string_view url);

// Replaces every occurrence of `secret` in `text`. Secrets shorter than a
// few bytes are left alone: they cannot be told from ordinary words.
std::string redact_secret(std::string text, std::string_view secret);

// Parses one JSON value (white space around it allowed). Values nested deeper
// than `max_depth` are refused, since copying and writing JSON recurse. The
// error is the parser's message.
std::expected<nlohmann::json, std::string> parse_json(std::string_view text, std::size_t max_depth);

}  // namespace morvane::ai::providers::openai_compat
