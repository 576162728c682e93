#pragma once
// Which API key the chat provider sends.

#include <expected>
#include <optional>
#include <string>

namespace morvane::ai::config {

// With `api_key_env` present, the key is that environment variable's value,
// which must be set, valid UTF-8 and not empty (`api_key` is then never used,
// not even as a fallback: the user asked for the variable). Otherwise the key
// is `api_key` as it is. The error text names the variable, never a key.
std::expected<std::optional<std::string>, std::string> resolve_api_key(const std::optional<std::string>& api_key,
                                                                       const std::optional<std::string>& api_key_env);

}  // namespace morvane::ai::config
